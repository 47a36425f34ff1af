// The Projector Manager's row actions (members of ProjectorManagerDialog) and their host-free part:
// the rows an action reaches and the lock rules. Scene changes go through the host's selection,
// undo, parameter and camera operations and the projector state operations; an action that
// changed something ends with EventAdd and a refresh.
#include "ui/manager/manager_actions.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "projector/pivot_handles.h"
#include "projector/projector_access.h"
#include "projector/projector_state.h"
#include "scene/active_view_redraw.h"
#include "ui/manager/manager_dialog.h"
#include "ui/manager/manager_drag_math.h"
#include "ui/manager/manager_groups.h"

namespace cinema {

namespace {

// Parameter ids of the projector flags. FlagForColumn returns them and SetProjectorFlag writes
// them, so none may be 0, which FlagForColumn uses for a column without a flag.
constexpr Int32 kActive = 9100;
constexpr Int32 kLamp = 9101;
constexpr Int32 kLocked = 9104;
constexpr Int32 kSolo = 9105;
constexpr Int32 kBanking = 2013;
constexpr Int32 kColour = 4010;
constexpr Float kPi = 3.14159265358979323846;

// The views follow a drag step at once.
void RedrawActiveView() { DrawViews(kInteractiveRedrawFlags); }

// Takes RowCopy's result as it is: an index out of range, a group header and a link that does not
// resolve all give null, so callers need a single test.
BaseObject* RowProjector(const std::optional<ManagerRow>& row, BaseDocument* doc) {
  if (!row || row->kind != ManagerRowKind::Projector) return nullptr;
  return ResolveManagerLink(row->projector, doc);
}

// Maps a list column to the flag it shows. 0 means the column has none, and both paint handlers
// return on it before they change anything.
Int32 FlagForColumn(Int32 column) {
  switch (column) {
    case 4: return kActive;
    case 5: return kLamp;
    case 6: return kLocked;
    case 7: return kSolo;
    default: return 0;
  }
}

}  // namespace

// KeepChangeable passes ManagerAction values cast to int, so these case numbers must stay in step
// with that enum. An action without a case gets NotConsulted and changes locked projectors too.
LockRule LockRuleFor(int32_t action, int32_t column) {
  switch (action) {
    case 1: return LockRule::SkipSilently;
    case 4: case 5: return LockRule::SkipWithMessage;
    case 6: case 7: return LockRule::ChangeLikeAny;
    case 8: return LockRule::MessageOnClickedRow;
    case 10: case 11: case 12: case 14: case 15: case 16: return LockRule::RefuseRow;
    // Here the second argument is itself an action number: (25, 6) gives the rule of action 6,
    // ChangeLikeAny.
    case 25: return LockRuleFor(column);
    // Here the second argument is a list column: the active and lamp columns pass over locked
    // projectors, while the lock and solo columns change them as well.
    case 26: return (column == 4 || column == 5) ? LockRule::SkipNoMessage
                                                 : (column == 6 || column == 7) ? LockRule::ChangeLikeAny
                                                                                : LockRule::NotConsulted;
    default: return LockRule::NotConsulted;
  }
}

// keep runs parallel to targetsLocked and starts all true; each rule then clears entries or
// refuses the whole action. No scene access, so the rules can be checked on plain values.
LockVerdict JudgeLocks(LockRule rule, bool clickedLocked, const std::vector<bool>& targetsLocked) {
  LockVerdict verdict;
  verdict.keep.assign(targetsLocked.size(), true);
  const auto keepUnlocked = [&] {
    for (size_t i = 0; i < targetsLocked.size(); ++i) verdict.keep[i] = !targetsLocked[i];
  };
  switch (rule) {
    case LockRule::SkipSilently:
    case LockRule::SkipNoMessage:
      keepUnlocked();
      break;
    case LockRule::SkipWithMessage:
      keepUnlocked();
      // Refused only when every target is locked: {locked, unlocked} keeps the second, {locked,
      // locked} is refused. none_of is true for an empty range, so without the empty test an
      // action with no targets would count as refused.
      verdict.refused = !targetsLocked.empty() &&
                        std::none_of(verdict.keep.begin(), verdict.keep.end(), [](bool keep) { return keep; });
      break;
    case LockRule::MessageOnClickedRow:
      keepUnlocked();
      // The clicked row decides alone: when it is locked nothing changes, even if other targets
      // are unlocked.
      verdict.refused = clickedLocked;
      break;
    case LockRule::RefuseRow:
      // Only the clicked row's lock counts here; locked targets beside an unlocked clicked row
      // stay in keep.
      verdict.refused = clickedLocked;
      break;
    case LockRule::ChangeLikeAny:
    case LockRule::NotConsulted:
      break;
  }
  // Done last so that a refusal overrides what the rule kept. A caller that ignores the flag is
  // then left with no targets.
  if (verdict.refused) verdict.keep.assign(targetsLocked.size(), false);
  return verdict;
}

// Gives row indices in ascending order. A header reaches its group's members whether selected or
// not. With rows 2 and 5 selected, a click on 5 gives {2, 5}, but a click on the unselected row 3
// gives {3} alone.
std::vector<int32_t> ActionTargetRows(const std::vector<ManagerRow>& rows, int32_t row) {
  std::vector<int32_t> out;
  const int32_t count = static_cast<int32_t>(rows.size());
  if (row < 0 || row >= count) return out;
  const ManagerRow& r = rows[row];
  if (r.kind == ManagerRowKind::GroupHeader) {
    for (int32_t i = 0; i < count; ++i)
      if (rows[i].kind == ManagerRowKind::Projector && rows[i].state.group == r.label) out.push_back(i);
    return out;
  }
  if (r.selected) {
    for (int32_t i = 0; i < count; ++i)
      if (rows[i].kind == ManagerRowKind::Projector && rows[i].selected) out.push_back(i);
    // A selection of one falls through to the plain case below, which returns the clicked row
    // itself.
    if (out.size() > 1) return out;
    out.clear();
  }
  out.push_back(row);
  return out;
}

// Follows the order of the list, so front() is the topmost selected projector. Rows whose link
// does not resolve in the active document are left out.
std::vector<BaseObject*> ProjectorManagerDialog::SelectedProjectors() {
  std::vector<BaseObject*> out;
  BaseDocument* doc = GetActiveDocument();
  if (!doc) return out;
  for (const ManagerRow& r : rows) {
    if (r.kind != ManagerRowKind::Projector || !r.selected) continue;
    if (BaseObject* p = ResolveManagerLink(r.projector, doc)) out.push_back(p);
  }
  return out;
}

// Returns the row by value, so the lock, solo and colour a handler read at the start stay the same
// even if rows changes while it works.
std::optional<ManagerRow> ProjectorManagerDialog::RowCopy(Int32 index) const {
  if (index < 0 || index >= static_cast<Int32>(rows.size())) return std::nullopt;
  return rows[static_cast<size_t>(index)];
}

// Can return fewer objects than there are target rows, or none, because unresolved links are
// dropped. Callers must cope with an empty list.
std::vector<BaseObject*> ProjectorManagerDialog::ActionTargets(Int32 index) {
  std::vector<BaseObject*> out;
  BaseDocument* doc = GetActiveDocument();
  if (!doc) return out;
  for (int32_t i : ActionTargetRows(rows, index)) {
    if (BaseObject* p = ResolveManagerLink(rows[static_cast<size_t>(i)].projector, doc)) out.push_back(p);
  }
  return out;
}

// Shrinks targets in place to those the lock rule allows and shows the locked message on a
// refusal. The targets' locks are read from the objects, the clicked row's comes from the caller.
// True does not mean that targets are left: the list may be empty.
Bool ProjectorManagerDialog::KeepChangeable(ManagerAction action, Int32 column, Bool clickedLocked,
                                            std::vector<BaseObject*>& targets) {
  std::vector<bool> locked;
  locked.reserve(targets.size());
  for (BaseObject* p : targets) locked.push_back(ReadProjectorState(p).locked);
  const LockVerdict verdict = JudgeLocks(LockRuleFor(static_cast<int32_t>(action), column), clickedLocked, locked);
  std::vector<BaseObject*> kept;
  for (size_t i = 0; i < targets.size(); ++i)
    if (verdict.keep[i]) kept.push_back(targets[i]);
  targets = std::move(kept);
  if (verdict.refused) ShowLockedStatus();
  return !verdict.refused;
}

// One switch for the whole document: if any projector is lit, the changeable ones are made
// inactive, otherwise they are all made active. Locked projectors are skipped when writing but
// still count in deciding the direction.
void ProjectorManagerDialog::CutAll(BaseDocument* doc) {
  const std::vector<BaseObject*> projectors = ListDocumentProjectors(doc);
  Bool anyOn = false;
  for (BaseObject* p : projectors) {
    const ProjectorStateInfo s = ReadProjectorState(p);
    // Lit takes all three: active, lamp on and not muted by another's solo. Only the active flag
    // is written below, so lamp and solo settings survive.
    if (s.active && s.lampOn && !s.mutedBySolo) anyOn = true;
  }
  std::vector<BaseObject*> changing = projectors;
  // The result can be ignored: a refusal empties the list and the loop below then does nothing.
  KeepChangeable(ManagerAction::CutAll, 0, false, changing);
  doc->StartUndo();
  for (BaseObject* p : changing) {
    doc->AddUndo(UNDOTYPE_CHANGE_SMALL, p);
    SetProjectorFlag(p, kActive, !anyOn);
  }
  doc->EndUndo();
  EventAdd();
  Refresh();
}

void ProjectorManagerDialog::SelectRow(BaseDocument* doc, Int32 index, Bool doubleClick) {
  const Bool exclusive = (listArea.qualifier & (kQualifierShift | kQualifierCtrl)) == 0;
  const Int32 count = static_cast<Int32>(rows.size());
  // A click outside the rows clears the selection, with or without Shift or Ctrl.
  if (index < 0 || index >= count) {
    doc->SetActiveObject(nullptr, SELECTION_NEW);
  } else if (rows[index].kind == ManagerRowKind::Projector) {
    BaseObject* p = ResolveManagerLink(rows[index].projector, doc);
    if (p) doc->SetActiveObject(p, exclusive ? SELECTION_NEW : SELECTION_ADD);
    if (doubleClick) {
      // The selection is finished with its event and refresh before the rename editor opens, and
      // the return keeps the refresh at the end from running on the open editor.
      EventAdd();
      Refresh();
      listArea.BeginRename(index);
      return;
    }
  } else {
    const std::string label = rows[index].label;
    Bool first = true;
    for (const ManagerRow& r : rows) {
      if (r.kind != ManagerRowKind::Projector || r.state.group != label) continue;
      BaseObject* p = ResolveManagerLink(r.projector, doc);
      if (!p) continue;
      // Only the first member that resolves may replace the selection; the others must add, or
      // each would drop the one before it.
      doc->SetActiveObject(p, first && exclusive ? SELECTION_NEW : SELECTION_ADD);
      first = false;
    }
    // No member resolved: a plain click on the header then clears the selection, while Shift or
    // Ctrl leaves it as it was.
    if (first && exclusive) doc->SetActiveObject(nullptr, SELECTION_NEW);
  }
  EventAdd();
  Refresh();
}

// Gives all targets one common value instead of flipping each: if any is off, all go on, so {on,
// off} becomes {on, on} and the next click gives {off, off}. The value is settled before locked
// targets are removed, so they count too.
void ProjectorManagerDialog::ToggleFlag(BaseDocument* doc, Int32 index, Int32 id) {
  const std::optional<ManagerRow> row = RowCopy(index);
  if (!row) return;
  std::vector<BaseObject*> targets = ActionTargets(index);
  if (targets.empty()) return;
  Bool value = false;
  for (BaseObject* p : targets) {
    const ProjectorStateInfo s = ReadProjectorState(p);
    // Any id other than kActive is read as the lamp, so this method serves these two flags only.
    if (!(id == kActive ? s.active : s.lampOn)) value = true;
  }
  const ManagerAction action = id == kActive ? ManagerAction::ToggleActive : ManagerAction::ToggleLamp;
  if (!KeepChangeable(action, 0, row->state.locked, targets)) return;
  // In batch mode PaintBegin has already opened the undo step and recorded the projectors; a step
  // opened here would split the stroke.
  if (!batchMode) doc->StartUndo();
  for (BaseObject* p : targets) {
    doc->AddUndo(UNDOTYPE_CHANGE_SMALL, p);
    SetProjectorFlag(p, id, value);
  }
  if (!batchMode) doc->EndUndo();
  EventAdd();
  Refresh();
}

void ProjectorManagerDialog::ToggleLock(BaseDocument* doc, Int32 index) {
  const std::optional<ManagerRow> row = RowCopy(index);
  if (!row || row->kind != ManagerRowKind::Projector) return;
  std::vector<BaseObject*> targets = ActionTargets(index);
  if (!KeepChangeable(ManagerAction::ToggleLock, 0, row->state.locked, targets) || targets.empty()) return;
  if (!batchMode) doc->StartUndo();
  for (BaseObject* p : targets) {
    // Each target flips its own lock, unlike ToggleFlag: {locked, unlocked} becomes {unlocked,
    // locked}.
    const Bool locked = ReadProjectorState(p).locked;
    doc->AddUndo(UNDOTYPE_CHANGE_SMALL, p);
    SetProjectorFlag(p, kLocked, !locked);
  }
  if (!batchMode) doc->EndUndo();
  EventAdd();
  Refresh();
}

void ProjectorManagerDialog::ToggleSolo(BaseDocument* doc, Int32 index) {
  const std::optional<ManagerRow> row = RowCopy(index);
  if (!row || row->kind != ManagerRowKind::Projector) return;
  std::vector<BaseObject*> targets = ActionTargets(index);
  if (!KeepChangeable(ManagerAction::ToggleSolo, 0, row->state.locked, targets) || targets.empty()) return;
  // The clicked row decides for all targets: if it is not solo, every target becomes solo,
  // whatever each had before.
  const Bool value = !row->state.solo;
  if (!batchMode) {
    doc->StartUndo();
    // The solo rule rewrites every projector's muted flag, so every projector goes into the step
    // (as a paint does) and one undo restores solo and muted together.
    for (BaseObject* p : ListDocumentProjectors(doc)) doc->AddUndo(UNDOTYPE_CHANGE_SMALL, p);
  }
  for (BaseObject* p : targets) SetProjectorFlag(p, kSolo, value);
  // Runs once, after all solo flags are written, because the muted flags depend on the complete
  // set.
  ApplySoloRuleToDocument(doc);
  if (!batchMode) doc->EndUndo();
  EventAdd();
  Refresh();
}

void ProjectorManagerDialog::PickColour(BaseDocument* doc, Int32 index) {
  const std::optional<ManagerRow> row = RowCopy(index);
  if (!RowProjector(row, doc)) return;
  std::vector<BaseObject*> targets = ActionTargets(index);
  // Locks are checked before the colour dialog opens, so a refused click never shows it.
  // Cancelling the dialog returns before the undo step starts.
  if (!KeepChangeable(ManagerAction::PickColour, 0, row->state.locked, targets)) return;
  Vector colour(row->colour[0], row->colour[1], row->colour[2]);
  if (!GeChooseColor(&colour, 0)) return;
  doc->StartUndo();
  for (BaseObject* p : targets) {
    doc->AddUndo(UNDOTYPE_CHANGE_SMALL, p);
    const DescID id(kColour);
    p->SetParameter(id, GeData(colour), DESCFLAGS_SET_USERINTERACTION);
    // The parameter is set from code, so the object is also sent the message that follows a
    // parameter change. posted holds only a pointer to id, which must live until Message returns.
    DescriptionPostSetValue posted;
    posted.descid = &id;
    p->Message(MSG_DESCRIPTION_POSTSETPARAMETER, &posted);
  }
  doc->EndUndo();
  EventAdd();
  Refresh();
}

// Drags only the clicked projector, not the selection. State from an earlier drag is cleared
// first, and dragActive stays false on every early return, which makes SetSize and SetBanking
// ignore the values that follow.
void ProjectorManagerDialog::BeginValueDrag(BaseDocument* doc, Int32 index) {
  dragActive = false;
  valueDragColumn = 0;
  valueDragUndoOpen = false;
  const std::optional<ManagerRow> row = RowCopy(index);
  BaseObject* p = RowProjector(row, doc);
  if (!p) return;
  std::vector<BaseObject*> targets{p};
  if (!KeepChangeable(ManagerAction::ValueDragBegin, 0, row->state.locked, targets)) return;
  // The undo step opens with the first value that changes something, so a click leaves none.
  dragActive = true;
}

namespace {

// The first value of a size or banking drag remembers the exact start and opens the drag's undo
// step (before anything changes) unless `value` is that start; true when `value` should be set.
Bool OpenValueStep(ProjectorManagerDialog& dialog, BaseDocument* doc, BaseObject* p, Int32 column, Float start,
                   Float value) {
  // BeginValueDrag sets the column to 0, so the start is stored once per drag, and later values
  // cannot overwrite it.
  if (dialog.valueDragColumn != column) {
    dialog.valueDragColumn = column;
    dialog.valueDragStart = start;
  }
  // Once the step is open even the start value is written, so dragging back restores it: from 2.0,
  // a value of 2.0 is skipped, 2.1 opens the step, and 2.0 is then set.
  if (dialog.valueDragUndoOpen) return true;
  if (value == start) return false;
  // The step is closed at once, holding the state before the drag. Later values add no record, so
  // one undo takes back the whole drag.
  doc->StartUndo();
  doc->AddUndo(UNDOTYPE_CHANGE, p);
  doc->EndUndo();
  dialog.valueDragUndoOpen = true;
  return true;
}

}  // namespace

void ProjectorManagerDialog::SetSize(BaseDocument* doc, Int32 index, Float width) {
  BaseObject* p = RowProjector(RowCopy(index), doc);
  if (!dragActive || !p) return;
  const Float current = ReadProjectorState(p).imageWidth;
  // 11 marks a size drag. From the second value on the remembered start must be used, as the
  // current width has already been changed by this drag.
  const Float start = valueDragColumn == 11 ? valueDragStart : current;
  const Float exact = SizeForPostedValue(start, static_cast<int32_t>(std::lround(width)));
  if (!OpenValueStep(*this, doc, p, 11, start, exact)) return;
  SetProjectorImageWidth(p, exact);
  RedrawActiveView();
  Refresh();
}

void ProjectorManagerDialog::SetBanking(BaseDocument* doc, Int32 index, Float radians) {
  BaseObject* p = RowProjector(RowCopy(index), doc);
  if (!dragActive || !p) return;
  const Float current = ReadProjectorState(p).banking;
  const Float start = valueDragColumn == 12 ? valueDragStart : current;
  // Turns radians into whole hundredths of a degree: 0.1 rad is 5.7296 degrees, which gives 573.
  const int32_t hundredths = static_cast<int32_t>(std::lround(radians * 180.0 / kPi * 100.0));
  const Float exact = BankingForPostedValue(start, hundredths);
  if (!OpenValueStep(*this, doc, p, 12, start, exact)) return;
  SetProjectorFloat(p, kBanking, exact);
  RedrawActiveView();
  Refresh();
}

// No undo step is left to close, since OpenValueStep closed it. The drag steps only redraw the
// view, so the scene-wide event is sent here, and only if a drag was really running.
void ProjectorManagerDialog::EndValueDrag() {
  const Bool wasActive = dragActive;
  dragActive = false;
  valueDragColumn = 0;
  valueDragUndoOpen = false;
  if (!wasActive) return;
  EventAdd();
  Refresh();
}

void ProjectorManagerDialog::ResetBanking(BaseDocument* doc, Int32 index) {
  const std::optional<ManagerRow> row = RowCopy(index);
  BaseObject* p = RowProjector(row, doc);
  if (!p) return;
  std::vector<BaseObject*> targets{p};
  if (!KeepChangeable(ManagerAction::ResetBanking, 0, row->state.locked, targets)) return;
  doc->StartUndo();
  doc->AddUndo(UNDOTYPE_CHANGE, p);
  SetProjectorFloat(p, kBanking, 0);
  doc->EndUndo();
  EventAdd();
  Refresh();
}

// Prepares a drag of the target point: the lock check comes first so that a refused row leaves the
// selection alone, then the target's screen position is stored as the base for every MoveTarget.
void ProjectorManagerDialog::BeginTargetDrag(BaseDocument* doc, Int32 index) {
  targetMoved = false;
  targetUndoDone = false;
  dragActive = false;
  const std::optional<ManagerRow> row = RowCopy(index);
  BaseObject* p = RowProjector(row, doc);
  if (!p) return;
  std::vector<BaseObject*> targets{p};
  if (!KeepChangeable(ManagerAction::TargetDragBegin, 0, row->state.locked, targets)) return;
  dragActive = true;
  doc->SetActiveObject(p, SELECTION_NEW);
  ActivateTargetHandle(p);
  EventAdd();
  BaseDraw* view = doc->GetActiveBaseDraw();
  Vector target;
  // Without a view or a target there is no start position, so the drag is called off; the
  // selection and handle set above remain.
  if (!view || !GetTargetPoint(p, target)) {
    dragActive = false;
    return;
  }
  const Vector screen = view->WS(target);
  targetStart[0] = screen.x;
  targetStart[1] = screen.y;
  targetStart[2] = screen.z;
}

void ProjectorManagerDialog::MoveTarget(BaseDocument* doc, Int32 index, Int32 dx, Int32 dy) {
  BaseObject* p = RowProjector(RowCopy(index), doc);
  BaseDraw* view = doc->GetActiveBaseDraw();
  if (!dragActive || !p || !view) return;
  // The undo record is made at the first move, before the position changes, so a press without
  // movement leaves none.
  if (!targetUndoDone) {
    doc->StartUndo();
    doc->AddUndo(UNDOTYPE_CHANGE, p);
    doc->EndUndo();
    targetUndoDone = true;
  }
  // dx and dy count from the start of the drag, as targetStart is not moved along: from (400,
  // 300), an offset of (25, -10) gives (425, 290). Rounding errors cannot add up. The stored z
  // keeps the point at its original depth.
  const Vector world = view->SW(Vector(targetStart[0] + dx, targetStart[1] + dy, targetStart[2]));
  // The view gives a world point; the position is set in the parent's space so the pivot lands
  // under the pointer also below a moved parent.
  p->SetRelPos(~p->GetUpMg() * world);
  p->SetDirty(DIRTYFLAGS_DATA);
  RedrawActiveView();
  targetMoved = true;
  Refresh();
}

// targetMoved is left as it is, so whether the target moved can still be read until the next
// BeginTargetDrag clears it.
void ProjectorManagerDialog::EndTargetDrag() {
  const Bool wasActive = dragActive;
  dragActive = false;
  targetUndoDone = false;
  if (!wasActive) return;
  EventAdd();
  Refresh();
}

void ProjectorManagerDialog::LookThrough(BaseDocument* doc, Int32 index) {
  const std::optional<ManagerRow> row = RowCopy(index);
  BaseObject* p = RowProjector(row, doc);
  BaseDraw* view = doc->GetActiveBaseDraw();
  if (!p || !view) return;
  // Works as a toggle: if the view already looks through this projector, null hands it back to the
  // editor camera.
  view->SetSceneCamera(row->viewing ? nullptr : p, false);
  EventAdd();
  Refresh();
}

void ProjectorManagerDialog::MoveView(BaseDocument* doc) {
  const std::vector<BaseObject*> selection = SelectedProjectors();
  // Narrows a multiple selection to its topmost projector before the command runs. With no
  // projector selected in the list, the scene's selection is left alone and the command is called
  // all the same.
  if (!selection.empty()) doc->SetActiveObject(selection.front(), SELECTION_NEW);
  CallCommand(kViewFromProjectorCommandId);
  EventAdd();
  Refresh();
}

void ProjectorManagerDialog::CommitRename(BaseDocument* doc, Int32 index) {
  // The text and the row are copied before EndInlineRename closes the editor, so that neither
  // depends on its state afterwards.
  const std::string text = listArea.editor.text;
  const Bool valid = index >= 0 && index < static_cast<Int32>(rows.size());
  const ManagerRow row = valid ? rows[index] : ManagerRow();
  EndInlineRename(listArea);
  // An empty or unchanged name, or a row that is gone, only refreshes the list and leaves no undo
  // step.
  if (!valid || text.empty() || text == row.label) {
    Refresh();
    return;
  }
  ApplyRename(doc, row, text);
}

void ProjectorManagerDialog::ApplyRename(BaseDocument* doc, const ManagerRow& row, const std::string& text) {
  if (row.kind == ManagerRowKind::GroupHeader) {
    // Onto an existing name the two groups merge: the existing entry keeps its place and flag, the
    // members move, and the stored list and the members are one undo step.
    RenameGroup(doc, row.label, text);
  } else if (BaseObject* p = ResolveManagerLink(row.projector, doc)) {
    doc->StartUndo();
    doc->AddUndo(UNDOTYPE_CHANGE, p);
    p->SetName(String(text));
    doc->EndUndo();
  }
  EventAdd();
  Refresh();
}

// Starts a paint stroke by toggling the first cell like a click; the cells after it get an
// explicit value through PaintSet. Every projector is recorded up front because the stroke may
// reach any of them.
void ProjectorManagerDialog::PaintBegin(BaseDocument* doc, Int32 index, Int32 column) {
  if (!RowCopy(index) || FlagForColumn(column) == 0) return;
  doc->StartUndo();
  for (BaseObject* p : ListDocumentProjectors(doc)) doc->AddUndo(UNDOTYPE_CHANGE_SMALL, p);
  batchMode = true;
  if (column == 4 || column == 5) ToggleFlag(doc, index, FlagForColumn(column));
  else if (column == 6) ToggleLock(doc, index);
  else ToggleSolo(doc, index);
  batchMode = false;
  // The step may close after the first cell: its records hold the state before the stroke, so
  // undoing them also reverts what PaintSet changes later.
  doc->EndUndo();
}

void ProjectorManagerDialog::PaintSet(BaseDocument* doc, Int32 index, Int32 column, Bool value) {
  const Int32 id = FlagForColumn(column);
  const std::optional<ManagerRow> row = RowCopy(index);
  if (!row || id == 0) return;
  // A and L paint over a group header's members; every column paints a projector row's own projector
  // (not the selection).
  std::vector<BaseObject*> targets;
  if (row->kind == ManagerRowKind::GroupHeader) {
    if (column == 4 || column == 5) targets = ActionTargets(index);
  } else if (BaseObject* p = RowProjector(row, doc)) {
    targets.push_back(p);
  }
  // Targets are empty for a group header in the lock or solo column and for a link that does not
  // resolve.
  if (!KeepChangeable(ManagerAction::PaintSet, column, row->state.locked, targets) || targets.empty()) return;
  // Adds no undo record of its own and so relies on PaintBegin having run first.
  for (BaseObject* p : targets) SetProjectorFlag(p, id, value);
  if (column == 7) ApplySoloRuleToDocument(doc);
  RedrawActiveView();
  Refresh();
}

// The cells painted by PaintSet only redraw the view; this tells the rest of the host once, at the
// end of the stroke.
void ProjectorManagerDialog::PaintEnd() { EventAdd(); }

}  // namespace cinema
