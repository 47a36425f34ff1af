// The Projector Manager's row actions: the handlers are members of ProjectorManagerDialog
// (ui/manager/manager_dialog.h), defined in manager_actions.cpp. This header holds their host-free part:
// which rows an action reaches and how each action treats locked projectors. Main thread.
#pragma once

#include <cstdint>
#include <vector>

namespace cinema {

struct ManagerRow;
class ManagerListArea;

// How an action treats a locked projector.
enum class LockRule : int32_t {
  NotConsulted = 0,     // select, look through, move view, rename, group actions
  SkipSilently,         // CUT ALL
  SkipWithMessage,      // active and lamp toggles: the message when every target is locked
  ChangeLikeAny,        // lock and solo toggles, painting of LK and SO
  SkipNoMessage,        // painting of A and L
  MessageOnClickedRow,  // colour: the message when the clicked row is locked, locked targets skipped
  RefuseRow,            // size, banking and target drags, banking reset: the message, nothing changes
};

// The lock rule of a ManagerAction number (1 to 27); for 25 and 26 (`PaintBegin`, `PaintSet`) the
// painted column decides, passed in `column`. Unknown numbers are NotConsulted.
LockRule LockRuleFor(int32_t action, int32_t column = 0);

// What a lock rule lets an action change, given whether the clicked row's projector and each of the
// action's targets are locked.
struct LockVerdict {
  bool refused = false;    // nothing changes and the locked status is shown
  std::vector<bool> keep;  // per target: it may change (all false when refused)
};
// SkipSilently and SkipNoMessage keep the unlocked targets; SkipWithMessage too, and refuses when
// there are targets and every one is locked; MessageOnClickedRow refuses when the clicked row is
// locked, else keeps the unlocked targets; RefuseRow refuses when the clicked row is locked, else
// keeps every target; ChangeLikeAny and NotConsulted keep every target.
LockVerdict JudgeLocks(LockRule rule, bool clickedLocked, const std::vector<bool>& targetsLocked);

// The row indices an action on rows[row] reaches: for a group header the projector rows listed under
// it (group name equal to its label) in row order; for a selected projector row while more than one
// projector row is selected, every selected projector row; otherwise the row alone. Empty for an
// index outside the rows.
std::vector<int32_t> ActionTargetRows(const std::vector<ManagerRow>& rows, int32_t row);

// Ends the list's inline rename without applying it: editor closed and emptied, no edited row,
// projector or group name; the area is redrawn. Defined with the list's input code.
void EndInlineRename(ManagerListArea& area);

}  // namespace cinema
