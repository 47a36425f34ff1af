// Viewport input of the "Projector Interaction" hook, driven through the stand-in's input dispatch
// and timeline as the host would: shift-map drags and their pacing, resets, Move-tool body drags,
// panel moves and resizes, cursors, and drags whose undo step the host refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "area_control.h"
#include "core/projector_prefs.h"
#include "host_control.h"
#include "viewport/hud_layout.h"
#include "viewport/hud_operations.h"
#include "projector/projector_access.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "scenehook/viewport_input.h"
#include "tool_control.h"
#include "tools/luma_map_overlay.h"
#include "tools/luma_map_videopost.h"
#include "viewport_fixture.h"
#include "viewport_input_control.h"

namespace viewport_test {
namespace {

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::PressOptions;
using cinema_test::PressTaker;
using cinema_test::Redraws;
using cinema_test::Undo;
using cinema_test::ViewDragStep;
using cinema_test::ViewportInput;

class ViewportInputTest : public ViewportTest {
 protected:
  void SetUp() override {
    ViewportTest::SetUp();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    hook_ = GetProjectorInteractionHook(doc_);
    ASSERT_NE(hook_, nullptr);
  }
  void TearDown() override {
    KillDocument(doc_);
    ViewportTest::TearDown();
  }

  // A selected custom projector with its shift envelope, built once so that it has a cache.
  BaseObject* AddMapProjector(bool add = false) {
    BaseObject* op = AddProjector(true, add);
    ProjectorGenerator::From(op)->UpdateCustomShiftEnvelope(op);
    return op;
  }
  ShiftMapLayout MapOf(BaseObject* op) { return ProjectorGenerator::From(op)->LayoutShiftMap(op, view_); }
  static Vector Shift(BaseObject* op) {
    Float x = 0, y = 0;
    EXPECT_TRUE(GetLensShift(op, x, y));
    return Vector(x, y, 0);
  }
  static void SetShift(BaseObject* op, Float x, Float y) {
    op->GetDataInstance()->SetFloat(PROJECTOR_SHIFT_X, x);
    op->GetDataInstance()->SetFloat(PROJECTOR_SHIFT_Y, y);
  }
  // A user's earlier edit: one undo step that renames `op`.
  void UserEdit(BaseObject* op) {
    doc_->StartUndo();
    doc_->AddUndo(UNDOTYPE_CHANGE, op);
    op->SetName("edited by the user");
    doc_->EndUndo();
  }
  static int Logged(const std::string& kind, Int32 id) {
    int n = 0;
    for (const auto& entry : Host::Log(kind)) n += entry.id == id ? 1 : 0;
    return n;
  }
  // Shows the luma map with its legend (pass in the render data, view switch on, one draw).
  void ShowLegend() {
    if (!doc_->GetActiveRenderData()) doc_->InsertRenderData(RenderData::Alloc());
    doc_->GetActiveRenderData()->InsertVideoPost(BaseVideoPost::Alloc(kLumaMapVideoPostId));
    view_->GetDataInstance()->SetBool(BASEDRAW_DATA_LUMA_MAP, true);
    for (BaseObject* op = doc_->GetFirstObject(); op; op = op->GetNext()) RegisterProjectorWithHook(op);
    DrawOnce();
    ASSERT_TRUE(hook_->lumaMapOverlay.IsLegendShown());
  }

