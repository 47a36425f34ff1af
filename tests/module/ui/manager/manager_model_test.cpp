// The manager's row model read from a document (rows, counts, viewed projector, toolbar states, a
// rename or a drag surviving a rebuild) and its group actions (grouping, menus, merge on rename,
// pruning, collapse and order without undo), through the module's code with the host stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_panel_fixture.h"
#include "host_control.h"
#include "modal_control.h"
#include "projector/projector_names.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "projector/projector_state.h"
#include "scene/cache_lookups.h"
#include "ui/manager/manager_dialog.h"
#include "ui/manager/manager_groups.h"

namespace {

using namespace cinema;
using cinema_test::Host;

// Runs the shared dialog against a fresh document and compares its state as short strings. Add
// builds the scene, Refresh rebuilds the rows, and Rows, Groups, Toolbar and UndoSteps turn the
// result into text or a count.
class ManagerModelTest : public config_panel_test::PanelHostTest {
 protected:
  // The base class sets up the host before the document is made. The document must be the active
  // one, because Refresh is called without naming a document.
  void SetUp() override {
    PanelHostTest::SetUp();
    ASSERT_TRUE(RegisterProjectorInteractionHook());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
  }
  // ManagerDialog() hands every test the same dialog, so whatever a test leaves in it would reach
  // the next one. Rows, links and the viewed projector are cleared before the base class takes the
  // host down.
  void TearDown() override {
    ProjectorManagerDialog& dialog = ManagerDialog();
    if (dialog.IsOpen()) dialog.Close();
    dialog.rows.clear();
    dialog.listArea.rows.clear();
    BaseLink::Free(dialog.listArea.editedProjector);
    BaseLink::Free(dialog.listArea.draggedProjector);
    dialog.listArea.editedRow = -1;
    dialog.listArea.draggedRow = -1;
    dialog.listArea.cancelled = false;
    dialog.viewedProjector = nullptr;
    PanelHostTest::TearDown();
  }

  // A projector appended after the others, in the group, with its flags.
  BaseObject* Add(const std::string& name, const std::string& group, bool active = true, bool lamp = true) {
    // AddProjector puts a new object at the front. It is taken out and inserted after the last
    // one, so that rows come in the order of the Add calls; in an empty document last is null.
    BaseObject* op = AddProjector(name, true);
    op->Remove();
    BaseObject* last = doc_->GetFirstObject();
    while (last && last->GetNext()) last = last->GetNext();
    doc_->InsertObject(op, nullptr, last);
    SetProjectorGroup(op, group);
    SetProjectorFlag(op, 9100, active);
    SetProjectorFlag(op, 9101, lamp);
    return op;
  }

  ProjectorManagerDialog& Dialog() { return ManagerDialog(); }

  // A header reads [label count c XY], with c when collapsed, X the active state and Y the lamp
  // state: 0 none, 1 all, 2 mixed. Members are indented, "." marks the last one, (v) the viewed
  // and (s) the selected projector.
  std::string Rows() {
    std::string out;
    for (const ManagerRow& row : Dialog().rows) {
      if (row.kind == ManagerRowKind::GroupHeader) {
        out += "[" + row.label + " " + std::to_string(row.memberCount) + (row.collapsed ? " c" : "") + " " +
               std::to_string(static_cast<int>(row.activeState)) + std::to_string(static_cast<int>(row.lampState)) + "] ";
      } else {
        out += (row.inGroup ? "  " : "") + row.label + (row.lastInGroup ? "." : "") + (row.viewing ? " (v)" : "") +
               (row.selected ? " (s)" : "") + " ";
      }
    }
    return out;
  }

  // Lists names in the order ListProjectorGroups gives them, with (c) after a collapsed one. That
  // includes names a projector carries without a stored entry.
  std::string Groups() {
    std::string out;
    for (const ProjectorGroup& g : ListProjectorGroups(doc_)) out += g.name + (g.collapsed ? "(c) " : " ");
    return out;
  }

  // "+" marks an enabled button and "-" a disabled one, in toolbar order.
  std::string Toolbar() {
    std::string out;
    for (const ToolbarButton& b : Dialog().toolbarArea.buttons) out += b.label + (b.enabled ? "+ " : "- ");
    return out;
  }

