// The example stage rendered through the booted module with camera-mapped projection (preference
// 1050) off: each projector's generated cache brings its "ProjectionLight" and the projection volume
// whose "diapo" face holds the slide with the Test Pattern in transparency, so the two lights throw
// their Test Patterns onto the screen. The picture goes to <build>/test-output/render/
// stage_standard.png for people to see; the test checks that the centre of each projected card is
// lit well above the screen around it.
#include <gtest/gtest.h>


#include <algorithm>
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
constexpr Int32 kStandardLight = 5102;
constexpr Int32 kCamera = 5103;
constexpr Int32 kPrefsId = 1070099;
constexpr Int32 kPrefCameraMapped = 1050;

// The booted module on a plugin root of the test's own (the built module and resources linked in,
// the sample catalogue installed as a plain file), so the stage's catalogue projectors resolve.
class StageRender : public CatalogueBootedModule {
 protected:
  StageRender() : CatalogueBootedModule("stage_render") {}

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

TEST_F(StageRender, TwoProjectorsThrowTheirTestPatternsOntoTheScreen) {
  BaseContainer prefs;
  prefs.SetFloat(kPrefCameraMapped, 0);
  ASSERT_TRUE(SetWorldPluginData(kPrefsId, prefs, true));

  BaseDocument* doc =
      LoadDocument(Filename(std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json"), 3, nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  // As the host opens a scene: evaluate, run what the evaluation posted, evaluate again.
  Host::Evaluate(doc);
  while (Host::Pump() > 0) {
  }
  Host::Evaluate(doc);

  std::vector<BaseObject*> projectors;
  Collect(doc->GetFirstObject(), kProjector, projectors);
  ASSERT_EQ(projectors.size(), 2u);
  BaseObject* camera = FindFirst(doc->GetFirstObject(), kCamera);
  ASSERT_NE(camera, nullptr);
  BaseDraw* view = doc->GetRenderBaseDraw();
  ASSERT_NE(view, nullptr);
  view->SetSceneCamera(camera);
  RenderData* rd = doc->GetActiveRenderData();
  ASSERT_TRUE(rd && rd->GetDataInstance());
  const BaseContainer settings = *rd->GetDataInstance();
  const Int32 width = settings.GetInt32(5008), height = settings.GetInt32(5009);
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);

  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->Init(width, height, 24), IMAGERESULT_OK);
  ASSERT_EQ(RenderDocument(doc, settings, nullptr, bmp, 3, nullptr), RENDERRESULT_OK);
  const fs::path out = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "render";
  fs::create_directories(out);
  EXPECT_EQ(bmp->Save(Filename((out / "stage_standard.png").string()), FILTER_PNG), IMAGERESULT_OK);

  // Each card's centre: where the axis of the projector's "ProjectionLight" (its +Z) meets the
  // screen's front face, seen from the audience camera.
  BaseObject* screen = FindFirst(doc->GetFirstObject(), 5159, "Screen");
  ASSERT_NE(screen, nullptr);
  const Vector size = screen->GetDataInstance()->GetVector(1100);
  const Float front = screen->GetMg().off.z + size.z / 2;
  const Matrix cm = camera->GetMg();
  const Matrix ci = ~cm;
  const Float scale = camera->GetDataInstance()->GetFloat(500, 36) / camera->GetDataInstance()->GetFloat(1006, 36) * width;
  const Float scaleY = scale * settings.GetFloat(6006) * height / width;
  auto toPixel = [&](const Vector& p, Int32& x, Int32& y) {
    const Vector c = ci * p;
    x = static_cast<Int32>(width * 0.5 + scale * c.x / c.z);
    y = static_cast<Int32>(height * 0.5 - scaleY * c.y / c.z);
  };
  std::vector<std::pair<Int32, Int32>> centres;
  for (BaseObject* projector : projectors) {
    BaseObject* light = FindFirst(projector->GetCache(), kStandardLight, "ProjectionLight");
    ASSERT_NE(light, nullptr) << projector->GetName().ToUtf8();
    const Matrix mg = light->GetMg();
    const Vector axis = mg.v3;
    ASSERT_LT(axis.z, 0) << "the light faces the screen";
    const Float t = (front - mg.off.z) / axis.z;
    Int32 x = 0, y = 0;
    toPixel(mg.off + axis * t, x, y);
    ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << x << ", " << y;
    centres.emplace_back(x, y);
  }
  // The screen well outside both cards: its lower corners.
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
