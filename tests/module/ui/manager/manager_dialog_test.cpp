// The manager dialog's shell on the stand-in: the command opens one floating dialog with the three
// areas and the refresh tick, change messages coalesce into one refresh per tick, and the command
// handler resolves posted rows (beyond the rows, deleted projector, right clicks, no document) and
// clears a refusal text on the next action.
#include <gtest/gtest.h>

#include "config_panel_fixture.h"
#include "host_control.h"
#include "projector/projector_state.h"
#include "scenehook/projector_scenehook.h"
#include "ui/manager/manager_dialog.h"
#include "ui/panel/panel_list_area.h"
#include "ui/manager/projector_manager_command.h"

using namespace cinema;
using namespace cinema_test;

namespace {

BaseContainer Action(Int32 area, ManagerAction action, Int32 value, Int32 value2 = 0, bool right = false) {
  BaseContainer msg(BFM_ACTION);
  msg.SetInt32(BFM_ACTION_ID, area);
  msg.SetInt32(kPanelActionKey, static_cast<Int32>(action));
  msg.SetInt32(kPanelValueKey, value);
  msg.SetInt32(kPanelValue2Key, value2);
  msg.SetInt32(kPanelValue3Key, 0);
  msg.SetBool(kPanelDoubleClickKey, false);
  msg.SetBool(kPanelRightButtonKey, right);
  return msg;
}

class ManagerDialogTest : public config_panel_test::PanelHostTest {
 protected:
  void TearDown() override {
    if (dialog_.IsOpen()) dialog_.Close();
    config_panel_test::PanelHostTest::TearDown();
  }
  void OpenDialog() { ASSERT_TRUE(dialog_.Open(DLG_TYPE_ASYNC, kManagerPluginId, -1, -1, kManagerWidth, kManagerHeight)); }
  Bool Post(ManagerAction action, Int32 value, bool right = false) {
    return dialog_.Command(kManagerListArea, Action(kManagerListArea, action, value, 0, right));
  }
  Int32 RowOf(BaseObject* op) {
    for (size_t i = 0; i < dialog_.rows.size(); ++i)
      if (ResolveManagerLink(dialog_.rows[i].projector, doc_) == op) return static_cast<Int32>(i);
    return -1;
  }
  // A right click, through the dialog, on the middle of the name of rows[row] as painted now.
  bool RightClickRow(Int32 row) {
    if (!UserAreas::Paint(dialog_.listArea)) return false;
    for (const HitRegion& r : dialog_.listArea.hitRegions) {
      if (r.value != row || (r.action != static_cast<Int32>(ManagerAction::SelectRow) &&
                             r.action != static_cast<Int32>(ManagerAction::ToggleCollapse)))
        continue;
      AreaClickOptions right;
      right.right = true;
      return Dialogs::ClickArea(dialog_, kManagerListArea, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2, right);
    }
    return false;
  }
  ProjectorManagerDialog dialog_;
};

}  // namespace

TEST_F(ManagerDialogTest, CommandOpensOneFloatingDialogWithThreeAreas) {
  ASSERT_TRUE(RegisterManagerCommand());
  ASSERT_TRUE(CallCommand(kProjectorManagerCommandId));
  ASSERT_TRUE(CallCommand(kProjectorManagerCommandId));
  ProjectorManagerDialog& dialog = ManagerDialog();
  ASSERT_EQ(Dialogs::Find(kManagerPluginId), &dialog);
  EXPECT_EQ(Dialogs::Open().size(), 1u);
  const DialogWindow window = Dialogs::Window(dialog);
  EXPECT_EQ(window.type, DLG_TYPE_ASYNC);
  EXPECT_EQ(window.w, 500);
  EXPECT_EQ(window.h, 560);
  EXPECT_EQ(window.title, "Projector Manager");

  const DialogLayout layout = Dialogs::Layout(dialog);
  EXPECT_EQ(layout.timerMs, 140);
  ASSERT_EQ(layout.gadgets.size(), 3u);
  struct Expected {
    Int32 id, flags;
    GeUserArea* area;
    Int32 userAreaFlags;
  };
  const Expected expected[] = {
      {kManagerHeaderArea, BFH_SCALEFIT, &dialog.headerArea, USERAREA_COREMESSAGE},
      {kManagerListArea, BFH_SCALEFIT | BFV_SCALEFIT, &dialog.listArea, 0},
      {kManagerToolbarArea, BFH_SCALEFIT, &dialog.toolbarArea, 0},
  };
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(layout.gadgets[i].id, expected[i].id);
    EXPECT_EQ(layout.gadgets[i].flags, expected[i].flags);
    EXPECT_EQ(layout.gadgets[i].area, expected[i].area);
    EXPECT_EQ(layout.gadgets[i].userAreaFlags, expected[i].userAreaFlags);
  }
  EXPECT_EQ(dialog.headerArea.gadgetId, kManagerHeaderArea);
  EXPECT_EQ(dialog.listArea.gadgetId, kManagerListArea);
  EXPECT_EQ(dialog.toolbarArea.gadgetId, kManagerToolbarArea);

  // Closing keeps the dialog and its state; the command opens the same one again.
  dialog.toolbarArea.statusText = "kept";
  ASSERT_TRUE(dialog.Close());
  ASSERT_TRUE(CallCommand(kProjectorManagerCommandId));
  EXPECT_EQ(Dialogs::Find(kManagerPluginId), &dialog);
  EXPECT_EQ(dialog.toolbarArea.statusText, "kept");
  EXPECT_EQ(Host::CountOf("gadgetError"), 0);
  dialog.toolbarArea.statusText.clear();
  dialog.Close();
}

