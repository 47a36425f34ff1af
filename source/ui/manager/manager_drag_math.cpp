// The manager list's gesture arithmetic; see manager_drag_math.h.
#include "ui/manager/manager_drag_math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace cinema {

namespace {

// Turns pointer travel and positions into the integers a gesture posts, and turns posted integers
// back into exact values. The functions hold no state, so the caller keeps the start value for the
// whole gesture. The two posted-value functions call the matching drag function with zero travel,
// so both directions share one rounding.
constexpr double kPi = 3.14159265358979323846;

// Truncation toward zero, saturating at the Int32 range (a far drag of a huge value).
int32_t TruncateToInt(double value) {
  // NaN is the one value unequal to itself. Casting it, or a value outside the range, would be
  // undefined, so these tests come before the cast.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t DragSizeValue(double startCentimetres, double travel) {
  // From 200 cm, -50 pixels give a factor of 0.6 and post 120; -200 pixels would give -0.6, so the
  // floor of 0.05 applies and 10 is posted.
  const double factor = std::max(1.0 + 0.008 * travel, 0.05);
  return TruncateToInt(0.5 + std::max(startCentimetres * factor, 1.0));
}

int32_t DragBankingValue(double startRadians, double travel) {
  return TruncateToInt(100.0 * (startRadians * 180.0 / kPi + 0.5 * travel));
}

double SizeForPostedValue(double startCentimetres, int32_t posted) {
  // A start of 123.4 posts 123 at zero travel, so 123 comes back as 123.4 while 124 is taken
  // literally.
  if (posted == DragSizeValue(startCentimetres, 0)) return startCentimetres;
  return posted;
}

double BankingForPostedValue(double startRadians, int32_t posted) {
  if (posted == DragBankingValue(startRadians, 0)) return startRadians;
  return posted / 100.0 * kPi / 180.0;
}

int32_t RoundHalfAwayFromZero(double value) { return TruncateToInt(std::round(value)); }

bool RowDragStarted(int32_t dx, int32_t dy) {
  // Widened first, because the absolute value of the smallest Int32 does not fit in 32 bits.
  return std::llabs(static_cast<long long>(dx)) + std::llabs(static_cast<long long>(dy)) > 4;
}

bool TargetDragMoved(double sumX, double sumY) { return std::fabs(sumX) + std::fabs(sumY) > 2.0; }

int32_t AutoScrollDelta(int32_t y, int32_t rowHeight, int32_t headerHeight, int32_t viewHeight) {
  if (y < rowHeight / 2 + headerHeight) return -(rowHeight / 3);
  if (y >= viewHeight - rowHeight / 2) return rowHeight / 3;
  return 0;
}

std::vector<int32_t> PaintStepRows(int32_t current, int32_t target) {
  std::vector<int32_t> out;
  if (current < 0 || target < 0 || current == target) return out;
  const int32_t step = target > current ? 1 : -1;
  for (int32_t idx = current + step;; idx += step) {
    out.push_back(idx);
    if (idx == target) break;
  }
  return out;
}

int32_t NearestCharStop(const std::vector<int32_t>& stopX, const std::vector<int32_t>& stopOffset, int32_t px) {
  const size_t n = std::min(stopX.size(), stopOffset.size());
  int32_t best = 0;
  long long bestDistance = -1;
  for (size_t i = 0; i < n; ++i) {
    const long long d = std::llabs(static_cast<long long>(stopX[i]) - px);
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = stopOffset[i];
    }
  }
  return best;
}

int32_t RowAtY(const std::vector<int32_t>& heights, int32_t top, int32_t y) {
  long long rowTop = top;
  for (size_t i = 0; i < heights.size(); ++i) {
    const long long bottom = rowTop + heights[i];
    if (y >= rowTop && y < bottom) return static_cast<int32_t>(i);
    rowTop = bottom;
  }
  return -1;
}

DropTarget FindDropTargetFor(const std::vector<DropRow>& rows, int32_t draggedRow, int32_t underRow) {
  DropTarget target;
  const int32_t count = static_cast<int32_t>(rows.size());
  if (draggedRow < 0 || draggedRow >= count) return target;
  // Outside the rows the name stays empty, the same as over an ungrouped row.
  const std::string name = (underRow >= 0 && underRow < count) ? rows[underRow].name : std::string();
  const bool withSelection = rows[draggedRow].selected;
  for (int32_t i = 0; i < count; ++i) {
    const DropRow& r = rows[i];
    const bool inSet = i == draggedRow || (withSelection && r.selected && !r.header);
    // A dragged header never counts itself, but when it is selected the selected projector rows
    // still do.
    if (!inSet || r.header) continue;
    if (r.name != name) {
      target.over = true;
      target.row = (underRow >= 0 && underRow < count) ? underRow : -1;
      target.name = name;
      return target;
    }
  }
  return target;
}

}  // namespace cinema
