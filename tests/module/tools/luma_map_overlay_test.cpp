// The luma map overlay: grids, refinement and budgets of a build, surfaces that carry no cells, the
// partial map and its console line, the cells' transparency, labels, the legend's hit test, when a
// draw rebuilds, and the parallel sampling against the sequential one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "host_control.h"
#include "number_readback.h"
#include "objects/sonde_generator.h"
#include "projector/derived_values.h"
#include "projector/projector_access.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "tools/luma_map_overlay.h"
#include "tools/luma_map_videopost.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::ParallelForMode;
using cinema_test::Threads;
using cinema_test::Viewport;
using cinema_test::Views;

namespace {

class LumaMapOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    ASSERT_TRUE(RegisterProjectorGenerator());
    ASSERT_TRUE(RegisterProjectorInteractionHook());
    ASSERT_TRUE(RegisterLumaMapVideoPost());
    ASSERT_TRUE(RegisterSondeObject());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    if (!doc_->GetActiveRenderData()) doc_->InsertRenderData(RenderData::Alloc());
    pass_ = BaseVideoPost::Alloc(kLumaMapVideoPostId);
    ASSERT_NE(pass_, nullptr);
    doc_->GetActiveRenderData()->InsertVideoPost(pass_);
    view_ = doc_->GetActiveBaseDraw() ? doc_->GetActiveBaseDraw() : Views::Add(doc_);
    view_->GetDataInstance()->SetBool(BASEDRAW_DATA_LUMA_MAP, true);
    hook_ = GetProjectorInteractionHook(doc_);
    ASSERT_NE(hook_, nullptr);
  }
  void TearDown() override { Host::Reset(); }

  // A custom projector of 5000 lm at `position` throwing along -z, its image `width` cm wide at
  // 0.8 x width (16:9), registered with the hook.
  BaseObject* AddProjector(Float width, const Vector& position = Vector()) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    BaseContainer* data = op->GetDataInstance();
    data->FlushAll();
    data->SetInt32(PROJECTOR_CUSTOM_MODE, 1);
    data->SetInt32(PROJECTOR_CUSTOM_PIXELS_H, 1920);
    data->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, 1080);
    data->SetFloat(PROJECTOR_CUSTOM_LUMENS, 5000);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.8);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 1.5);
    data->SetInt32(PROJECTOR_INPUT_MODE, 1);
    data->SetFloat(PROJECTOR_REQUESTED_WIDTH, width);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, width);
    data->SetFloat(PROJECTOR_THROW_RATIO, 0.8);
    UpdateDerivedValues(op, nullptr, false);
    Matrix mg;
    mg.off = position;
    op->SetMg(mg);
    doc_->InsertObject(op);
    RegisterProjectorWithHook(op);
    return op;
  }

  // `count` quads of w x h cm in the plane z = -depth (in front of the projectors), centred at
  // (cx, cy), in one polygon object.
  PolygonObject* AddPlane(Float w, Float h, Float depth, Float cx = 0, Float cy = 0, Int32 count = 1,
                          BaseObject* parent = nullptr) {
    depth = -depth;
    PolygonObject* op = PolygonObject::Alloc(4, count);
    Vector* p = op->GetPointW();
    p[0] = Vector(cx - w / 2, cy - h / 2, depth);
    p[1] = Vector(cx + w / 2, cy - h / 2, depth);
    p[2] = Vector(cx + w / 2, cy + h / 2, depth);
    p[3] = Vector(cx - w / 2, cy + h / 2, depth);
    for (Int32 i = 0; i < count; ++i) op->GetPolygonW()[i] = CPolygon(0, 1, 2, 3);
    doc_->InsertObject(op, parent);
    return op;
  }

  LumaMapSettings Settings() {
    LumaMapSettings settings;
    EXPECT_TRUE(FindLumaMapSettings(doc_, settings));
    return settings;
  }
  void SetPass(Int32 id, const GeData& value) {
    pass_->GetDataInstance()->SetData(id, value);
    pass_->SetDirty(DIRTYFLAGS_DATA);
  }

  // Builds the overlay the way a draw does and returns it.
  const LumaMapOverlay& Built() {
    LumaMapSettings settings;
    EXPECT_TRUE(overlay_.Update(doc_, view_, settings));
    return overlay_;
  }

  static Float Side(const LumaCell& cell) { return (cell.corners[1].position - cell.corners[0].position).GetLength(); }

  BaseDocument* doc_ = nullptr;
  BaseVideoPost* pass_ = nullptr;
  BaseDraw* view_ = nullptr;
  ProjectorInteractionHook* hook_ = nullptr;
  LumaMapOverlay overlay_;
};