TEST_F(ManagerDialogTest, RestoreLayoutReopensInTheSavedWindow) {
  Dialogs::RecordLayout(kManagerPluginId, 0, 40, 60, 520, 600);
  ProjectorManagerCommand command;
  ASSERT_TRUE(command.RestoreLayout(nullptr));
  const DialogWindow window = Dialogs::Window(ManagerDialog());
  EXPECT_EQ(window.x, 40);
  EXPECT_EQ(window.w, 520);
  EXPECT_EQ(window.h, 600);
  ManagerDialog().Close();
}

TEST_F(ManagerDialogTest, ChangesWithinOneTickRefreshOnce) {
  OpenDialog();
  EXPECT_TRUE(dialog_.rows.empty());
  AddProjector("One");
  AddProjector("Two");
  const int before = UserAreas::RedrawRequests(dialog_.toolbarArea);
  EXPECT_TRUE(dialog_.CoreMessage(EVMSG_CHANGE, BaseContainer()));
  EXPECT_TRUE(dialog_.CoreMessage(EVMSG_CHANGE, BaseContainer()));
  EXPECT_TRUE(dialog_.CoreMessage(100, BaseContainer()));
  EXPECT_TRUE(dialog_.rows.empty());  // nothing before the tick
  Host::Advance(kManagerRefreshMs);
  EXPECT_EQ(dialog_.rows.size(), 2u);
  EXPECT_EQ(UserAreas::RedrawRequests(dialog_.toolbarArea) - before, 1);
  EXPECT_FALSE(dialog_.dirty);
  Host::Advance(kManagerRefreshMs);
  EXPECT_EQ(UserAreas::RedrawRequests(dialog_.toolbarArea) - before, 1);  // no change, no refresh
  EXPECT_EQ(dialog_.headerArea.totalCount, 2);
  EXPECT_EQ(dialog_.headerArea.onCount, 2);
}

TEST_F(ManagerDialogTest, RowsAreResolvedBeforeAnyAction) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  OpenDialog();
  ASSERT_EQ(dialog_.rows.size(), 2u);
  const int steps = Undo::StepCount(doc_);

  // Ids of no area are not handled; a row beyond the rows is none, so the lock toggle does nothing.
  EXPECT_FALSE(dialog_.Command(1000, Action(1000, ManagerAction::ToggleLock, 0)));
  EXPECT_TRUE(Post(ManagerAction::ToggleLock, 2));
  EXPECT_TRUE(Post(ManagerAction::ToggleLock, -5));
  EXPECT_EQ(Undo::StepCount(doc_), steps);
  EXPECT_FALSE(ReadProjectorState(a).locked);
  EXPECT_FALSE(ReadProjectorState(b).locked);

  // A right click on a projector row opens its menu instead of acting (closed without a choice).
  Menus::ScriptAnswers({0});
  EXPECT_TRUE(Post(ManagerAction::ToggleLock, RowOf(a), true));
  EXPECT_EQ(Menus::Records().size(), 1u);
  EXPECT_FALSE(ReadProjectorState(a).locked);
  // A right click on no row does nothing at all.
  Select({a});
  EXPECT_TRUE(Post(ManagerAction::SelectRow, -1, true));
  EXPECT_TRUE(a->GetBit(BIT_ACTIVE));
  EXPECT_EQ(Menus::Records().size(), 1u);

  // The same toggle on a live row acts: one undo step.
  EXPECT_TRUE(Post(ManagerAction::ToggleLock, RowOf(b)));
  EXPECT_TRUE(ReadProjectorState(b).locked);
  EXPECT_EQ(Undo::StepCount(doc_), steps + 1);

  // A row whose projector was deleted since the refresh only refreshes.
  const Int32 stale = RowOf(a);
  a->Remove();
  BaseObject::Free(a);
  EXPECT_TRUE(Post(ManagerAction::ToggleLock, stale));
  EXPECT_EQ(Undo::StepCount(doc_), steps + 1);
  EXPECT_EQ(dialog_.rows.size(), 1u);
}

