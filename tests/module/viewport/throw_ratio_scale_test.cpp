// The throw-ratio scale: ticks and their labels, row order, bars, the log mapping, when the scale
// is shown, and what its drawing puts on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/projector_prefs.h"
#include "host_control.h"
#include "viewport/hud_layout.h"
#include "viewport/throw_ratio_scale.h"
#include "viewport_fixture.h"

namespace {

using namespace cinema;
using vellum_core::LensThrowRange;

// Checks the throw-ratio scale from its numbers to its drawing. Most tests pass lens ranges
// through the Layout helper and inspect the ThrowRatioScaleLayout it returns, whose axis ends,
// bars, tick labels and marker the coordinate functions and the drawing then work from. Tick
// choice and label text are also tested directly. Orientation and bar thickness come from the
// shared preferences container rather than from arguments, so SetPref has to run before the layout
// it is meant to affect.
class ThrowRatioScaleTest : public viewport_test::ViewportTest {
 protected:
  // The two zeros before the result are the explicit axis range. They do not increase, so the axis
  // spans the candidates' own ranges; ExplicitRangeHoldsTheAxis passes real limits instead.
  ThrowRatioScaleLayout Layout(const std::vector<LensThrowRange>& candidates, Float ratio = 1, Int32 right = 640,
                               Int32 bottom = 480, Bool editable = true) {
    ThrowRatioScaleLayout layout;
    LayoutThrowRatioScale(candidates, ratio, editable, 0, 0, right, bottom, 0, 0, layout);
    return layout;
  }
  static void SetPref(Int32 key, Float value) { EnsurePrefsContainer()->SetFloat(key, value); }
};

// Fields are lens id, shortest ratio, longest ratio and priority. The two ranges meet at 1.2 and
// together span 0.8 to 2.0, the axis ends the marker and range tests rely on.
const std::vector<LensThrowRange> kTwoZooms = {{11, 0.8, 1.2, 0}, {12, 1.2, 2.0, 0}};

TEST_F(ThrowRatioScaleTest, TicksAndLabels) {
  struct Case {
    Float lo, hi;
    std::vector<std::string> labels;
  };
  // Ticks sit at 1, 2, 3, 5 and 7 times a power of ten. Labels keep three digits, with two
  // decimals below 10, one below 100 and none from there, so 0.3 gives "0.30", 10 gives "10.0" and
  // 100 gives "100".
  const Case cases[] = {
      {0.8, 1.5, {"1.00"}},
      {0.3, 15, {"0.30", "0.50", "0.70", "1.00", "2.00", "3.00", "5.00", "7.00", "10.0"}},
      {40, 600, {"50.0", "70.0", "100", "200", "300", "500"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> labels;
    for (Float tick : ThrowRatioScaleTicks(c.lo, c.hi)) labels.push_back(FormatThrowRatioTick(tick));
    EXPECT_EQ(labels, c.labels) << c.lo << " - " << c.hi;
  }
}

// The range ends have a 0.1 % tolerance, and a tick exactly on its edge counts. Here lo is about
// 7.007 and hi about 9.990, so 7 and 10 both lie just outside the range yet are expected.
TEST_F(ThrowRatioScaleTest, TicksAtTheToleranceEdgesCount) {
  // A range whose minimum x 0.999 is exactly 7 and whose maximum x 1.001 is exactly 10.
  Float lo = 7 / 0.999;
  while (lo * 0.999 > 7) lo = std::nextafter(lo, 0.0);
  while (lo * 0.999 < 7) lo = std::nextafter(lo, 100.0);
  Float hi = 10 / 1.001;
  while (hi * 1.001 < 10) hi = std::nextafter(hi, 100.0);
  while (hi * 1.001 > 10) hi = std::nextafter(hi, 0.0);
  // The division may round, so the loops step lo and hi one representable value at a time. Unless
  // both products are exact, the test would no longer probe the inclusive comparison.
  ASSERT_EQ(lo * 0.999, 7.0);
  ASSERT_EQ(hi * 1.001, 10.0);
  EXPECT_EQ(ThrowRatioScaleTicks(lo, hi), (std::vector<Float>{7, 10}));
}

TEST_F(ThrowRatioScaleTest, HugeTickLabelsKeepEveryDigit) {
  const std::string label = FormatThrowRatioTick(1e300);
  // 1e300 is a 1 followed by 300 places, so 301 characters; a shorter fixed buffer would cut the
  // label.
  EXPECT_EQ(label.size(), 301u);
  EXPECT_EQ(std::strtod(label.c_str(), nullptr), 1e300);
  // These are the exact digits of the double nearest 1e40, which is why they are not all zeros
  // after the 1.
  EXPECT_EQ(FormatThrowRatioTick(1e40), "10000000000000000303786028427003666890752");
  // A catalogue range up to 1e300 still lays out, each label the whole number of its tick.
  const ThrowRatioScaleLayout layout = Layout({{1, 0.5, 2, 0}, {2, 1, 1e300, 0}});
  ASSERT_TRUE(layout.visible);
  ASSERT_FALSE(layout.tickLabels.empty());
  // The largest finite double has 309 digits before the decimal point, which bounds any
  // whole-number label.
  for (const String& text : layout.tickLabels) EXPECT_LE(text.GetLength(), 309);
  EXPECT_EQ(layout.tickLabels.back().ToUtf8(), label);
}

TEST_F(ThrowRatioScaleTest, StartKeysWithinTwoPercentShareARow) {
  // Short ends 1 % apart share a key: priority decides. At 3 % each keeps its own.
  const ThrowRatioScaleLayout near = Layout({{1, 1.00, 2.0, 2}, {2, 1.01, 1.5, 1}});
  ASSERT_EQ(near.bars.size(), 2u);
  // The lower priority number goes first: lens 2 with priority 1 precedes lens 1 with priority 2,
  // although lens 1 starts at the shorter ratio.
  EXPECT_EQ(near.bars[0].lensId, 2);
  EXPECT_EQ(near.bars[1].lensId, 1);
  const ThrowRatioScaleLayout apart = Layout({{1, 1.00, 2.0, 2}, {2, 1.03, 1.5, 1}});
  ASSERT_EQ(apart.bars.size(), 2u);
  EXPECT_EQ(apart.bars[0].lensId, 1);
  EXPECT_EQ(apart.bars[1].lensId, 2);
  // Rows stack across the axis: the second row starts one thickness and spacing further.
  EXPECT_DOUBLE_EQ(apart.bars[1].x0 - apart.bars[0].x0, apart.barThickness + apart.barSpacing);
}

TEST_F(ThrowRatioScaleTest, FixedLensGetsAThreePixelBarOnItsRatio) {
  // With equal short and long ends the bar would have no length on the axis, so it is widened to 3
  // pixels, centred on the ratio.
  const ThrowRatioScaleLayout layout = Layout({{1, 0.5, 0.5, 0}, {2, 0.3, 3.0, 0}});
  ASSERT_TRUE(layout.visible);
  const ThrowRatioScaleBar& fixed = layout.bars[1];  // key 0.5 sorts after 0.3
  ASSERT_EQ(fixed.lensId, 1);
  EXPECT_NEAR(fixed.y1 - fixed.y0, 3, 1e-9);
  EXPECT_NEAR((fixed.y0 + fixed.y1) / 2, ThrowRatioScaleCoordinate(layout, 0.5), 1e-9);
}

TEST_F(ThrowRatioScaleTest, NotShownWithOneLensOrASmallView) {
  EXPECT_FALSE(Layout({{1, 0.8, 1.5, 0}}).visible);
  EXPECT_FALSE(Layout(kTwoZooms, 1, 640, 119).visible);
  SetPref(PREF_SCALE_HORIZONTAL, 1);
  // From here the scale is horizontal. The 120 pixel minimum holds for height and width alike, and
  // exactly 120 by 120 is accepted.
  EXPECT_FALSE(Layout(kTwoZooms, 1, 640, 119).visible);
  EXPECT_FALSE(Layout(kTwoZooms, 1, 119, 480).visible);
  EXPECT_TRUE(Layout(kTwoZooms, 1, 120, 120).visible);
  EXPECT_FALSE(Layout({{1, 0, 0, 0}, {2, -1, 0, 0}}).visible);  // no positive range
}

TEST_F(ThrowRatioScaleTest, LogMappingAndItsInverseInBothOrientations) {
  for (Float horizontal : {0.0, 1.0}) {
    SetPref(PREF_SCALE_HORIZONTAL, horizontal);
    // The axis runs from 0.4 to 6.4, the smallest and largest ends of both lenses. Its geometric
    // middle is sqrt(0.4 x 6.4) = 1.6, which a log mapping puts halfway in pixels.
    const ThrowRatioScaleLayout layout = Layout({{1, 0.4, 1.6, 0}, {2, 1.0, 6.4, 0}});
    ASSERT_TRUE(layout.visible);
    EXPECT_EQ(layout.horizontal, horizontal != 0);
    // Vertical: the bottom end is the range minimum.
    const Float lowEnd = horizontal ? layout.axisX0 : layout.axisY1;
    const Float highEnd = horizontal ? layout.axisX1 : layout.axisY0;
    EXPECT_DOUBLE_EQ(ThrowRatioScaleCoordinate(layout, 0.4), lowEnd);
    EXPECT_NEAR(ThrowRatioScaleCoordinate(layout, 6.4), highEnd, 1e-9);
    EXPECT_NEAR(ThrowRatioScaleCoordinate(layout, 1.6), (lowEnd + highEnd) / 2, 1e-9);  // geometric middle
    for (Float ratio : {0.5, 1.0, 2.5, 6.0})
      EXPECT_NEAR(ScaleCoordinateToThrowRatio(layout, ThrowRatioScaleCoordinate(layout, ratio)), ratio, 1e-9);
  }
}

// A ratio outside the 0.8 to 2.0 axis pins the marker to the nearer end: 0.1 to the bottom, 50 to
// the top.
TEST_F(ThrowRatioScaleTest, MarkerStaysOnTheAxis) {
  const ThrowRatioScaleLayout low = Layout(kTwoZooms, 0.1);
  EXPECT_DOUBLE_EQ(low.marker, low.axisY1);
  const ThrowRatioScaleLayout high = Layout(kTwoZooms, 50);
  EXPECT_DOUBLE_EQ(high.marker, high.axisY0);
  const ThrowRatioScaleLayout inside = Layout(kTwoZooms, 1.2);
  EXPECT_DOUBLE_EQ(inside.marker, ThrowRatioScaleCoordinate(inside, 1.2));
}

TEST_F(ThrowRatioScaleTest, FixedTextMetricsWithoutAClipMap) {
  // Armed before the layout, because labels are measured while it is built. The fallback is 13
  // pixels high and 7 per character, so "0.30" is 28 wide.
  cinema_test::Faults::Arm("GeClipMap.Alloc");
  const ThrowRatioScaleLayout layout = Layout({{1, 0.3, 1.0, 0}, {2, 0.9, 15, 0}});
  ASSERT_TRUE(layout.visible);
  EXPECT_EQ(layout.textHeight, 13);
  ASSERT_FALSE(layout.tickLabels.empty());
  for (size_t i = 0; i < layout.tickLabels.size(); ++i)
    EXPECT_EQ(layout.tickLabelWidths[i], 7.0 * layout.tickLabels[i].GetLength());
}

TEST_F(ThrowRatioScaleTest, ExplicitRangeHoldsTheAxis) {
  ThrowRatioScaleLayout layout;
  LayoutThrowRatioScale(kTwoZooms, 1, true, 0, 0, 640, 480, 0.5, 4, layout);
  EXPECT_EQ(layout.rangeMin, 0.5);
  EXPECT_EQ(layout.rangeMax, 4);
  // Reuses the layout that just held 0.5 to 4, so this also shows that a rejected range falls back
  // to the lenses' 0.8 to 2.0 and not to the previous values.
  LayoutThrowRatioScale(kTwoZooms, 1, true, 0, 0, 640, 480, 4, 0.5, layout);  // not increasing: ignored
  EXPECT_EQ(layout.rangeMin, 0.8);
  EXPECT_EQ(layout.rangeMax, 2.0);
}

TEST_F(ThrowRatioScaleTest, DrawingShowsBarsMarkerAndCaption) {
  struct Case {
    Bool editable;
    int markerLines;
    Vector pen;
  };
  // An editable scale draws its marker as two white lines, a read-only one as a single grey line.
  for (const Case& c : {Case{true, 2, Vector(1, 1, 1)}, Case{false, 1, Vector(0.62, 0.62, 0.66)}}) {
    const ThrowRatioScaleLayout layout = Layout(kTwoZooms, 1.2, 640, 480, c.editable);
    ASSERT_TRUE(layout.visible);
    // Empties the list so that the second case does not count the first one's lines and bars.
    cinema_test::Viewport::ClearDisplayList(view_);
    DrawThrowRatioScale(view_, layout, 12);
    const auto ops = cinema_test::Viewport::DisplayList(view_);
    int markers = 0, captions = 0, bars = 0;
    for (const auto& op : ops) {
      EXPECT_TRUE(op.screen);
      // The scale is vertical here, so marker lines are level: both ends share one y, within a
      // pixel of the marker. The pen colour separates them from other lines.
      if (op.kind == "line" && op.pen == c.pen && op.points[0].y == op.points[1].y &&
          std::fabs(op.points[0].y - layout.marker) <= 1)
        ++markers;
      if (op.kind == "hudText" && op.text == "TR") ++captions;
      // Counts opaque polygons only, leaving translucent ones out of the bar total.
      if (op.kind == "polygon" && op.transparency == 0) ++bars;
    }
    EXPECT_EQ(markers, c.markerLines);
    EXPECT_EQ(captions, 1);
    EXPECT_EQ(bars, 4);  // two triangles per bar
  }
}

// Renders one picture per orientation for viewing; the test itself checks that a layout is visible
// and the PNG is written, not what it looks like. The lenses include a fixed one at 0.38 and
// overlapping zooms.
TEST_F(ThrowRatioScaleTest, ScalePictures) {
  const std::vector<LensThrowRange> lenses = {
      {1, 0.38, 0.38, 0}, {2, 0.75, 0.95, 0}, {3, 0.9, 1.4, 1}, {4, 1.4, 2.2, 0}, {5, 2.2, 4.4, 0}, {6, 4.2, 7.5, 0}};
  for (Float horizontal : {1.0, 0.0}) {
    SetPref(PREF_SCALE_HORIZONTAL, horizontal);
    SetPref(PREF_SCALE_THICKNESS, 6);
    ThrowRatioScaleLayout layout;
    LayoutThrowRatioScale(lenses, 1.1, true, 0, 0, 640, 480, 0, 0, layout);
    ASSERT_TRUE(layout.visible);
    cinema_test::Viewport::ClearDisplayList(view_);
    DrawThrowRatioScale(view_, layout, 3);
    const std::string name = horizontal ? "scale-horizontal.png" : "scale-vertical.png";
    EXPECT_TRUE(cinema_test::Viewport::RenderPng(view_, (OutputFolder() / name).string()));
  }
}

}  // namespace
