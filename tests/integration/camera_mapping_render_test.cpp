// The example stage with camera-mapped projection on (preference 1050 at its default), opened in
// the booted module and rendered from the audience camera: each projector's light reaches the
// screen through the marked texture tags that project its slide through its map camera. The test
// finds each card's centre where the map camera's axis meets the screen and checks the render is
// lit there well above the screen around it. The picture goes to <build>/test-output/render/stage_camera_mapped.png for people to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_booted_module.h"
#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

namespace {

namespace fs = std::filesystem;

constexpr Int32 kProjector = 1067157;
constexpr Int32 kMarker = 1067157;
constexpr Int32 kCamera = 5103;
constexpr Int32 kTextureTag = 5616;
constexpr Int32 kScreenType = 5159;

class CameraMappingRender : public CatalogueBootedModule {
 protected:
  CameraMappingRender() : CatalogueBootedModule("camera_mapping_render") {}
};

BaseObject* FindFirst(BaseObject* op, Int32 type, const std::string& name = {}) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == type && (name.empty() || op->GetName().ToUtf8() == name)) return op;
    if (BaseObject* found = FindFirst(op->GetDown(), type, name)) return found;
  }
  return nullptr;
}

void Collect(BaseObject* op, Int32 type, std::vector<BaseObject*>& out) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == type) out.push_back(op);
    Collect(op->GetDown(), type, out);
  }
}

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

// Mean brightness (0..255) of the 5 x 5 pixels around (x, y).
double Brightness(BaseBitmap* bmp, Int32 x, Int32 y) {
  double sum = 0;
  int n = 0;
  for (Int32 j = y - 2; j <= y + 2; ++j)
    for (Int32 i = x - 2; i <= x + 2; ++i) {
      if (i < 0 || j < 0 || i >= bmp->GetBw() || j >= bmp->GetBh()) continue;
      UInt16 r = 0, g = 0, b = 0;
      bmp->GetPixel(i, j, &r, &g, &b);
      sum += (r + g + b) / 3.0;
      ++n;
    }
  return n ? sum / n : 0;
}

TEST_F(CameraMappingRender, TheRenderShowsBothProjectorsOnTheScreen) {
  // The scene opened in the booted module as the runner opens it: evaluate, run what the evaluation
  // posted (the camera-mapping job), evaluate again.
  BaseDocument* doc =
      LoadDocument(Filename(std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json"), 3, nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  BaseObject* screen = FindFirst(doc->GetFirstObject(), kScreenType, "Screen");
  ASSERT_NE(screen, nullptr);
  Host::Evaluate(doc);
  while (Host::Pump() > 0) {
  }
  Host::Evaluate(doc);

  std::vector<BaseObject*> projectors;
  Collect(doc->GetFirstObject(), kProjector, projectors);
  ASSERT_EQ(projectors.size(), 2u);
  EXPECT_EQ(MarkedTags(screen), 2) << "one tag per projector on the screen";
  BaseObject* camera = FindFirst(doc->GetFirstObject(), kCamera, "Audience");
  ASSERT_NE(camera, nullptr);
  RenderData* rd = doc->GetActiveRenderData();
  ASSERT_TRUE(rd && rd->GetDataInstance());
  const BaseContainer settings = *rd->GetDataInstance();
  const Int32 width = settings.GetInt32(5008), height = settings.GetInt32(5009);
  BaseDraw* view = doc->GetRenderBaseDraw();
  ASSERT_NE(view, nullptr);
  view->SetSceneCamera(camera);
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->Init(width, height, 24), IMAGERESULT_OK);
  ASSERT_EQ(RenderDocument(doc, settings, nullptr, bmp, 3, nullptr), RENDERRESULT_OK);
  const fs::path kept = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "render";
  fs::create_directories(kept);
  EXPECT_EQ(bmp->Save(Filename((kept / "stage_camera_mapped.png").string()), FILTER_PNG), IMAGERESULT_OK);

  const Vector size = screen->GetDataInstance()->GetVector(1100);
  const Float front = screen->GetMg().off.z + size.z / 2;
  const Matrix ci = ~camera->GetMg();
  const Float scale = camera->GetDataInstance()->GetFloat(500, 36) / camera->GetDataInstance()->GetFloat(1006, 36) * width;
  const Float scaleY = scale * settings.GetFloat(6006) * height / width;
  auto toPixel = [&](const Vector& p, Int32& x, Int32& y) {
    const Vector c = ci * p;
    x = static_cast<Int32>(width * 0.5 + scale * c.x / c.z);
    y = static_cast<Int32>(height * 0.5 - scaleY * c.y / c.z);
  };
  std::vector<std::pair<Int32, Int32>> centres;
  for (BaseObject* projector : projectors) {
    BaseObject* mapCamera = MapCameraOf(projector);
    ASSERT_NE(mapCamera, nullptr) << projector->GetName().ToUtf8();
    const Matrix mg = mapCamera->GetMg();
    ASSERT_LT(mg.v3.z, 0) << "the map camera faces the screen";
    const Float t = (front - mg.off.z) / mg.v3.z;
    Int32 x = 0, y = 0;
    toPixel(mg.off + mg.v3 * t, x, y);
    ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << x << ", " << y;
    centres.emplace_back(x, y);
  }
  Int32 lx = 0, ly = 0, rx = 0, ry = 0;
  const Vector so = screen->GetMg().off;
  toPixel(Vector(so.x - size.x * 0.47, so.y - size.y * 0.45, front), lx, ly);
  toPixel(Vector(so.x + size.x * 0.47, so.y - size.y * 0.45, front), rx, ry);
  const double unlit = std::max(Brightness(bmp, lx, ly), Brightness(bmp, rx, ry));
  for (const auto& [x, y] : centres) EXPECT_GT(Brightness(bmp, x, y), unlit + 40) << x << ", " << y;
  EXPECT_NE(centres[0].first, centres[1].first);
  BaseBitmap::Free(bmp);
  KillDocument(doc);
}

}  // namespace
