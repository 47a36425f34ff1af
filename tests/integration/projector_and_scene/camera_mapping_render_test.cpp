// The example stage with camera-mapped projection on (preference 1050 at its default), opened in
// the booted module and rendered from the audience camera. The light budget (3 machines) keeps the
// real lights of the two projectors selected last, "Projector right" and "Projector left"; the
// stacked rig "Projector centre stack" (2 machines, selected first) is mapped: the screen carries
// one marked texture tag per machine, projecting the rig's slide through that machine's map camera.
// The test finds each card's centre where the projector's map camera axis meets the screen and
// checks the render is lit there well above the screen around it. The picture goes to
// <build>/test-output/render/stage_camera_mapped.png for people to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "host_control.h"
#include "stage_scene.h"

using namespace cinema;
using integration_test::Brightness;
using integration_test::Point;

namespace {

constexpr Int32 kMarker = 1067157;
constexpr Int32 kCamera = 5103;
constexpr Int32 kTextureTag = 5616;
constexpr Int32 kTagCamera = 1017;
constexpr Int32 kKeepsRealLight = 9021;

class CameraMappingRender : public integration_test::StageScene {
 protected:
  CameraMappingRender() : StageScene("camera_mapping_render", true) {}
};

BaseObject* MapCameraOf(BaseObject* projector) {
  for (BaseObject* c = projector->GetDown(); c; c = c->GetNext()) {
    if (c->GetType() == kCamera && c->GetDataInstance()->GetInt32(kMarker) == 1) return c;
  }
  return nullptr;
}

// The cameras the object's marked texture tags project through, in tag order.
std::vector<BaseList2D*> MarkedTagCameras(BaseObject* op, BaseDocument* doc) {
  std::vector<BaseList2D*> cameras;
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) {
    if (t->GetType() == kTextureTag && t->GetDataInstance()->GetInt32(kMarker) == 1)
      cameras.push_back(t->GetDataInstance()->GetLink(kTagCamera, doc));
  }
  return cameras;
}

TEST_F(CameraMappingRender, TheRenderShowsEveryProjectorOnTheScreen) {
  ASSERT_EQ(projectors_.size(), 3u);
  BaseObject* rig = projectors_[1];
  ASSERT_EQ(rig->GetName().ToUtf8(), "Projector centre stack");
  EXPECT_TRUE(projectors_[0]->GetDataInstance()->GetBool(kKeepsRealLight)) << "left keeps its light";
  EXPECT_FALSE(rig->GetDataInstance()->GetBool(kKeepsRealLight)) << "the rig is past the budget";
  EXPECT_TRUE(projectors_[2]->GetDataInstance()->GetBool(kKeepsRealLight)) << "right keeps its light";
  // One tag per machine of the rig on the screen, each through one of the rig's own map cameras.
  std::vector<BaseList2D*> rigCameras;
  for (BaseObject* c = rig->GetDown(); c; c = c->GetNext())
    if (c->GetType() == kCamera && c->GetDataInstance()->GetInt32(kMarker) == 1) rigCameras.push_back(c);
  ASSERT_EQ(rigCameras.size(), 2u);
  std::vector<BaseList2D*> tagged = MarkedTagCameras(screen_, doc_);
  std::sort(tagged.begin(), tagged.end());
  std::sort(rigCameras.begin(), rigCameras.end());
  EXPECT_EQ(tagged, rigCameras);
  const BaseContainer settings = Settings();
  const Int32 width = settings.GetInt32(5008), height = settings.GetInt32(5009);
  BaseBitmap* bmp = Render(settings, "render", "stage_camera_mapped.png");
  ASSERT_NE(bmp, nullptr);

  auto toPixel = [&](const Vector& p, Int32& x, Int32& y) {
    const Point at = ToPixel(p, settings);
    x = static_cast<Int32>(at.x);
    y = static_cast<Int32>(at.y);
  };
  std::vector<std::pair<Int32, Int32>> centres;
  for (BaseObject* projector : projectors_) {
    BaseObject* mapCamera = MapCameraOf(projector);
    ASSERT_NE(mapCamera, nullptr) << projector->GetName().ToUtf8();
    const Matrix mg = mapCamera->GetMg();
    ASSERT_LT(mg.v3.z, 0) << "the map camera faces the screen";
    Int32 x = 0, y = 0;
    toPixel(OnScreenFront(mg), x, y);
    ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << x << ", " << y;
    centres.emplace_back(x, y);
  }
  double unlit = 0;
  for (const Vector& corner : LowerCorners()) {
    Int32 x = 0, y = 0;
    toPixel(corner, x, y);
    unlit = std::max(unlit, Brightness(bmp, x, y));
  }
  for (const auto& [x, y] : centres) EXPECT_GT(Brightness(bmp, x, y), unlit + 40) << x << ", " << y;
  // Three cards apart, the rig's between the others (the audience faces -Z: world X runs to the
  // picture's left).
  EXPECT_GT(centres[0].first, centres[1].first);
  EXPECT_GT(centres[1].first, centres[2].first);
}

}  // namespace
