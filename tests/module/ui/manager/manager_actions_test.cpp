// The manager's row actions posted to the dialog: the lock rules, CUT ALL, toggles on a selection,
// solo and its undo, colour, the size, banking and target drags, look through and rename.
#include <gtest/gtest.h>

#include <cmath>

#include "config_panel_fixture.h"
#include "host_control.h"
#include "modal_control.h"
#include "projector/pivot_handles.h"
#include "projector/projector_access.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "projector/projector_state.h"
#include "ui/manager/manager_actions.h"
#include "ui/manager/manager_dialog.h"

using namespace cinema;
using namespace cinema_test;

namespace {

// Each test builds projectors in the fixture's document, opens the dialog on them and posts
// actions straight into its command handler, so results can be read on the next line. Checks
// compare projector state, the dialog's rows and status text, and the number of undo steps, which
// shows whether an action was grouped, single or refused. Projectors are created before the dialog
// opens, and row numbers are looked up from the dialog's current rows. The closing tests need no
// document: they call the lock rules and the target selection as plain functions on hand-made
// values.
constexpr double kActionsPi = 3.14159265358979323846;

// Google Test builds a new fixture for each test, so no rows, drag or status text carry over from
// one test to the next.
class ManagerActionsTest : public config_panel_test::PanelHostTest {
 protected:
  void SetUp() override {
    PanelHostTest::SetUp();
    ASSERT_TRUE(RegisterProjectorInteractionHook());
  }
  void TearDown() override {
    // The dialog goes first, so it is no longer open when the base fixture takes down what its
    // rows link to. The check matters because some tests close it themselves.
    if (dialog_.IsOpen()) dialog_.Close();
    config_panel_test::PanelHostTest::TearDown();
  }
  void Open() { ASSERT_TRUE(dialog_.Open(DLG_TYPE_ASYNC, kManagerPluginId, -1, -1, kManagerWidth, kManagerHeight)); }
  // Builds the message that an area sends for a click or drag and hands it to Command directly, so
  // no mouse position or hit region is involved. The area must match the action's sender: the list
  // is the default, while CUT ALL passes the header and MoveView the toolbar. What value2 and
  // value3 mean depends on the action, for example a column, a paint state or a pointer offset.
  void Post(ManagerAction action, Int32 value, Int32 value2 = 0, Int32 value3 = 0, Int32 area = kManagerListArea) {
    BaseContainer msg(BFM_ACTION);
    msg.SetInt32(BFM_ACTION_ID, area);
    msg.SetInt32(kPanelActionKey, static_cast<Int32>(action));
    msg.SetInt32(kPanelValueKey, value);
    msg.SetInt32(kPanelValue2Key, value2);
    msg.SetInt32(kPanelValue3Key, value3);
    msg.SetBool(kPanelDoubleClickKey, false);
    msg.SetBool(kPanelRightButtonKey, false);
    dialog_.Command(area, msg);
  }
  // Finds the row by resolving each row's link and comparing objects, so duplicate names cannot
  // confuse it. An object without a row gives -1, which as a posted value means no row.
  Int32 RowOf(BaseObject* op) {
    for (size_t i = 0; i < dialog_.rows.size(); ++i)
      if (ResolveManagerLink(dialog_.rows[i].projector, doc_) == op) return static_cast<Int32>(i);
    return -1;
  }
  // Checks the row kind as well as the label, so a projector that has the same name as a group is
  // not taken for its header.
  Int32 HeaderRow(const std::string& name) {
    for (size_t i = 0; i < dialog_.rows.size(); ++i)
      if (dialog_.rows[i].kind == ManagerRowKind::GroupHeader && dialog_.rows[i].label == name)
        return static_cast<Int32>(i);
    return -1;
  }
  ProjectorManagerDialog dialog_;
};

// Runs each action against one locked projector. Only the lock toggle and solo may go through; the
// others must leave state and undo alone and show the locked message.
TEST_F(ManagerActionsTest, LockedProjectorsFollowTheLockTable) {
  struct Case {
    const char* what;
    ManagerAction action;
    Int32 value2;
    bool changes;  // the locked projector's state changes
    bool message;
  } cases[] = {
      {"active", ManagerAction::ToggleActive, 0, false, true},
      {"lamp", ManagerAction::ToggleLamp, 0, false, true},
      {"lock", ManagerAction::ToggleLock, 0, true, false},
      {"solo", ManagerAction::ToggleSolo, 0, true, false},
      {"colour", ManagerAction::PickColour, 0, false, true},
      {"size", ManagerAction::ValueDragBegin, 11, false, true},
      {"banking reset", ManagerAction::ResetBanking, 0, false, true},
      {"target", ManagerAction::TargetDragBegin, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseObject* p = AddProjector(std::string("Locked ") + c.what);
    SetProjectorFlag(p, 9104, true);
    // A start value other than zero is needed for the banking reset case: with 0, a reset that
    // slipped past the lock would look like no change.
    SetProjectorFloat(p, 2013, 0.3);
    Open();
    const ProjectorStateInfo before = ReadProjectorState(p);
    // Counted anew for each case, because the lock and solo cases add undo steps that stay in the
    // document for the cases after them.
    const int steps = Undo::StepCount(doc_);
    Post(c.action, RowOf(p), c.value2);
    // Comparing the two booleans tests both directions: the message must appear where expected and
    // must be absent where the action is allowed.
    EXPECT_EQ(dialog_.toolbarArea.statusText == kLockedStatusText, c.message);
    if (c.action == ManagerAction::ValueDragBegin) {
      Post(ManagerAction::SetSize, RowOf(p), 400);  // ignored after the refused begin
      Post(ManagerAction::ValueDragEnd, RowOf(p));
    }
    const ProjectorStateInfo after = ReadProjectorState(p);
    // Colour is not among the compared fields. That case is covered by the undo count and by the
    // check that no chooser was opened.
    const bool changed = after.locked != before.locked || after.solo != before.solo ||
                         after.active != before.active || after.lampOn != before.lampOn ||
                         after.imageWidth != before.imageWidth || after.banking != before.banking;
    EXPECT_EQ(changed, c.changes);
    EXPECT_EQ(Undo::StepCount(doc_) > steps, c.changes);
    EXPECT_TRUE(Choosers::Records().empty());
    // The next action of any kind clears the message.
    Post(ManagerAction::SelectRow, -1);
    EXPECT_TRUE(dialog_.toolbarArea.statusText.empty());
    // Every case needs a document without the previous projector. Remove detaches the object from
    // the document, which leaves the test as its owner and obliged to free it.
    dialog_.Close();
    p->Remove();
    BaseObject::Free(p);
  }
}

// The first press finds projectors on and switches the unlocked ones off; the second finds none on
// and switches them on. The locked one is passed over without a message, unlike a toggle on its
// own row.
TEST_F(ManagerActionsTest, CutAllSwitchesOffThenOnAndKeepsLockedSilently) {
  BaseObject* on = AddProjector("On");
  BaseObject* off = AddProjector("Off");
  BaseObject* locked = AddProjector("Locked");
  SetProjectorFlag(off, 9100, false);
  SetProjectorFlag(locked, 9104, true);
  Open();
  Post(ManagerAction::CutAll, 0, 0, 0, kManagerHeaderArea);
  EXPECT_FALSE(ReadProjectorState(on).active);
  EXPECT_FALSE(ReadProjectorState(off).active);
  EXPECT_TRUE(ReadProjectorState(locked).active);
  EXPECT_EQ(dialog_.headerArea.onCount, 1);  // the locked one
  SetProjectorFlag(locked, 9101, false);     // now nothing is on
  Post(ManagerAction::CutAll, 0, 0, 0, kManagerHeaderArea);
  EXPECT_TRUE(ReadProjectorState(on).active);
  EXPECT_TRUE(ReadProjectorState(off).active);
  EXPECT_TRUE(dialog_.toolbarArea.statusText.empty());
}

// A mixed selection is levelled, not inverted: with A and C on and B off, the first toggle turns
// all three on, and only the next one turns them off. D is outside the selection and must stay on.
TEST_F(ManagerActionsTest, ToggleOnASelectedRowActsOnTheSelection) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  BaseObject* c = AddProjector("C");
  BaseObject* d = AddProjector("D");
  SetProjectorFlag(b, 9100, false);
  Select({a, b, c});
  Open();
  const int steps = Undo::StepCount(doc_);
  Post(ManagerAction::ToggleActive, RowOf(a));
  EXPECT_TRUE(ReadProjectorState(b).active);
  // Three targets, one undo step: the action is grouped, so a single undo takes back the whole
  // selection.
  EXPECT_EQ(Undo::StepCount(doc_), steps + 1);
  // Posted from C's row this time, since any selected row stands for the whole selection.
  Post(ManagerAction::ToggleActive, RowOf(c));  // all three on: all three off
  for (BaseObject* p : {a, b, c}) EXPECT_FALSE(ReadProjectorState(p).active);
  EXPECT_TRUE(ReadProjectorState(d).active);
  // LK flips each one's own lock.
  SetProjectorFlag(b, 9104, true);
  // The lock does not follow the levelling rule. From unlocked, locked, unlocked the result is
  // locked, unlocked, locked.
  Post(ManagerAction::ToggleLock, RowOf(a));
  EXPECT_TRUE(ReadProjectorState(a).locked);
  EXPECT_FALSE(ReadProjectorState(b).locked);
  EXPECT_TRUE(ReadProjectorState(c).locked);
}

TEST_F(ManagerActionsTest, SoloMutesTheOthersAndOneUndoRestoresEveryone) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  BaseObject* c = AddProjector("C");
  Open();
  Post(ManagerAction::ToggleSolo, RowOf(a));
  EXPECT_TRUE(ReadProjectorState(a).solo);
  EXPECT_TRUE(ReadProjectorState(b).mutedBySolo);
  EXPECT_TRUE(ReadProjectorState(c).mutedBySolo);
  // One undo has to bring back the soloed projector and both muted ones; a step per projector
  // would leave some of them still muted here.
  ASSERT_TRUE(doc_->DoUndo());
  for (BaseObject* p : {a, b, c}) {
    EXPECT_FALSE(ReadProjectorState(p).solo);
    EXPECT_FALSE(ReadProjectorState(p).mutedBySolo);
  }
}