  ProjectorInteractionHook* hook_ = nullptr;
};

// A drag sets start + gain x (current - start) with every step; the press starts the host's drag
// with flags 3, leaves one undo step of kind 40, and ends with the redraw event.
TEST_F(ViewportInputTest, ShiftMapDragFollowsThePointerWithGain) {
  BaseObject* op = AddMapProjector();
  const ShiftMapLayout map = MapOf(op);
  ASSERT_TRUE(map.valid);
  const Int32 x0 = static_cast<Int32>(map.originX), y0 = static_cast<Int32>(map.originY);
  const Float gain = ShiftDragGain(op, view_);
  const int eventsBefore = static_cast<int>(Host::Log("eventAdd").size());
  const auto result = ViewportInput::Drag(doc_, view_, x0, y0, {{x0 + 2.0, y0 + 0.0}, {x0 + 3.0, y0 - 2.0}});
  EXPECT_EQ(result.taker, PressTaker::SceneHook);
  Float sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
  ASSERT_TRUE(HudPixelToShift(op, view_, x0, y0, sx0, sy0));
  ASSERT_TRUE(HudPixelToShift(op, view_, x0 + 3, y0 - 2, sx1, sy1));
  // The sanitised shift is kept in steps of 1e-4 half image widths.
  EXPECT_NEAR(Shift(op).x, gain * (sx1 - sx0), 5e-5);
  EXPECT_NEAR(Shift(op).y, gain * (sy1 - sy0), 5e-5);
  EXPECT_NE(Shift(op).x, 0);
  EXPECT_EQ(Logged("mouseDragStart", 3), 1);
  ASSERT_EQ(Undo::LastStep(doc_).size(), 1u);
  EXPECT_EQ(Undo::LastStep(doc_)[0].type, UNDOTYPE_CHANGE);
  EXPECT_EQ(Undo::LastStep(doc_)[0].serial, op->GetSerial());
  EXPECT_GT(static_cast<int>(Host::Log("eventAdd").size()), eventsBefore);
  EXPECT_EQ(Host::DrawViewsCalls(), std::vector<Int32>(2, 1282));
}

// Escape leaves the shift exactly as it was and no step behind; so does a drag whose steps are not
// finite.
TEST_F(ViewportInputTest, EscapeAndNonFiniteStepsLeaveTheShift) {
  BaseObject* op = AddMapProjector();
  SetShift(op, 0.0125, -0.03125);
  const ShiftMapLayout map = MapOf(op);
  const double x0 = std::trunc(map.originX), y0 = std::trunc(map.originY);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  UserEdit(op);
  struct Case {
    std::vector<ViewDragStep> steps;
    int escapeAt;
  };
  for (const Case& c : {Case{{{x0 + 3, y0}, {x0 + 5, y0 + 1}, {x0 + 6, y0 + 1}}, 2},
                        Case{{{nan, y0}, {x0 + 4, std::numeric_limits<double>::infinity()}}, -1}}) {
    Host::Advance(1000);  // not a second click on the map
    ViewportInput::Drag(doc_, view_, x0, y0, c.steps, {}, c.escapeAt);
    EXPECT_EQ(Shift(op).x, 0.0125);
    EXPECT_EQ(Shift(op).y, -0.03125);
    EXPECT_EQ(Undo::StepCount(doc_), 1);  // only the user's edit
  }
  // A press at a pointer that is not finite is not used.
  EXPECT_EQ(ViewportInput::Press(doc_, view_, nan, y0).taker, PressTaker::None);
}

// Full updates run at every step while one costs 80 ms; at 150 ms the next comes only once 600 ms
// passed since the last one began. Either way the drag ends with one full update.
TEST_F(ViewportInputTest, FullUpdatesArePacedByTheirDuration) {
  BaseObject* op = AddMapProjector();
  Host::Evaluate(doc_);
  const ShiftMapLayout map = MapOf(op);
  const double x0 = std::trunc(map.originX), y0 = std::trunc(map.originY);
  std::vector<ViewDragStep> steps;
  for (int i = 1; i <= 20; ++i) steps.push_back({x0 + i, y0, 50});
  struct Case {
    Int32 rebuildMs;
    std::vector<Int32> fullAt;  // virtual times of the redraws that rebuilt, from the press
    int redraws;
  };
  for (const Case& c : {Case{80, {50, 150, 250, 350, 450, 550, 650, 750, 850, 950}, 10},
                        Case{150, {50, 650}, 14}}) {
    SetShift(op, 0, 0);
    Host::Evaluate(doc_);
    Redraws::SetDurations(0, c.rebuildMs);
    const Int32 start = static_cast<Int32>(GeGetMilliSeconds());
    const size_t logged = Host::Log("drawViews").size();
    const int rebuilds = Redraws::Rebuilds();
    ViewportInput::Drag(doc_, view_, x0, y0, steps);
    const auto draws = Host::Log("drawViews");
    EXPECT_EQ(static_cast<int>(draws.size() - logged), c.redraws) << c.rebuildMs;
    EXPECT_EQ(Redraws::Rebuilds() - rebuilds, static_cast<int>(c.fullAt.size())) << c.rebuildMs;
    std::vector<Int32> rebuiltAt;
    for (size_t i = logged; i < draws.size(); ++i) {
      // A rebuilding redraw moved the clock by its duration before the next entry.
      const Int32 next = i + 1 < draws.size() ? draws[i + 1].timeMs : static_cast<Int32>(GeGetMilliSeconds());
      if (next - draws[i].timeMs >= c.rebuildMs) rebuiltAt.push_back(draws[i].timeMs - start);
    }
    EXPECT_EQ(rebuiltAt, c.fullAt) << c.rebuildMs;
    // The final full update: the shift is written with the projector marked for a rebuild.
    EXPECT_TRUE(op->CheckCache(nullptr)) << c.rebuildMs;
  }
}

// Resets: double click, qualifier bit 15, or a second plain click on the same map within 400 ms;
// each is one undo step of kind 40 that one undo reverts. A click on another map starts anew.
TEST_F(ViewportInputTest, ResetTable) {
  BaseObject* other = AddMapProjector();
  BaseObject* op = AddMapProjector(true);
  const ShiftMapLayout map = MapOf(op), otherMap = MapOf(other);
  ASSERT_TRUE(map.valid);
  ASSERT_TRUE(otherMap.valid);
  ASSERT_NE(static_cast<Int32>(map.originX), static_cast<Int32>(otherMap.originX));
  const double x = std::trunc(map.originX) + 1, y = std::trunc(map.originY);
  const double ox = std::trunc(otherMap.originX) + 1, oy = std::trunc(otherMap.originY);
  ASSERT_EQ(PickShiftMapGenerator(doc_, view_, x, y), op);
  ASSERT_EQ(PickShiftMapGenerator(doc_, view_, ox, oy), other);
  enum class First { None, SameMap, OtherMapBetween };
  struct Case {
    const char* name;
    First first;
    Int32 afterMs;
    PressOptions press;
    bool resets;
  };
  PressOptions doubleClick;
  doubleClick.doubleClick = true;
  PressOptions bit15;
  bit15.qualifiers = 1 << 15;
  const Case cases[] = {{"double click", First::None, 0, doubleClick, true},
                        {"bit 15", First::None, 0, bit15, true},
                        {"second click after 399 ms", First::SameMap, 399, {}, true},
                        {"second click after 400 ms", First::SameMap, 400, {}, false},
                        {"another map between", First::OtherMapBetween, 100, {}, false}};
  for (const Case& c : cases) {
    if (c.first != First::None) ViewportInput::Drag(doc_, view_, x, y, {});
    if (c.first == First::OtherMapBetween) ViewportInput::Drag(doc_, view_, ox, oy, {});
    SetShift(op, 0.015625, 0.0078125);
    const int steps = Undo::StepCount(doc_);
    Host::SetClock(static_cast<Int32>(hook_->lastShiftClickTime) + c.afterMs);
    const auto result = ViewportInput::Drag(doc_, view_, x, y, {}, c.press);
    EXPECT_EQ(result.taker, PressTaker::SceneHook) << c.name;
    if (c.resets) {
      EXPECT_EQ(Shift(op), Vector(0, 0, 0)) << c.name;
      ASSERT_EQ(Undo::StepCount(doc_), steps + 1) << c.name;
      EXPECT_EQ(Undo::LastStep(doc_)[0].type, UNDOTYPE_CHANGE) << c.name;
      ASSERT_TRUE(doc_->DoUndo());
      EXPECT_EQ(Shift(op), Vector(0.015625, 0.0078125, 0)) << c.name;
    } else {
      EXPECT_EQ(Shift(op), Vector(0.015625, 0.0078125, 0)) << c.name;
      EXPECT_EQ(Undo::StepCount(doc_), steps) << c.name;
    }
    Host::Advance(1000);  // no click of this case counts for the next
  }
}

// With the Move tool: a Shift-click without movement changes nothing and still sends message 32; a
// Ctrl-click without movement deselects in one step of kind 48; Escape restores the body exactly.
TEST_F(ViewportInputTest, MoveToolBodyDrags) {
  BaseObject* op = AddMapProjector();
  Matrix placed;
  placed.off = Vector(0, 0, 500);
  op->SetMl(placed);
  doc_->SetAction(ID_MODELING_MOVE);
  cinema_test::MessageTrace::Watch(MSG_DESCRIPTION_USERINTERACTION_END);
  PressOptions shift;
  shift.qualifiers = QSHIFT;
  PressOptions ctrl;
  ctrl.qualifiers = QCTRL;
  UserEdit(op);

  EXPECT_EQ(ViewportInput::Drag(doc_, view_, 320, 240, {}, shift).taker, PressTaker::SceneHook);
  EXPECT_EQ(op->GetMl().off, placed.off);
  EXPECT_EQ(op->GetName(), "edited by the user");
  EXPECT_EQ(Undo::StepCount(doc_), 1);
  ASSERT_EQ(Host::Log("message").size(), 1u);
  EXPECT_EQ(Host::Log("message")[0].text, std::to_string(op->GetSerial()));

  // Escape after moving: the body is back exactly, the user's step is the last one.
  ViewportInput::Drag(doc_, view_, 320, 240, {{330, 240}, {340, 250}, {350, 250}}, shift, 2);
  EXPECT_EQ(op->GetMl(), placed);
  EXPECT_EQ(Undo::StepCount(doc_), 1);
  EXPECT_EQ(op->GetName(), "edited by the user");

  // A real drag moves the body in one step of kind 40.
  ViewportInput::Drag(doc_, view_, 320, 240, {{330, 240}, {340, 250}}, shift);
  EXPECT_NE(op->GetMl().off, placed.off);
  EXPECT_EQ(Undo::StepCount(doc_), 2);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(op->GetMl().off, placed.off);

  // Ctrl outside both panels on the projector: a body drag with ctrl; without movement it deselects.
  const size_t messages = Host::Log("message").size();
  EXPECT_EQ(ViewportInput::Drag(doc_, view_, 320, 240, {}, ctrl).taker, PressTaker::SceneHook);
  EXPECT_FALSE(op->GetBit(BIT_ACTIVE));
  EXPECT_EQ(Host::Log("message").size(), messages + 1);
  ASSERT_EQ(Undo::LastStep(doc_).size(), 1u);
  EXPECT_EQ(Undo::LastStep(doc_)[0].type, UNDOTYPE_BITS);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_TRUE(op->GetBit(BIT_ACTIVE));

  // Without the Move tool the hook lets the press go.
  doc_->SetAction(0);
  EXPECT_NE(ViewportInput::Drag(doc_, view_, 320, 240, {}, ctrl).taker, PressTaker::SceneHook);
  EXPECT_TRUE(op->GetBit(BIT_ACTIVE));
}

// The host refuses the drag's undo step: Escape and a motionless drag write back the start values,
// and the user's previous undo step is still there.
TEST_F(ViewportInputTest, RefusedUndoStepKeepsTheUsersStep) {
  BaseObject* op = AddMapProjector();
  Matrix placed;
  placed.off = Vector(0, 0, 500);
  op->SetMl(placed);
  SetShift(op, 0.0125, 0);
  doc_->SetAction(ID_MODELING_MOVE);
  UserEdit(op);
  const ShiftMapLayout map = MapOf(op);
  const double x0 = std::trunc(map.originX), y0 = std::trunc(map.originY);
  PressOptions shift;
  shift.qualifiers = QSHIFT;
  struct Case {
    const char* name;
    double x, y;
    std::vector<ViewDragStep> steps;
    PressOptions press;
    int escapeAt;
  };
  const Case cases[] = {{"shift map, Escape", x0, y0, {{x0 + 4, y0}, {x0 + 6, y0 + 2}, {x0 + 7, y0}}, {}, 2},
                        {"body, Escape", 320, 240, {{330, 240}, {340, 250}, {345, 250}}, shift, 2},
                        {"body, no movement", 320, 240, {}, shift, -1}};
  for (const Case& c : cases) {
    Faults::Arm("BaseDocument.EndUndo");
    EXPECT_EQ(ViewportInput::Drag(doc_, view_, c.x, c.y, c.steps, c.press, c.escapeAt).taker, PressTaker::SceneHook)
        << c.name;
    EXPECT_EQ(Faults::Hits("BaseDocument.EndUndo"), 1) << c.name;
    EXPECT_EQ(op->GetMl(), placed) << c.name;
    EXPECT_EQ(Shift(op), Vector(0.0125, 0, 0)) << c.name;
    EXPECT_EQ(op->GetName(), "edited by the user") << c.name;
    EXPECT_EQ(Undo::StepCount(doc_), 1) << c.name;
    Faults::Clear();
    Host::Advance(1000);
  }
}

// Ctrl on the legend: its grip resizes (total movement of +width, +height doubles the scale, large
// movements stop at 4 and 0.25, the corner stays), its body moves, Escape restores the placement.
// The legend is tested before the heads-up panel.
TEST_F(ViewportInputTest, LegendPanelDrags) {
  AddMapProjector();
  ShowLegend();
  PressOptions ctrl;
  ctrl.qualifiers = QCTRL;
  const PanelPlacement start{0.1, 0.1, 1};
  SetPrefLumaLegendPlacement(start);
  const PanelLayoutRecord layout = LumaLegendDragLayout(view_, start);
  ASSERT_TRUE(layout.valid);
  const Int32 gx = static_cast<Int32>(layout.x + layout.width) - 2, gy = static_cast<Int32>(layout.y + layout.height) - 2;
  ASSERT_EQ(hook_->lumaMapOverlay.HitTestLegend(view_, gx, gy), 2);
  EXPECT_EQ(ViewportInput::Cursor(doc_, view_, gx, gy), -1);  // no Ctrl held: not a panel cursor
  cinema_test::Input::SetQualifiers(QCTRL);
  EXPECT_EQ(ViewportInput::Cursor(doc_, view_, gx, gy), kSizeCursor);
  EXPECT_EQ(ViewportInput::Cursor(doc_, view_, std::ceil(layout.x) + 1, std::ceil(layout.y) + 1), kMoveCursor);
  Faults::Arm("Input.Read");
  EXPECT_EQ(ViewportInput::Cursor(doc_, view_, gx, gy), -1);
  Faults::Clear();

  struct Case {
    double dx, dy;
    Float scale;
    bool cornerKept;
  };
  for (const Case& c : {Case{layout.width, layout.height, 2, true}, Case{4000, 4000, 4, false},
                        Case{-4000, -4000, 0.25, true}}) {
    SetPrefLumaLegendPlacement(start);
    ViewportInput::Drag(doc_, view_, gx, gy, {{gx + c.dx / 2, gy + c.dy / 2}, {gx + c.dx, gy + c.dy}}, ctrl);
    const PanelPlacement now = GetPrefLumaLegendPlacement();
    EXPECT_NEAR(now.scale, c.scale, 1e-9) << c.dx;
    if (!c.cornerKept) continue;
    const PanelLayoutRecord after = LumaLegendDragLayout(view_, now);
    EXPECT_NEAR(after.x, layout.x, 0.5) << c.dx;  // placements are kept with three decimals
    EXPECT_NEAR(after.y, layout.y, 0.5) << c.dx;
  }
  // The view after the last resize, for people to look at.
  SetPrefLumaLegendPlacement(start);
  ViewportInput::Drag(doc_, view_, gx, gy, {{gx + layout.width / 2, gy + layout.height / 2}}, ctrl);
  DrawOnce();
  EXPECT_TRUE(cinema_test::Viewport::RenderPng(view_, (OutputFolder() / "legend_after_resize.png").string()));

  // The body moves the corner by the pointer's travel; Escape puts the drag's start placement back.
  SetPrefLumaLegendPlacement(start);
  const double bx = std::ceil(layout.x) + 2, by = std::ceil(layout.y) + 2;
  ViewportInput::Drag(doc_, view_, bx, by, {{bx - 5, by - 7}}, ctrl);
  const PanelPlacement moved = GetPrefLumaLegendPlacement();
  const PanelLayoutRecord movedLayout = LumaLegendDragLayout(view_, moved);
  EXPECT_NEAR(movedLayout.x, layout.x - 5, 0.5);
  EXPECT_NEAR(movedLayout.y, layout.y - 7, 0.5);
  EXPECT_EQ(moved.scale, start.scale);
  ViewportInput::Drag(doc_, view_, bx, by, {{bx - 5, by - 7}, {bx - 9, by - 9}}, ctrl, 1);
  EXPECT_EQ(GetPrefLumaLegendPlacement().x, moved.x);
  EXPECT_EQ(GetPrefLumaLegendPlacement().y, moved.y);
  SetPrefLumaLegendPlacement(start);

  // Over the heads-up panel too: the legend is asked first and takes the drag.
  const PanelPlacement hudStart = GetPrefHudPanelPlacement();
  PanelPlacement hud = hudStart;
  const PanelLayoutRecord hudLayout = HudPanelDragLayout(view_, hud);
  hud.x = hudLayout.bounds.FractionX(layout.x);
  hud.y = hudLayout.bounds.FractionY(layout.y);
  SetPrefHudPanelPlacement(hud);
  hud = GetPrefHudPanelPlacement();
  double px = -1, py = -1;
  for (double y = std::ceil(layout.y); y < layout.y + layout.height && px < 0; ++y)
    for (double x = std::ceil(layout.x); x < layout.x + layout.width - 12; ++x)
      if (hook_->lumaMapOverlay.HitTestLegend(view_, static_cast<Int32>(x), static_cast<Int32>(y)) == 1 &&
          HitTestHudPanel(doc_, view_, x, y) != 0) {
        px = x;
        py = y;
        break;
      }
  ASSERT_GE(px, 0);
  ViewportInput::Drag(doc_, view_, px, py, {{px + 4, py + 4}}, ctrl);
  EXPECT_NE(GetPrefLumaLegendPlacement().x, start.x);
  EXPECT_EQ(GetPrefHudPanelPlacement().x, hud.x);
  EXPECT_EQ(GetPrefHudPanelPlacement().y, hud.y);
}

// The heads-up panel's grip and body with Ctrl; cursor 13 over a shift map without Ctrl; a panel
// without a valid layout lets the press go without trying the Move tool.
TEST_F(ViewportInputTest, HeadsUpPanelDragAndCursors) {
  BaseObject* op = AddMapProjector();
  const ShiftMapLayout map = MapOf(op);
  const double mx = std::trunc(map.originX), my = std::trunc(map.originY);
  EXPECT_EQ(ViewportInput::Cursor(doc_, view_, mx, my), kMoveCursor);
  EXPECT_EQ(ViewportInput::Cursor(doc_, view_, 600, 20), -1);
  const double gx = std::trunc(map.tileCentreX + map.meanRadius) + 4, gy = std::trunc(map.tileCentreY + map.meanRadius) - 4;
  ASSERT_EQ(HitTestHudPanel(doc_, view_, gx, gy), 2);
  PressOptions ctrl;
  ctrl.qualifiers = QCTRL;
  const PanelPlacement start = GetPrefHudPanelPlacement();
  ViewportInput::Drag(doc_, view_, gx, gy, {{gx + 30, gy + 30}}, ctrl);
  EXPECT_GT(GetPrefHudPanelPlacement().scale, start.scale);
  SetPrefHudPanelPlacement(start);
  ViewportInput::Drag(doc_, view_, mx, my, {{mx + 10, my - 10}}, ctrl);
  EXPECT_EQ(GetPrefHudPanelPlacement().scale, start.scale);
  EXPECT_NE(GetPrefHudPanelPlacement().x, start.x);
  SetPrefHudPanelPlacement(start);

  // A panel whose layout is not valid: no drag, false (so the press goes on without the Move tool's
  // body drag being tried).
  EditorWindow window;
  BaseContainer press(BFM_INPUT);
  press.SetFloat(BFM_INPUT_X, mx);
  press.SetFloat(BFM_INPUT_Y, my);
  const size_t drags = Host::Log("mouseDragStart").size();
  EXPECT_FALSE(PanelDragLoop(view_, &window, press, false, GetPrefHudPanelPlacement, SetPrefHudPanelPlacement,
                             [](BaseDraw*, const PanelPlacement&) { return PanelLayoutRecord(); }));
  EXPECT_EQ(Host::Log("mouseDragStart").size(), drags);
}

// The view during a shift-map drag, drawn by the drag's own synchronous redraws.
TEST_F(ViewportInputTest, SnapshotDuringShiftMapDrag) {
  BaseObject* op = AddMapProjector();
  Matrix placed;
  placed.off = Vector(0, 0, 800);
  op->SetMl(placed);
  const ShiftMapLayout map = MapOf(op);
  const double x0 = std::trunc(map.originX), y0 = std::trunc(map.originY);
  Redraws::SetDrawActiveView(true);
  ViewportInput::Drag(doc_, view_, x0, y0, {{x0 + 6, y0 - 4}, {x0 + 12, y0 - 8}});
  EXPECT_FALSE(cinema_test::Viewport::DisplayList(view_).empty());
  EXPECT_TRUE(cinema_test::Viewport::RenderPng(view_, (OutputFolder() / "shift_map_during_drag.png").string()));
  EXPECT_NE(Shift(op).x, 0);
}

}  // namespace
}  // namespace viewport_test
