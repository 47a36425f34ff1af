// The luma map overlay through the booted module: the example stage with a "Luma Map" pass in its
// render settings and the view's luma map switch (1072) on, drawn by the stand-in's viewport driver
// through the audience camera. The stand-in's cube primitive has no polygon cache, so the test lays
// a polygon surface over the screen's front face; the scene hook covers it with cells where the two
// projectors light it and draws the legend. The picture goes to <build>/test-output/illuminance/
// for people to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_booted_module.h"
#include "host_control.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::Viewport;

namespace {

namespace fs = std::filesystem;

constexpr Int32 kProjector = 1067157;
constexpr Int32 kCamera = 5103;
constexpr Int32 kLumaMapPass = 1069770;
constexpr Int32 kPrefsId = 1070099;
constexpr Int32 kPrefCameraMapped = 1050;

constexpr Int32 kCube = 5159;

BaseObject* FindFirst(BaseObject* op, Int32 type) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == type) return op;
    if (BaseObject* found = FindFirst(op->GetDown(), type)) return found;
  }
  return nullptr;
}

// A polygon object of 8 x 4 quads over the front face (+z) of the cube, 1 cm in front of it.
PolygonObject* ScreenSurface(BaseObject* cube) {
  const Vector size = cube->GetDataInstance()->GetVector(1100);
  const Vector centre = cube->GetMg().off;
  constexpr Int32 nx = 8, ny = 4;
  PolygonObject* op = PolygonObject::Alloc((nx + 1) * (ny + 1), nx * ny);
  if (!op) return nullptr;
  Vector* p = op->GetPointW();
  for (Int32 j = 0; j <= ny; ++j)
    for (Int32 i = 0; i <= nx; ++i)
      p[j * (nx + 1) + i] = Vector(centre.x - size.x / 2 + size.x * i / nx, centre.y - size.y / 2 + size.y * j / ny,
                                   centre.z + size.z / 2 + 1);
  CPolygon* q = op->GetPolygonW();
  for (Int32 j = 0; j < ny; ++j)
    for (Int32 i = 0; i < nx; ++i) {
      const Int32 a = j * (nx + 1) + i;
      q[j * nx + i] = CPolygon(a, a + 1, a + nx + 2, a + nx + 1);
    }
  op->SetName(String("Screen surface"));
  return op;
}

class LumaMapOverlayStage : public CatalogueBootedModule {
 protected:
  LumaMapOverlayStage() : CatalogueBootedModule("luma_map_overlay") {}

  void SetUp() override {
    CatalogueBootedModule::SetUp();
    if (HasFatalFailure()) return;
    BaseContainer prefs;
    prefs.SetFloat(kPrefCameraMapped, 0);
    ASSERT_TRUE(SetWorldPluginData(kPrefsId, prefs, true));
    doc_ = LoadDocument(Filename(std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json"), 3, nullptr,
                        nullptr);
    ASSERT_NE(doc_, nullptr);
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    Host::Evaluate(doc_);
    while (Host::Pump() > 0) {
    }
    Host::Evaluate(doc_);
    ASSERT_NE(FindFirst(doc_->GetFirstObject(), kProjector), nullptr);
    BaseObject* cube = FindFirst(doc_->GetFirstObject(), kCube);
    ASSERT_NE(cube, nullptr);
    PolygonObject* surface = ScreenSurface(cube);
    ASSERT_NE(surface, nullptr);
    doc_->InsertObject(surface);
    view_ = doc_->GetActiveBaseDraw();
    ASSERT_NE(view_, nullptr);
    BaseObject* camera = FindFirst(doc_->GetFirstObject(), kCamera);
    ASSERT_NE(camera, nullptr);
    view_->SetSceneCamera(camera);
    cinema_test::Views::SetFrame(view_, 0, 0, 960, 540);
    BaseVideoPost* pass = BaseVideoPost::Alloc(kLumaMapPass);
    ASSERT_NE(pass, nullptr);
    doc_->GetActiveRenderData()->InsertVideoPost(pass);
  }
  void TearDown() override {
    if (doc_) KillDocument(doc_);
    CatalogueBootedModule::TearDown();
  }

  BaseDocument* doc_ = nullptr;
  BaseDraw* view_ = nullptr;
};

TEST_F(LumaMapOverlayStage, LitScreenIsCoveredWithCellsAndTheLegendReadsTheRange) {
  Viewport::Draw(doc_, view_);  // switch 1072 still off: no cells
  auto cells = [&] {
    int n = 0;
    for (const auto& op : Viewport::DisplayList(view_)) n += op.kind == "polygon" && !op.screen && op.depthOffset == 6;
    return n;
  };
  EXPECT_EQ(cells(), 0);

  view_->GetDataInstance()->SetBool(1072, true);
  Viewport::Draw(doc_, view_);
  EXPECT_GT(cells(), 50);
  std::vector<std::string> texts;
  for (const auto& op : Viewport::DisplayList(view_))
    if (op.kind == "hudText") texts.push_back(op.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Luma Map"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "0.0 lux"), texts.end());  // the minimum label

  const fs::path out = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "illuminance";
  fs::create_directories(out);
  EXPECT_TRUE(Viewport::RenderPng(view_, (out / "luma_map_overlay_stage.png").string()));
  Host::ClearLog();
  Viewport::Draw(doc_, view_);
  EXPECT_TRUE(Host::Log("fatal").empty());
}

}  // namespace
