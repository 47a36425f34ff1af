// The "Projector Manager" dialog: one process-wide non-modal dialog with three custom-drawn areas
// (header 2000, list 2001, toolbar 2002), a 140 ms refresh tick driven by the change message 604,
// and one command handler that receives every action the areas post and dispatches it. The
// dialog's members are defined across several files: the shell and dispatch in manager_dialog.cpp,
// the row model in manager_model.cpp, the row actions in manager_actions.cpp, the groups and
// context menus in manager_groups.cpp. Host GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "tools/projector_view_command.h"
#include "ui/manager/manager_header.h"
#include "ui/manager/manager_list_area.h"
#include "ui/manager/manager_rows.h"

namespace cinema {

// Gadget ids of the three areas.
inline constexpr Int32 kManagerHeaderArea = 2000;
inline constexpr Int32 kManagerListArea = 2001;
inline constexpr Int32 kManagerToolbarArea = 2002;

// The window: command and dialog id 1069967, default size 500 x 560, refresh tick 140 ms.
inline constexpr Int32 kManagerPluginId = 1069967;
inline constexpr Int32 kManagerWidth = 500;
inline constexpr Int32 kManagerHeight = 560;
inline constexpr Int32 kManagerRefreshMs = 140;

// The toolbar's refusal text for a locked row.
inline constexpr const char* kLockedStatusText = "Locked -- unlock the row to change it";

// The actions the areas post under 'psac'; value, value2, value3 are 'psvl', 'psv2', 'psv3'. A row
// value is an index into the dialog's rows. 20 is not used.
enum class ManagerAction : Int32 {
  CutAll = 1,            // header CUT ALL
  ToggleCollapse = 2,    // row
  SelectRow = 3,         // row or -1; value2 = double click
  ToggleActive = 4,      // row
  ToggleLamp = 5,        // row
  ToggleLock = 6,        // row
  ToggleSolo = 7,        // row
  PickColour = 8,        // row
  TargetCell = 9,        // the TG cell's region; never posted
  ValueDragBegin = 10,   // row, column action 11 or 12
  SetSize = 11,          // row, width in cm
  SetBanking = 12,       // row, hundredths of a degree
  ValueDragEnd = 13,     // row
  ResetBanking = 14,     // row
  TargetDragBegin = 15,  // row
  TargetDragMove = 16,   // row, dx, dy (pixels)
  TargetDragEnd = 17,    // row, moved flag
  LookThrough = 18,      // row
  MoveView = 19,         // toolbar button index
  GroupSelected = 21,    // toolbar button index
  UngroupSelected = 22,  // toolbar button index
  CommitRename = 23,     // edited row
  DropIntoGroup = 24,    // dragged row, target row
  PaintBegin = 25,       // row, column action 4..7
  PaintSet = 26,         // row, column action, value (0/1) in value3
  PaintEnd = 27,         // start row
};

class ProjectorManagerDialog : public GeDialog {
 public:
  ProjectorManagerDialog();
  ~ProjectorManagerDialog() override;

  // ---- Host slots (manager_dialog.cpp) ----
  // Title "Projector Manager" and the three user areas 2000..2002. True.
  Bool CreateLayout() override;
  // Refresh, then the 140 ms dialog timer. True.
  Bool InitValues() override;
  // 604 sets dirty; always true.
  Bool CoreMessage(Int32 id, const BaseContainer& msg) override;
  // The areas' actions (ids 2000..2002; false for any other id), dispatched by ManagerAction.
  Bool Command(Int32 id, const BaseContainer& msg) override;
  // The window may always close.
  Bool AskClose() override;
  // When dirty: clears it and refreshes.
  void Timer(const BaseContainer& msg) override;

  // ---- Shell (manager_dialog.cpp) ----
  // The toolbar's status becomes the locked text (when it holds anything else) and it redraws.
  void ShowLockedStatus();
  // The viewed projector as the last refresh found it; null when none or deleted since.
  BaseObject* ViewedProjector() const;

  // ---- Row model (manager_model.cpp) ----
  void Refresh();
  void BuildGroupRows(const ProjectorGroup& group, const std::vector<BaseObject*>& projectors,
                      const std::vector<ProjectorStateInfo>& states);
  ManagerRow BuildProjectorRow(BaseObject* projector, const ProjectorStateInfo& state);
  void UpdateToolbar();

