// The Projector Manager dialog's shell: layout, the refresh tick, and the command handler that
// resolves a posted row and dispatches every ManagerAction.
#include "ui/manager/manager_dialog.h"

#include <algorithm>
#include <cmath>

#include "projector/projector_state.h"

namespace cinema {

namespace {

// Actions that do nothing without a row.
Bool NeedsRow(Int32 action) {
  // The actions that end a drag or a paint stroke are left out on purpose of this list, as are
  // selection, rename and group actions: Command still dispatches them when no row was resolved.
  switch (static_cast<ManagerAction>(action)) {
    case ManagerAction::ToggleCollapse:
    case ManagerAction::ToggleActive:
    case ManagerAction::ToggleLamp:
    case ManagerAction::ToggleLock:
    case ManagerAction::ToggleSolo:
    case ManagerAction::PickColour:
    case ManagerAction::ValueDragBegin:
    case ManagerAction::SetSize:
    case ManagerAction::SetBanking:
    case ManagerAction::ResetBanking:
    case ManagerAction::TargetDragBegin:
    case ManagerAction::TargetDragMove:
    case ManagerAction::LookThrough:
    case ManagerAction::DropIntoGroup:
    case ManagerAction::PaintBegin:
    case ManagerAction::PaintSet:
      return true;
    default:
      return false;
  }
}

}  // namespace

ProjectorManagerDialog::ProjectorManagerDialog() = default;
ProjectorManagerDialog::~ProjectorManagerDialog() = default;

Bool ProjectorManagerDialog::CreateLayout() {
  SetTitle(String("Projector Manager"));
  // Each gadget is added before its user area is attached under the same id. Command accepts
  // messages from these three ids only, so a further area would have to be added there too.
  AddUserArea(kManagerHeaderArea, BFH_SCALEFIT);
  AttachUserArea(headerArea, kManagerHeaderArea, USERAREA_COREMESSAGE);
  headerArea.gadgetId = kManagerHeaderArea;
  AddUserArea(kManagerListArea, BFH_SCALEFIT | BFV_SCALEFIT);
  AttachUserArea(listArea, kManagerListArea);
  listArea.gadgetId = kManagerListArea;
  AddUserArea(kManagerToolbarArea, BFH_SCALEFIT);
  AttachUserArea(toolbarArea, kManagerToolbarArea);
  toolbarArea.gadgetId = kManagerToolbarArea;
  return true;
}

Bool ProjectorManagerDialog::InitValues() {
  // Fills the list at once; later refreshes wait for a timer tick that finds the dirty flag set.
  Refresh();
  SetTimer(kManagerRefreshMs);
  return true;
}

Bool ProjectorManagerDialog::CoreMessage(Int32 id, const BaseContainer&) {
  // Only sets a flag, so a burst of document changes between two ticks costs a single refresh in
  // Timer.
  if (id == EVMSG_CHANGE) dirty = true;
  return true;
}

// In this dialog callback false lets the window close; true would keep it open.
Bool ProjectorManagerDialog::AskClose() { return false; }

void ProjectorManagerDialog::Timer(const BaseContainer&) {
  if (!dirty) return;
  // Cleared before the refresh, so that a change flagged while Refresh runs is kept for the next
  // tick.
  dirty = false;
  Refresh();
}

void ProjectorManagerDialog::ShowLockedStatus() {
  // The text stays until the next command, because Command clears it before dispatching. Clearing
  // after the dispatch would wipe a message set by the action itself.
  if (toolbarArea.statusText != kLockedStatusText) toolbarArea.statusText = kLockedStatusText;
  toolbarArea.Redraw();
}

BaseObject* ProjectorManagerDialog::ViewedProjector() const {
  return ResolveManagerLink(viewedProjector, nullptr);
}

Bool ProjectorManagerDialog::Command(Int32 id, const BaseContainer& msg) {
  if (id != kManagerHeaderArea && id != kManagerListArea && id != kManagerToolbarArea) return false;
  const Int32 action = msg.GetInt32(kPanelActionKey);
  const Int32 value = msg.GetInt32(kPanelValueKey);
  const Int32 value2 = msg.GetInt32(kPanelValue2Key);
  const Int32 value3 = msg.GetInt32(kPanelValue3Key);
  const Bool rightButton = msg.GetBool(kPanelRightButtonKey);
  const Bool doubleClick = msg.GetBool(kPanelDoubleClickKey);

  BaseDocument* doc = GetActiveDocument();
  if (!doc) return true;

  if (!toolbarArea.statusText.empty()) {
    toolbarArea.statusText.clear();
    toolbarArea.Redraw();
  }

  // The posted row, handed on as its index; a projector row whose projector left the document
  // refreshes the list instead.
  Int32 index = -1;
  // Only the list area's value is read as a row index. For the header, the toolbar or a value
  // outside the rows, index stays -1, and the check before the switch then drops the actions that
  // need a row.
  if (id == kManagerListArea && value >= 0 && value < static_cast<Int32>(rows.size())) {
    const ManagerRow& posted = rows[static_cast<size_t>(value)];
    if (posted.kind == ManagerRowKind::Projector) {
      BaseObject* projector = ResolveManagerLink(posted.projector, doc);
      const std::vector<BaseObject*> present = ListDocumentProjectors(doc);
      // Rows can be older than the document, since they are rebuilt on a tick. A link that still
      // resolves is not enough: the object must also be among the document's current projectors,
      // or the action would change something no longer in the scene.
      if (!projector || std::find(present.begin(), present.end(), projector) == present.end()) {
        Refresh();
        return true;
      }
    }
    // A right click on a row opens the menu whatever action was posted with it, so no toggle or
    // drag starts from that button.
    if (rightButton) {
      ShowContextMenu(doc, value);
      return true;
    }
    index = value;
  } else if (id == kManagerListArea && rightButton) {
    return true;
  }

  if (index < 0 && NeedsRow(action)) return true;

  switch (static_cast<ManagerAction>(action)) {
    case ManagerAction::CutAll: CutAll(doc); break;
    case ManagerAction::ToggleCollapse:
      if (rows[static_cast<size_t>(index)].kind == ManagerRowKind::GroupHeader) {
        const std::string name = rows[static_cast<size_t>(index)].label;  // the refresh replaces the rows
        ToggleCollapsed(doc, name);
      }
      break;
    // Gets the raw value rather than index, so it also runs for a click outside the rows and must
    // cope with a number that is no valid row. CommitRename below is called the same way.
    case ManagerAction::SelectRow: SelectRow(doc, value, doubleClick); break;
    // Active and lamp share one handler and differ only in the number passed.
    case ManagerAction::ToggleActive: ToggleFlag(doc, index, 9100); break;
    case ManagerAction::ToggleLamp: ToggleFlag(doc, index, 9101); break;
    case ManagerAction::ToggleLock: ToggleLock(doc, index); break;
    case ManagerAction::ToggleSolo: ToggleSolo(doc, index); break;
    case ManagerAction::PickColour: PickColour(doc, index); break;
    case ManagerAction::ValueDragBegin: BeginValueDrag(doc, index); break;
    case ManagerAction::SetSize: SetSize(doc, index, static_cast<Float>(value2)); break;
    // The message carries whole hundredths of a degree, converted here to radians: 4500 becomes 45
    // degrees, about 0.785. Dividing by 100.0 rather than 100 keeps the fraction.
    case ManagerAction::SetBanking: SetBanking(doc, index, value2 / 100.0 * M_PI / 180.0); break;
    case ManagerAction::ValueDragEnd: EndValueDrag(); break;
    case ManagerAction::ResetBanking: ResetBanking(doc, index); break;
    case ManagerAction::TargetDragBegin: BeginTargetDrag(doc, index); break;
    case ManagerAction::TargetDragMove: MoveTarget(doc, index, value2, value3); break;
    case ManagerAction::TargetDragEnd: EndTargetDrag(); break;
    case ManagerAction::LookThrough: LookThrough(doc, index); break;
    case ManagerAction::MoveView: MoveView(doc); break;
    case ManagerAction::GroupSelected: GroupSelected(doc); break;
    case ManagerAction::UngroupSelected: UngroupSelected(doc); break;
    case ManagerAction::CommitRename: CommitRename(doc, value); break;
    case ManagerAction::DropIntoGroup: DropIntoGroup(doc, index, value2); break;
    case ManagerAction::PaintBegin: PaintBegin(doc, index, value2); break;
    case ManagerAction::PaintSet: PaintSet(doc, index, value2, value3 != 0); break;
    case ManagerAction::PaintEnd: PaintEnd(); break;
    // An unknown action number does nothing, yet the message still counts as handled.
    default: break;
  }
  return true;
}

ProjectorManagerDialog& ManagerDialog() {
  // Built on the first call and shared by all callers, so the rows, the dirty flag and the status
  // text exist once.
  static ProjectorManagerDialog dialog;
  return dialog;
}

}  // namespace cinema
