// Line wrapping in Helvetica metrics.
#include <gtest/gtest.h>

#include <random>

#include "report/layout/report_text_metrics.h"
#include "report/layout/report_wrap.h"

using namespace cinema;

using Lines = std::vector<std::string>;

TEST(ReportWrap, BreaksGreedilyAtBlanks) {
  const Lines lines = RbWrap("one two three four five six seven", 10, false, 60);
  // "one two" is 35.02 wide, and adding " three" would make it 60.59, just over 60.
  EXPECT_EQ(lines, (Lines{"one two", "three four", "five six", "seven"}));
  for (const std::string& line : lines) EXPECT_LE(RbTextWidth(line, 10, false), 60);
}

TEST(ReportWrap, KeepsHardBreaksEmptyLinesAndBlanks) {
  EXPECT_EQ(RbWrap("a\n\nb", 10, false, 100), (Lines{"a", "", "b"}));
  EXPECT_EQ(RbWrap("", 10, false, 100), (Lines{""}));
  // A line feed at the very end still opens a line, so an empty one follows.
  EXPECT_EQ(RbWrap("a\n", 10, false, 100), (Lines{"a", ""}));
  // A carriage return is dropped in front of a line feed and at the end of the text; in the middle
  // of a line, as in the next case, it is kept.
  EXPECT_EQ(RbWrap("a\r\nb\r", 10, false, 100), (Lines{"a", "b"}));
  EXPECT_EQ(RbWrap("a\rb", 10, false, 100), (Lines{"a\rb"}));
  EXPECT_EQ(RbWrap("one  two", 10, false, 100), (Lines{"one  two"}));
  // A tab is no place to break, although it is measured like a blank.
  EXPECT_EQ(RbWrap("one\ttwo three", 10, false, 40), (Lines{"one\ttwo", "three"}));
}

TEST(ReportWrap, CutsWordsWiderThanTheLineAtCharacterBoundaries) {
  // "abc" is 16.12 wide and a "d" would make it 21.68. The narrow "f" lets four letters into the
  // second piece, at 19.46.
  EXPECT_EQ(RbWrap("abcdefghij", 10, false, 20), (Lines{"abc", "defg", "hij"}));
  // A line takes at least one character even if it is too wide; otherwise the cutting could never
  // finish.
  EXPECT_EQ(RbWrap("\xC3\x89\xC3\x89", 100, false, 5), (Lines{"\xC3\x89", "\xC3\x89"}));  // É wider than the line
  EXPECT_EQ(RbWrap("W", 100, false, 5), (Lines{"W"}));
  EXPECT_EQ(RbWrap("ab \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 10, false, 12), (Lines{"ab", "\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}));
}

TEST(ReportWrap, FirstLineWidthAppliesOnlyToTheVeryFirstLine) {
  // The fourth argument is the width of the first line and the fifth that of the lines after it:
  // "one" fits 20, the rest gets 100.
  EXPECT_EQ(RbWrap("one two three", 10, false, 20, 100), (Lines{"one", "two three"}));
  EXPECT_EQ(RbWrap("one\ntwo three", 10, false, 20, 100), (Lines{"one", "two three"}));
  EXPECT_EQ(RbWrap("abcdefghij", 10, false, 10, 100), (Lines{"a", "bcdefghij"}));
}

namespace {

// A straightforward wrapper that measures every candidate prefix with RbTextWidth.
Lines ReferenceWrap(const std::string& text, double size, double width) {
  Lines lines;
  // Bytes of the form 10xxxxxx continue a character, so a cut is allowed only in front of the
  // others. A stray continuation byte stays with what precedes it.
  auto boundary = [&](const std::string& s, size_t i) { return (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80; };
  size_t start = 0;
  while (true) {
    const size_t feed = text.find('\n', start);
    std::string para = text.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
    if (para.empty()) {
      lines.push_back("");
    } else {
      std::vector<std::string> words;
      size_t w = 0;
      while (true) {
        const size_t b = para.find(' ', w);
        // Two blanks in a row give an empty word between them, and joining the words again
        // restores both blanks.
        words.push_back(para.substr(w, b == std::string::npos ? std::string::npos : b - w));
        if (b == std::string::npos) break;
        w = b + 1;
      }
      std::string line;
      // Tells a line without words from one that holds an empty word. Testing line.empty() instead
      // would lose a leading blank.
      bool open = false;
      for (const std::string& word : words) {
        const std::string candidate = open ? line + " " + word : word;
        if (RbTextWidth(candidate, size, false) <= width) {
          line = candidate;
        } else {
          if (open) lines.push_back(line);
          std::string piece = word;
          while (true) {
            // Counts the character starts after the first byte; 0 means a single character is
            // left, which cannot be cut further.
            size_t chars = 0;
            for (size_t i = 1; i < piece.size(); ++i) chars += boundary(piece, i);
            if (RbTextWidth(piece, size, false) <= width || chars == 0) break;
            size_t cut = 0;
            // Tries every prefix and keeps the last that fits. Stopping at the first misfit could
            // be wrong, since a prefix that ends in an unfinished sequence may measure wider than
            // a longer one.
            for (size_t i = 1; i < piece.size(); ++i) {
              if (boundary(piece, i) && RbTextWidth(piece.substr(0, i), size, false) <= width) cut = i;
            }
            if (cut == 0) {
              cut = 1;
              while (cut < piece.size() && !boundary(piece, cut)) ++cut;
            }
            lines.push_back(piece.substr(0, cut));
            piece = piece.substr(cut);
          }
          // The rest of a cut word stays open, so the words after it can still join its line.
          line = piece;
        }
        open = true;
      }
      lines.push_back(line);
    }
    if (feed == std::string::npos) break;
    // After a final line feed, start equals the text size; the next round then finds an empty
    // paragraph and adds the last empty line.
    start = feed + 1;
  }
  return lines;
}

}  // namespace

TEST(ReportWrap, AgreesWithTheStraightMeasurementOnMalformedAndMixedText) {
  // The fixed seed gives the same texts on every run, so a failing round can be repeated.
  std::mt19937 random(11);
  // No piece holds a carriage return: RbWrap drops one at the end of a line and the reference does
  // not.
  const std::vector<std::string> pieces = {"a",    "W",        " ",    "  ",  "\xC3\xA9", "\xE2\x80\x94", "\x80",
                                           "\xC3", "\xE2\x82", "\xF8", "\n",  "mm",       "\xC2\xA0",     "i",
                                           "\xF0\x81\x80"};  // "@" at the very end, "?" before more text
  // The whole text fits (its unfinished sequence is followed by a blank and counts as "?"), but the
  // candidate that ends with the sequence measures it as "@" and does not.
  const std::string unfinished = "a \xF0\x81\x80 ";
  // At size 10 the whole text is 5.56 + 2.78 + 5.56 + 2.78 = 16.68 wide, but "a @" is 18.49 and
  // exceeds 17.
  EXPECT_EQ(RbWrap(unfinished, 10, false, 17), (Lines{"a", "\xF0\x81\x80 "}));
  EXPECT_EQ(RbWrap(unfinished, 10, false, 17), ReferenceWrap(unfinished, 10, 17));
  for (int round = 0; round < 1500; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    // Widths run from 5 to 204, so some are narrower than a single "W" (9.44) and force the
    // one-character case.
    const double width = 5 + static_cast<double>(random() % 200);
    ASSERT_EQ(RbWrap(text, 10, false, width), ReferenceWrap(text, 10, width)) << round << ": " << text;
  }
}
