// The example stage with camera-mapped projection on (preference 1050 at its default), opened in
// the booted module and rendered from the audience camera: each projector's light reaches the
// screen through the marked texture tags that project its slide through its map camera. The test
// finds each card's centre where the map camera's axis meets the screen and checks the render is
// lit there well above the screen around it. The picture goes to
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

int MarkedTags(BaseObject* op) {
  int n = 0;
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) {
    if (t->GetType() == kTextureTag && t->GetDataInstance()->GetInt32(kMarker) == 1) ++n;
  }
  return n;
}

TEST_F(CameraMappingRender, TheRenderShowsBothProjectorsOnTheScreen) {
  EXPECT_EQ(MarkedTags(screen_), 2) << "one tag per projector on the screen";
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
  EXPECT_NE(centres[0].first, centres[1].first);
}

}  // namespace