TEST_F(ManagerDialogTest, RefusalTextStaysUntilTheNextAction) {
  OpenDialog();
  dialog_.ShowLockedStatus();
  EXPECT_EQ(dialog_.toolbarArea.statusText, "Locked -- unlock the row to change it");
  const int before = UserAreas::RedrawRequests(dialog_.toolbarArea);
  // Any action clears it, even one that does nothing.
  EXPECT_TRUE(Post(ManagerAction::ToggleLock, 7));
  EXPECT_TRUE(dialog_.toolbarArea.statusText.empty());
  EXPECT_GT(UserAreas::RedrawRequests(dialog_.toolbarArea), before);
}

TEST_F(ManagerDialogTest, WithoutDocumentEveryActionIsIgnored) {
  AddProjector("A");
  OpenDialog();
  dialog_.ShowLockedStatus();
  const int steps = Undo::StepCount(doc_);
  SetActiveDocument(nullptr);
  EXPECT_TRUE(dialog_.Command(kManagerHeaderArea, Action(kManagerHeaderArea, ManagerAction::CutAll, 0)));
  EXPECT_FALSE(dialog_.toolbarArea.statusText.empty());  // not even the text is cleared
  SetActiveDocument(doc_);
  EXPECT_EQ(Undo::StepCount(doc_), steps);
}

TEST_F(ManagerDialogTest, RightClickMenusRenameAndSelectThroughTheList) {
  ASSERT_TRUE(RegisterProjectorInteractionHook());
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  BaseObject* loose = AddProjector("Loose");
  SetProjectorGroup(a, "Truss");
  SetProjectorGroup(b, "Truss");
  OpenDialog();
  ASSERT_EQ(dialog_.rows.size(), 4u);
  ASSERT_EQ(dialog_.rows[0].kind, ManagerRowKind::GroupHeader);

  // "Rename group...": the header's name is edited in place; typed text and Enter rename the group.
  Menus::ScriptAnswers({900100});
  ASSERT_TRUE(RightClickRow(0));
  EXPECT_TRUE(dialog_.listArea.editor.active);
  EXPECT_EQ(Dialogs::Type(dialog_, "Rig"), 3);
  Dialogs::Key(dialog_, KEY_ENTER);
  EXPECT_EQ(ReadProjectorState(a).group, "Rig");
  EXPECT_EQ(ReadProjectorState(b).group, "Rig");
  ASSERT_EQ(ListProjectorGroups(doc_).size(), 1u);
  EXPECT_EQ(ListProjectorGroups(doc_)[0].name, "Rig");

  // "Select members" selects the group's projectors and nothing else.
  Select({loose});
  Menus::ScriptAnswers({900102});
  ASSERT_TRUE(RightClickRow(0));
  EXPECT_TRUE(a->GetBit(BIT_ACTIVE));
  EXPECT_TRUE(b->GetBit(BIT_ACTIVE));
  EXPECT_FALSE(loose->GetBit(BIT_ACTIVE));

  // "Rename..." on a projector row renames that projector.
  Menus::ScriptAnswers({900100});
  ASSERT_TRUE(RightClickRow(RowOf(loose)));
  EXPECT_EQ(Dialogs::Type(dialog_, "Balcony"), 7);
  Dialogs::Key(dialog_, KEY_ENTER);
  EXPECT_EQ(loose->GetName().ToUtf8(), "Balcony");
  EXPECT_EQ(Menus::Records().size(), 3u);
}