  // ---- Row actions (manager_actions.cpp). `index` is the posted row, an index into rows that the
  // command handler checked. A handler copies what it needs of the row first: it refreshes, which
  // replaces the rows. ----
  // A copy of rows[index]; none for an index outside the rows.
  std::optional<ManagerRow> RowCopy(Int32 index) const;
  // The projectors of ActionTargetRows(rows, index) that are in the active document, in row order.
  std::vector<BaseObject*> ActionTargets(Int32 index);
  std::vector<BaseObject*> SelectedProjectors();
  // Keeps the targets that the lock rule of `action` (LockRuleFor, `column` for the paints) lets
  // change (JudgeLocks, with `clickedLocked` for the clicked row). False, with the locked status
  // shown and `targets` emptied, when the rule refuses.
  Bool KeepChangeable(ManagerAction action, Int32 column, Bool clickedLocked, std::vector<BaseObject*>& targets);
  void CutAll(BaseDocument* doc);
  void SelectRow(BaseDocument* doc, Int32 index, Bool doubleClick);
  void ToggleFlag(BaseDocument* doc, Int32 index, Int32 id);
  void ToggleLock(BaseDocument* doc, Int32 index);
  void ToggleSolo(BaseDocument* doc, Int32 index);
  void PickColour(BaseDocument* doc, Int32 index);
  void BeginValueDrag(BaseDocument* doc, Int32 index);
  void SetSize(BaseDocument* doc, Int32 index, Float width);
  void SetBanking(BaseDocument* doc, Int32 index, Float radians);
  void EndValueDrag();
  void ResetBanking(BaseDocument* doc, Int32 index);
  void BeginTargetDrag(BaseDocument* doc, Int32 index);
  void MoveTarget(BaseDocument* doc, Int32 index, Int32 dx, Int32 dy);
  void EndTargetDrag();
  void LookThrough(BaseDocument* doc, Int32 index);
  void MoveView(BaseDocument* doc);
  void CommitRename(BaseDocument* doc, Int32 index);
  void ApplyRename(BaseDocument* doc, const ManagerRow& row, const std::string& text);
  void PaintBegin(BaseDocument* doc, Int32 index, Int32 column);
  void PaintSet(BaseDocument* doc, Int32 index, Int32 column, Bool value);
  void PaintEnd();

  // ---- Groups and context menus (manager_groups.cpp) ----
  // The row's menu (a group header's or a projector row's) at the pointer, and the chosen entry.
  void ShowContextMenu(BaseDocument* doc, Int32 index);
  void ToggleCollapsed(BaseDocument* doc, const std::string& name);
  void GroupSelected(BaseDocument* doc);
  void UngroupSelected(BaseDocument* doc);
  void DropIntoGroup(BaseDocument* doc, Int32 index, Int32 targetIndex);
  void DeleteGroup(BaseDocument* doc, const std::string& name);
  void MoveGroup(BaseDocument* doc, const std::string& name, Int32 delta);
  void PruneEmptyGroups(BaseDocument* doc);

  // ---- Members; the dialog's files and tests use them directly ----
  ManagerHeaderArea headerArea;
  ManagerListArea listArea;
  ManagerToolbarArea toolbarArea;
  std::vector<ManagerRow> rows;           // display order, rebuilt by every Refresh
  ManagerLink viewedProjector;            // null or reads null when none is viewed
  Bool dirty = false;                     // set by 604, cleared by the tick
  Bool dragActive = false;                // a size, banking or target drag runs on an unlocked row
  Bool batchMode = false;                 // the first toggle of a paint runs inside the paint's undo step
  Float targetStart[3] = {0, 0, 0};       // screen x, y and depth of the aim target at the drag's start
  Bool targetUndoDone = false;
  Bool targetMoved = false;
  // Value drag: the exact start value and its rounded posted form, so a drag back to zero travel
  // restores the start; the undo step opens at the first value that changes something.
  Float valueDragStart = 0;
  Int32 valueDragColumn = 0;              // 11 size, 12 banking; 0 none
  Bool valueDragUndoOpen = false;
};

// The one manager dialog of the process, constructed on first use; null never.
ProjectorManagerDialog& ManagerDialog();

}  // namespace cinema