// Committing B's new name as A moves both members of B into A and drops the entry B. The surviving
// group keeps its own collapsed state, true here, and does not take over B's false.
TEST_F(ManagerActionsTest, RenamingAGroupOntoAnExistingOneMergesInOneUndoStep) {
  BaseObject* a1 = AddProjector("A1");
  BaseObject* b1 = AddProjector("B1");
  BaseObject* b2 = AddProjector("B2");
  SetProjectorGroup(a1, "A");
  SetProjectorGroup(b1, "B");
  SetProjectorGroup(b2, "B");
  StoreProjectorGroups(doc_, {{"A", true}, {"B", false}});
  Open();
  const int steps = Undo::StepCount(doc_);
  dialog_.listArea.BeginRename(HeaderRow("B"));
  // The text is put into the editor directly in place of typed keys; CommitRename reads it from
  // there.
  dialog_.listArea.editor.text = "A";
  Post(ManagerAction::CommitRename, HeaderRow("B"));
  const std::vector<ProjectorGroup> groups = ListProjectorGroups(doc_);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].name, "A");
  EXPECT_TRUE(groups[0].collapsed);
  EXPECT_EQ(ReadProjectorState(b1).group, "A");
  EXPECT_EQ(ReadProjectorState(b2).group, "A");
  EXPECT_EQ(Undo::StepCount(doc_), steps + 1);
  // The group list and the members' group names have to come back together, or B would return
  // without its projectors.
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(ListProjectorGroups(doc_).size(), 2u);
  EXPECT_EQ(ReadProjectorState(b1).group, "B");
}