TEST_F(LumaMapOverlayTest, LargePlaneGetsTheClampedGridAndCoarserWithOcclusion) {
  AddProjector(2000);          // 2000 x 1125 cm at 1600 cm: covers the 10 m plane evenly
  AddPlane(1000, 1000, 1600);  // perpendicular: every corner at the same lux, nothing splits
  EXPECT_EQ(Built().Cells().size(), 64u * 64u);
  EXPECT_EQ(overlay_.SamplesSpent(), 65 * 65);
  EXPECT_FALSE(overlay_.IsPartial());
  for (const LumaCell& cell : overlay_.Cells()) ASSERT_NEAR(Side(cell), 1000.0 / 64, 1e-9);

  SetPass(2021, GeData(true));  // occlusion: budget 12000, so 65 x 65 exceeds a quarter
  EXPECT_EQ(Built().Cells().size(), 32u * 32u);
  EXPECT_EQ(overlay_.BuildCount(), 2);
}

TEST_F(LumaMapOverlayTest, SmallPlaneAcrossTheImageEdgeRefinesToDepthTwo) {
  AddProjector(500);  // 500 x 281.25 cm at 400 cm; its right edge at x = 250
  AddPlane(5, 5, 400, 250);
  const auto& cells = Built().Cells();
  ASSERT_FALSE(cells.empty());
  Float smallest = 1e9, largest = 0;
  for (const LumaCell& cell : cells) {
    smallest = std::min(smallest, Side(cell));
    largest = std::max(largest, Side(cell));
    Float hi = 0;
    for (const LumaSample& corner : cell.corners) hi = std::max(hi, corner.lux);
    EXPECT_GT(hi, 0);  // unlit cells are dropped
  }
  EXPECT_NEAR(smallest, 5.0 / 4, 1e-9);  // two splits of the single 5 cm cell
  EXPECT_LE(largest, 5.0 / 2 + 1e-9);
  // 4 grid samples, then 5 for the first split and 5 for each split of its lit-edge children.
  EXPECT_EQ((overlay_.SamplesSpent() - 4) % 5, 0);
  EXPECT_GT(overlay_.SamplesSpent(), 9);
}

TEST_F(LumaMapOverlayTest, UnlitSurfacesGetCellsOnlyWithColourUnlit) {
  AddProjector(500);
  AddPlane(100, 100, 400, 2000);  // far outside the image
  EXPECT_TRUE(Built().Cells().empty());
  SetPass(2003, GeData(true));
  SetPass(2011, GeData(100.0));
  SetPass(2010, GeData(false));
  const auto& cells = Built().Cells();
  ASSERT_EQ(cells.size(), 10u * 10u);
  const LumaMapSettings settings = Settings();
  const Vector expected = settings.GradientColour((0 - 100.0) / (1000.0 - 100.0));
  for (Int32 i = 0; i < 4; ++i) EXPECT_EQ(cells[0].colours[i], expected);
}

