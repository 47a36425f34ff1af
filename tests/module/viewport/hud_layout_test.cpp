// Heads-up panel and tile layout, the shift-map drag gain and the panel hit test, the scale's log
// mapping inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "cinema/document.h"
#include "cinema/draw.h"
#include "core/projector_prefs.h"
#include "viewport/hud_layout.h"
#include "viewport/hud_operations.h"
#include "projector/projector_params.h"
#include "viewport/throw_ratio_scale.h"
#include "viewport_fixture.h"

namespace viewport_test {
namespace {

using namespace cinema;

class HudLayoutTest : public ViewportTest {};

TEST_F(HudLayoutTest, OneTileIn640By480) {
  const HudPanelLayout layout = LayoutHudPanel(view_, 1, PanelPlacement{0, 1, 1});
  ASSERT_TRUE(layout.valid);
  EXPECT_DOUBLE_EQ(layout.captionHeight, 57);
  EXPECT_NEAR(layout.nominalWidth, 129.2, 1e-9);
  EXPECT_NEAR(layout.nominalHeight, 186.2, 1e-9);
  EXPECT_DOUBLE_EQ(layout.x, 12);
  EXPECT_NEAR(layout.y, 251.8, 1e-9);
  EXPECT_TRUE(layout.growsUp);
  EXPECT_FALSE(layout.growsLeft);
  BaseObject* op = AddProjector();
  const HudTileInfo tile = LocateHudTile(op, view_);
  EXPECT_NEAR(tile.x, 76.6, 1e-9);
  EXPECT_NEAR(tile.y, 373.4, 1e-9);
  EXPECT_EQ(tile.index, 0);
  const HudPanelLayout rect = GetHudPanelRect(view_, PanelPlacement{0, 1, 1});
  EXPECT_FALSE(rect.valid);
  EXPECT_TRUE(rect.placed);
  EXPECT_NEAR(rect.y, 251.8, 1e-9);
}

// A frame collects the heads-up list once; the interaction hook's draw after the objects ends the
// frame. Off the main thread every call collects its own list.
TEST_F(HudLayoutTest, OneHeadsUpListPerFrame) {
  BaseObject* first = AddProjector();
  BaseObject* second = AddProjector(true, true);
  const HudGeneratorListPtr frame = FrameHudList(doc_, view_);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(FrameHudList(doc_, view_), frame);
  EXPECT_EQ(frame->Size(), 2);
  EXPECT_EQ(frame->IndexOf(second), 0);
  EXPECT_EQ(frame->IndexOf(first), 1);
  EXPECT_EQ(frame->IndexOf(nullptr), -1);
  cinema_test::Viewport::Draw(doc_, view_);
  const HudGeneratorListPtr next = FrameHudList(doc_, view_);
  EXPECT_NE(next, frame);
  EndHudFrame(view_);
  cinema_test::Host::SetMainThreadAnswer(false);
  const HudGeneratorListPtr worker = FrameHudList(doc_, view_);
  EXPECT_NE(FrameHudList(doc_, view_), worker);
  cinema_test::Host::SetMainThreadAnswer(std::nullopt);
  // A scope answers tile lookups of its document from its list.
  BaseObject* added = AddProjector(false);
  added->GetDataInstance()->SetBool(PROJECTOR_SHOW_UNSELECTED, true);
  {
    const HudListScope scope(frame);
    EXPECT_EQ(LocateHudTile(added, view_).count, 2);
  }
  EXPECT_EQ(LocateHudTile(added, view_).count, 3);
  EXPECT_EQ(LocateHudTile(added, view_).index, 0);
}

TEST_F(HudLayoutTest, ColumnsRowsAndTheSmallestUnit) {
  struct Case {
    Int32 count;
    Int32 columns;
  };
  // Forty: nine columns fit, five rows would follow, so 14 x 3.
  const Case cases[] = {{1, 1}, {3, 3}, {9, 9}, {40, 14}};
  for (const Case& c : cases) {
    const HudPanelLayout layout = LayoutHudPanel(view_, c.count, PanelPlacement{0, 1, 1});
    EXPECT_EQ(layout.columns, c.columns) << c.count;
    EXPECT_GE(layout.unit, 34) << c.count;
  }
  // A small placement scale floors the unit at 76 x scale.
  EXPECT_NEAR(LayoutHudPanel(view_, 40, PanelPlacement{0, 1, 0.25}).unit, 19, 1e-9);
  EXPECT_FALSE(LayoutHudPanel(nullptr, 1, PanelPlacement{}).valid);
}

TEST_F(HudLayoutTest, ScaleCoordinateInvertsTheLogMapping) {
  ThrowRatioScaleLayout layout;
  layout.rangeMin = 0.3;
  layout.rangeMax = 15;
  layout.axisX0 = 100, layout.axisX1 = 400, layout.axisY0 = 50, layout.axisY1 = 350;
  for (bool horizontal : {true, false}) {
    layout.horizontal = horizontal;
    for (Float ratio : {0.3, 0.8, 1.0, 7.0, 15.0}) {
      EXPECT_NEAR(ScaleCoordinateToThrowRatio(layout, ThrowRatioScaleCoordinate(layout, ratio)), ratio, 1e-9) << ratio;
    }
  }
  // A vertical scale: bottom rangeMin, top rangeMax; beyond the ends clamps.
  EXPECT_NEAR(ScaleCoordinateToThrowRatio(layout, 350), 0.3, 1e-12);
  EXPECT_NEAR(ScaleCoordinateToThrowRatio(layout, 0), 15, 1e-9);
}

TEST_F(HudLayoutTest, ShiftDragGainFollowsTheTravelOnScreen) {
  BaseObject* op = AddProjector();
  ProjectorGenerator* gen = ProjectorGenerator::From(op);
  gen->UpdateCustomShiftEnvelope(op);
  const ShiftMapLayout map = gen->LayoutShiftMap(op, view_);
  ASSERT_TRUE(map.valid);
  // A rectangular envelope one image plus t wide travels t image widths in x and more in y.
  struct Case {
    Float pixels;
    Float gain;
  };
  const Case cases[] = {{10, 1}, {5, 0.25}, {1, 0.02}, {20, 1}};
  for (const Case& c : cases) {
    const Float t = c.pixels / map.scale;
    vellum_core::ShiftEnvelope envelope;
    envelope.referenceWidth = 1;
    envelope.aspect = 0.5625;
    const Float hx = 0.5 + t / 2, hy = 0.28125 + t;
    envelope.points = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    envelope.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    const_cast<vellum_core::ShiftEnvelope&>(gen->GetShiftEnvelope()) = envelope;
    // The map scale comes from the reference width: the same for every case.
    ASSERT_NEAR(gen->LayoutShiftMap(op, view_).scale, map.scale, 1e-9);
    EXPECT_NEAR(ShiftDragGain(op, view_), c.gain, 1e-9) << c.pixels;
  }
}

TEST_F(HudLayoutTest, PanelHitGripWithin6PixelsAndTiles) {
  BaseObject* op = AddProjector();
  ProjectorGenerator* gen = ProjectorGenerator::From(op);
  gen->UpdateCustomShiftEnvelope(op);
  const ShiftMapLayout map = gen->LayoutShiftMap(op, view_);
  ASSERT_TRUE(map.valid);
  const Float gx = map.tileCentreX + map.meanRadius, gy = map.tileCentreY + map.meanRadius;
  EXPECT_EQ(HitTestHudPanel(doc_, view_, gx + 6, gy - 6), 2);
  EXPECT_EQ(HitTestHudPanel(doc_, view_, gx - 7, gy - 7), 1);
  EXPECT_EQ(HitTestHudPanel(doc_, view_, map.tileCentreX, map.tileCentreY), 1);
  EXPECT_EQ(HitTestHudPanel(doc_, view_, 600, 20), 0);
  Float x = 0, y = 0;
  ASSERT_TRUE(gen->HudResizeGripPoint(op, view_, x, y));
  EXPECT_NEAR(x, gx + 4, 1e-9);
  // The shift under the map's origin is zero; a pixel right of it is a positive x shift.
  Float sx = 1, sy = 1;
  ASSERT_TRUE(HudPixelToShift(op, view_, map.originX, map.originY, sx, sy));
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 0);
  ASSERT_TRUE(HudPixelToShift(op, view_, map.originX + map.scale, map.originY - map.scale, sx, sy));
  EXPECT_NEAR(sx, 1, 1e-12);
  EXPECT_NEAR(sy, 1, 1e-12);
  // Without a heads-up projector nothing is hit.
  op->GetDataInstance()->SetBool(PROJECTOR_SHOW_HUD_TILE, false);
  EXPECT_EQ(HitTestHudPanel(doc_, view_, map.tileCentreX, map.tileCentreY), 0);
  EXPECT_EQ(PickShiftMapGenerator(doc_, view_, map.originX, map.originY), nullptr);
  op->GetDataInstance()->SetBool(PROJECTOR_SHOW_HUD_TILE, true);
  EXPECT_EQ(PickShiftMapGenerator(doc_, view_, map.originX, map.originY), op);
}

}  // namespace
}  // namespace viewport_test
