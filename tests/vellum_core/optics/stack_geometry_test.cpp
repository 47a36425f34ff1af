// Stack slot layout and lens-shift reach: the documented numbers as tables.
#include "optics/stack_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vellum_core {
namespace {

using Polygon = std::vector<Point2>;

// Corners run counter-clockwise from the lower left. Tests that compare whole polygons rely on
// this order and on the starting corner.
Polygon Square(double lo, double hi) { return {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}; }

// The image's half width is half of `referenceWidth` and its half height is that times `aspect`.
// With width 1 and aspect 0.5 the half sizes are 0.5 and 0.25, in the same units as the envelope
// points and the shifts.
ShiftEnvelope Envelope(Polygon points, double aspect) {
  ShiftEnvelope e;
  e.points = std::move(points);
  e.referenceWidth = 1;
  e.aspect = aspect;
  return e;
}

// Row pitch comes before column pitch. Both share the unit of the image width given to the grid's
// methods, so a distance of 50 at width 100 is a shift of 0.5.
StackGrid Grid(bool enabled, int rows, int columns, double rowPitch, double columnPitch) {
  StackGrid g;
  g.enabled = enabled;
  g.rows = rows;
  g.columns = columns;
  g.rowPitch = rowPitch;
  g.columnPitch = columnPitch;
  return g;
}

// ---- Slot layout

TEST(StackLayout, FirstSlotsAreThoseOfTheWholeLayout) {
  // Half sizes 0.5 x 0.25 leave a horizontal reach of 0.7 - 0.5 = 0.2. Four columns at pitch 60
  // need about 0.3 and 0.9 to either side, so the slots have to be moved back into reach.
  const ShiftEnvelope tight = Envelope(Square(-0.7, 0.7), 0.5);
  struct Case {
    StackGrid grid;
    size_t first;
    size_t expected;
  };
  // The limits lie below, at and above the 12 slots of the grid. A grid that is off has one slot
  // whatever the limit, and a limit of 0 gives an empty list.
  const Case cases[] = {{Grid(true, 3, 4, 40, 60), 7, 7},  {Grid(true, 3, 4, 40, 60), 12, 12},
                        {Grid(true, 3, 4, 40, 60), 50, 12}, {Grid(true, 2, 1, 40, 60), 1, 1},
                        {Grid(false, 3, 4, 40, 60), 5, 1},  {Grid(true, 3, 4, 40, 60), 0, 0}};
  for (const Case& c : cases) {
    // The layout without a limit is the reference. The comparisons below are exact, because a
    // limit may shorten the list but must not change the shift or residual of a slot that stays in
    // it.
    const std::vector<StackSlot> whole = StackingLayout(c.grid, 100, 0.05, -0.02, tight, false);
    const std::vector<StackSlot> first = StackingLayout(c.grid, 100, 0.05, -0.02, tight, false, c.first);
    ASSERT_EQ(first.size(), c.expected);
    for (size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(first[i].row, whole[i].row);
      EXPECT_EQ(first[i].column, whole[i].column);
      EXPECT_EQ(first[i].shiftX, whole[i].shiftX);
      EXPECT_EQ(first[i].shiftY, whole[i].shiftY);
      EXPECT_EQ(first[i].residualX, whole[i].residualX);
      EXPECT_EQ(first[i].residualY, whole[i].residualY);
    }
  }
  // The slots laid out here do need moving, so the shared reach search is exercised.
  const std::vector<StackSlot> whole = StackingLayout(Grid(true, 3, 4, 40, 60), 100, 0.05, -0.02, tight, false);
  EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](const StackSlot& s) { return s.HasResidual(); }));
}

TEST(StackLayout, GridThatDoesNotStackIsOneSlotWithTheBaseShiftEvenOutsideTheEnvelope) {
  const ShiftEnvelope tiny = Envelope(Square(-0.1, 0.1), 0.5);
  // Off, 1 x 1 and 0 x 0 all count as not stacked; the zero counts are read as one machine.
  for (const StackGrid& grid : {Grid(false, 3, 3, 40, 40), Grid(true, 1, 1, 40, 40), Grid(true, 0, 0, 40, 40)}) {
    const std::vector<StackSlot> slots = StackingLayout(grid, 100, 2.5, -3, tiny, false);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].row, 0);
    EXPECT_EQ(slots[0].column, 0);
    EXPECT_EQ(slots[0].offsetX, 0);
    EXPECT_EQ(slots[0].shiftX, 2.5);
    EXPECT_EQ(slots[0].shiftY, -3);
    // The base shift is returned as given, far outside the envelope, and no residual is set. A
    // caller can't take a missing residual as proof that the shift fits.
    EXPECT_FALSE(slots[0].HasResidual());
  }
}

