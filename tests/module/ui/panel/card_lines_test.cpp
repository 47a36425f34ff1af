// The model data card's lines and value formatters, straight from a catalogue snapshot.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "comma_locale.h"
#include "config_panel_fixture.h"
#include "ui/panel/card_lines.h"

using namespace cinema;

namespace {

// Checks the card's text in two layers: the formatters with plain numbers, then the lines built
// from catalogue records. ValueOf finds a line by its label and records a failure when there is
// none, because the empty string it then returns would otherwise look like a value that is merely
// missing.
std::string ValueOf(const std::vector<DatasheetLine>& lines, const std::string& label) {
  for (const DatasheetLine& line : lines) {
    if (line.label == label) return line.value;
  }
  ADD_FAILURE() << "no line " << label;
  return {};
}

TEST(SpecCardFormatters, ValuesCountsAndLumenPairs) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string got, want;
  } cases[] = {
      {FormatCardValue(0, "%.1f kg"), "0.0 kg"},
      {FormatCardValue(-1, "%.1f kg"), ""},
      {FormatCardValue(nan, "%.0f W"), ""},
      {FormatCardValue(inf, "%.0f W"), ""},
      {FormatCardCount(0, ":1"), ""},
      {FormatCardCount(2000000, ":1"), "2000000:1"},
      {FormatCardLumenPair(5000, -1, " lm"), "5000 / N.C"},
      {FormatCardLumenPair(5000, 4800, " lm"), "5000 / 4800 lm"},
      {FormatCardLumenPair(-1, 4800, " lm"), "N.C / 4800"},
      {FormatCardLumenPair(nan, -1, " lm"), ""},
      {FormatCardSize(0.6, 0.25, 0.55), "60 x 25 x 55"},
      {FormatCardSize(0.6, 0, 0.55), ""},
      {FormatCardSize(1e307, 0.25, 0.55), ""},  // finite in metres, not in centimetres
      {FormatCardSize(0.6, nan, 0.55), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(SpecCardFormatters, HugeValuesAreWholeAndUseTheDecimalPoint) {
  locale_test::ScopedCommaLocale comma;
  // Without the comma locale in force the decimal point check below would prove nothing.
  ASSERT_TRUE(comma.Active()) << comma.Why();
  const std::string huge = FormatCardValue(1e300, "%.0f lm");
  EXPECT_EQ(huge.size(), 301u + 3u);  // 301 digits and " lm": nothing cut
  EXPECT_EQ(FormatCardValue(2.5, "%.1f kg"), "2.5 kg");
}

TEST(SpecCardLines, TwelveLinesOfAFullModel) {
  const auto db = config_panel_test::LoadCardCatalogue();
  std::vector<DatasheetLine> lines;
  ASSERT_TRUE(BuildSpecCardLines(*db, config_panel_test::kFull, lines));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines.front().label, "RESOLUTION");
  EXPECT_EQ(lines.back().label, "SIZE (CM)");
  EXPECT_EQ(ValueOf(lines, "RESOLUTION"), "1920 x 1080");
  EXPECT_EQ(ValueOf(lines, "RATIO"), "1.78:1");
  EXPECT_EQ(ValueOf(lines, "CHIP"), "DLP");
  EXPECT_EQ(ValueOf(lines, "LUMENS (ISO / ANSI)"), "5000 / 4800 lm");
  EXPECT_EQ(ValueOf(lines, "ECO (ISO / ANSI)"), "N.C / 4800");
  EXPECT_EQ(ValueOf(lines, "CONTRAST"), "2000000:1");
  EXPECT_EQ(ValueOf(lines, "WEIGHT"), "0.0 kg");
  EXPECT_EQ(ValueOf(lines, "SIZE (CM)"), "60 x 25 x 55");
  // The eco pair lacks its ISO half and the weight is 0, yet neither counts as missing: only a
  // line with an empty value does.
  EXPECT_EQ(CountMissingCardValues(lines), 0);
}

TEST(SpecCardLines, MissingValuesAreEmptyAndCounted) {
  const auto db = config_panel_test::LoadCardCatalogue();
  std::vector<DatasheetLine> lines;
  ASSERT_TRUE(BuildSpecCardLines(*db, config_panel_test::kGaps, lines));
  EXPECT_EQ(ValueOf(lines, "CHIP"), "");      // "2a" is no id
  EXPECT_EQ(ValueOf(lines, "CONTRAST"), "");  // 0
  EXPECT_EQ(ValueOf(lines, "WEIGHT"), "");    // -1
  EXPECT_EQ(ValueOf(lines, "LUMENS (ISO / ANSI)"), "5000 / N.C");
  // Chip, contrast and weight make the three; the half-filled lumen pair is not among them.
  EXPECT_EQ(CountMissingCardValues(lines), 3);
}

TEST(SpecCardLines, UnknownOrNoModelGivesNoLines) {
  const auto db = config_panel_test::LoadCardCatalogue();
  // Starts with a line in it, to show that a failed build also clears what the caller passed in.
  std::vector<DatasheetLine> lines{{"x", "y"}};
  EXPECT_FALSE(BuildSpecCardLines(*db, 0, lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(BuildSpecCardLines(*db, 999, lines));
}

}  // namespace
