// The Projector Manager's groups: collapsing, grouping and ungrouping the selection, moving
// projectors between groups (menu and drop), deleting and reordering groups, pruning groups without
// members, renaming with merge, and the two context menus. Membership changes run in one undo step;
// the stored list is written without undo. Every store writes each name once.
#include "ui/manager/manager_groups.h"

#include "scenehook/projector_scenehook.h"
#include "ui/manager/manager_dialog.h"
#include "ui/manager/manager_rows.h"

namespace cinema {

namespace {

// Edits the two records of a grouping: the ordered group list stored for the document and the
// group name each projector carries. Handlers that change the list edit a copy with unique names
// and store it whole. Pruning reads the projectors' names, so it runs after a membership change,
// and the refresh comes last because it replaces the rows that the targets are taken from. Menu
// entries for moving to a group take consecutive ids from the last constant upward, so that
// constant has to stay the highest.
enum : Int32 {
  kMenuRename = 900100,
  kMenuViewFrom = 900101,
  kMenuSelectMembers = 900102,
  kMenuRemoveFromGroup = 900103,
  kMenuDeleteGroup = 900104,
  kMenuMoveUp = 900105,
  kMenuMoveDown = 900106,
  kMenuMoveToFirst = 900107,
};

// The groups as listed, each name once (the first entry of a name wins).
std::vector<ProjectorGroup> ListedGroups(BaseDocument* doc) {
  return UniqueGroups(ListProjectorGroups(doc));
}

std::vector<ProjectorStateInfo> ReadStates(const std::vector<BaseObject*>& projectors) {
  std::vector<ProjectorStateInfo> states;
  states.reserve(projectors.size());
  for (BaseObject* projector : projectors) states.push_back(ReadProjectorState(projector));
  return states;
}

// The projectors of the document whose group name is `name`, in document order.
std::vector<BaseObject*> MembersOf(BaseDocument* doc, const std::string& name) {
  std::vector<BaseObject*> members;
  for (BaseObject* projector : ListDocumentProjectors(doc)) {
    if (ReadProjectorState(projector).group == name) members.push_back(projector);
  }
  return members;
}

}  // namespace

Bool GroupHasMembers(const std::vector<BaseObject*>& projectors, const ProjectorGroup& group) {
  for (BaseObject* projector : projectors) {
    if (ReadProjectorState(projector).group == group.name) return true;
  }
  return false;
}

void SetGroupOfProjectors(BaseDocument* doc, const std::vector<BaseObject*>& projectors, const std::string& name) {
  // Leaving before StartUndo keeps an empty step out of the undo history.
  if (doc == nullptr || projectors.empty()) return;
  doc->StartUndo();
  for (BaseObject* projector : projectors) {
    // The undo record captures the projector as it is now, so it must come before the name
    // changes.
    doc->AddUndo(UNDOTYPE_CHANGE_SMALL, projector);
    SetProjectorGroup(projector, name);
  }
  doc->EndUndo();
}

// Neither refreshes the rows nor sends an event; both are left to the caller.
void RenameGroup(BaseDocument* doc, const std::string& from, const std::string& to) {
  if (doc == nullptr || to.empty() || from == to) return;
  std::vector<ProjectorGroup> groups = ListedGroups(doc);
  RenameGroupInList(groups, from, to);
  // One step for the stored list and the members, so an undo gives both groups back.
  doc->StartUndo();
  // The hook is recorded ahead of the store call, so that the undo holds the old list.
  if (BaseSceneHook* hook = doc->FindSceneHook(kProjectorInteractionHookId)) doc->AddUndo(UNDOTYPE_CHANGE_SMALL, hook);
  StoreProjectorGroups(doc, groups);
  // The members are collected into a vector before the first one changes, so renaming them does
  // not disturb the loop.
  for (BaseObject* projector : MembersOf(doc, from)) {
    doc->AddUndo(UNDOTYPE_CHANGE_SMALL, projector);
    SetProjectorGroup(projector, to);
  }
  doc->EndUndo();
}

void ProjectorManagerDialog::ShowContextMenu(BaseDocument* doc, Int32 index) {
  // A copy: the actions below refresh the rows.
  const std::optional<ManagerRow> clicked = RowCopy(index);
  if (doc == nullptr || !clicked) return;
  const ManagerRow& row = *clicked;
  // Taken once and used both to build the entries and to decode the answer, so an id still means
  // the same group after the popup closes.
  const std::vector<ProjectorGroup> groups = ListedGroups(doc);

  BaseContainer menu;
  const Bool header = row.kind == ManagerRowKind::GroupHeader;
  if (header) {
    menu.SetString(kMenuRename, String("Rename group..."));
    menu.SetString(kMenuSelectMembers, String("Select members"));
    menu.SetString(kMenuMoveUp, String("Move up"));
    menu.SetString(kMenuMoveDown, String("Move down"));
    menu.SetString(kMenuDeleteGroup, String("Delete group"));
  } else {
    menu.SetString(kMenuRename, String("Rename..."));
    menu.SetString(kMenuViewFrom, String("View from projector"));
    menu.SetString(0, String());
    for (size_t i = 0; i < groups.size(); ++i) {
      const std::string label = "Move to \"" + groups[i].name + "\"";
      // The group at index 2 gets 900107 + 2 = 900109; the code after the switch subtracts the
      // base again.
      menu.SetString(kMenuMoveToFirst + static_cast<Int32>(i), String(label.c_str()));
    }
    menu.SetString(kMenuRemoveFromGroup, String("Remove from group"));
  }
  const Int32 chosen = ShowPopupMenu(this, MOUSEPOS, MOUSEPOS, menu);

  // The menu's answer names an entry of this menu only; a row action needs the row to be a projector row.
  auto moveTargets = [&](const std::string& name) {
    SetGroupOfProjectors(doc, ActionTargets(index), name);
    PruneEmptyGroups(doc);
    EventAdd();
    Refresh();
  };
  switch (chosen) {
    case kMenuRename:
      listArea.BeginRename(index);
      return;
    case kMenuViewFrom:
      if (!header) {
        if (BaseObject* projector = ResolveManagerLink(row.projector, doc)) {
          // CallCommand passes nothing but an id, so the projector is made the active object
          // first.
          doc->SetActiveObject(projector, SELECTION_NEW);
          CallCommand(kViewFromProjectorCommandId);
        }
      }
      return;
    case kMenuSelectMembers:
      SelectRow(doc, index, false);
      return;
    case kMenuRemoveFromGroup:
      if (!header) moveTargets(std::string());
      return;
    case kMenuDeleteGroup:
      if (header) DeleteGroup(doc, row.label);
      return;
    case kMenuMoveUp:
    case kMenuMoveDown:
      if (header) MoveGroup(doc, row.label, chosen == kMenuMoveUp ? -1 : 1);
      return;
    default:
      break;
  }
  // Ids below the base turn negative, for instance 0 becomes -900107, and are rejected together
  // with those past the last group.
  const Int64 i = static_cast<Int64>(chosen) - kMenuMoveToFirst;
  if (!header && i >= 0 && i < static_cast<Int64>(groups.size())) moveTargets(groups[static_cast<size_t>(i)].name);
}

void ProjectorManagerDialog::ToggleCollapsed(BaseDocument* doc, const std::string& name) {
  if (doc == nullptr) return;
  std::vector<ProjectorGroup> groups = ListedGroups(doc);
  ToggleGroupCollapsed(groups, name);
  StoreProjectorGroups(doc, groups);
  // Collapsing changes just the stored list and the rows, so there is no undo step and no event.
  Refresh();
}

void ProjectorManagerDialog::GroupSelected(BaseDocument* doc) {
  if (doc == nullptr) return;
  const std::vector<BaseObject*> selection = SelectedProjectors();
  if (selection.empty()) return;
  String answer("Group");
  if (!RenameDialog(&answer)) return;
  const std::string name = ToUtf8String(answer);
  if (name.empty()) return;
  std::vector<ProjectorGroup> groups = ListedGroups(doc);
  // A name that is already listed adds no entry and writes nothing; the selection simply joins
  // that group. Nothing is pruned here, so a group this move empties stays listed until a later
  // prune.
  if (AppendGroupIfMissing(groups, name)) StoreProjectorGroups(doc, groups);
  SetGroupOfProjectors(doc, selection, name);
  EventAdd();
  Refresh();
}

void ProjectorManagerDialog::UngroupSelected(BaseDocument* doc) {
  if (doc == nullptr) return;
  const std::vector<BaseObject*> selection = SelectedProjectors();
  if (selection.empty()) return;
  SetGroupOfProjectors(doc, selection, std::string());
  PruneEmptyGroups(doc);
  EventAdd();
  Refresh();
}

void ProjectorManagerDialog::DropIntoGroup(BaseDocument* doc, Int32 index, Int32 targetIndex) {
  const std::optional<ManagerRow> row = RowCopy(index);
  if (doc == nullptr || !row || row->kind != ManagerRowKind::Projector) return;
  // When the dragged projector no longer resolves, the whole drop is abandoned, including any
  // other selected rows.
  if (ResolveManagerLink(row->projector, doc) == nullptr) return;
  // The name stays empty for a drop outside the rows or on an ungrouped projector, which takes the
  // targets out of their groups. It is a copy, so it outlives the refresh.
  std::string name;
  if (targetIndex >= 0 && targetIndex < static_cast<Int32>(rows.size())) {
    const ManagerRow& target = rows[static_cast<size_t>(targetIndex)];
    name = target.kind == ManagerRowKind::GroupHeader ? target.label : target.state.group;
  }
  SetGroupOfProjectors(doc, ActionTargets(index), name);
  PruneEmptyGroups(doc);
  EventAdd();
  Refresh();
}

void ProjectorManagerDialog::DeleteGroup(BaseDocument* doc, const std::string& name) {
  if (doc == nullptr) return;
  // The members are only released, not deleted. Their release is one undo step, which the list
  // change below is not part of.
  SetGroupOfProjectors(doc, MembersOf(doc, name), std::string());
  std::vector<ProjectorGroup> groups = ListedGroups(doc);
  RemoveGroupsNamed(groups, name);
  StoreProjectorGroups(doc, groups);
  EventAdd();
  Refresh();
}

void ProjectorManagerDialog::MoveGroup(BaseDocument* doc, const std::string& name, Int32 delta) {
  if (doc == nullptr) return;
  std::vector<ProjectorGroup> groups = ListedGroups(doc);
  // Returns false when the list did not change, so nothing is stored. A delta of -1 moves the
  // group up and 1 moves it down.
  if (!MoveGroupBy(groups, name, delta)) return;
  StoreProjectorGroups(doc, groups);
  Refresh();
}

void ProjectorManagerDialog::PruneEmptyGroups(BaseDocument* doc) {
  if (doc == nullptr) return;
  // The raw list is kept for the size comparison, so duplicates alone cause a write: A, A, B with
  // members in both groups shrinks from 3 to 2 and is stored. With equal sizes the stored list is
  // left alone.
  const std::vector<ProjectorGroup> listed = ListProjectorGroups(doc);
  std::vector<ProjectorGroup> kept = UniqueGroups(listed);
  KeepGroupsWithMembers(kept, ReadStates(ListDocumentProjectors(doc)));
  if (kept.size() < listed.size()) StoreProjectorGroups(doc, kept);
}

}  // namespace cinema