TEST_F(ManagerActionsTest, EmptyOrUnchangedRenameDoesNothing) {
  BaseObject* p = AddProjector("Stage left");
  Open();
  const int steps = Undo::StepCount(doc_);
  // Both texts must still end the edit: the editor closes and no row stays marked as edited,
  // although the name and the undo count are untouched.
  for (const char* text : {"", "Stage left"}) {
    dialog_.listArea.BeginRename(RowOf(p));
    dialog_.listArea.editor.text = text;
    Post(ManagerAction::CommitRename, RowOf(p));
    EXPECT_FALSE(dialog_.listArea.editor.active);
    EXPECT_EQ(dialog_.listArea.editedRow, -1);
  }
  EXPECT_EQ(Undo::StepCount(doc_), steps);
  dialog_.listArea.BeginRename(RowOf(p));
  dialog_.listArea.editor.text = "Stage right";
  Post(ManagerAction::CommitRename, RowOf(p));
  EXPECT_EQ(p->GetName().ToUtf8(), "Stage right");
  // A real change adds exactly one step, which also shows that the count above would have noticed
  // a rename.
  EXPECT_EQ(Undo::StepCount(doc_), steps + 1);
}

TEST_F(ManagerActionsTest, ColourChooserSetsTheTargetsOrNothingWhenCancelled) {
  BaseObject* a = AddProjector("A");
  Open();
  const int steps = Undo::StepCount(doc_);
  // An empty optional scripts a cancelled chooser. The chooser is still opened and recorded, which
  // is why two records are expected below, but no undo step may be left behind.
  Choosers::ScriptColour(std::nullopt);
  Post(ManagerAction::PickColour, RowOf(a));
  EXPECT_EQ(Undo::StepCount(doc_), steps);
  Choosers::ScriptColour(Vector(0.25, 0.5, 1));
  Post(ManagerAction::PickColour, RowOf(a));
  ASSERT_EQ(Choosers::Records().size(), 2u);
  // The second chooser is offered white, the projector's colour before any choice, so the
  // cancelled one has changed nothing.
  EXPECT_EQ(Choosers::Records()[1].colourIn, Vector(1, 1, 1));
  EXPECT_EQ(a->GetDataInstance()->GetVector(4010), Vector(0.25, 0.5, 1));
  EXPECT_EQ(Undo::StepCount(doc_), steps + 1);
  EXPECT_EQ(dialog_.rows[RowOf(a)].colour[2], 1.0);
}

