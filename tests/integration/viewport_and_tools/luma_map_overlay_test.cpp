// The luma map overlay through the booted module: the example stage as loaded, with a "Luma Map"
// pass in its render settings and the view's luma map switch (1072) on, drawn by the stand-in's
// viewport driver through the audience camera. The screen is a host cube: its generated polygon
// cache is the surface the scene hook covers with cells where the three projectors (one a stacked
// rig) light it, and the hook draws the legend. The picture goes to <build>/test-output/illuminance/ for people to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host_control.h"
#include "stage_scene.h"
#include "module_ids.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::Viewport;

namespace {

namespace fs = std::filesystem;

using integration_test::kLumaMapPass;

class LumaMapOverlayStage : public integration_test::StageScene {
 protected:
  LumaMapOverlayStage() : StageScene("luma_map_overlay", false) {}

  void SetUp() override {
    StageScene::SetUp();
    if (HasFatalFailure()) return;
    view_ = AudienceView();
    ASSERT_NE(view_, nullptr);
    BaseVideoPost* pass = BaseVideoPost::Alloc(kLumaMapPass);
    ASSERT_NE(pass, nullptr);
    doc_->GetActiveRenderData()->InsertVideoPost(pass);
  }

  // The overlay's cells: world polygons drawn at depth offset 6.
  std::vector<cinema_test::DrawOp> Cells() const {
    std::vector<cinema_test::DrawOp> cells;
    for (const auto& op : Viewport::DisplayList(view_))
      if (op.kind == "polygon" && !op.screen && op.depthOffset == 6) cells.push_back(op);
    return cells;
  }

  BaseDraw* view_ = nullptr;
};

TEST_F(LumaMapOverlayStage, LitScreenIsCoveredWithCellsAndTheLegendReadsTheRange) {
  ASSERT_NE(screen_->GetCache(), nullptr) << "the evaluation gave the screen its polygon cache";
  Viewport::Draw(doc_, view_);  // switch 1072 still off: no cells
  EXPECT_TRUE(Cells().empty());

  view_->GetDataInstance()->SetBool(1072, true);
  Viewport::Draw(doc_, view_);
  const std::vector<cinema_test::DrawOp> cells = Cells();
  EXPECT_GT(cells.size(), 50u);
  // Every cell lies on the screen, lifted off its face by 0.2 % of the face's larger extent; more
  // than 50 on its front face, towards the projectors.
  const Vector size = screen_->GetDataInstance()->GetVector(1100);
  const Vector half = size * 0.5;
  const Vector centre = screen_->GetMg().off;
  const double lift = 0.002 * std::max({size.x, size.y, size.z}) + 1e-6;
  size_t front = 0;
  for (const auto& cell : cells) {
    bool onFront = true;
    for (const Vector& local : cell.points) {
      const Vector p = cell.matrix * local - centre;
      EXPECT_TRUE(std::abs(p.x) <= half.x + lift && std::abs(p.y) <= half.y + lift && std::abs(p.z) <= half.z + lift)
          << p.x << ", " << p.y << ", " << p.z;
      onFront = onFront && p.z > half.z && p.z <= half.z + lift;
    }
    front += onFront ? 1 : 0;
  }
  EXPECT_GT(front, 50u);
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
