// WinAnsi conversion and Helvetica widths.
#include <gtest/gtest.h>

#include <random>

#include "report/layout/report_text_metrics.h"

using namespace cinema;

TEST(ReportTextMetrics, WinAnsiConversionTable) {
  struct Case {
    std::string utf8;
    std::string winAnsi;
  };
  const Case cases[] = {
      {"\xC3\xA9\xE2\x80\x93\xC3\x97", "\xE9\x96\xD7"},  // é – ×
      {"\xE2\x88\x92", "-"},                              // minus sign
      {"\xE2\x89\xA4", "<="},
      {"\xE2\x89\xA5", ">="},
      {"\xE2\x86\x92", "->"},
      {"\xE2\x86\x90", "<-"},
      {"\xE2\x89\x88", "~"},
      {"\xC2\xA0", "\xA0"},
      {"\xE2\x80\x94", "\x97"},
      {"\xE2\x82\xAC", "\x80"},
      {"\xC5\xB8", "\x9F"},           // Y diaeresis
      {"\xE2\x80\xAF", " "},           // narrow no-break space
      {"a\tb", "a b"},
      {"a\nb\rc", "abc"},
      {"\xE2\x80\xA8", "?"},           // line separator
      {"\xC2\x80", "?"},
      {"\x7F", "?"},
      {"\xD0\x94", "?"},               // Cyrillic
      {"\xE4\xB8\xAD", "?"},           // CJK
      {"\xF0\x9F\x98\x80", "?"},       // outside the BMP
      {"\x80", "?"},                   // lone continuation byte
      {"\xE2\x82" "A", "?A"},          // cut short by the next character
      {"\xF8" "b", "?b"},
      {"\xC3\xA9\xA9", "\xE9?"},       // a continuation byte too many
      {"a\xC3", "a"},                  // ends inside a sequence: its bits (3) are a control code
      {"\xC1\xA9", "i"},               // overlong forms decode arithmetically
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ToWinAnsi(c.utf8), c.winAnsi) << c.utf8;
}

TEST(ReportTextMetrics, HelveticaWidths) {
  EXPECT_DOUBLE_EQ(RbTextWidth("Helvetica", 10, false), 41.12);
  EXPECT_DOUBLE_EQ(RbTextWidth("i", 1000, false), 222);
  EXPECT_DOUBLE_EQ(RbTextWidth("i", 1000, true), 278);
  EXPECT_DOUBLE_EQ(RbTextWidth("\xC3\xAD", 1000, false), 278);  // i acute
  EXPECT_DOUBLE_EQ(RbTextWidth("\xC3\xAD", 1000, true), 278);
  EXPECT_DOUBLE_EQ(RbTextWidth("\xC3\xA9", 1000, false), RbTextWidth("e", 1000, false));
  EXPECT_DOUBLE_EQ(RbTextWidth("\xC3\x86", 1000, false), 1000);  // AE
  EXPECT_DOUBLE_EQ(RbTextWidth("\xD0\x94", 1000, false), 556);   // measured as "?"
  EXPECT_DOUBLE_EQ(RbTextWidth("\xD0\x94", 1000, true), 611);
  EXPECT_DOUBLE_EQ(RbTextWidth("'`", 1000, false), 191 + 333);
  EXPECT_DOUBLE_EQ(RbTextWidth("'`", 1000, true), 238 + 333);
  EXPECT_DOUBLE_EQ(RbTextWidth("\xC3\x87\xC3\x91", 1000, true), 722 + 722);  // Ç Ñ as C and N
  EXPECT_DOUBLE_EQ(RbTextWidth("\xE2\x80\x9C", 1000, true), 500);
  EXPECT_DOUBLE_EQ(RbTextWidth("", 10, false), 0);
}

TEST(ReportTextMetrics, SegmentUnitsAddUpToTheTextWidth) {
  // The line wrapper measures prefixes segment by segment; any byte soup must agree with the
  // straight measurement of the whole text.
  std::mt19937 random(7);
  const unsigned char alphabet[] = {'a', 'W', ' ', 0x80, 0xA9, 0xC3, 0xC9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0xF8, '\t'};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) text += static_cast<char>(alphabet[random() % sizeof alphabet]);
    for (bool bold : {false, true}) {
      long long units = 0;
      size_t pos = 0;
      while (pos < text.size()) {
        const size_t end = NextSegmentEnd(text, pos);
        units += SegmentUnits(std::string_view(text).substr(pos, end - pos), end == text.size(), bold);
        pos = end;
      }
      ASSERT_DOUBLE_EQ(static_cast<double>(units), RbTextWidth(text, 1000, bold)) << round;
      ASSERT_EQ(RbTextUnits(text, bold, false), units) << round;
      // Followed by more text: as the text measures in front of a blank.
      ASSERT_EQ(RbTextUnits(text, bold, true) + WinAnsiUnits(' ', bold), RbTextUnits(text + " ", bold, false)) << round;
    }
  }
}