// Drags post whole numbers while the stored values are finer, so writing back the posted number
// would lose the fraction. The width starts at 250.4 and is posted as 250; coming back to 250 must
// give 250.4 again.
TEST_F(ManagerActionsTest, ValueDragsRestoreTheExactStartAndAClickLeavesNoStep) {
  BaseObject* p = AddProjector("P", true);
  p->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.5);  // a zoom lens
  p->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 3.0);
  p->GetDataInstance()->SetFloat(PROJECTOR_IMAGE_WIDTH, 250.4);
  SetProjectorFloat(p, 2013, 12.345 * kActionsPi / 180);
  Open();
  const Int32 row = RowOf(p);
  const Float width = ReadProjectorState(p).imageWidth;
  const Float banking = ReadProjectorState(p).banking;
  // The baseline for the whole test: the bare click adds 0 steps, the size drag 1 and the banking
  // drag 1 more.
  const int steps = Undo::StepCount(doc_);
  // A press and release only.
  Post(ManagerAction::ValueDragBegin, row, 11);
  Post(ManagerAction::ValueDragEnd, row);
  EXPECT_EQ(Undo::StepCount(doc_), steps);
  // Away and back: the value posted for zero travel stands for the exact start.
  Post(ManagerAction::ValueDragBegin, row, 11);
  Post(ManagerAction::SetSize, row, 256);
  EXPECT_NE(ReadProjectorState(p).imageWidth, width);
  Post(ManagerAction::SetSize, row, 250);
  Post(ManagerAction::ValueDragEnd, row);
  EXPECT_DOUBLE_EQ(ReadProjectorState(p).imageWidth, width);
  // Each step redraws the active view at once, without animation or thread.
  EXPECT_EQ(Host::DrawViewsCalls(), std::vector<Int32>(2, 1282));
  // The drag ended where it began but did move in between, so it counts as one step, however many
  // values were posted.
  EXPECT_EQ(Undo::StepCount(doc_), steps + 1);
  // Column 12 starts a banking drag, where 11 started a size drag. Banking is posted in hundredths
  // of a degree, so 1234 stands for the start of 12.345 degrees and must restore it exactly.
  Post(ManagerAction::ValueDragBegin, row, 12);
  Post(ManagerAction::SetBanking, row, 1384);
  Post(ManagerAction::SetBanking, row, 1234);
  Post(ManagerAction::ValueDragEnd, row);
  EXPECT_DOUBLE_EQ(ReadProjectorState(p).banking, banking);
  EXPECT_EQ(Undo::StepCount(doc_), steps + 2);
  Post(ManagerAction::ResetBanking, row);
  EXPECT_EQ(ReadProjectorState(p).banking, 0);
}

