// A projector's lens-shift envelope and the clamping of a requested shift.
#include "optics/projector_shift_envelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellum_core {
namespace {

TEST(ProjectorShiftEnvelope, ShiftLimitsReadPercentagesAndNegativeValues) {
  struct Case {
    double stored, read;
  };
  const Case cases[] = {{1, 1}, {50, 0.5}, {10, 10}, {-3, 0}, {0, 0}, {std::nan(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(ShiftLimitFromParameter(c.stored), c.read) << c.stored;
}

TEST(ProjectorShiftEnvelope, CustomOctagonAtSixteenByNine) {
  const ShiftEnvelope e = CustomShiftOctagon(1920, 1080, 1, 1, 1, 1);
  const double h = 0.28125;
  ASSERT_EQ(e.points.size(), 8u);
  ASSERT_EQ(e.edges.size(), 8u);
  EXPECT_EQ(e.edges[7], (std::array<int32_t, 2>{7, 0}));
  EXPECT_DOUBLE_EQ(e.points[4].y, 0.5625 + 1e-7);  // top edge
  EXPECT_DOUBLE_EQ(e.points[2].x, 1 + 1e-7);       // right edge
  EXPECT_DOUBLE_EQ(e.points[2].y, -h);
  EXPECT_DOUBLE_EQ(e.aspect, 0.5625);
  EXPECT_EQ(e.referenceWidth, 1);
  // An image at a limit counts as inside.
  EXPECT_TRUE(ShiftFitsEnvelope(0.5, 0, 0.5, h, e.points, 0, nullptr));
  EXPECT_TRUE(ShiftFitsEnvelope(0, 0.5625 - h, 0.5, h, e.points, 0, nullptr));
  EXPECT_FALSE(ShiftFitsEnvelope(0.51, 0, 0.5, h, e.points, 0, nullptr));
}

TEST(ProjectorShiftEnvelope, ImageCircleNeedsThreePoints) {
  ShiftEnvelope e = ShiftEnvelopeFromImageCircle({{-1, -1}, {1, -1}, {1, 1}}, 0);
  EXPECT_EQ(e.points.size(), 3u);
  EXPECT_EQ(e.aspect, 1);
  e = ShiftEnvelopeFromImageCircle({{-1, -1}, {1, -1}}, 0.5625);
  EXPECT_TRUE(e.points.empty());
  EXPECT_FALSE(ShiftEnvelope::IsUsable(e));
}

TEST(ProjectorShiftEnvelope, ImageCircleOfMoreThanTheBoundIsRefused) {
  // Rims of n points on a circle of radius 1: up to the bound they are the envelope.
  auto rim = [](size_t n) {
    std::vector<std::array<double, 2>> points;
    for (size_t i = 0; i < n; ++i) {
      const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
      points.push_back({std::cos(a), std::sin(a)});
    }
    return points;
  };
  const ShiftEnvelope atBound = ShiftEnvelopeFromImageCircle(rim(kMaxImageCirclePoints), 0.5625);
  EXPECT_EQ(atBound.points.size(), kMaxImageCirclePoints);
  EXPECT_EQ(atBound.edges.size(), kMaxImageCirclePoints);
  EXPECT_FALSE(ImageCircleTooLong(rim(kMaxImageCirclePoints)));
  EXPECT_NE(ClampShiftToEnvelope(2, 0, atBound, nullptr, {0, 0}), (Point2{2, 0}));
  for (size_t n : {kMaxImageCirclePoints + 1, size_t(100000)}) {
    EXPECT_TRUE(ImageCircleTooLong(rim(n))) << n;
    const ShiftEnvelope refused = ShiftEnvelopeFromImageCircle(rim(n), 0.5625);
    EXPECT_TRUE(refused.points.empty()) << n;
    EXPECT_TRUE(refused.edges.empty()) << n;
    EXPECT_FALSE(ShiftEnvelope::IsUsable(refused)) << n;
    EXPECT_EQ(ClampShiftToEnvelope(2, 0, refused, nullptr, {0, 0}), (Point2{2, 0})) << n;
  }
}

TEST(ProjectorShiftEnvelope, ClampKeepsFittingShiftsAndPullsOthersToTheNearestFit) {
  const ShiftEnvelope e = CustomShiftOctagon(1920, 1080, 1, 1, 1, 1);
  // Fits: only snapped to the steps (toward zero).
  Point2 s = ClampShiftToEnvelope(0.10003, 0.05, e, nullptr, {0, 0});
  EXPECT_DOUBLE_EQ(s.x, 0.1);
  EXPECT_NEAR(s.y, RoundToStep(0.05, 0.5625 * 5e-5), 1e-15);
  // Too far right: the nearest fit is at the right limit.
  s = ClampShiftToEnvelope(0.8, 0, e, nullptr, {0, 0});
  EXPECT_NEAR(s.x, 0.5, 1e-4);
  EXPECT_LE(s.x, 0.5 + 1e-7);
  EXPECT_NEAR(s.y, 0, 1e-12);
  // Nothing fits for a stack wider than the octagon: the drag's start shift, snapped.
  const std::vector<Point2> wide{{-2, 0}, {2, 0}};
  s = ClampShiftToEnvelope(0.3, 0, e, &wide, {0.12344, 0});
  EXPECT_DOUBLE_EQ(s.x, 0.1234);
  // No envelope: unchanged, not even snapped.
  s = ClampShiftToEnvelope(0.123456, 0.3, ShiftEnvelope{}, nullptr, {0, 0});
  EXPECT_EQ(s, (Point2{0.123456, 0.3}));
}

TEST(ProjectorShiftEnvelope, ClampOnALensThatCannotShiftGoesToTheCentre) {
  // The image circle is exactly the 16:9 image rectangle: the centre is the only shift there is.
  const ShiftEnvelope e = ShiftEnvelopeFromImageCircle({{-0.5, -0.28125}, {0.5, -0.28125}, {0.5, 0.28125},
                                                        {-0.5, 0.28125}},
                                                       0.5625);
  EXPECT_EQ(ClampShiftToEnvelope(0.1, 0, e, nullptr, {0.05, 0.02}), (Point2{0, 0}));
  EXPECT_EQ(ClampShiftToEnvelope(-0.2, 0.1, e, nullptr, {0.05, 0.02}), (Point2{0, 0}));
}

}  // namespace
}  // namespace vellum_core