TEST_F(LumaMapOverlayTest, OcclusionLeavesTheShadowWithoutCells) {
  AddProjector(500);
  AddPlane(100, 100, 400);
  AddPlane(100, 100, 200, -50);  // halfway, in front of the plane's left half (x < 0 at 400)
  // Cells on the far plane whose centre lies left (shadowed) and right of x = 0.
  auto count = [&](Int32& left, Int32& right) {
    left = right = 0;
    for (const LumaCell& cell : Built().Cells()) {
      if (std::fabs(cell.corners[0].position.z + 400) > 1) continue;  // the blocker's own cells
      const Float x = (cell.corners[0].position.x + cell.corners[2].position.x) / 2;
      (x < 0 ? left : right) += 1;
    }
  };
  Int32 left = 0, right = 0;
  count(left, right);
  EXPECT_GT(left, 20);  // no occlusion test: both halves lit
  EXPECT_GT(right, 20);
  SetPass(2021, GeData(true));
  count(left, right);
  EXPECT_LE(left, 4);  // at most the cells straddling the shadow's edge
  EXPECT_GT(right, 20);
}

TEST_F(LumaMapOverlayTest, ProjectorsSondesHiddenAndControlObjectsCarryNoCells) {
  BaseObject* projector = AddProjector(500);
  AddPlane(100, 100, 400, 0, 0, 1, projector);  // child of the projector
  BaseObject* sonde = BaseObject::Alloc(kSondeObjectId);
  doc_->InsertObject(sonde);
  AddPlane(100, 100, 400, 0, 0, 1, sonde);
  AddPlane(100, 100, 400)->SetEditorMode(MODE_OFF);
  AddPlane(100, 100, 400)->SetBit(BIT_CONTROLOBJECT);
  EXPECT_TRUE(Built().Cells().empty());

  // A visible child under a hidden parent is collected; a child of undefined mode is not.
  PolygonObject* parent = AddPlane(100, 100, 400);
  parent->SetEditorMode(MODE_OFF);
  AddPlane(100, 100, 400, 0, 0, 1, parent);
  PolygonObject* shown = AddPlane(100, 100, 400, 0, 0, 1, parent);
  shown->SetEditorMode(MODE_ON);
  std::vector<LumaSurface> surfaces;
  UInt64 signature = 0;
  CollectLumaSurfaces(overlay_, doc_->GetFirstObject(), false, surfaces, signature);
  ASSERT_EQ(surfaces.size(), 1u);
  EXPECT_EQ(surfaces[0].object, shown);
}

TEST_F(LumaMapOverlayTest, PartialBuildTitlesTheLegendAndWarnsOncePerOverlay) {
  AddProjector(2000);
  AddPlane(1000, 1000, 1600, 0, 0, 20);  // 20 x 4096 cells exceed the cell budget of 60000
  overlay_.Draw(doc_, view_);
  EXPECT_TRUE(overlay_.IsPartial());
  EXPECT_EQ(overlay_.Cells().size(), static_cast<size_t>(kLumaCellBudget));
  auto titles = [&] {
    std::vector<std::string> out;
    for (const auto& op : Viewport::DisplayList(view_))
      if (op.kind == "hudText" && op.text.rfind("Luma Map", 0) == 0) out.push_back(op.text);
    return out;
  };
  EXPECT_EQ(titles(), std::vector<std::string>{"Luma Map (partial)"});
  SetPass(2022, GeData(5.0));  // another partial build
  Viewport::ClearDisplayList(view_);
  overlay_.Draw(doc_, view_);
  EXPECT_EQ(overlay_.BuildCount(), 2);
  std::vector<std::string> lines;
  for (const auto& entry : Host::Log("console")) lines.push_back(entry.text);
  EXPECT_EQ(lines, std::vector<std::string>{kLumaBudgetMessage});

  SetPass(2022, GeData(1000.0));  // one cell per polygon: complete
  Viewport::ClearDisplayList(view_);
  overlay_.Draw(doc_, view_);
  EXPECT_FALSE(overlay_.IsPartial());
  EXPECT_EQ(titles(), std::vector<std::string>{"Luma Map"});
}