TEST_F(ManagerActionsTest, TargetPressSelectsAndActivatesTheHandleWithoutUndo) {
  BaseObject* p = AddProjector("P");
  Open();
  const int steps = Undo::StepCount(doc_);
  Post(ManagerAction::TargetDragBegin, RowOf(p));
  // The 0 says that the pointer did not move. Selecting the projector is all that remains of such
  // a press, and it adds no undo step.
  Post(ManagerAction::TargetDragEnd, RowOf(p), 0);
  EXPECT_TRUE(p->GetBit(BIT_ACTIVE));
  EXPECT_EQ(Undo::StepCount(doc_), steps);
  EXPECT_FALSE(dialog_.dragActive);
}

// The parent sits at x = 100, so local and global positions differ. Writing the global target as a
// local position would land 100 units off and fail the screen check.
TEST_F(ManagerActionsTest, TargetDragUnderAParentPutsTheGlobalPositionUnderThePointer) {
  BaseObject* parent = BaseObject::Alloc(Onull);
  ASSERT_NE(parent, nullptr);
  doc_->InsertObject(parent, nullptr, nullptr);
  Matrix m;
  m.off = Vector(100, 0, 0);
  parent->SetMg(m);
  BaseObject* p = AddProjector("P");
  // An object can sit in only one place in the hierarchy, so it is taken out before it is inserted
  // again under the parent.
  p->Remove();
  doc_->InsertObject(p, parent, nullptr);
  Open();
  const Int32 row = RowOf(p);
  Post(ManagerAction::TargetDragBegin, row);
  // Asserted, not just expected, because the start point used below has meaning only while a drag
  // is running.
  ASSERT_TRUE(dialog_.dragActive);
  Post(ManagerAction::TargetDragMove, row, 20, -10);
  BaseDraw* view = doc_->GetActiveBaseDraw();
  // The new global position is projected back to the screen and compared with the drag's start
  // plus the posted offset of (20, -10), which tests the conversion in both directions.
  const Vector screen = view->WS(p->GetMg().off);
  EXPECT_NEAR(screen.x, dialog_.targetStart[0] + 20, 1e-6);
  EXPECT_NEAR(screen.y, dialog_.targetStart[1] - 10, 1e-6);
  Post(ManagerAction::TargetDragEnd, row, 1);
  EXPECT_TRUE(dialog_.targetMoved);
}

TEST_F(ManagerActionsTest, LookThroughTogglesTheViewsSceneCamera) {
  BaseObject* p = AddProjector("P");
  Open();
  BaseDraw* view = doc_->GetActiveBaseDraw();
  Post(ManagerAction::LookThrough, RowOf(p));
  EXPECT_EQ(view->GetSceneCamera(doc_), p);
  // The row is marked as viewed by hand, so the second press takes the path that switches looking
  // through off and leaves the view without a scene camera.
  dialog_.rows[RowOf(p)].viewing = true;
  Post(ManagerAction::LookThrough, RowOf(p));
  EXPECT_EQ(view->GetSceneCamera(doc_), nullptr);
}