TEST(StackLayout, CornerOffsetsListOnlyTheOutermostMachinesInRowMajorOrder) {
  std::vector<Point2> offsets;
  Grid(true, 1, 3, 30, 50).SlotShiftOffsets(100, offsets);
  // Columns lie at -50, 0 and 50, which at width 100 gives -0.5, 0 and 0.5. The middle machine is
  // left out since the outer two bound it, and a single row gives two corners, not four with
  // duplicates.
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_DOUBLE_EQ(offsets[0].x, -0.5);
  EXPECT_DOUBLE_EQ(offsets[1].x, 0.5);
  EXPECT_EQ(offsets[0].y, 0);
  EXPECT_EQ(offsets[1].y, 0);

  // The vector still holds the two offsets from above, so the size check also proves that the call
  // replaces its contents. Rows lie 20 from the centre, 20 / 100 = 0.2, with row 0 on the positive
  // side.
  Grid(true, 3, 3, 20, 50).SlotShiftOffsets(100, offsets);
  const std::vector<Point2> expected{{-0.5, 0.2}, {0.5, 0.2}, {-0.5, -0.2}, {0.5, -0.2}};
  ASSERT_EQ(offsets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(offsets[i].x, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(offsets[i].y, expected[i].y) << i;
  }

  // Offsets are divided by the image width. For a tiny, zero or negative width the list is
  // emptied, and the four entries of the previous call must not survive.
  for (double width : {1e-6, 0.0, -5.0}) {
    Grid(true, 3, 3, 20, 50).SlotShiftOffsets(width, offsets);
    EXPECT_TRUE(offsets.empty()) << width;
  }
}

TEST(StackLayout, TwoByTwoGridShiftsEachMachineBackOntoTheCommonImage) {
  const std::vector<StackSlot> slots = StackingLayout(Grid(true, 2, 2, 40, 40), 100, 0, 0, ShiftEnvelope{}, true);
  struct Expected {
    int row, column;
    double shiftX, shiftY, offsetY;
  };
  // Pitch 40 places each machine 20 from the centre, and 20 / 100 = 0.2. Vertically the signs are
  // opposed: row 0 has offset -20 and shift +0.2. Code that converts one into the other has to
  // keep that reversal.
  const Expected expected[] = {
      {0, 0, -0.2, 0.2, -20}, {0, 1, 0.2, 0.2, -20}, {1, 0, -0.2, -0.2, 20}, {1, 1, 0.2, -0.2, 20}};
  ASSERT_EQ(slots.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(slots[i].row, expected[i].row);
    EXPECT_EQ(slots[i].column, expected[i].column);
    EXPECT_DOUBLE_EQ(slots[i].shiftX, expected[i].shiftX) << i;
    EXPECT_DOUBLE_EQ(slots[i].shiftY, expected[i].shiftY) << i;
    EXPECT_DOUBLE_EQ(slots[i].offsetY, expected[i].offsetY) << i;
    EXPECT_FALSE(slots[i].HasResidual());
  }
}

TEST(StackLayout, AtZeroWidthEverySlotKeepsTheBaseShiftButGetsItsOffset) {
  // Without a width a pitch can't be turned into a shift, so the base shift stands. The position
  // offsets don't depend on the width and still come out as half the pitch of 60.
  const std::vector<StackSlot> slots = StackingLayout(Grid(true, 1, 2, 40, 60), 0, 0.1, 0.05, ShiftEnvelope{}, false);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_DOUBLE_EQ(slots[0].offsetX, -30);
  EXPECT_DOUBLE_EQ(slots[1].offsetX, 30);
  for (const StackSlot& s : slots) {
    EXPECT_EQ(s.shiftX, 0.1);
    EXPECT_EQ(s.shiftY, 0.05);
  }
}

TEST(StackLayout, MachineOutOfReachUsesTheNearestShiftAndReportsTheRest) {
  // Square (-0.5..0.5)^2 around an image of 0.5 x 0.25 half sizes... half sizes 0.25 x 0.125 here:
  // reference width 0.5, so the outer machines of a wide row run out of shift.
  ShiftEnvelope envelope = Envelope(Square(-0.5, 0.5), 0.5);
  // The reach follows from this width and not from the 100 passed below, which only scales the
  // pitch. Half width 0.25 in a square of half side 0.5 leaves 0.5 - 0.25 = 0.25 of travel each
  // way.
  envelope.referenceWidth = 0.5;
  // The machines need -50 / 100, 0 and 50 / 100, so only the middle one is within the travel of
  // 0.25.
  const std::vector<StackSlot> slots = StackingLayout(Grid(true, 1, 3, 0, 50), 100, 0, 0, envelope, false);
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_TRUE(slots[0].HasResidual());
  EXPECT_FALSE(slots[1].HasResidual());
  EXPECT_TRUE(slots[2].HasResidual());
  // Needed 0.5, reachable just below 0.25.
  EXPECT_NEAR(slots[2].shiftX, 0.25, 1e-9);
  EXPECT_NEAR(slots[2].residualX, 0.25, 1e-9);
  // Used shift plus residual gives back the needed shift, so nothing is lost when a slot is
  // clamped.
  EXPECT_DOUBLE_EQ(slots[2].shiftX + slots[2].residualX, 0.5);
  EXPECT_TRUE(ShiftFitsEnvelope(slots[2].shiftX, slots[2].shiftY, 0.25, 0.125, envelope.points, 0, nullptr));
}

TEST(StackLayout, MachineWithNoReachableShiftKeepsItsNeededShift) {
  // The image is larger than the envelope: nothing fits anywhere.
  const ShiftEnvelope envelope = Envelope(Square(-0.2, 0.2), 0.5);
  // The needed shifts are 20 / 100 = 0.2 to either side.
  const std::vector<StackSlot> slots = StackingLayout(Grid(true, 1, 2, 0, 40), 100, 0, 0, envelope, false);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_DOUBLE_EQ(slots[0].shiftX, -0.2);
  EXPECT_DOUBLE_EQ(slots[1].shiftX, 0.2);
  // With no shift to fall back on, the slot keeps the needed one and reports no residual.
  // `HasResidual` being false therefore doesn't mean that the slot fits.
  EXPECT_FALSE(slots[0].HasResidual());
  EXPECT_FALSE(slots[1].HasResidual());
}

TEST(StackLayout, HugeRowAndColumnCountsAreBoundedToTheMaximum) {
  // Two thousand million rows of three would be six thousand million slots. The bound has to act
  // before the layout allocates or multiplies anything.
  const StackGrid grid = Grid(true, 2000000000, 3, 10, 10);
  EXPECT_EQ(grid.EffectiveRows(), kMaxStackRows);
  const std::vector<StackSlot> slots = StackingLayout(grid, 100, 0, 0, ShiftEnvelope{}, true);
  EXPECT_EQ(slots.size(), static_cast<size_t>(kMaxStackRows) * 3);
  EXPECT_EQ(slots.back().row, kMaxStackRows - 1);
  std::vector<Point2> offsets;
  grid.SlotShiftOffsets(100, offsets);
  ASSERT_EQ(offsets.size(), 4u);
  // The corner offsets use the bounded row count too: the outer row lies (max - 1) / 2 pitches of
  // 10 from the centre, divided by the width 100.
  EXPECT_DOUBLE_EQ(offsets[0].y, 10 * (kMaxStackRows - 1) / 2.0 / 100);
  EXPECT_EQ(Grid(true, -7, 2, 10, 10).EffectiveRows(), 1);
}

TEST(StackLayout, RoundingAndPercentagesTruncateTowardZero) {
  struct Case {
    double value, step, expected;
  };
  // 0.00014 is 2.8 steps and gives 2, while 0.0001499 is 2.998 steps and gives 3. The fraction is
  // dropped, but a value just short of a step still counts as that step. Negative values mirror
  // this. A step of 1e-12 leaves the value unchanged within the tolerance.
  const Case rounding[] = {{0.00014, 5e-5, 1e-4},
                           {0.0001499, 5e-5, 1.5e-4},
                           {-0.00014, 5e-5, -1e-4},
                           {0.123456789, 1e-12, 0.123456789},
                           {-0.0001499, 5e-5, -1.5e-4}};
  for (const Case& c : rounding) EXPECT_NEAR(RoundToStep(c.value, c.step), c.expected, 1e-15) << c.value;

  // Shifts are fractions of the image width and the percentage is of half the image, so 0.1 across
  // is 20.
  EXPECT_NEAR(ShiftPercent(0.1, true, 1920, 1080), 20, 1e-9);
  // 0.1 x 2 x 1920 / 1080 is 35.555..., cut to two decimals and not rounded up to 35.56.
  EXPECT_NEAR(ShiftPercent(0.1, false, 1920, 1080), 35.55, 1e-9);
  EXPECT_NEAR(ShiftPercent(-0.05, true, 1920, 1080), -10, 1e-9);
  // A zero height can't be divided by, so the vertical factor falls back to 1. The horizontal
  // factor is 2 without using the resolution at all.
  EXPECT_EQ(ShiftToHalfImageFactor(false, 1920, 0), 1);
  EXPECT_EQ(ShiftToHalfImageFactor(true, 0, 0), 2);
  EXPECT_NEAR(ShiftToHalfImageFactor(false, 1920, 1080), 2 * 1920.0 / 1080.0, 1e-15);
}

TEST(StackLayout, RowOfTwoFitsTheSquareAtHalfWidthPitchButNotAtFullWidth) {
  // The half width is 0.5. Pitch 50 moves the two images 0.25 either way, so their corners reach
  // 0.75 of the available 1.
  const ShiftEnvelope envelope = Envelope(Square(-1, 1), 0.5);
  EXPECT_TRUE(Grid(true, 1, 2, 0, 50).FitsEnvelope(100, envelope));
  // The right-hand image's corners lie exactly on the right edge, which the strict test counts out.
  const StackGrid wide = Grid(true, 1, 2, 0, 100);
  EXPECT_FALSE(wide.FitsEnvelope(100, envelope));
  // 50 is the lowest pitch allowed and 100 the image width. The answer has to lie just under the
  // limit of 100 and on its fitting side, which the last check confirms by testing the pitch
  // found.
  const double pitch = wide.FitColumnPitch(50, 100, envelope);
  EXPECT_LT(pitch, 100);
  EXPECT_GT(pitch, 100 - 1.2e-8);
  EXPECT_TRUE(Grid(true, 1, 2, 0, pitch).FitsEnvelope(100, envelope));
}

TEST(StackLayout, ColumnPitchSearchWithMinimumAtOrAbovePitchTestsNothing) {
  const ShiftEnvelope envelope = Envelope(Square(-1, 1), 0.5);
  const StackGrid wide = Grid(true, 1, 2, 0, 100);
  const uint64_t before = ShiftRectangleTests();
  // When the minimum leaves no room below the current pitch, that pitch comes back unchanged,
  // although the test above shows that 100 does not fit. The result alone is no proof of a fit.
  EXPECT_EQ(wide.FitColumnPitch(100, 100, envelope), 100);
  EXPECT_EQ(wide.FitColumnPitch(120, 100, envelope), 100);
  // The counter keeps running across calls, so only differences between two readings mean
  // anything.
  EXPECT_EQ(ShiftRectangleTests(), before);
}

TEST(StackLayout, GridFitsWithoutUsableEnvelopeOrWithoutStacking) {
  const ShiftEnvelope tiny = Envelope(Square(-0.1, 0.1), 0.5);
  // Two points enclose no area, and the grid treats such an envelope as no limit. The shift
  // searches do the opposite and accept nothing for it, so the two must not be swapped for one
  // another.
  EXPECT_TRUE(Grid(true, 2, 2, 40, 40).FitsEnvelope(100, Envelope({{0, 0}, {1, 0}}, 0.5)));
  EXPECT_TRUE(Grid(false, 2, 2, 40, 40).FitsEnvelope(100, tiny));
  EXPECT_TRUE(Grid(true, 1, 1, 40, 40).FitsEnvelope(100, tiny));
  // The same tiny envelope does reject a stacked grid, so the passes above come from the grid not
  // being stacked.
  EXPECT_FALSE(Grid(true, 1, 2, 40, 40).FitsEnvelope(100, tiny));
}

// ---- Lens-shift reach

TEST(ShiftReach, PolygonOfFewerThanThreePointsAcceptsNothing) {
  for (const Polygon& polygon : {Polygon{{0, 0}}, Polygon{{-1, -1}, {1, 1}}}) {
    EXPECT_FALSE(PointInPolygon(true, polygon, {0, 0}));
    EXPECT_FALSE(ImageRectInsideCircle(polygon, true, 0, 0, 0.1, 0.1));
    EXPECT_FALSE(ShiftFitsEnvelope(0, 0, 0.1, 0.1, polygon, 0, nullptr));
    EXPECT_EQ(EnvelopeShiftRange(0.1, 0.1, polygon, 0, nullptr), (Point2{0, 0}));
    // The start value 7 is not a plausible answer, so the checks at the end of the loop show that
    // a failed search leaves its outputs alone.
    double x = 7, y = 7;
    EXPECT_FALSE(FindNearestFeasibleShift(0, 0, 0.1, 0.1, polygon, 0, nullptr, x, y));
    EXPECT_FALSE(FindAnyFeasibleShift(0.1, 0.1, polygon, 0, nullptr, x, y));
    EXPECT_FALSE(FindReachableShift(0, 0, 0.1, 0.1, polygon, 0, nullptr, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
  }
}

TEST(ShiftReach, CornerOnLeftOrBottomEdgeIsInsideAndOnRightOrTopEdgeOutside) {
  const Polygon square = Square(-0.5, 0.5);
  // Left corners land on -0.5, which counts as inside. The mirrored shift puts the right corners
  // on 0.5, which counts as outside, so symmetric requests can get different answers.
  EXPECT_TRUE(ShiftFitsEnvelope(-0.25, 0, 0.25, 0.125, square, 0, nullptr));
  EXPECT_FALSE(ShiftFitsEnvelope(0.25, 0, 0.25, 0.125, square, 0, nullptr));
  // With the boundary option a corner on any edge counts, within 1e-9.
  EXPECT_TRUE(ImageRectInsideCircle(square, true, 0.25, 0, 0.25, 0.125));
  // The tolerance is 1e-9: a point 5e-10 beyond the edge passes and one 2e-9 beyond it fails.
  EXPECT_TRUE(PointInPolygon(true, square, {0.5 + 5e-10, 0}));
  EXPECT_FALSE(PointInPolygon(true, square, {0.5 + 2e-9, 0}));
  EXPECT_FALSE(PointInPolygon(false, square, {0.5, 0}));
}

TEST(ShiftReach, NotchBetweenTheCornersFailsTheFitUnlessTheRectangleIsFlat) {
  // A square with a notch cut from the top down to y = 0 between x = -0.1 and 0.1.
  const Polygon notched{{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5},  {0.1, 0.5},
                        {0.1, 0.0},   {-0.1, 0.0}, {-0.1, 0.5}, {-0.5, 0.5}};
  // These are the four corners of the rectangle tested below. All lie inside, so a test of corners
  // alone would accept an image that spans the notch.
  for (const Point2& corner : Polygon{{-0.3, 0.1}, {0.3, 0.1}, {0.3, 0.3}, {-0.3, 0.3}}) {
    EXPECT_TRUE(PointInPolygon(false, notched, corner));
  }
  EXPECT_FALSE(ImageRectInsideCircle(notched, false, 0, 0.2, 0.3, 0.1));
  // At a half height of 1e-10 the rectangle is treated as flat, and the corners at (-0.3, 0.2) and
  // (0.3, 0.2) decide alone, even though the notch lies between them.
  EXPECT_TRUE(ImageRectInsideCircle(notched, false, 0, 0.2, 0.3, 1e-10));
}

TEST(ShiftReach, ConvexEnvelopeIsCounterClockwiseAndReflexTurnsHaveNone) {
  const Polygon ccw = Square(-0.5, 0.5);
  const Polygon cw(ccw.rbegin(), ccw.rend());
  EXPECT_EQ(ConvexEnvelopePolygon(ccw), ccw);
  // Clockwise input is reversed as a whole, which here also restores the starting corner, so an
  // exact comparison is possible.
  EXPECT_EQ(ConvexEnvelopePolygon(cw), ccw);
  // The third point lies inside the line between its neighbours, which makes the turn there
  // reflex.
  const Polygon dented{{-0.5, -0.5}, {0.5, -0.5}, {-0.1, -0.1}, {-0.5, 0.5}};
  EXPECT_TRUE(ConvexEnvelopePolygon(dented).empty());
  EXPECT_FALSE(HasConvexEnvelope(dented));
  // Points on one line enclose no area, so there is no convex envelope, just as for a reflex turn.
  EXPECT_TRUE(ConvexEnvelopePolygon({{0, 0}, {1, 1}, {2, 2}}).empty());

  ShiftEnvelope envelope = Envelope(cw, 0.5);
  // Without offsets the region is the envelope itself, turned counter-clockwise. The image size is
  // not deducted: at half width 0.5 this square would leave no sideways travel, yet the full
  // square comes back.
  EXPECT_EQ(FeasibleShiftRegion(envelope, nullptr), ccw);
  const Polygon offsets{{-0.1, 0}, {0.1, 0}};
  const Polygon region = FeasibleShiftRegion(envelope, &offsets);
  ASSERT_GE(region.size(), 3u);
  // A shift s stays in the region only if both s - 0.1 and s + 0.1 lie within 0.5 of the centre,
  // which leaves 0.4 on each side.
  for (const Point2& p : region) {
    EXPECT_GE(p.x, -0.4 - 1e-12);
    EXPECT_LE(p.x, 0.4 + 1e-12);
  }
}

TEST(ShiftReach, RequestThatFitsComesBackBitForBit) {
  const Polygon square = Square(-0.5, 0.5);
  // The many digits would expose any rounding, nudge or step inward applied to a request that
  // already fits; the comparisons are exact for the same reason.
  const double qx = 0.1234567890123, qy = -0.0987654321;
  double x = 0, y = 0;
  ASSERT_TRUE(FindReachableShift(qx, qy, 0.25, 0.125, square, 0, nullptr, x, y));
  EXPECT_EQ(x, qx);
  EXPECT_EQ(y, qy);
}

TEST(ShiftReach, NearestReachableShiftOnConvexEnvelopes) {
  const Polygon square = Square(-0.5, 0.5);
  // Each machine takes its offset of 0.1 out of the travel, which shrinks from 0.25 to 0.15.
  const Polygon pair{{-0.1, 0}, {0.1, 0}};
  struct Case {
    const char* name;
    const Polygon* offsets;
    double qx, qy, expectedX, expectedY;
  };
  const Case cases[] = {
      // Boundary point (0.25, 0) of the region moved by 1e-9 of its distance toward (0, 0).
      {"single image", nullptr, 1, 0, 0.25 - 2.5e-10, 0},
      {"pair of machines", &pair, 1, 0, 0.15 - 1.5e-10, 0},
  };
  for (const Case& c : cases) {
    double x = 0, y = 0;
    ASSERT_TRUE(FindReachableShift(c.qx, c.qy, 0.25, 0.125, square, 0, c.offsets, x, y)) << c.name;
    // The tolerance is far smaller than the step inward, so an answer left on the boundary would
    // fail here. The step matters because the strict test counts the right edge as outside.
    EXPECT_NEAR(x, c.expectedX, 1e-15) << c.name;
    EXPECT_NEAR(y, c.expectedY, 1e-15) << c.name;
    EXPECT_TRUE(ShiftFitsEnvelope(x, y, 0.25, 0.125, square, 0, c.offsets)) << c.name;
  }
}

TEST(ShiftReach, ConcaveEnvelopeTakesTheCandidateSearchAndNudgesInside) {
  // The reflex corner at (0, 0) rules out the convex method. For half sizes 0.2 x 0.1 the lower
  // arm lets the centre go up to (0.3, -0.1), about 0.86 from the request; the upper arm's nearest
  // centre (-0.2, 0.4) is 1.2 away.
  const Polygon lShape{{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0}, {0, 0}, {0, 0.5}, {-0.5, 0.5}};
  ASSERT_FALSE(HasConvexEnvelope(lShape));
  // At (0.3, -0.1) the right side lies on x = 0.5 and the top on y = 0. The boundary test accepts
  // this and the strict test does not, so the answer below is moved 1e-8 left and down.
  EXPECT_TRUE(ImageRectInsideCircle(lShape, true, 0.3, -0.1, 0.2, 0.1));
  double x = 0, y = 0;
  ASSERT_TRUE(FindReachableShift(1, 0.4, 0.2, 0.1, lShape, 0, nullptr, x, y));
  EXPECT_NEAR(x, 0.3 - 1e-8, 1e-15);
  EXPECT_NEAR(y, -0.1 - 1e-8, 1e-15);
  EXPECT_TRUE(ShiftFitsEnvelope(x, y, 0.2, 0.1, lShape, 0, nullptr));
}

TEST(ShiftReach, NearestShiftInANarrowWedgeStillPassesTheStrictTest) {
  // Near the nearest candidate the fitting region is a wedge that none of the eight axis and
  // diagonal nudges enters; the shift found must still pass the strict test and stay that near.
  const Polygon star{{0.44168529954948943, -0.015574748965068941}, {0.421937292315198, -0.45921342340589411},
                     {0.096621126444736694, -0.58171443880289742}, {-0.097420260169482381, -0.85722683757722962},
                     {-0.46929581833594425, -0.68871201852646502}, {-0.40496849749981401, -0.13744438358597461},
                     {-0.37940072943529274, 0.23456449088917022},  {-0.36084710249879204, 0.76484009883803827},
                     {-0.089812122545911935, 1.0830571244809781},  {0.19044539097714994, 0.98960353957273439},
                     {0.4794039673493819, 0.82532892015842174},    {0.56585783037475534, 0.30471386995536204}};
  const Polygon offsets{{-0.10594976316148648, 0}, {0.10594976316148648, 0}};
  const double hw = 0.32296326321421842, hh = 0.18166683555799787;
  const double qx = -1.4791696087451969, qy = -1.351475954822358;
  double x = 0, y = 0;
  ASSERT_TRUE(FindReachableShift(qx, qy, hw, hh, star, 0, &offsets, x, y));
  EXPECT_TRUE(ShiftFitsEnvelope(x, y, hw, hh, star, 0, &offsets));
  // Passing the strict test alone could be met by a shift far from the request; this bound keeps
  // the answer near the best candidate.
  EXPECT_LT(std::hypot(x - qx, y - qy), 2.2424);
}

// A lens that cannot shift: its image circle is the image rectangle itself. Only the centre fits,
// with the rectangle's edges on the envelope's edges; no nudge passes the strict test there, so the
// boundary candidate itself is the answer.
TEST(ShiftReach, LensThatCannotShiftAnswersTheCentre) {
  const double hw = 0.5, hh = 0.28125;
  const Polygon rectangle{{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  double x = 7, y = 7;
  ASSERT_TRUE(FindReachableShift(0.1, 0, hw, hh, rectangle, 0, nullptr, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Reset so that the second search has to write its own result and can't pass on the first one's.
  x = y = 7;
  ASSERT_TRUE(FindNearestFeasibleShift(0.1, 0, hw, hh, rectangle, 0, nullptr, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // Two machines side by side cannot both reach the common image: each is flagged for correction.
  const std::vector<StackSlot> slots = StackingLayout(Grid(true, 1, 2, 40, 50), 300, 0, 0,
                                                      Envelope(rectangle, hh / hw), false);
  ASSERT_EQ(slots.size(), 2u);
  for (const StackSlot& slot : slots) {
    EXPECT_TRUE(slot.HasResidual()) << slot.column;
    EXPECT_EQ(slot.shiftX, 0) << slot.column;
    EXPECT_EQ(slot.shiftY, 0) << slot.column;
    // Pitch 50 puts each machine 25 from the centre, a needed shift of 25 / 300. The shift used is
    // 0, so all of it remains as residual. Unlike an envelope where nothing fits, the centre
    // counts as reachable here, which is why the slots are flagged.
    EXPECT_NEAR(std::fabs(slot.residualX), 25.0 / 300, 1e-15) << slot.column;
  }
}

TEST(ShiftReach, AxisEditStopsAtTheEdgeAndKeepsTheOtherAxis) {
  const Polygon square = Square(-0.5, 0.5);
  double x = 0, y = 0;
  // The edited value comes first and the other axis second. x can go up to 0.5 - 0.25 = 0.25,
  // exclusive because the right edge counts as outside. y = 0.3 is under its limit of 0.375 and
  // has to come back exactly.
  ASSERT_TRUE(FindReachableShiftOnAxis(true, 1, 0.3, 0.25, 0.125, square, 0, nullptr, x, y));
  EXPECT_LT(x, 0.25);
  EXPECT_GT(x, 0.25 - 1e-7);
  EXPECT_EQ(y, 0.3);

  ASSERT_TRUE(FindReachableShiftOnAxis(false, 1, 0.1, 0.25, 0.125, square, 0, nullptr, x, y));
  EXPECT_EQ(x, 0.1);
  // The vertical limit is 0.5 - 0.125 = 0.375, and the top edge is exclusive as well.
  EXPECT_LT(y, 0.375);
  EXPECT_GT(y, 0.375 - 1e-7);

  // An edit that fits, with the other axis fitting too, is taken as it stands.
  ASSERT_TRUE(FindReachableShiftOnAxis(true, 0.2, -0.3, 0.25, 0.125, square, 0, nullptr, x, y));
  EXPECT_EQ(x, 0.2);
  EXPECT_EQ(y, -0.3);
}

TEST(ShiftReach, AnyFeasibleShiftPrefersMinusTheMeanOffset) {
  const Polygon square = Square(-0.5, 0.5);
  const Polygon offsets{{0.1, 0.05}, {0.2, 0.05}};
  double x = 1, y = 1;
  ASSERT_TRUE(FindAnyFeasibleShift(0.1, 0.1, square, 0, &offsets, x, y));
  // The mean offset is (0.15, 0.05). Its negative centres the stack, leaving the machines 0.05 to
  // either side of the envelope's middle.
  EXPECT_DOUBLE_EQ(x, -0.15);
  EXPECT_DOUBLE_EQ(y, -0.05);
  // Too wide a stack for the envelope: nothing fits, outputs untouched.
  const Polygon wide{{-0.5, 0}, {0.5, 0}};
  x = y = 3;
  // Offsets of 0.5 plus a half width of 0.25 need 0.75 on each side, and the square has 0.5.
  EXPECT_FALSE(FindAnyFeasibleShift(0.25, 0.1, square, 0, &wide, x, y));
  EXPECT_EQ(x, 3);
}

TEST(ShiftReach, RepeatedAnyFeasibleQuestionsGetTheSameAnswersAsFreshOnes) {
  // Each question asked twice in a row, then after another question: the answer never changes, the
  // repeat costs no rectangle tests, and a question differing in one value is answered afresh.
  const Polygon octagon{{-0.5, -0.2}, {-0.2, -0.5}, {0.2, -0.5}, {0.5, -0.2},
                        {0.5, 0.2},   {0.2, 0.5},   {-0.2, 0.5}, {-0.5, 0.2}};
  const Polygon near{{0.3, 0.1}, {0.3, -0.1}, {-0.3, 0.1}, {-0.3, -0.1}};
  const Polygon far{{0.4, 0.1}, {0.4, -0.1}, {-0.4, 0.1}, {-0.4, -0.1}};
  struct Question {
    double hw, hh, margin;
    const Polygon* offsets;
    const Polygon* polygon;
  };
  const Polygon square = Square(-0.5, 0.5);
  // Rows 1 to 5 each change one value of row 0: offsets, no offsets, margin, half width and
  // polygon. A remembered answer that ignores one of them would be returned for the wrong
  // question. Row 6 has no solution, so a failure must be repeatable too.
  const Question questions[] = {{0.1, 0.1, 0, &near, &octagon}, {0.1, 0.1, 0, &far, &octagon},
                                {0.1, 0.1, 0, nullptr, &octagon}, {0.1, 0.1, 0.01, &near, &octagon},
                                {0.12, 0.1, 0, &near, &octagon},  {0.1, 0.1, 0, &near, &square},
                                {0.3, 0.3, 0, &far, &octagon}};
  std::vector<std::array<double, 3>> first;
  // The second round asks each question again after all the others, when an answer held from the
  // first round may have been replaced.
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(questions); ++i) {
      const Question& q = questions[i];
      std::array<double, 3> answers[2];
      for (int repeat = 0; repeat < 2; ++repeat) {
        // Set again for each repeat, so a repeated question has to write its outputs just as the
        // first one did.
        double x = 7, y = 7;
        const uint64_t before = ShiftRectangleTests();
        const bool found = FindAnyFeasibleShift(q.hw, q.hh, *q.polygon, q.margin, q.offsets, x, y);
        if (repeat == 1) {
          EXPECT_EQ(ShiftRectangleTests(), before) << i;
        }
        // Success flag and outputs are kept together, so one exact comparison covers both.
        answers[repeat] = {found ? 1.0 : 0.0, x, y};
      }
      EXPECT_EQ(answers[0], answers[1]) << i;
      if (round == 0) first.push_back(answers[0]);
      if (round == 1) {
        EXPECT_EQ(answers[0], first[i]) << i;
      }
    }
  }
  EXPECT_EQ(first[6][0], 0.0);  // too big a stack: nothing fits, outputs untouched
  EXPECT_EQ(first[6][1], 7.0);
  // Both offset lists have four entries and the same mean, so only their values tell them apart.
  // With half width 0.1 the near stack reaches 0.4 and the far one 0.5, right on the octagon's
  // edge.
  EXPECT_NE(first[0], first[1]);
}

TEST(ShiftReach, TravelRangeAndBisections) {
  const Polygon square = Square(-0.5, 0.5);
  const Point2 travel = EnvelopeShiftRange(0.25, 0.125, square, 0, nullptr);
  // The range is the full travel from side to side, envelope size less image size: 1 - 0.5 across
  // and 1 - 0.25 upward.
  EXPECT_DOUBLE_EQ(travel.x, 0.5);
  EXPECT_DOUBLE_EQ(travel.y, 0.75);
  // The start (0, 0) fits and the target (1, 0) does not. The result has to stay on the fitting
  // side of 0.25, no more than 2^-20 of the unit distance short of it.
  const Point2 reached = BisectReachableShift({0, 0}, {1, 0}, 0.25, 0.125, square, 0, nullptr);
  EXPECT_LT(reached.x, 0.25);
  EXPECT_GE(reached.x, 0.25 - 1.0 / (1 << 20));
  // A target that fits is returned exactly, without any search error.
  EXPECT_EQ(ReachAlongAxis(0.1, 0, 0, true, 0.25, 0.125, square, 0, nullptr), 0.1);
  EXPECT_GT(ReachAlongAxis(1, 0, 0, false, 0.25, 0.125, square, 0, nullptr), 0.375 - 1e-7);
}

TEST(ShiftReach, ClippingKeepsTheLeftSideOfTheLine) {
  Polygon p = Square(-1, 1);
  ClipPolygonByEdge(p, 0, -5, 0, 5);  // upward line through x = 0: keeps x <= 0
  // The loop below would pass on an empty polygon without checking anything, so this comes first.
  ASSERT_FALSE(p.empty());
  for (const Point2& q : p) EXPECT_LE(q.x, 0);
  Polygon empty;
  ClipPolygonByEdge(empty, 0, 0, 1, 0);
  EXPECT_TRUE(empty.empty());
  Polygon corners;
  // Half sizes come before the centre: 1 - 0.5 to 1 + 0.5 across and 2 - 0.25 to 2 + 0.25 upward.
  // The corners are in the same order as in `Square`.
  AddRectangleCorners(corners, 0.5, 0.25, 1, 2);
  EXPECT_EQ(corners, (Polygon{{0.5, 1.75}, {1.5, 1.75}, {1.5, 2.25}, {0.5, 2.25}}));
}

}  // namespace
}  // namespace vellum_core