TEST_F(LumaMapOverlayTest, OpacityGivesTheCellsTransparency) {
  AddProjector(500);
  AddPlane(100, 100, 400);
  struct Case { Float opacity; Int32 transparency; };
  for (const Case c : {Case{1, 0}, Case{0.8, -50}, Case{0, -255}}) {
    Viewport::ClearDisplayList(view_);
    SetPass(2002, GeData(c.opacity));
    overlay_.Draw(doc_, view_);
    Int32 quads = 0;
    for (const auto& op : Viewport::DisplayList(view_)) {
      if (op.kind != "polygon" || op.screen) continue;
      ++quads;
      EXPECT_EQ(op.transparency, c.transparency) << c.opacity;
      EXPECT_EQ(op.depthOffset, 6);
      EXPECT_EQ(op.textureMode, -1);
    }
    EXPECT_EQ(quads, 100) << c.opacity;
    EXPECT_EQ(view_->GetTransparency(), 0);
  }
}

TEST(FormatLuxLabel, ReadsAsTheLegendShowsIt) {
  struct Case { double lux; const char* text; };
  for (const Case c : {Case{99.94, "99.9 lux"}, Case{100, "100 lux"}, Case{9999.4, "9999 lux"},
                       Case{12345, "12.3 klux"}, Case{0, "0.0 lux"}}) {
    EXPECT_EQ(FormatLuxLabel(c.lux).ToUtf8(), c.text);
  }
  EXPECT_EQ(FormatLuxLabel(NAN).ToUtf8(), "nan lux");
  // With a point under a comma locale too, and whole: a huge value keeps every digit.
  locale_test::ScopedCommaLocale comma;
  ASSERT_TRUE(comma.Active()) << comma.Why();
  EXPECT_EQ(FormatLuxLabel(12.5).ToUtf8(), "12.5 lux");
  EXPECT_TRUE(number_test::ShowsValues(FormatLuxLabel(1e308).ToUtf8(), "# klux", {1e308 / 1000}));
}

TEST_F(LumaMapOverlayTest, LegendGripAnswersTwoNearItsCorner) {
  AddProjector(500);
  EXPECT_EQ(overlay_.HitTestLegend(view_, 100, 100), 0);  // no legend drawn yet
  overlay_.Draw(doc_, view_);
  ASSERT_TRUE(overlay_.IsLegendShown());
  const LumaLegendLayout layout = LayoutLumaLegend(view_, GetPrefLumaLegendPlacement());
  const Int32 r = static_cast<Int32>(layout.x + layout.width), b = static_cast<Int32>(layout.y + layout.height);
  const Int32 l = static_cast<Int32>(std::ceil(layout.x)), t = static_cast<Int32>(std::ceil(layout.y));
  struct Case { Int32 x, y, hit; };
  for (const Case c : {Case{r, b, 2}, Case{r - 10, b - 10, 2}, Case{r + 2, b + 2, 2}, Case{r + 3, b, 0},
                       Case{r - 11, b - 11, 1}, Case{l, t, 1}, Case{l - 1, t, 0}}) {
    EXPECT_EQ(overlay_.HitTestLegend(view_, c.x, c.y), c.hit) << c.x << "," << c.y;
  }
  EXPECT_EQ(overlay_.HitTestLegend(nullptr, r, b), 0);
}

TEST_F(LumaMapOverlayTest, LegendIsThirtyTwoStripsTwoLabelsATitleAndAGrip) {
  AddProjector(500);
  SetPass(2010, GeData(false));
  SetPass(2011, GeData(99.94));
  SetPass(2012, GeData(12345.0));
  overlay_.Draw(doc_, view_);
  const LumaMapSettings settings = Settings();
  std::vector<cinema_test::DrawOp> strips, grip;
  std::vector<std::string> texts;
  for (const auto& op : Viewport::DisplayList(view_)) {
    if (op.kind == "polygon" && op.screen) strips.push_back(op);
    if (op.kind == "line2d") grip.push_back(op);
    if (op.kind == "hudText") texts.push_back(op.text);
  }
  ASSERT_EQ(strips.size(), 32u);
  EXPECT_EQ(strips.front().colours[0], settings.GradientColour(0));   // lowest colour at the bottom
  EXPECT_EQ(strips.back().colours[2], settings.GradientColour(1));
  EXPECT_GT(strips.front().points[0].y, strips.back().points[2].y);
  EXPECT_EQ(strips.front().textureMode, -1);
  EXPECT_EQ(texts, (std::vector<std::string>{"12.3 klux", "99.9 lux", "Luma Map"}));
  ASSERT_EQ(grip.size(), 3u);
  EXPECT_EQ(grip[0].pen, Vector(0.45, 0.45, 0.5));
}