// With several projectors selected, the command needs a single one. The topmost row wins, and the
// others are deselected before the command runs.
TEST_F(ManagerActionsTest, MoveViewSelectsTheFirstSelectedAndRunsViewFromProjector) {
  ASSERT_TRUE(RegisterViewFromProjectorCommand());
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  Select({a, b});
  Open();
  // Clears what opening the dialog may have logged, so the single entry expected below can come
  // only from the posted action.
  Host::ClearLog();
  // The order is read from the rows, so the test does not depend on how the list sorts newly added
  // projectors.
  BaseObject* first = RowOf(a) < RowOf(b) ? a : b;
  BaseObject* second = first == a ? b : a;
  Post(ManagerAction::MoveView, 0, 0, 0, kManagerToolbarArea);
  EXPECT_TRUE(first->GetBit(BIT_ACTIVE));
  EXPECT_FALSE(second->GetBit(BIT_ACTIVE));
  const std::vector<LogEntry> commands = Host::Log("command");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].id, 1069815);
}

// A header acts on the group's members without any selection. M1 is on and M2 off, so the mixed
// group is levelled to on.
TEST_F(ManagerActionsTest, HeaderToggleTurnsEveryMemberOn) {
  BaseObject* m1 = AddProjector("M1");
  BaseObject* m2 = AddProjector("M2");
  SetProjectorGroup(m1, "G");
  SetProjectorGroup(m2, "G");
  SetProjectorFlag(m2, 9100, false);
  Open();
  Post(ManagerAction::ToggleActive, HeaderRow("G"));
  EXPECT_TRUE(ReadProjectorState(m1).active);
  EXPECT_TRUE(ReadProjectorState(m2).active);
}

TEST_F(ManagerActionsTest, PaintingSkipsLockedProjectorsForAAndLOnly) {
  BaseObject* locked = AddProjector("Locked");
  BaseObject* loose = AddProjector("Loose");
  SetProjectorFlag(locked, 9104, true);
  SetProjectorGroup(locked, "G");
  SetProjectorGroup(loose, "G");
  Open();
  // A over the header reaches the unlocked member only.
  Post(ManagerAction::PaintSet, HeaderRow("G"), 4, 0);
  EXPECT_TRUE(ReadProjectorState(locked).active);
  EXPECT_FALSE(ReadProjectorState(loose).active);
  // On the locked row: L passes it by, LK changes it; painting shows no message.
  Post(ManagerAction::PaintSet, RowOf(locked), 5, 0);
  EXPECT_TRUE(ReadProjectorState(locked).lampOn);
  // The lock column has to work on locked projectors, or painting could never unlock one.
  Post(ManagerAction::PaintSet, RowOf(locked), 6, 0);
  EXPECT_FALSE(ReadProjectorState(locked).locked);
  EXPECT_TRUE(dialog_.toolbarArea.statusText.empty());
}

TEST_F(ManagerActionsTest, DoubleClickSelectsExclusivelyAndStartsTheRenameShiftAdds) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  Select({b});
  Open();
  // Hit regions are filled in by painting, so the area needs a size and one paint before the loop
  // below can look for the row.
  UserAreas::SetSize(dialog_.listArea, 500, 300);
  ASSERT_TRUE(UserAreas::Paint(dialog_.listArea));
  Int32 x = -1, y = -1;
  for (const HitRegion& r : dialog_.listArea.hitRegions)
    if (r.action == 3 && r.value == RowOf(a)) x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
  // Still -1 if no region matched the row; the click would then miss and the later failures would
  // mislead.
  ASSERT_GE(x, 0);
  ClickOptions twice;
  twice.doubleClick = true;
  Events::Click(dialog_.listArea, x, y, twice);
  EXPECT_TRUE(a->GetBit(BIT_ACTIVE));
  EXPECT_FALSE(b->GetBit(BIT_ACTIVE));
  EXPECT_TRUE(dialog_.listArea.editor.active);
  EXPECT_EQ(dialog_.listArea.editor.text, "A");
  // Ends the rename that the double click started, so the next selection is not made with an open
  // editor.
  Events::Key(dialog_.listArea, KEY_ESC);
  // Post carries no modifier keys, so Shift is set on the list itself. B is then added while A
  // stays selected, in contrast to the exclusive double click.
  dialog_.listArea.qualifier = QSHIFT;
  Post(ManagerAction::SelectRow, RowOf(b));
  EXPECT_TRUE(a->GetBit(BIT_ACTIVE));
  EXPECT_TRUE(b->GetBit(BIT_ACTIVE));
}

