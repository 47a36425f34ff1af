// The manager list's gesture arithmetic: drag values, thresholds, auto-scroll, paint steps, caret
// stops and drop targets.
#include "ui/manager/manager_drag_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cinema {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(ManagerDragMath, SizeDragDoublesAt125PixelsAndNeverFallsBelowFivePercentOrOne) {
  struct Case { double start; double travel; int32_t want; } cases[] = {
      {250.4, 0, 250}, {250.4, 125, 501}, {250.4, -200, 13}, {250.4, -10000, 13},
      {10, -200, 1}, {0, 50, 1}, {100, 1, 101},
  };
  for (const Case& c : cases) EXPECT_EQ(DragSizeValue(c.start, c.travel), c.want) << c.start << " " << c.travel;
}

TEST(ManagerDragMath, BankingDragAddsHalfADegreePerPixelTruncated) {
  const double start = 12.345 * kPi / 180.0;
  EXPECT_EQ(DragBankingValue(start, 0), 1234);
  EXPECT_EQ(DragBankingValue(0, 90), 4500);
  EXPECT_EQ(DragBankingValue(0, -3), -150);
  EXPECT_EQ(DragBankingValue(-0.001, 0), -5);  // toward zero
}

TEST(ManagerDragMath, ZeroTravelValuesStandForTheExactStart) {
  EXPECT_DOUBLE_EQ(SizeForPostedValue(250.4, 250), 250.4);
  EXPECT_DOUBLE_EQ(SizeForPostedValue(250.4, 252), 252.0);
  const double start = 12.345 * kPi / 180.0;
  EXPECT_DOUBLE_EQ(BankingForPostedValue(start, 1234), start);
  EXPECT_NEAR(BankingForPostedValue(start, 1384), 13.84 * kPi / 180.0, 1e-12);
}

TEST(ManagerDragMath, ThresholdsOfRowAndTargetDrags) {
  EXPECT_FALSE(RowDragStarted(2, -2));
  EXPECT_TRUE(RowDragStarted(-3, 2));
  EXPECT_FALSE(TargetDragMoved(1, -1));
  EXPECT_TRUE(TargetDragMoved(-2, 1));
  EXPECT_EQ(RoundHalfAwayFromZero(2.5), 3);
  EXPECT_EQ(RoundHalfAwayFromZero(-2.5), -3);
}

TEST(ManagerDragMath, AutoScrollStepsAThirdOfARowNearTheEdges) {
  // row 18, header 16, view 200: up below y 25, down from y 191.
  EXPECT_EQ(AutoScrollDelta(24, 18, 16, 200), -6);
  EXPECT_EQ(AutoScrollDelta(25, 18, 16, 200), 0);
  EXPECT_EQ(AutoScrollDelta(190, 18, 16, 200), 0);
  EXPECT_EQ(AutoScrollDelta(191, 18, 16, 200), 6);
}

TEST(ManagerDragMath, PaintStepsExcludeCurrentAndIncludeTarget) {
  EXPECT_EQ(PaintStepRows(2, 5), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_EQ(PaintStepRows(5, 3), (std::vector<int32_t>{4, 3}));
  EXPECT_TRUE(PaintStepRows(4, 4).empty());
  EXPECT_TRUE(PaintStepRows(4, -1).empty());
}

TEST(ManagerDragMath, NearestStopTakesTheFirstOnATie) {
  const std::vector<int32_t> xs = {10, 20, 30};
  const std::vector<int32_t> offsets = {0, 1, 3};
  EXPECT_EQ(NearestCharStop(xs, offsets, 15), 0);
  EXPECT_EQ(NearestCharStop(xs, offsets, 16), 1);
  EXPECT_EQ(NearestCharStop(xs, offsets, 99), 3);
  EXPECT_EQ(NearestCharStop({}, {}, 5), 0);
}

TEST(ManagerDragMath, RowAtYWalksTheBands) {
  const std::vector<int32_t> heights = {20, 18, 18};
  EXPECT_EQ(RowAtY(heights, 16, 15), -1);
  EXPECT_EQ(RowAtY(heights, 16, 16), 0);
  EXPECT_EQ(RowAtY(heights, 16, 36), 1);
  EXPECT_EQ(RowAtY(heights, 16, 71), 2);
  EXPECT_EQ(RowAtY(heights, 16, 72), -1);
}

TEST(ManagerDragMath, DropTargets) {
  // 0 header G, 1 member of G (selected), 2 member of G, 3 ungrouped (selected), 4 header H
  const std::vector<DropRow> rows = {
      {true, false, "G"}, {false, true, "G"}, {false, false, "G"}, {false, true, ""}, {true, false, "H"}};
  // Own group header: no target for an unselected member.
  EXPECT_FALSE(FindDropTargetFor(rows, 2, 0).over);
  // The selected member drags the ungrouped selected row along: onto G it has a target.
  DropTarget t = FindDropTargetFor(rows, 1, 0);
  EXPECT_TRUE(t.over);
  EXPECT_EQ(t.row, 0);
  EXPECT_EQ(t.name, "G");
  // Below the last row: out of the groups.
  t = FindDropTargetFor(rows, 2, -1);
  EXPECT_TRUE(t.over);
  EXPECT_EQ(t.row, -1);
  EXPECT_EQ(t.name, "");
  EXPECT_EQ(FindDropTargetFor(rows, 3, 4).name, "H");
  EXPECT_FALSE(FindDropTargetFor(rows, 7, 0).over);
}

}  // namespace
}  // namespace cinema