  // Counts the steps logged since the last ClearLog, so tests clear the log right before the
  // action they measure.
  size_t UndoSteps() {
    size_t steps = 0;
    for (const auto& entry : Host::Log("undo")) steps += entry.text == "step" ? 1 : 0;
    return steps;
  }

  void OpenDialog() { ASSERT_TRUE(Dialog().Open(DLG_TYPE_ASYNC, kManagerPluginId, -1, -1, kManagerWidth, kManagerHeight)); }
};

TEST_F(ManagerModelTest, DocumentListsGroupsMembersAndCounts) {
  StoreProjectorGroups(doc_, {{"Stage", false}, {"Hall", true}, {"Spare", false}});
  BaseObject* s1 = Add("S1", "Stage");
  Add("S2", "Stage", true, false);
  Add("H1", "Hall");
  Add("H2", "Hall", false);
  Add("H3", "Hall", false);
  // "Named" isn't in the stored list. It must still get a header, after the stored groups and
  // before the ungrouped projectors.
  BaseObject* loose = Add("Loose", "Named");
  BaseObject* free = Add("Free", "");
  SetProjectorFlag(s1, 9104, true);
  SetProjectorFlag(free, 9105, true);
  // Applies the solo flag to the whole document first, so that the other projectors are already
  // muted when Refresh counts the lit ones.
  ApplySoloRuleToDocument(doc_);
  Dialog().Refresh();
  // Hall reads 22 although all its lamp flags are on: H2 and H3 are inactive, and an inactive
  // member counts as unlit. The empty group Spare is listed as well, with 00.
  EXPECT_EQ(Rows(), "[Stage 2 12]   S1   S2. [Hall 3 c 22] [Spare 0 00] [Named 1 11]   Loose. Free ");
  // The total includes the three members of the collapsed group, which have no rows of their own.
  EXPECT_EQ(Dialog().headerArea.totalCount, 7);
  EXPECT_EQ(Dialog().headerArea.onCount, 1);  // the solo one; the others are muted
  EXPECT_FALSE(Dialog().headerArea.noneOn);
  EXPECT_EQ(Toolbar(), "Move view- Group- Ungroup- ");
  EXPECT_EQ(Dialog().listArea.rows.size(), Dialog().rows.size());
  EXPECT_TRUE(Dialog().rows[1].state.locked);
  (void)loose;
}

TEST_F(ManagerModelTest, BothLampsOfAnActiveGroupMixedWhenOneIsOff) {
  Add("A1", "Pair");
  Add("A2", "Pair", true, false);
  Dialog().Refresh();
  ASSERT_FALSE(Dialog().rows.empty());
  EXPECT_EQ(Dialog().rows[0].activeState, GroupTriState::All);
  EXPECT_EQ(Dialog().rows[0].lampState, GroupTriState::Mixed);
}

TEST_F(ManagerModelTest, GroupRowsOfOneGroupAppendHeaderAndExpandedMembers) {
  BaseObject* a = Add("A", "G");
  Add("B", "");
  BaseObject* c = Add("C", "G", false);
  const std::vector<BaseObject*> projectors = ListDocumentProjectors(doc_);
  std::vector<ProjectorStateInfo> states;
  // Both vectors share their index: states[i] belongs to projectors[i], and BuildGroupRows is
  // given the two together.
  for (BaseObject* op : projectors) states.push_back(ReadProjectorState(op));
  // BuildGroupRows appends to the rows and doesn't clear them, as the second call below shows, so
  // the test starts from an empty list.
  Dialog().rows.clear();
  Dialog().BuildGroupRows({"G", false}, projectors, states);
  EXPECT_EQ(Rows(), "[G 2 22]   A   C. ");
  EXPECT_EQ(ResolveManagerLink(Dialog().rows[2].projector, doc_), c);
  // Whether the group is collapsed comes from the argument. The header still counts both members,
  // but no member rows follow.
  Dialog().BuildGroupRows({"G", true}, projectors, states);
  EXPECT_EQ(Rows(), "[G 2 22]   A   C. [G 2 c 22] ");
  (void)a;
}

TEST_F(ManagerModelTest, CatalogueProjectorsGetASubtitleCustomOnesNone) {
  BaseObject* catalogue = AddProjector("Front");
  catalogue->GetDataInstance()->SetInt32(PROJECTOR_CATALOGUE_ID, config_panel_test::kFull);
  catalogue->GetDataInstance()->SetInt32(PROJECTOR_LENS_ID, config_panel_test::kFullLens);
  AddProjector("Back", true);
  Dialog().Refresh();
  ASSERT_EQ(Dialog().rows.size(), 2u);
  const auto [model, lens] = GetCatalogueDisplayNames(catalogue);
  ASSERT_FALSE(lens.empty());
  // "Back" was added last and AddProjector inserts at the front, so "Front" is in row 1.
  EXPECT_EQ(Dialog().rows[1].label, "Front");
  EXPECT_EQ(Dialog().rows[1].subtitle, " \xE2\x80\x93 " + model + " \xE2\x80\x93 " + lens);
  EXPECT_EQ(Dialog().rows[0].subtitle, "");
}

TEST_F(ManagerModelTest, ViewThroughTheCacheCameraMarksTheProjectorAndEnablesMoveViewOnly) {
  Add("One", "");
  BaseObject* two = Add("Two", "");
  BaseDraw* view = doc_->GetActiveBaseDraw();
  ASSERT_NE(view, nullptr);
  // The camera lives in the projector's cache, so the passes have to run before the cache is
  // searched for it.
  doc_->ExecutePasses(nullptr, false, false, true, 0);
  BaseObject* camera = FindProjectorCamera(two->GetCache());
  ASSERT_NE(camera, nullptr);
  view->SetSceneCamera(camera);
  Dialog().Refresh();
  EXPECT_EQ(Rows(), "One Two (v) ");
  // Looking through a projector is enough for "Move view"; grouping needs a selection. Below, a
  // selection without a projector view enables all three.
  EXPECT_EQ(Toolbar(), "Move view+ Group- Ungroup- ");
  view->SetSceneCamera(nullptr);
  Select({two});
  Dialog().Refresh();
  EXPECT_EQ(Rows(), "One Two (s) ");
  EXPECT_EQ(Toolbar(), "Move view+ Group+ Ungroup+ ");
}

TEST_F(ManagerModelTest, RebuildReanchorsOrEndsARenameAndCancelsADragOfADeletedProjector) {
  StoreProjectorGroups(doc_, {{"Gone", false}, {"Kept", false}});
  Add("G1", "Gone");
  BaseObject* k1 = Add("K1", "Kept");
  BaseObject* loose = Add("Loose", "");
  Dialog().Refresh();
  ManagerListArea& list = Dialog().listArea;
  // A rename of "Kept" (row 2) survives a rebuild that moves it up.
  list.editedRow = 2;
  // The rows are Gone, G1, Kept, K1 and Loose, so the header being renamed has index 2. The stored
  // name is what finds it again after the rebuild.
  list.editedGroupName = "Kept";
  list.editor.active = true;
  list.editor.text = "Kep";
  list.editor.caret = 3;
  // The first object is G1, the only member of "Gone". Once it leaves, pruning drops that group
  // and "Kept" moves up to row 0.
  SetProjectorGroup(doc_->GetFirstObject(), "");
  Dialog().PruneEmptyGroups(doc_);
  Dialog().Refresh();
  EXPECT_EQ(list.editedRow, 0);
  EXPECT_EQ(list.editor.text, "Kep");
  // Once the group is gone, the rename ends without renaming anything.
  Dialog().DeleteGroup(doc_, "Kept");
  EXPECT_EQ(list.editedRow, -1);
  EXPECT_TRUE(list.editor.text.empty());
  EXPECT_FALSE(list.editor.active);
  EXPECT_EQ(ReadProjectorState(k1).group, "");
  // A row drag follows its projector and is cancelled once it is deleted.
  list.draggedRow = 0;
  // The index 0 above is wrong on purpose. The link decides: the rows are now G1, K1 and Loose, so
  // the rebuild must correct it to 2, and it drops the old target row as well.
  list.draggedProjector = BaseLink::Alloc();
  list.draggedProjector->SetLink(loose);
  list.targetRow = 1;
  Dialog().Refresh();
  EXPECT_EQ(list.draggedRow, 2);
  EXPECT_EQ(list.targetRow, -1);
  EXPECT_FALSE(list.cancelled);
  // The object is taken out of the document before it is freed. The drag's link then finds
  // nothing, which is what cancels the drag.
  loose->Remove();
  BaseObject::Free(loose);
  Dialog().Refresh();
  EXPECT_EQ(list.draggedRow, -1);
  EXPECT_TRUE(list.cancelled);
}

TEST_F(ManagerModelTest, GroupingAppendsANewGroupOrOnlyMoves) {
  BaseObject* a = Add("A", "");
  BaseObject* b = Add("B", "");
  StoreProjectorGroups(doc_, {{"Old", false}});
  Add("O", "Old");
  Dialog().Refresh();
  Select({a, b});
  Dialog().Refresh();
  Host::ClearLog();
  // The answer is prepared first because GroupSelected asks for the name while it runs.
  cinema_test::Choosers::ScriptRename("Front");
  Dialog().GroupSelected(doc_);
  // The name box opens with "Group" filled in.
  EXPECT_EQ(cinema_test::Choosers::Records().at(0).textIn, "Group");
  EXPECT_EQ(Groups(), "Old Front ");
  EXPECT_EQ(UndoSteps(), 1u);
  EXPECT_EQ(ReadProjectorState(b).group, "Front");
  // An existing name only moves; a cancelled or empty answer does nothing.
  cinema_test::Choosers::ScriptRename("Old");
  Dialog().GroupSelected(doc_);
  EXPECT_EQ(Groups(), "Old Front ");  // grouping prunes nothing
  EXPECT_EQ(ReadProjectorState(a).group, "Old");
  // Clearing the log makes the zero below cover both the cancelled and the empty answer.
  Host::ClearLog();
  cinema_test::Choosers::ScriptRename(std::nullopt);
  Dialog().GroupSelected(doc_);
  cinema_test::Choosers::ScriptRename("");
  Dialog().GroupSelected(doc_);
  EXPECT_EQ(UndoSteps(), 0u);
  EXPECT_EQ(ReadProjectorState(a).group, "Old");
}

TEST_F(ManagerModelTest, RemovingTheLastMemberDropsTheStoredGroupAndUndoBringsItBackAtTheEnd) {
  StoreProjectorGroups(doc_, {{"Solo", true}, {"Other", false}});
  BaseObject* only = Add("Only", "Solo");
  Add("X", "Other");
  OpenDialog();
  Dialog().Refresh();
  // Expand it first so the member has a row; collapsing stores without undo.
  Host::ClearLog();
  // "Solo" is stored as collapsed, so this toggle opens it, and "Only" gets row 1 under its
  // header.
  Dialog().ToggleCollapsed(doc_, "Solo");
  EXPECT_EQ(UndoSteps(), 0u);
  EXPECT_FALSE(Host::Log("documentChanged").empty());
  ASSERT_EQ(Dialog().rows[1].label, "Only");
  cinema_test::Menus::ScriptAnswers({900103});
  Dialog().ShowContextMenu(doc_, 1);
  // The "Move to" entries are numbered from 900107 in group order, so "Other", the second group,
  // has 900108.
  EXPECT_EQ(cinema_test::Menus::Records().at(0).structure,
            "900100 \"Rename...\" | 900101 \"View from projector\" | --- | 900107 \"Move to \"Solo\"\" | "
            "900108 \"Move to \"Other\"\" | 900103 \"Remove from group\"");
  EXPECT_EQ(Groups(), "Other ");
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(ReadProjectorState(only).group, "Solo");
  // "Solo" comes back behind "Other" and not in its old first place, just as a name carried only
  // by a projector is listed after the stored groups.
  EXPECT_EQ(Groups(), "Other Solo ");
}

TEST_F(ManagerModelTest, MenuAnswersMoveReorderAndDelete) {
  StoreProjectorGroups(doc_, {{"A", false}, {"B", true}});
  BaseObject* p = Add("P", "");
  Add("B1", "B");
  Add("B2", "B");
  OpenDialog();
  Dialog().Refresh();
  Int32 row = -1;
  for (size_t i = 0; i < Dialog().rows.size(); ++i)
    if (Dialog().rows[i].label == "P") row = static_cast<Int32>(i);
  ASSERT_GE(row, 0);
  // The answers are used up one menu at a time: 900108 moves P to the second group, "B", and 0
  // closes the next menu without a choice.
  cinema_test::Menus::ScriptAnswers({900108, 0});
  Dialog().ShowContextMenu(doc_, row);
  EXPECT_EQ(ReadProjectorState(p).group, "B");
  Dialog().ShowContextMenu(doc_, 0);  // closed without a choice
  EXPECT_EQ(Groups(), "B(c) ");                      // "A" had no member and was pruned
  // Move up and down without undo; deleting a collapsed group ungroups every member in one step.
  StoreProjectorGroups(doc_, {{"A", false}, {"B", true}});
  Dialog().Refresh();
  Host::ClearLog();
  cinema_test::Menus::ScriptAnswers({900105});
  // "A" is stored again and takes row 0, so row 1 is "B", and 900105 moves it up.
  Dialog().ShowContextMenu(doc_, 1);
  EXPECT_EQ(Groups(), "B(c) A ");
  // "B" is already first, so moving it up again must leave the order alone.
  Dialog().MoveGroup(doc_, "B", -1);
  EXPECT_EQ(Groups(), "B(c) A ");
  EXPECT_EQ(UndoSteps(), 0u);
  cinema_test::Menus::ScriptAnswers({900104});
  Dialog().ShowContextMenu(doc_, 0);
  EXPECT_EQ(UndoSteps(), 1u);
  EXPECT_EQ(Groups(), "A ");
  // "B" held B1, B2 and P, which was moved there earlier. None of them may keep the deleted name.
  for (BaseObject* op : ListDocumentProjectors(doc_)) EXPECT_EQ(ReadProjectorState(op).group, "");
}

TEST_F(ManagerModelTest, RenamingOntoAnExistingGroupMergesInOneUndoStep) {
  // "A" is stored twice with different flags. The first entry counts, which is why the group shows
  // as collapsed.
  StoreProjectorGroups(doc_, {{"A", true}, {"B", false}, {"A", false}});
  BaseObject* a1 = Add("A1", "A");
  BaseObject* b1 = Add("B1", "B");
  BaseObject* b2 = Add("B2", "B");
  Dialog().Refresh();
  EXPECT_EQ(Rows(), "[A 1 c 11] [B 2 11]   B1   B2. ");  // a name stored twice is listed once
  Host::ClearLog();
  RenameGroup(doc_, "B", "A");
  EXPECT_EQ(UndoSteps(), 1u);
  EXPECT_EQ(Groups(), "A(c) ");  // the existing entry keeps its place and flag, stored once now
  Dialog().Refresh();
  // A1 is joined by B1 and B2, so the collapsed header counts three.
  EXPECT_EQ(Rows(), "[A 3 c 11] ");
  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(ReadProjectorState(a1).group, "A");
  EXPECT_EQ(ReadProjectorState(b1).group, "B");
  EXPECT_EQ(ReadProjectorState(b2).group, "B");
  EXPECT_EQ(Groups(), "A(c) B A ");  // the stored list as it was
}

TEST_F(ManagerModelTest, DropTakesTheTargetsGroupOrNoneBelowTheRows) {
  StoreProjectorGroups(doc_, {{"G", false}});
  Add("G1", "G");
  BaseObject* p = Add("P", "");
  BaseObject* q = Add("Q", "");
  Select({p, q});
  Dialog().Refresh();
  EXPECT_EQ(Rows(), "[G 1 11]   G1. P (s) Q (s) ");
  // The first number is the dragged row and the second the target. Row 2 is P, which is selected,
  // so Q goes along with it.
  Dialog().DropIntoGroup(doc_, 2, 1);  // onto the member row: its group, both move
  EXPECT_EQ(ReadProjectorState(p).group, "G");
  EXPECT_EQ(ReadProjectorState(q).group, "G");
  // Row 2 is still P after the first drop, as the order is G, G1, P, Q. Row 99 doesn't exist and
  // so stands for the space below the list.
  Dialog().DropIntoGroup(doc_, 2, 99);  // below the rows: out of groups
  EXPECT_EQ(ReadProjectorState(p).group, "");
  EXPECT_EQ(ReadProjectorState(q).group, "");
  // G1 never left the group, so "G" still has a member and stays.
  EXPECT_EQ(Groups(), "G ");
}

}  // namespace