TEST_F(LumaMapOverlayTest, DrawingRebuildsOnlyWhenItsInputsChange) {
  BaseObject* projector = AddProjector(500);
  AddPlane(100, 100, 400);
  overlay_.Draw(doc_, view_);
  overlay_.Draw(doc_, view_);
  EXPECT_EQ(overlay_.BuildCount(), 1);
  projector->SetRelPos(Vector(10, 0, 0));
  overlay_.Draw(doc_, view_);
  EXPECT_EQ(overlay_.BuildCount(), 2);

  view_->GetDataInstance()->SetBool(BASEDRAW_DATA_LUMA_MAP, false);  // 1072 off: cleared, nothing drawn
  Viewport::ClearDisplayList(view_);
  overlay_.Draw(doc_, view_);
  EXPECT_TRUE(overlay_.Cells().empty());
  EXPECT_TRUE(Viewport::DisplayList(view_).empty());
  EXPECT_FALSE(overlay_.IsLegendShown());
}

TEST_F(LumaMapOverlayTest, TheHookDrawsTheOverlayInTheActiveView) {
  AddProjector(500);
  AddPlane(100, 100, 400);
  Viewport::Draw(doc_, view_);
  EXPECT_EQ(hook_->lumaMapOverlay.Cells().size(), 100u);
}

TEST_F(LumaMapOverlayTest, ParallelSamplingGivesTheSequentialCells) {
  AddProjector(500);
  AddPlane(640, 640, 400, 200, 100);  // a 64 x 64 grid across two image edges, refined along them
  SetPass(2023, GeData(Int32(4)));
  const std::vector<LumaCell> sequential = Built().Cells();
  const Int64 samples = overlay_.SamplesSpent();
  ASSERT_GT(sequential.size(), 100u);
  struct Mode { ParallelForMode mode; int value; };
  for (const Mode m : {Mode{ParallelForMode::Threads, 4}, Mode{ParallelForMode::FailBeforeStart, 0},
                       Mode{ParallelForMode::FailAfterChunks, 3}}) {
    Threads::SetParallelFor(m.mode, m.value);
    LumaMapOverlay other;
    LumaMapSettings settings;
    ASSERT_TRUE(other.Update(doc_, view_, settings));
    ASSERT_EQ(other.Cells().size(), sequential.size());
    EXPECT_EQ(other.SamplesSpent(), samples);
    for (size_t i = 0; i < sequential.size(); ++i) {
      for (Int32 k = 0; k < 4; ++k) {
        ASSERT_EQ(other.Cells()[i].corners[k].position, sequential[i].corners[k].position);
        ASSERT_EQ(other.Cells()[i].corners[k].lux, sequential[i].corners[k].lux);
        ASSERT_EQ(other.Cells()[i].colours[k], sequential[i].colours[k]);
      }
    }
  }
}

