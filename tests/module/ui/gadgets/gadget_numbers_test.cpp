// The Calculation Block's and the throw-ratio scale's host-free numbers: geometry, computed
// columns, editor filters, ruler mapping, ticks and whole C-locale texts.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "comma_locale.h"
#include "ui/gadgets/gadget_numbers.h"

using namespace cinema;

namespace {

// Checks the functions that turn block and scale values into pixel positions, texts and ticks,
// calling them directly without booting a host. Most tests walk a table of inputs and expected
// results. They come in two kinds: exact results for ordinary values, and bounded or empty ones
// for NaN, infinite, huge or out-of-range input. Scene supplies the block values that the honour
// tests share and then alter.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Fixed-metrics font: 7 px a character, "Distance from target" is the widest name (140 px).
constexpr int kWidestName = 140;

TEST(BlockGeometry, FollowsTheWidth) {
  struct Case {
    // At width 300 the label takes 150; three columns of 37 and a last one of 39 fill the other
    // 150, so the last column absorbs the division's remainder. The field ends at the right edge
    // too: 225 + 75 = 300. At 400 the label stops at 156 instead of growing to half.
    int w, labelWidth, fieldX, fieldW, colW, lastColW;
  } cases[] = {{150, 75, 112, 38, 18, 21}, {300, 150, 225, 75, 37, 39}, {400, 156, 278, 122, 61, 61}};
  for (const Case& c : cases) {
    const BlockGeometry g = ComputeBlockGeometry(c.w, kWidestName);
    EXPECT_EQ(g.labelWidth, c.labelWidth) << c.w;
    EXPECT_EQ(g.fieldX, c.fieldX) << c.w;
    EXPECT_EQ(g.fieldW, c.fieldW) << c.w;
    EXPECT_EQ(g.colW, c.colW) << c.w;
    EXPECT_EQ(g.lastColW, c.lastColW) << c.w;
  }
}

TEST(BlockGeometry, ModeButtonsAtWidth300) {
  const BlockGeometry g = ComputeBlockGeometry(300, kWidestName);
  struct Case {
    // Pixel 149 still belongs to the 150 px label and gives 0. The first button starts at 150, and
    // 187, which is 150 + 37, still counts as mode 1.
    int x, mode;
  } cases[] = {{149, 0}, {150, 1}, {187, 1}, {188, 2}, {299, 4}};
  for (const Case& c : cases) EXPECT_EQ(ModeButtonAt(g, 300, c.x), c.mode) << c.x;
}

TEST(BlockRows, OrderPutsTheDrivingRowFirstAndDamagedModesReadOne) {
  // Each line pairs with the mode at the same index below, the last with the invalid mode 0. The
  // rows behind the driving one aren't sorted: mode 3 gives 2, 1, 0, 3.
  const int expected[5][4] = {{0, 1, 2, 3}, {1, 0, 2, 3}, {2, 1, 0, 3}, {3, 1, 0, 2}, {0, 1, 2, 3}};
  const int modes[] = {1, 2, 3, 4, 0};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(BlockRowOrder(modes[i])[j], expected[i][j]);
  // Values beyond either end become 1, not the nearest valid mode: 5 doesn't turn into 4.
  for (int mode : {0, 5, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    EXPECT_EQ(ClampDrivingMode(mode), 1);
}

// Lengths are in centimetres. Mode 1 scales by 250 / 400 = 0.625: 600 becomes 3.75 m, 2 mm becomes
// 1.25 mm, and the light rises to 100 / 0.625² = 256 lux. Mode 3 scales by 1 / 2 from the pixel
// sizes and mode 4 by the root of 100 / 400, also 0.5, so both give the same column.
BlockValues Scene(int mode) {
  BlockValues v;
  v.drivingMode = mode;
  v.width = 400;
  v.pixelSize = 2;
  v.targetPixelSize = 1;
  v.distance = 600;
  v.illuminance = 100;
  v.targetIlluminance = 400;
  v.targetWidth = 250;
  return v;
}

TEST(BlockHonour, ColumnsPerMode) {
  struct Case {
    int mode;
    const char* cells[4];
  } cases[] = {
      {1, {"2.50 m", "3.75 m", "1.25 mm", "256 lux"}},
      {2, {"", "", "", ""}},
      {3, {"2.00 m", "3.00 m", "1.00 mm", "400 lux"}},
      {4, {"2.00 m", "3.00 m", "1.00 mm", "400 lux"}},
  };
  for (const Case& c : cases)
    for (int row = 0; row < 4; ++row) EXPECT_EQ(BlockHonourText(Scene(c.mode), row), c.cells[row]) << c.mode << row;
  // Mode 2 leaves only the honour column blank; the scene column still shows the 600 cm.
  EXPECT_EQ(BlockSceneText(Scene(2), 1), "6.00 m");
}

TEST(BlockHonour, FallbacksWithoutPixelSizeOrWidth) {
  BlockValues v = Scene(3);
  // With no pixel size there is no ratio to scale by, so width and illuminance show their own
  // scene values.
  v.pixelSize = 0;
  EXPECT_EQ(BlockHonourText(v, 0), "4.00 m");
  EXPECT_EQ(BlockHonourText(v, 3), "100 lux");
  v = Scene(1);
  // Here the rows part ways: without a width the distance reads zero, while the pixel size keeps
  // its unscaled 2 mm.
  v.width = 0;
  EXPECT_EQ(BlockHonourText(v, 1), "0.00 m");
  EXPECT_EQ(BlockHonourText(v, 2), "2.00 mm");
}

TEST(BlockHonour, NonFiniteCellsAreEmpty) {
  BlockValues v = Scene(1);
  // In mode 1 the target width feeds row 0, so one NaN blanks the honour, input and edit-start
  // texts alike. The infinite illuminance blanks row 3 of the scene column.
  v.targetWidth = kNaN;
  v.illuminance = kInf;
  EXPECT_EQ(BlockHonourText(v, 0), "");
  EXPECT_EQ(BlockSceneText(v, 3), "");
  EXPECT_EQ(BlockInputText(v, 0), "");
  EXPECT_EQ(BlockEditStartText(v, 0), "");
}

TEST(BlockEditor, AcceptsDigitsOneSeparatorAndALeadingMinus) {
  struct Case {
    // The filter judges the text as it stands before the typing: with all of "2.00" selected a
    // point is still refused, although it would replace the old one. Comma and point count as the
    // same separator, and a minus is taken only at position 0 when none is there.
    const char* text;
    int selStart, selLength;
    char ch;
    bool accepted;
  } cases[] = {{"1", 1, 0, '5', true},   {"1.5", 3, 0, ',', false}, {"15", 2, 0, '.', true},
               {"15", 0, 0, '-', true},  {"15", 1, 0, '-', false},  {"-15", 0, 0, '-', false},
               {"15", 2, 0, 'a', false}, {"2.00", 0, 4, '.', false}};
  for (const Case& c : cases)
    EXPECT_EQ(BlockAcceptsCharacter(c.text, c.selStart, c.selLength, c.ch), c.accepted) << c.text << c.ch;
  const std::string full(kMaxEditorBytes, '1');
  // A full text takes no further byte, but replacing a selected one leaves the length unchanged
  // and is allowed.
  EXPECT_FALSE(BlockAcceptsCharacter(full, 32, 0, '1'));
  EXPECT_TRUE(BlockAcceptsCharacter(full, 0, 1, '1'));
}

TEST(NumberTexts, ReadInTheCLocaleWhateverTheProcessLocale) {
  locale_test::ScopedCommaLocale comma;
  // Without an active comma locale the cases below would prove nothing, so the test fails here and
  // gives the reason.
  ASSERT_TRUE(comma.Active()) << comma.Why();
  struct Case {
    // Leading spaces are skipped and reading ends at the first foreign character, so " 2.5x" is
    // 2.5. A sign or a point with no digit isn't a number.
    const char* text;
    bool read;
    double value;
  } cases[] = {{"1,5", true, 1.5}, {"1.5", true, 1.5},       {" 2.5x", true, 2.5}, {"-5", true, -5},
               {"-", false, 0},    {".", false, 0},          {"", false, 0},       {"0.0001", true, 0.0001},
               {"-.5", true, -0.5}};
  for (const Case& c : cases) {
    double v = 99;
    EXPECT_EQ(ReadDecimalPrefix(c.text, v), c.read) << c.text;
    if (c.read) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(FormatFixed(1.5, 2, "m"), "1.50 m");
}

TEST(NumberTexts, HugeNumbersAreWholeAndNonFiniteOnesADash) {
  double v = 7;
  // 400 nines exceed the largest double; the read is refused and v keeps its 7.
  EXPECT_FALSE(ReadDecimalPrefix(std::string(400, '9'), v));
  EXPECT_EQ(v, 7);
  // A width of 1e40 cm in metres: every digit before the point, the decimals and the unit.
  EXPECT_EQ(FormatFixed(1e40 / 100, 2, "m"), "99999999999999997748809823456034029568.00 m");
  // The longest text of all is whole too, and reads back as its value.
  const std::string longest = FormatFixed(-DBL_MAX, 17);
  // A sign, 309 digits, the point and 17 decimals: 328 bytes.
  EXPECT_EQ(longest.size(), kMaxNumberTextBytes);
  ASSERT_TRUE(ReadDecimalPrefix(longest, v));
  EXPECT_EQ(v, -DBL_MAX);
  // 301 digits plus ".0": of the nine decimals the trailing zeros go, except one.
  EXPECT_EQ(FormatTickLabel(1e300, 9, true).size(), 303u);
  EXPECT_EQ(FormatFixed(kNaN, 2), "-");
  EXPECT_EQ(FormatScaleValue(-kInf), "-");
}

// Every text of the block at huge values reads back as the value it shows, its unit after it: no
// text is cut to another number.
TEST(BlockTexts, HugeValuesShowTheirWholeNumber) {
  BlockValues v;
  // Equal scene and target values make the scale 1 in the scaling modes, so the honour column must
  // match the scene one. Lengths of 1e40 cm read as 1e38 in metres.
  v.width = v.targetWidth = v.distance = 1e40;
  v.pixelSize = v.targetPixelSize = 1e40;
  v.illuminance = v.targetIlluminance = 1e300;
  const char* units[4] = {" m", " m", " mm", " lux"};
  const double scene[4] = {1e38, 1e38, 1e40, 1e300};
  for (int mode = 1; mode <= 4; ++mode) {
    v.drivingMode = mode;
    for (int row = 0; row < 4; ++row) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", row " + std::to_string(row));
      // The honour column has none in mode 2.
      std::vector<std::string> texts = {BlockSceneText(v, row), BlockInputText(v, row),
                                        BlockEditStartText(v, row) + units[row]};
      if (mode != 2) texts.push_back(BlockHonourText(v, row));
      for (const std::string& text : texts) {
        // Guards the subtraction below: a text shorter than its unit would wrap the unsigned size
        // and make substr throw. A bare unit without a number is refused too.
        ASSERT_GT(text.size(), std::string(units[row]).size());
        EXPECT_EQ(text.substr(text.size() - std::string(units[row]).size()), units[row]) << text;
        double read = 0;
        ASSERT_TRUE(ReadDecimalPrefix(text, read)) << text;
        EXPECT_DOUBLE_EQ(read, scene[row]) << text;
      }
    }
  }
}

TEST(ScaleMapping, PressesAtWidth150) {
  struct Case {
    int x;
    double ratio;
  } cases[] = {{10, 0.5}, {140, 2.0}, {75, 1.0}, {0, 0.5}, {149, 2.0}};
  for (const Case& c : cases) {
    // The scale has a 10 px margin on each side, leaving 130 px at width 150. The mapping is
    // logarithmic: x = 75 gives t = 65 / 130 = 0.5 and the ratio 1.0, where a linear one would
    // give 1.25. Presses in the margins fall outside 0 to 1, so the result is clamped.
    const double t = static_cast<double>(c.x - 10) / ScaleSpan(150);
    EXPECT_NEAR(std::clamp(ScalePositionToRatio(t, 0.5, 2.0), 0.5, 2.0), c.ratio, 1e-9) << c.x;
  }
  // A value that can't be placed goes to the left end, as does any value on a non-finite range;
  // one above the maximum stops at the right end.
  EXPECT_EQ(ScaleColumn(kNaN, 0.5, 2.0, 150), 10);
  EXPECT_EQ(ScaleColumn(100, 0.5, 2.0, 150), 140);
  EXPECT_EQ(ScaleColumn(1.0, kNaN, kInf, 150), 10);
}

TEST(ScaleTicks, LinearAndDecadeRanges) {
  struct Case {
    double mn, mx;
    std::vector<double> values;
    // 0 marks a list without even spacing, such as 0.5, 0.7, 1, 2. Both ends of the range are
    // ticks in either kind.
    double step;
  } cases[] = {
      {0.8, 2.0, {0.8, 1.0, 1.2, 1.4, 1.6, 1.8, 2.0}, 0.2},
      {0.5, 2.0, {0.5, 0.7, 1, 2.0}, 0},
      {0.3, 15, {0.3, 0.5, 0.7, 1, 2, 3, 5, 7, 10, 15}, 0},
  };
  for (const Case& c : cases) {
    const ScaleTicks t = ComputeScaleTicks(c.mn, c.mx);
    // Must stop on a mismatch, as the loop indexes both lists by the same i.
    ASSERT_EQ(t.values.size(), c.values.size()) << c.mn;
    for (std::size_t i = 0; i < t.values.size(); ++i) EXPECT_NEAR(t.values[i], c.values[i], 1e-9);
    EXPECT_NEAR(t.step, c.step, 1e-12);
  }
  EXPECT_EQ(ComputeScaleTicks(0.8, 2.0).decimals, 1);
}

TEST(ScaleTicks, BoundedOnHugeAndNonFiniteRanges) {
  // Doubles near 1e17 lie 16 apart, so nothing fits between these two ends and adding a smaller
  // step might never move forward.
  const ScaleTicks close = ComputeScaleTicks(1e17, 1e17 + 16);
  EXPECT_LE(close.values.size(), 2u);
  EXPECT_EQ(close.values.back(), 1e17 + 16);
  // 600 decades get two ticks instead of a list that grows with the range.
  const ScaleTicks wide = ComputeScaleTicks(1e-300, 1e300);
  EXPECT_EQ(wide.values.size(), 2u);
  EXPECT_TRUE(ComputeScaleTicks(kNaN, 2).values.empty());
  EXPECT_TRUE(ComputeScaleTicks(0.5, kInf).values.empty());
  EXPECT_LE(ComputeScaleTicks(1, 1 + 1e-12).decimals, kMaxTickDecimals);
}

TEST(ScaleTexts, TickLabels) {
  EXPECT_EQ(FormatTickLabel(2.5, 3, true), "2.5");
  EXPECT_EQ(FormatTickLabel(2.0, 3, true), "2.0");
  EXPECT_EQ(FormatTickLabel(1.2, 1, false), "1.2");
  // The adaptive form drops decimals as the value grows: two at 0.5, one at 2 and none at 15.
  EXPECT_EQ(FormatTickLabelAdaptive(0.5), "0.50");
  EXPECT_EQ(FormatTickLabelAdaptive(2), "2.0");
  EXPECT_EQ(FormatTickLabelAdaptive(15), "15");
  EXPECT_TRUE(IsDecadeTick(10));
  EXPECT_FALSE(IsDecadeTick(2));
  EXPECT_FALSE(IsDecadeTick(kNaN));
}

TEST(ScaleEditor, TypingAndPasteFilters) {
  EXPECT_TRUE(ScaleAcceptsCharacter("1", '.'));
  EXPECT_FALSE(ScaleAcceptsCharacter("1.2", ','));
  EXPECT_FALSE(ScaleAcceptsCharacter("1", 'a'));
  // The first separator stays, while letters and later separators are dropped.
  EXPECT_EQ(FilterScalePaste("12a.3.4,5", ""), "12.345");
  // The second argument is the text already there; its point uses up the one separator, so the
  // pasted 1.5 loses its own.
  EXPECT_EQ(FilterScalePaste("1.5", "2.0"), "15");
  EXPECT_EQ(FilterScalePaste(std::string(400, '7'), "").size(), kMaxPasteBytes);
  // 30 bytes are present and only two more fit.
  EXPECT_EQ(FilterScalePaste("123", std::string(30, '1')), "12");
}

TEST(ScaleData, LabelAndBarCountBounds) {
  char label[64];
  std::fill(label, label + 64, 'a');
  // A label that fills its buffer has no NUL, so the read must stop at the given size.
  EXPECT_EQ(ReadLensLabel(label, 64).size(), 64u);
  label[62] = '\xC3';
  label[63] = '\xA9';
  EXPECT_EQ(ReadLensLabel(label, 64).size(), 64u);
  // E2 opens a three-byte UTF-8 character that the buffer's end cuts off, so that byte is dropped.
  // The two-byte C3 A9 above fits exactly and stays.
  label[63] = '\xE2';
  EXPECT_EQ(ReadLensLabel(label, 64).size(), 63u);
  EXPECT_EQ(ClampBarCount(-3), 0);
  EXPECT_EQ(ClampBarCount(1000), 24);
}

TEST(Pixels, NearestIndexAndClamping) {
  // 15 is equally far from 10 and 20, and the earlier index wins. The last argument is returned
  // only for an empty list.
  EXPECT_EQ(NearestIndex({10, 20, 30}, 15, -1), 0);
  EXPECT_EQ(NearestIndex({10, 20, 30}, 26, -1), 2);
  EXPECT_EQ(NearestIndex({}, 5, 3), 3);
  EXPECT_EQ(ToPixel(kNaN), 0);
  // Limited before it becomes an integer, since converting a double beyond the integer range is
  // undefined in C++.
  EXPECT_EQ(ToPixel(1e300), 1000000);
}

}  // namespace
