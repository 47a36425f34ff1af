// The manager list's input: presses on the cells turn into gestures that post actions. A small
// recording dialog hosts the list for the posted values; the real dialog shows the end results
// (one undo step for a paint, exact values after a drag back).
#include <gtest/gtest.h>

#include <cmath>

#include "config_panel_fixture.h"
#include "host_control.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "projector/projector_state.h"
#include "ui/manager/manager_dialog.h"
#include "ui/manager/manager_list_area.h"

using namespace cinema;
using namespace cinema_test;

namespace {

constexpr double kInputPi = 3.14159265358979323846;

struct Post {
  Int32 action, value, value2, value3;
};

// Hosts a list area and records what it posts; painting flips or sets the active flag and lamp
// in the rows, as the real dialog's refresh would show them.
class RecordingDialog : public GeDialog {
 public:
  Bool CreateLayout() override {
    AddUserArea(kManagerListArea, BFH_SCALEFIT | BFV_SCALEFIT);
    AttachUserArea(list, kManagerListArea);
    list.gadgetId = kManagerListArea;
    return true;
  }
  Bool Command(Int32 id, const BaseContainer& msg) override {
    if (id != kManagerListArea) return false;
    const Post p{msg.GetInt32(kPanelActionKey), msg.GetInt32(kPanelValueKey), msg.GetInt32(kPanelValue2Key),
                 msg.GetInt32(kPanelValue3Key)};
    posts.push_back(p);
    std::vector<ManagerRow> rows = list.rows;
    if (p.value >= 0 && p.value < static_cast<Int32>(rows.size()) && rows[p.value].kind == ManagerRowKind::Projector &&
        !rows[p.value].state.locked) {
      if (p.action == 25 && p.value2 == 4) rows[p.value].state.active = !rows[p.value].state.active;
      if (p.action == 26 && p.value2 == 4) rows[p.value].state.active = p.value3 != 0;
    }
    list.SetRows(rows);
    return true;
  }
  std::vector<Int32> Actions() const {
    std::vector<Int32> out;
    for (const Post& p : posts) out.push_back(p.action);
    return out;
  }
  ManagerListArea list;
  std::vector<Post> posts;
};

class ManagerInputTest : public config_panel_test::PanelHostTest {
 protected:
  void SetUp() override {
    PanelHostTest::SetUp();
    ASSERT_TRUE(RegisterProjectorInteractionHook());
  }
  void TearDown() override {
    if (recorder_.IsOpen()) recorder_.Close();
    if (dialog_.IsOpen()) dialog_.Close();
    PanelHostTest::TearDown();
  }
  // Six projector rows named P0..P5, all active; row 2 locked; a header "G" at the end.
  void OpenRecorder() {
    std::vector<ManagerRow> rows(7);
    for (int i = 0; i < 6; ++i) {
      rows[i].label = "P" + std::to_string(i);
      rows[i].state.imageWidth = 250.4;
      rows[i].state.banking = 12.345 * kInputPi / 180;
    }
    rows[2].state.locked = true;
    rows[6].kind = ManagerRowKind::GroupHeader;
    rows[6].label = "G";
    ASSERT_TRUE(recorder_.Open(DLG_TYPE_ASYNC, 1000, -1, -1, 500, 400));
    UserAreas::SetSize(recorder_.list, 500, 400);
    recorder_.list.SetRows(rows);
    ASSERT_TRUE(UserAreas::Paint(recorder_.list));
  }
  // The centre of the cell region with this action and row.
  static bool Cell(ManagerListArea& area, Int32 action, Int32 row, Int32& x, Int32& y) {
    for (const HitRegion& r : area.hitRegions) {
      if (r.action == action && r.value == row) {
        x = (r.x1 + r.x2) / 2;
        y = (r.y1 + r.y2) / 2;
        return true;
      }
    }
    return false;
  }
  RecordingDialog recorder_;
  ProjectorManagerDialog dialog_;
};

TEST_F(ManagerInputTest, NamePressSelectsOnReleaseUnlessItMovedFurther) {
  OpenRecorder();
  Int32 x = 0, y = 0;
  ASSERT_TRUE(Cell(recorder_.list, 3, 1, x, y));
  EXPECT_TRUE(Events::Drag(recorder_.list, x, y, {{x + 2, y + 2}}));
  ASSERT_EQ(recorder_.posts.size(), 1u);
  EXPECT_EQ(recorder_.posts[0].action, 3);
  EXPECT_EQ(recorder_.posts[0].value, 1);
  recorder_.posts.clear();
  EXPECT_TRUE(Events::Drag(recorder_.list, x, y, {{x + 40, y}}));
  EXPECT_TRUE(recorder_.posts.empty());  // same group, no target: nothing
  EXPECT_EQ(recorder_.list.draggedRow, -1);
}

TEST_F(ManagerInputTest, RowDroppedOnAGroupHeaderPostsTheDrop) {
  OpenRecorder();
  Int32 x = 0, y = 0, xg = 0, yg = 0;
  ASSERT_TRUE(Cell(recorder_.list, 3, 1, x, y));
  ASSERT_TRUE(Cell(recorder_.list, 3, 6, xg, yg));
  EXPECT_TRUE(Events::Drag(recorder_.list, x, y, {{x, y + 10}, {x, yg}}));
  ASSERT_EQ(recorder_.posts.size(), 1u);
  EXPECT_EQ(recorder_.posts[0].action, 24);
  EXPECT_EQ(recorder_.posts[0].value, 1);
  EXPECT_EQ(recorder_.posts[0].value2, 6);
  EXPECT_FALSE(recorder_.list.overTarget);
  EXPECT_EQ(recorder_.list.draggedRow, -1);
}

TEST_F(ManagerInputTest, PaintingPostsOnlyRowsThatDiffer) {
  OpenRecorder();
  Int32 x = 0, y = 0, x5 = 0, y5 = 0;
  ASSERT_TRUE(Cell(recorder_.list, 4, 0, x, y));
  ASSERT_TRUE(Cell(recorder_.list, 4, 5, x5, y5));
  EXPECT_TRUE(Events::Drag(recorder_.list, x, y, {{x, y5, 16}, {x, y5, 16}}));
  // Begin on row 0, then rows 1, 3, 4, 5 (row 2 is locked and stays on, so it is posted too but
  // the model refuses it), end.
  std::vector<Int32> painted;
  for (const Post& p : recorder_.posts)
    if (p.action == 26) painted.push_back(p.value);
  EXPECT_EQ(recorder_.posts.front().action, 25);
  EXPECT_EQ(recorder_.posts.back().action, 27);
  EXPECT_EQ(painted, (std::vector<Int32>{1, 2, 3, 4, 5}));
  for (const Post& p : recorder_.posts)
    if (p.action == 26) {
      EXPECT_EQ(p.value3, 0);
    }
}

TEST_F(ManagerInputTest, PaintingAtTheBottomEdgeScrollsAndPaintsOn) {
  std::vector<ManagerRow> rows(60);
  for (int i = 0; i < 60; ++i) rows[i].label = "R" + std::to_string(i);
  ASSERT_TRUE(recorder_.Open(DLG_TYPE_ASYNC, 1000, -1, -1, 500, 200));
  UserAreas::SetSize(recorder_.list, 500, 200);
  recorder_.list.SetRows(rows);
  ASSERT_TRUE(UserAreas::Paint(recorder_.list));
  Int32 x = 0, y = 0;
  ASSERT_TRUE(Cell(recorder_.list, 4, 0, x, y));
  std::vector<DragStep> hold(30, DragStep{x, 199, 16});
  Events::Drag(recorder_.list, x, y, hold);
  EXPECT_GT(recorder_.list.scrollY, 0);
  Int32 last = 0;
  for (const Post& p : recorder_.posts)
    if (p.action == 26) last = std::max(last, p.value);
  EXPECT_GT(last, 200 / recorder_.list.projectorRowHeight);  // beyond the first screen
}

TEST_F(ManagerInputTest, PaintingFromALockedCellOrAHeaderPostsOnlyTheBegin) {
  OpenRecorder();
  for (const auto& [action, row] : {std::pair{4, 2}, std::pair{6, 6}}) {
    recorder_.posts.clear();
    Int32 x = 0, y = 0, xe = 0, ye = 0;
    if (!Cell(recorder_.list, action, row, x, y)) continue;  // a header has no LK cell
    ASSERT_TRUE(Cell(recorder_.list, 3, 0, xe, ye));
    Events::Drag(recorder_.list, x, y, {{x, ye}});
    EXPECT_EQ(recorder_.Actions(), (std::vector<Int32>{25}));
  }
}

TEST_F(ManagerInputTest, SizeAndBankingDragsPostTheirFormulas) {
  OpenRecorder();
  Int32 x = 0, y = 0;
  ASSERT_TRUE(Cell(recorder_.list, 11, 0, x, y));
  Events::Drag(recorder_.list, x, y, {{x - 200, y}});
  ASSERT_GE(recorder_.posts.size(), 3u);
  EXPECT_EQ(recorder_.posts.front().action, 10);
  EXPECT_EQ(recorder_.posts.front().value2, 11);
  EXPECT_EQ(recorder_.posts[recorder_.posts.size() - 2].value2, 13);  // 5 % of 250.4
  EXPECT_EQ(recorder_.posts.back().action, 13);

  recorder_.posts.clear();
  ASSERT_TRUE(Cell(recorder_.list, 12, 0, x, y));
  Events::Drag(recorder_.list, x, y, {{x + 90, y}});
  EXPECT_EQ(recorder_.posts[recorder_.posts.size() - 2].value2, 1234 + 4500);

  // A press without travel posts no value at all.
  recorder_.posts.clear();
  Events::Drag(recorder_.list, x, y, {{x, y}});
  EXPECT_EQ(recorder_.Actions(), (std::vector<Int32>{10, 13}));

  // A double click resets without a drag.
  recorder_.posts.clear();
  ClickOptions twice;
  twice.doubleClick = true;
  Events::Click(recorder_.list, x, y, twice);
  EXPECT_EQ(recorder_.Actions(), (std::vector<Int32>{14}));
}

TEST_F(ManagerInputTest, TargetPressWithinTwoPixelsPostsOnlyBeginAndEnd) {
  OpenRecorder();
  Int32 x = 0, y = 0;
  ASSERT_TRUE(Cell(recorder_.list, 9, 0, x, y));
  Events::Drag(recorder_.list, x, y, {{x + 1, y + 1}});
  EXPECT_EQ(recorder_.Actions(), (std::vector<Int32>{15, 17}));
  EXPECT_EQ(recorder_.posts.back().value2, 0);
  recorder_.posts.clear();
  Events::Drag(recorder_.list, x, y, {{x + 2, y + 1}, {x + 5, y - 4}});
  EXPECT_EQ(recorder_.Actions(), (std::vector<Int32>{15, 16, 16, 17}));
  EXPECT_EQ(recorder_.posts[2].value2, 5);
  EXPECT_EQ(recorder_.posts[2].value3, -4);
  EXPECT_EQ(recorder_.posts.back().value2, 1);
}

TEST_F(ManagerInputTest, RenameKeysAndClicks) {
  OpenRecorder();
  ManagerListArea& list = recorder_.list;
  // Keys without a rename are left to the host.
  EXPECT_FALSE(Events::Key(list, 'x', 0, "x"));
  list.BeginRename(1);
  EXPECT_EQ(list.editor.text, "P1");
  EXPECT_EQ(list.editor.anchor, 0);
  EXPECT_EQ(list.editor.caret, 2);
  EXPECT_TRUE(Events::Key(list, 'Q', 0, "Q"));
  EXPECT_EQ(list.editor.text, "Q");
  EXPECT_TRUE(Events::Key(list, KEY_ESC));
  EXPECT_FALSE(list.editor.active);
  EXPECT_EQ(list.editedRow, -1);
  EXPECT_TRUE(recorder_.posts.empty());

  list.BeginRename(1);
  EXPECT_TRUE(Events::Key(list, KEY_ENTER));
  ASSERT_EQ(recorder_.posts.size(), 1u);
  EXPECT_EQ(recorder_.posts[0].action, 23);
  EXPECT_EQ(recorder_.posts[0].value, 1);
  list.BeginRename(1);  // the recorder's rows have no projectors, so its refresh ended the rename

  // A click outside the box commits too; a click inside places the caret, Shift extends.
  recorder_.posts.clear();
  list.editor.text = "Stage";
  list.editor.caret = list.editor.anchor = 5;
  list.boxX = 20;
  list.boxY = 0;
  list.boxW = 100;
  list.boxH = 20;
  list.charStops = {{0, 24}, {1, 31}, {2, 38}, {3, 45}, {4, 52}, {5, 59}};
  EXPECT_TRUE(Events::Click(list, 39, 5));
  EXPECT_EQ(list.editor.caret, 2);
  EXPECT_EQ(list.editor.anchor, 2);
  ClickOptions shift;
  shift.qualifiers = QSHIFT;
  EXPECT_TRUE(Events::Click(list, 52, 5, shift));
  EXPECT_EQ(list.editor.caret, 4);
  EXPECT_EQ(list.editor.anchor, 2);
  EXPECT_TRUE(recorder_.posts.empty());
  EXPECT_TRUE(Events::Click(list, 300, 300));
  EXPECT_EQ(recorder_.Actions(), (std::vector<Int32>{23}));
}

TEST_F(ManagerInputTest, EmptyLeftClickClearsTheSelectionAndARightClickDoesNothing) {
  OpenRecorder();
  recorder_.list.EmptyClick(10, 390, true);
  EXPECT_TRUE(recorder_.posts.empty());
  recorder_.list.EmptyClick(10, 390, false);
  ASSERT_EQ(recorder_.posts.size(), 1u);
  EXPECT_EQ(recorder_.posts[0].action, 3);
  EXPECT_EQ(recorder_.posts[0].value, -1);
}

// Through the real dialog: a paint over five rows is one undo step, and one undo restores them.
TEST_F(ManagerInputTest, PaintingIsOneUndoStep) {
  std::vector<BaseObject*> projectors;
  for (int i = 0; i < 6; ++i) projectors.push_back(AddProjector("P" + std::to_string(i)));
  ASSERT_TRUE(dialog_.Open(DLG_TYPE_ASYNC, kManagerPluginId, -1, -1, kManagerWidth, kManagerHeight));
  UserAreas::SetSize(dialog_.listArea, 500, 400);
  ASSERT_TRUE(UserAreas::Paint(dialog_.listArea));
  Int32 x = 0, y = 0, x5 = 0, y5 = 0;
  ASSERT_TRUE(Cell(dialog_.listArea, 4, 0, x, y));
  ASSERT_TRUE(Cell(dialog_.listArea, 4, 5, x5, y5));
  const int steps = Undo::StepCount(doc_);
  Events::Drag(dialog_.listArea, x, y, {{x, y5}, {x, y5}});
  for (BaseObject* p : projectors) EXPECT_FALSE(ReadProjectorState(p).active);
  EXPECT_EQ(Undo::StepCount(doc_), steps + 1);
  ASSERT_TRUE(doc_->DoUndo());
  for (BaseObject* p : projectors) EXPECT_TRUE(ReadProjectorState(p).active);
}

// Through the real dialog: a click on SZ or BK leaves no undo step, and a drag 3 px right and back
// keeps the exact values.
TEST_F(ManagerInputTest, ValueDragThereAndBackKeepsTheExactValues) {
  BaseObject* p = AddProjector("P", true);
  p->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.5);
  p->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 3.0);
  p->GetDataInstance()->SetFloat(PROJECTOR_IMAGE_WIDTH, 250.4);
  SetProjectorFloat(p, 2013, 12.345 * kInputPi / 180);
  const ProjectorStateInfo start = ReadProjectorState(p);
  ASSERT_TRUE(dialog_.Open(DLG_TYPE_ASYNC, kManagerPluginId, -1, -1, kManagerWidth, kManagerHeight));
  UserAreas::SetSize(dialog_.listArea, 500, 400);
  ASSERT_TRUE(UserAreas::Paint(dialog_.listArea));
  const int steps = Undo::StepCount(doc_);
  for (Int32 action : {11, 12}) {
    Int32 x = 0, y = 0;
    ASSERT_TRUE(Cell(dialog_.listArea, action, 0, x, y));
    const int before = Undo::StepCount(doc_);
    Events::Drag(dialog_.listArea, x, y, {{x, y}});
    EXPECT_EQ(Undo::StepCount(doc_), before) << action;
    Events::Drag(dialog_.listArea, x, y, {{x + 3, y}, {x, y}});
  }
  EXPECT_DOUBLE_EQ(ReadProjectorState(p).imageWidth, start.imageWidth);
  EXPECT_DOUBLE_EQ(ReadProjectorState(p).banking, start.banking);
  EXPECT_EQ(Undo::StepCount(doc_), steps + 2);
}

}  // namespace
