// The card at single points (host-free): line positions, circle colours, arrowheads, border,
// greyscale and invert, pictures, the sRGB tables and the supersampling taps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "shader/test_pattern_sampling.h"

namespace {

using cinema::PatternColour;
using cinema::TestPatternParams;

// Only one element switched on, on a black background, so a point's colour shows that element.
TestPatternParams Only(bool TestPatternParams::*flag) {
  TestPatternParams p;
  // The flags are all cleared first, and then the member pointer switches a single one on. A new
  // element flag has to join this chain, or its element could show up in the tests that use Only.
  p.showBorder = p.showCentreCross = p.showCentreMarks = p.showGrid = p.showGridTicks = p.showDiagonals =
      p.showCornerArrows = p.showCircles = false;
  p.backgroundColour = {0, 0, 0};
  p.*flag = true;
  return p;
}

// Samples with a filter one pixel wide and uses the red channel as the measure of coverage, so it
// suits only elements whose colour has full red.
double Red(const TestPatternParams& p, double x, double y) { return cinema::EvaluateBasePattern(p, x, y, 1).r; }

// A line of width 1 is centred on 960.5, the middle of a pixel column, and fills that column
// exactly. A line of width 2 is centred on 960, the border between two columns, and covers one on
// each side; its edge is at 961, so 961.5 gets nothing.
TEST(TestPatternSampling, CentreCrossSitsOnPixelCentresForOddWidthsAndOnBordersForEven) {
  TestPatternParams p = Only(&TestPatternParams::showCentreCross);
  EXPECT_DOUBLE_EQ(Red(p, 960.5, 10), 1);
  EXPECT_DOUBLE_EQ(Red(p, 961.5, 10), 0);
  EXPECT_DOUBLE_EQ(Red(p, 10, 540.5), 1);
  p.lineWidth = 2;
  EXPECT_DOUBLE_EQ(Red(p, 960, 10), 1);
  EXPECT_DOUBLE_EQ(Red(p, 10, 540), 1);
  EXPECT_DOUBLE_EQ(Red(p, 961.5, 10), 0);
}

// The lines lie at 960.5 and 540.5 plus or minus multiples of 100, which makes 60.5 and 40.5 the
// first ones. Row 15 and column 15 lie before those, so each loop sees only the lines that cross
// its own direction.
TEST(TestPatternSampling, GridLinesFollowTheCentreEveryHundredPixels) {
  const TestPatternParams p = Only(&TestPatternParams::showGrid);
  for (double x = 60.5; x <= 1860.5; x += 100) EXPECT_DOUBLE_EQ(Red(p, x, 15), 1) << x;
  for (double y = 40.5; y <= 1040.5; y += 100) EXPECT_DOUBLE_EQ(Red(p, 15, y), 1) << y;
  EXPECT_DOUBLE_EQ(Red(p, 110.5, 15), 0);
}

// The offsets 0.6 and 0.8 form a unit vector, so point k is exactly 200 k from the centre (960,
// 540). The point for k = 6 is (1680, 1500), below the card, and still gets its colour because
// EvaluateBasePattern does not clip to the card.
TEST(TestPatternSampling, CirclesRunRedGreenBlueFromTheInsideOut) {
  const TestPatternParams p = Only(&TestPatternParams::showCircles);
  const PatternColour expected[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k = 1; k <= 6; ++k) {
    // Straight below the centre where the card reaches (radius up to 540), else to the right.
    const PatternColour c = cinema::EvaluateBasePattern(p, 960 + 200.0 * k * 0.6, 540 + 200.0 * k * 0.8, 1);
    EXPECT_NEAR(c.r, expected[k - 1].r, 1e-9) << k;
    EXPECT_NEAR(c.g, expected[k - 1].g, 1e-9) << k;
    EXPECT_NEAR(c.b, expected[k - 1].b, 1e-9) << k;
  }
  // No seventh circle: ceil(1101.4 / 200) = 6.
  EXPECT_DOUBLE_EQ(cinema::EvaluateBasePattern(p, 960 + 1400 * 0.6, 540 + 1400 * 0.8, 1).b, 0);
}

TEST(TestPatternSampling, ArrowheadsHaveTheirSizesAndAOnePixelWhiteOutline) {
  TestPatternParams ticks = Only(&TestPatternParams::showGridTicks);
  // A green outline can be told from the magenta fill by one channel: red shows the fill, green
  // the outline.
  ticks.markOutlineColour = {0, 1, 0};
  // Grid tick at the top of line x = 960.5: tip (960.5, 0), base y = 30, half base 10.
  EXPECT_DOUBLE_EQ(cinema::EvaluateBasePattern(ticks, 960.5, 25, 1).r, 1);   // fill (magenta)
  // The outline runs from the base at 30 to 31, so 30.5 is its middle and 32 is already clear of
  // it.
  EXPECT_DOUBLE_EQ(cinema::EvaluateBasePattern(ticks, 960.5, 30.5, 1).g, 1);  // outline below the base
  EXPECT_DOUBLE_EQ(cinema::EvaluateBasePattern(ticks, 960.5, 32, 1).g, 0);
  // At y = 29.5 the head is 10 x 29.5 / 30 = 9.83 wide on each side, so a point 9 from the axis is
  // just inside the corner.
  EXPECT_GT(cinema::EvaluateBasePattern(ticks, 969.5, 29.5, 1).r, 0.4);
  TestPatternParams marks = Only(&TestPatternParams::showCentreMarks);
  // Centre mark at the top: base at y = 60, half base 20.
  EXPECT_DOUBLE_EQ(cinema::EvaluateBasePattern(marks, 960.5, 59, 1).b, 1);
  EXPECT_DOUBLE_EQ(cinema::EvaluateBasePattern(marks, 960.5, 60.5, 1).g, 1);
  // The half width here is 20 x 59.5 / 60 = 19.83, so an offset of 19 is still inside.
  EXPECT_GT(cinema::EvaluateBasePattern(marks, 960.5 + 19, 59.5, 1).b, 0.4);
}

// The border band runs from 0 to 1. Its middle at 0.5 is fully covered, and the next pixel centre
// at 1.5 gets nothing through a filter one pixel wide.
TEST(TestPatternSampling, BorderIsFullOnTheOutermostPixelAndGoneOnTheNext) {
  cinema::TestPatternRenderState state;
  state.params = Only(&TestPatternParams::showBorder);
  EXPECT_DOUBLE_EQ(cinema::SampleTestPattern(state, state.params, 0.5, 500, 1).r, 1);
  EXPECT_DOUBLE_EQ(cinema::SampleTestPattern(state, state.params, 1.5, 500, 1).r, 0);
}

// Magenta has a luminance of 0.2126 + 0.0722 = 0.2848, and the inverse is 1 - 0.2848 = 0.7152.
// Green is read because it is 0 in the border colour, so a value there can only come from the
// conversion.
TEST(TestPatternSampling, GreyscaleUsesRec709AndInvertFollows) {
  cinema::TestPatternRenderState state;
  state.params = Only(&TestPatternParams::showBorder);
  state.params.borderColour = {1, 0, 1};
  state.greyscale = true;
  EXPECT_NEAR(cinema::SampleTestPattern(state, state.params, 0.5, 500, 1).g, 0.2848, 1e-12);
  state.invert = true;
  EXPECT_NEAR(cinema::SampleTestPattern(state, state.params, 0.5, 500, 1).g, 0.7152, 1e-12);
}

TEST(TestPatternSampling, TransparentPictureChangesNothing) {
  cinema::TestPatternRenderState state;
  auto picture = std::make_shared<cinema::TestPatternPicture>();
  picture->pictureWidth = picture->pictureHeight = 4;
  picture->pixels.assign(64, 0);
  // The layer covers 100 to 140 on both axes, so the point (120, 120) is in its middle. It shares
  // the picture object, so the pixels changed further down show in the second composite without
  // setting up the layer again.
  state.pictureLayers[0] = {true, 100, 100, 40, 40, picture, 1};
  PatternColour c{0.3, 0.4, 0.5};
  cinema::CompositePictures(state, c, 120, 120);
  EXPECT_DOUBLE_EQ(c.r, 0.3);
  EXPECT_DOUBLE_EQ(c.b, 0.5);
  for (size_t i = 0; i < picture->pixels.size(); i += 4) picture->pixels[i + 3] = picture->pixels[i] = 255;
  cinema::CompositePictures(state, c, 120, 120);
  EXPECT_DOUBLE_EQ(c.r, 1);
  EXPECT_DOUBLE_EQ(c.g, 0);
}

// 0.5 encodes to about 187.5 and rounds to 188, while 0.0031 lies in the linear part of the curve:
// 0.0031 x 12.92 x 255 = 10.2. NaN fails every comparison, so a plain clamp may let it through to
// an integer conversion or a table index; it has to end as 0.
TEST(TestPatternSampling, SrgbTablesEncodeAndNeverLeaveTheirRange) {
  EXPECT_EQ(cinema::LinearToSrgbByte(0.5), 188);
  EXPECT_EQ(cinema::LinearToSrgbTable()[2048], 188);
  EXPECT_EQ(cinema::LinearToSrgbByte(0.0031), 10);
  EXPECT_EQ(cinema::LinearToSrgbByte(2.0), 255);
  EXPECT_EQ(cinema::LinearToSrgbByte(-1), 0);
  EXPECT_EQ(cinema::LinearToSrgbByte(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_DOUBLE_EQ(cinema::SrgbToLinearLookup(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_DOUBLE_EQ(cinema::SrgbToLinearLookup(1), 1);
}

TEST(TestPatternSampling, SupersamplingAveragesThreeByThreeTapsForFootprintTwenty) {
  // A vertical 1-px line at x = 960.5 only; with taps 6.67 apart around x = 960.5 only the middle
  // column of taps (3 of 9) lands on it.
  cinema::TestPatternRenderState state;
  state.params = Only(&TestPatternParams::showCentreCross);
  state.params.crossColour = {1, 1, 1};
  const PatternColour tapAtLine = cinema::SampleTestPattern(state, state.params, 960.5, 200, 20.0 / 3);
  const PatternColour tapBeside = cinema::SampleTestPattern(state, state.params, 960.5 + 20.0 / 3, 200, 20.0 / 3);
  // The footprint 20 gives three taps per axis, each with a filter of 20 / 3. A tap on the line
  // has coverage 0.5 / 6.67 + 0.5 = 0.575 and one beside it 0, so the mean is 3 x 0.575 / 9, about
  // 0.19.
  const PatternColour mean = cinema::SampleSupersampled(state, 960.5, 200, 20);
  EXPECT_NEAR(mean.r, (3 * tapAtLine.r + 6 * tapBeside.r) / 9, 1e-12);
  EXPECT_GT(mean.r, 0);
}

// The point (5, -3) lies beyond the edge along y = 0, and its nearest point on the triangle is (5,
// 0), hence the distance 3.
TEST(TestPatternSampling, TriangleDistanceIsNegativeInside) {
  EXPECT_LT(cinema::TriangleSignedDistance(0, 0, 10, 0, 0, 10, 2, 2), 0);
  EXPECT_NEAR(cinema::TriangleSignedDistance(0, 0, 10, 0, 0, 10, 5, -3), 3, 1e-12);
}

}  // namespace