// The column matters for action 26, where 4 skips locked rows without a message and 7 changes them
// like any other. An unknown action such as 99 falls back to NotConsulted.
TEST(ManagerLockRules, TableOfActions) {
  struct Case { int32_t action, column; LockRule rule; } cases[] = {
      {1, 0, LockRule::SkipSilently},     {4, 0, LockRule::SkipWithMessage}, {6, 0, LockRule::ChangeLikeAny},
      {8, 0, LockRule::MessageOnClickedRow}, {11, 0, LockRule::RefuseRow},  {26, 4, LockRule::SkipNoMessage},
      {26, 7, LockRule::ChangeLikeAny},   {3, 0, LockRule::NotConsulted},    {99, 0, LockRule::NotConsulted},
  };
  for (const Case& c : cases) EXPECT_EQ(LockRuleFor(c.action, c.column), c.rule) << c.action;
}

// The keep list runs parallel to the locked list, true meaning that the target is changed.
// SkipWithMessage refuses only when there are targets and all are locked: an empty list is not
// refused, and a mixed one keeps its unlocked entries. MessageOnClickedRow and RefuseRow refuse
// everything when the clicked row is locked, even unlocked targets. With an unlocked clicked row,
// RefuseRow keeps a locked target, while MessageOnClickedRow filters it out.
TEST(ManagerLockRules, VerdictsOfEachRule) {
  const std::vector<bool> mixed{true, false}, allLocked{true, true};
  using Keep = std::vector<bool>;
  struct Case {
    LockRule rule;
    bool clickedLocked;
    std::vector<bool> locked;
    bool refused;
    Keep keep;
  } cases[] = {
      {LockRule::SkipSilently, false, allLocked, false, Keep{false, false}},
      {LockRule::SkipNoMessage, true, mixed, false, Keep{false, true}},
      {LockRule::SkipWithMessage, true, mixed, false, Keep{false, true}},
      {LockRule::SkipWithMessage, false, allLocked, true, Keep{false, false}},
      {LockRule::SkipWithMessage, false, {}, false, Keep{}},
      {LockRule::MessageOnClickedRow, false, mixed, false, Keep{false, true}},
      {LockRule::MessageOnClickedRow, true, {false}, true, Keep{false}},
      {LockRule::RefuseRow, false, {true}, false, Keep{true}},
      {LockRule::RefuseRow, true, {false}, true, Keep{false}},
      {LockRule::ChangeLikeAny, true, allLocked, false, Keep{true, true}},
      {LockRule::NotConsulted, true, allLocked, false, Keep{true, true}},
  };
  for (const Case& c : cases) {
    const LockVerdict verdict = JudgeLocks(c.rule, c.clickedLocked, c.locked);
    EXPECT_EQ(verdict.refused, c.refused) << static_cast<int>(c.rule);
    EXPECT_EQ(verdict.keep, c.keep) << static_cast<int>(c.rule);
  }
}

// Row 0 is the header of G, rows 1 and 2 are its members, rows 3 and 4 have no group, and rows 2
// and 4 are selected. The header gives its members and ignores the selection, a selected row gives
// the whole selection across groups, and an unselected row gives only itself. Index 5 is one past
// the end and must give an empty list.
TEST(ManagerActionTargets, HeaderMembersOrSelectionOrTheRow) {
  std::vector<ManagerRow> rows(5);
  rows[0].kind = ManagerRowKind::GroupHeader;
  rows[0].label = "G";
  rows[1].state.group = "G";
  rows[2].state.group = "G";
  rows[2].selected = true;
  rows[4].selected = true;
  EXPECT_EQ(ActionTargetRows(rows, 0), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(ActionTargetRows(rows, 2), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(ActionTargetRows(rows, 3), (std::vector<int32_t>{3}));
  EXPECT_TRUE(ActionTargetRows(rows, 5).empty());
}

}  // namespace