// Builds of many polygons sample their grids ahead in batches over ParallelFor; a build that runs out
// of budget (samples, halved grids, or cells) must still equal the sequential build in every cell,
// sample count and the partial flag, also when the loop fails and the build computes alone.
TEST_F(LumaMapOverlayTest, BatchedParallelSamplingGivesTheSequentialPartialBuilds) {
  struct Scene {
    const char* what;
    Float projectorWidth;
    Float w, depth, cx, cy;
    Int32 copies;
    Int32 refinement;
    Bool partial;
    Float halvedSide;  // the side of cells on a grid halved for the budget; 0: none expected
  };
  const Scene scenes[] = {
      {"sample budget: refined grids, later ones halved", 500, 640, 400, 200, 100, 30, 4, true, 640.0 / 32},
      {"cell budget", 2000, 1000, 1600, 0, 0, 20, 2, true, 0},
      {"complete: many small polygons", 500, 40, 400, 200, 100, 300, 2, false, 0},
  };
  struct Mode {
    ParallelForMode mode;
    int value;
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.what);
    SetUp();
    AddProjector(scene.projectorWidth);
    AddPlane(scene.w, scene.w, scene.depth, scene.cx, scene.cy, scene.copies);
    SetPass(2023, GeData(scene.refinement));
    Threads::SetParallelFor(ParallelForMode::Sequential);
    LumaMapOverlay sequential;
    LumaMapSettings settings;
    ASSERT_TRUE(sequential.Update(doc_, view_, settings));
    ASSERT_FALSE(sequential.Cells().empty());
    EXPECT_EQ(sequential.IsPartial(), scene.partial);
    if (scene.halvedSide > 0) {
      EXPECT_TRUE(std::any_of(sequential.Cells().begin(), sequential.Cells().end(),
                              [&](const LumaCell& cell) { return std::fabs(Side(cell) - scene.halvedSide) < 1e-9; }));
    }
    // Every corner carries the lux of the one projector at its position, computed here point by point.
    std::vector<vellum_core::LuxSource> sources;
    CollectLumaSources(doc_->GetFirstObject(), sources);
    ASSERT_EQ(sources.size(), 1u);
    for (const LumaCell& cell : sequential.Cells()) {
      for (const LumaSample& corner : cell.corners) {
        const LumaIllumination at = ProjectorIlluminanceAt(
            sources[0], {corner.position.x * 0.01, corner.position.y * 0.01, corner.position.z * 0.01});
        ASSERT_EQ(corner.lux, at.covered ? at.lux : 0);
      }
    }
    for (const Mode m : {Mode{ParallelForMode::Threads, 4}, Mode{ParallelForMode::FailBeforeStart, 0},
                         Mode{ParallelForMode::FailAfterChunks, 3}}) {
      Threads::SetParallelFor(m.mode, m.value);
      LumaMapOverlay other;
      ASSERT_TRUE(other.Update(doc_, view_, settings));
      EXPECT_EQ(other.IsPartial(), sequential.IsPartial());
      EXPECT_EQ(other.SamplesSpent(), sequential.SamplesSpent());
      ASSERT_EQ(other.Cells().size(), sequential.Cells().size());
      for (size_t i = 0; i < sequential.Cells().size(); ++i) {
        for (Int32 k = 0; k < 4; ++k) {
          ASSERT_EQ(other.Cells()[i].corners[k].position, sequential.Cells()[i].corners[k].position);
          ASSERT_EQ(other.Cells()[i].corners[k].lux, sequential.Cells()[i].corners[k].lux);
          ASSERT_EQ(other.Cells()[i].colours[k], sequential.Cells()[i].colours[k]);
        }
      }
    }
    Threads::SetParallelFor(ParallelForMode::Sequential);
  }
}

