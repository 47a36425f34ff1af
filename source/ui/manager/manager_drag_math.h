// The Projector Manager list's gesture arithmetic: the size and banking values a drag posts, the
// travel thresholds of the row and target drags, the auto-scroll step, the rows a paint stroke
// steps over, the nearest caret stop and the drop target of a row drag. Plain functions over
// plain data, no host; the list area's input code (manager_list_input.cpp) calls them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cinema {

// The width in whole centimetres a size drag posts after `travel` pixels to the right:
// truncate(0.5 + max(start x max(1 + 0.008 x travel, 0.05), 1)). 125 pixels double the width; it
// never falls below 5 % of the start nor below 1 cm.
int32_t DragSizeValue(double startCentimetres, double travel);
// The banking in hundredths of a degree a banking drag posts after `travel` pixels to the right:
// truncate(100 x (start x 180 / pi + 0.5 x travel)), half a degree per pixel.
int32_t DragBankingValue(double startRadians, double travel);
// The exact start value a posted size (or banking) value stands for when it is what zero travel
// gives; otherwise the posted value itself, as centimetres (or radians). A click must not round.
double SizeForPostedValue(double startCentimetres, int32_t posted);
double BankingForPostedValue(double startRadians, int32_t posted);

// Half away from zero, as the target drag posts its travel.
int32_t RoundHalfAwayFromZero(double value);
// A row drag starts once the pointer left the press by more than 4 pixels (Manhattan).
bool RowDragStarted(int32_t dx, int32_t dy);
// A target drag counts as moved once |sumX| + |sumY| > 2.
bool TargetDragMoved(double sumX, double sumY);

// The scroll change of one auto-scroll step for a pointer at y: -rowHeight/3 above
// rowHeight/2 + headerHeight, +rowHeight/3 at or below viewHeight - rowHeight/2, else 0.
int32_t AutoScrollDelta(int32_t y, int32_t rowHeight, int32_t headerHeight, int32_t viewHeight);

// The row indices a paint stroke visits going from `current` to `target`: one at a time, excluding
// current, including target. Empty when they are equal or either is negative.
std::vector<int32_t> PaintStepRows(int32_t current, int32_t target);

// The byte offset of the stop whose x is nearest to px (the first on a tie); 0 without stops.
// stopX[i] is the x of stopOffset[i]; the two are parallel.
int32_t NearestCharStop(const std::vector<int32_t>& stopX, const std::vector<int32_t>& stopOffset, int32_t px);

// The index of the row whose band contains y, the rows starting at `top` with the given heights;
// -1 above the first or below the last.
int32_t RowAtY(const std::vector<int32_t>& heights, int32_t top, int32_t y);

// What a row drag needs of one row to find its drop target.
struct DropRow {
  bool header = false;    // a group header row
  bool selected = false;  // a selected projector row
  std::string name;       // the label of a header, the group name of a projector row
};

struct DropTarget {
  bool over = false;
  int32_t row = -1;  // the row under the pointer, -1 below the last row
  std::string name;  // the group the set would move into; empty takes it out of its group
};

// The drop target for the dragged row over `underRow` (-1: no row): the dragged set is the dragged
// row plus, when it is selected, every selected projector row; there is a target when some row of
// the set has a group name other than the one under the pointer. A dragged index outside the rows
// gives no target.
DropTarget FindDropTargetFor(const std::vector<DropRow>& rows, int32_t draggedRow, int32_t underRow);

}  // namespace cinema
