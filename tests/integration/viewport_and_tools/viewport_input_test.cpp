// Viewport input through the module loaded with dlopen: the example stage opened, its first projector
// (a child of the null "Stage", its file setting no display switch) selected, and presses dispatched
// by the host's input dispatch to the "Projector Interaction" hook.
// The cursor finds the projector's heads-up shift map; a drag on it moves the lens shift in one undo
// step, Escape leaves it, a double click resets it; a Ctrl drag on the panel moves it.
#include <gtest/gtest.h>

#include <string>

#include "catalogue_booted_module.h"
#include "host_control.h"
#include "viewport_input_control.h"
#include "module_ids.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::PressOptions;
using cinema_test::PressTaker;
using cinema_test::Undo;
using cinema_test::ViewportInput;

namespace {

constexpr Int32 kShiftX = 2009;
constexpr Int32 kShiftY = 2010;
constexpr Int32 kMoveCursor = 13;
using integration_test::kProjector;
constexpr Int32 kCustomMode = 5000;

// The sample catalogue is installed, so the file's catalogue projectors resolve their lens.
class ViewportInputThroughModule : public CatalogueBootedModule {
 protected:
  ViewportInputThroughModule() : CatalogueBootedModule("viewport_input") {}

  // `customLens` switches the projector to its own custom lens before the first draw, as the user
  // does in its attributes.
  void OpenStage(bool customLens) {
    doc_ = LoadDocument(Filename(std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json"), 3, nullptr,
                        nullptr);
    ASSERT_NE(doc_, nullptr);
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    // The file's "Projector left", under the null "Stage", as the user selects it.
    BaseObject* stage = doc_->GetFirstObject();
    ASSERT_NE(stage, nullptr);
    projector_ = stage->GetDown();
    ASSERT_NE(projector_, nullptr);
    ASSERT_EQ(projector_->GetType(), kProjector);
    ASSERT_EQ(projector_->GetName().ToUtf8(), "Projector left");
    if (customLens) projector_->GetDataInstance()->SetInt32(kCustomMode, 1);
    doc_->SetActiveObject(projector_);
    Host::Evaluate(doc_);
    view_ = doc_->GetActiveBaseDraw();
    ASSERT_NE(view_, nullptr);
    cinema_test::Viewport::Draw(doc_, view_);  // the heads-up panel as the user sees it
  }
  // A pixel where the view shows the move cursor without Ctrl: the selected projector's shift map.
  bool FindShiftMap(double& x, double& y) {
    for (double py = 0; py < 480; py += 4)
      for (double px = 0; px < 640; px += 4)
        if (ViewportInput::Cursor(doc_, view_, px, py) == kMoveCursor) {
          // Well inside the map: a few pixels further in, where the cursor still says so.
          if (ViewportInput::Cursor(doc_, view_, px + 12, py + 12) != kMoveCursor) continue;
          x = px + 12;
          y = py + 12;
          return true;
        }
    return false;
  }
  Vector Shift() const {
    const BaseContainer* data = projector_->GetDataInstance();
    return Vector(data->GetFloat(kShiftX), data->GetFloat(kShiftY), 0);
  }

  BaseDocument* doc_ = nullptr;
  BaseObject* projector_ = nullptr;
  BaseDraw* view_ = nullptr;
};

// As loaded, with its catalogue lens: the file sets no display switch, so the heads-up tile is on
// by the projector's own default, and its shift map takes presses like the one drawn.
TEST_F(ViewportInputThroughModule, LoadedProjectorsShiftMapTakesPresses) {
  OpenStage(false);
  double x = 0, y = 0;
  ASSERT_TRUE(FindShiftMap(x, y));
  const Vector before = Shift();
  const int steps = Undo::StepCount(doc_);
  EXPECT_EQ(ViewportInput::Drag(doc_, view_, x, y, {{x + 3, y}, {x + 5, y - 3}, {x + 6, y - 3}}, {}, 2).taker,
            PressTaker::SceneHook);
  EXPECT_EQ(Shift(), before);
  EXPECT_EQ(Undo::StepCount(doc_), steps);
  Host::Advance(1000);
  EXPECT_EQ(ViewportInput::Drag(doc_, view_, x, y, {{x + 3, y}, {x + 5, y - 3}}).taker, PressTaker::SceneHook);
  EXPECT_EQ(Undo::StepCount(doc_), steps + 1);
  // Ctrl on the panel: the move cursor, and a drag moves the panel.
  Host::Advance(1000);
  PressOptions ctrl;
  ctrl.qualifiers = QCTRL;
  EXPECT_EQ(ViewportInput::Drag(doc_, view_, x, y, {{x + 40, y - 40}}, ctrl).taker, PressTaker::SceneHook);
  EXPECT_EQ(ViewportInput::Cursor(doc_, view_, x + 40, y - 40), kMoveCursor);
}

// The sample catalogue's lens leaves the image no shift room, so the moves run on the projector's
// custom lens.
TEST_F(ViewportInputThroughModule, ShiftMapDragEscapeResetAndPanelMove) {
  OpenStage(true);
  double x = 0, y = 0;
  ASSERT_TRUE(FindShiftMap(x, y));
  const Vector before = Shift();
  const int steps = Undo::StepCount(doc_);

  // Escape: nothing changes, no step.
  EXPECT_EQ(ViewportInput::Drag(doc_, view_, x, y, {{x + 3, y}, {x + 5, y - 3}, {x + 6, y - 3}}, {}, 2).taker,
            PressTaker::SceneHook);
  EXPECT_EQ(Shift(), before);
  EXPECT_EQ(Undo::StepCount(doc_), steps);

  // A drag moves the shift in one step that one undo reverts.
  Host::Advance(1000);
  ViewportInput::Drag(doc_, view_, x, y, {{x + 3, y}, {x + 5, y - 3}});
  const Vector dragged = Shift();
  EXPECT_NE(dragged, before);
  EXPECT_EQ(Undo::StepCount(doc_), steps + 1);

  // A double click resets the shift to 0 in one step.
  Host::Advance(1000);
  PressOptions doubleClick;
  doubleClick.doubleClick = true;
  ViewportInput::Drag(doc_, view_, x, y, {}, doubleClick);
  EXPECT_EQ(Shift(), Vector(0, 0, 0));
  EXPECT_EQ(Undo::StepCount(doc_), steps + 2);
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(Shift(), dragged);

  // Ctrl on the panel: the move cursor, and a drag moves the panel, so the map is elsewhere.
  Host::Advance(1000);
  PressOptions ctrl;
  ctrl.qualifiers = QCTRL;
  EXPECT_EQ(ViewportInput::Drag(doc_, view_, x, y, {{x + 40, y - 40}}, ctrl).taker, PressTaker::SceneHook);
  EXPECT_EQ(Shift(), dragged);
  EXPECT_EQ(ViewportInput::Cursor(doc_, view_, x + 40, y - 40), kMoveCursor);
  EXPECT_EQ(Undo::StepCount(doc_), steps + 1);  // the panel lives in the preferences, not the scene
}

}  // namespace