// Each polygon is sampled only over the sources that may light it; a row of quads under three
// projectors side by side (and one quad behind them) leaves some sources out for most quads, and
// every corner must still carry exactly the sum over all sources, in registry order.
TEST_F(LumaMapOverlayTest, SourcesLeftOutOfAPolygonChangeNoCorner) {
  AddProjector(500, Vector(-600, 0, 0));
  AddProjector(500, Vector(0, 0, 0));
  AddProjector(500, Vector(600, 0, 0));
  const Int32 quads = 12;
  PolygonObject* row = PolygonObject::Alloc(4 * (quads + 1), quads + 1);
  Vector* p = row->GetPointW();
  for (Int32 i = 0; i <= quads; ++i) {
    // Quads 130 cm wide from x = -900 cm, at 400 cm depth; the last one behind the lenses.
    const Float x0 = -900 + 140.0 * i, depth = i == quads ? 300 : -400;
    p[4 * i + 0] = Vector(x0, -150, depth);
    p[4 * i + 1] = Vector(x0 + 130, -150, depth);
    p[4 * i + 2] = Vector(x0 + 130, 150, depth);
    p[4 * i + 3] = Vector(x0, 150, depth);
    row->GetPolygonW()[i] = CPolygon(4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3);
  }
  doc_->InsertObject(row);
  SetPass(kLumaMapEdgeRefinement, GeData(Int32(3)));
  SetPass(kLumaMapColourUnlit, GeData(true));  // unlit cells too: the quad behind the lenses shows up as well

  // The build's sources: the registry's projectors in its order.
  std::vector<vellum_core::LuxSource> sources;
  GetProjectorRegistry(doc_)->ForEachProjector(doc_, [&sources](BaseObject* op) {
    ProjectorLightRecord record;
    if (GetProjectorLightRecord(op, record)) sources.push_back(MakeLuxSource(record));
    return true;
  });
  ASSERT_EQ(sources.size(), 3u);
  const std::vector<vellum_core::PreparedLuxSource> prepared = vellum_core::PrepareLuxSources(sources);

  Int32 partlyCulled = 0, allCulled = 0;
  for (Int32 i = 0; i <= quads; ++i) {
    LumaPolygon q;
    q.a = p[4 * i];
    q.b = p[4 * i + 1];
    q.c = p[4 * i + 2];
    q.d = p[4 * i + 3];
    const UInt64 kept = LumaSourceMask(prepared, q) & 7;
    if (kept == 0) ++allCulled;
    if (kept != 0 && kept != 7) ++partlyCulled;
  }
  EXPECT_GE(partlyCulled, 6);
  EXPECT_GE(allCulled, 1);

  for (const ParallelForMode mode : {ParallelForMode::Sequential, ParallelForMode::Threads}) {
    Threads::SetParallelFor(mode, 4);
    LumaMapOverlay overlay;
    LumaMapSettings settings;
    ASSERT_TRUE(overlay.Update(doc_, view_, settings));
    ASSERT_GT(overlay.Cells().size(), 200u);
    Int32 lit = 0;
    for (const LumaCell& cell : overlay.Cells()) {
      for (const LumaSample& corner : cell.corners) {
        const vellum_core::Vec3 at{corner.position.x * 0.01, corner.position.y * 0.01, corner.position.z * 0.01};
        ASSERT_EQ(corner.lux, vellum_core::TotalLuxAtPoint(prepared, at));
        lit += corner.lux > 0;
      }
    }
    EXPECT_GT(lit, 100);
  }
  Threads::SetParallelFor(ParallelForMode::Sequential);
}

TEST_F(LumaMapOverlayTest, ZeroScaleProjectorLightsNothingAndNothingEscapes) {
  BaseObject* projector = AddProjector(500);
  AddPlane(100, 100, 400);
  Matrix flat;
  flat.v3 = Vector(0, 0, 0);  // a singular lens matrix
  projector->SetMg(flat);
  Viewport::Draw(doc_, view_);
  EXPECT_TRUE(hook_->lumaMapOverlay.Cells().empty());
  EXPECT_GT(hook_->lumaMapOverlay.BuildCount(), 0);
  EXPECT_TRUE(Host::Log("fatal").empty());
}

TEST_F(LumaMapOverlayTest, NonFiniteAndDegeneratePolygonsAreSkipped) {
  AddProjector(500);
  PolygonObject* bad = AddPlane(100, 100, 400, 0, 0, 3);
  bad->GetPointW()[2] = Vector(NAN, 0, 400);  // the three polygons share the broken corner
  PolygonObject* flat = AddPlane(0, 0, 400);  // zero size
  (void)flat;
  PolygonObject* huge = AddPlane(1e308, 1e308, 400);  // extents overflow to infinity
  (void)huge;
  EXPECT_TRUE(Built().Cells().empty());
  EXPECT_EQ(overlay_.SamplesSpent(), 0);
}

}  // namespace
