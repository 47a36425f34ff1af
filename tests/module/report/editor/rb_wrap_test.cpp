// Wrapping of UI texts and the caret's place in wrapped lines: paragraphs, word breaks, breaks
// inside a word by whole UTF-8 characters, and widths of 0, below 0 and NaN; in the proportional
// font, the same breaks as measuring every prefix, and a word or a paragraph of short words of
// 100,000 characters, in narrow and in wide lines, measured only a few dozen times over; the search
// for a break reads only its own line.
#include <cmath>
#include <limits>

#include "clipmap_control.h"
#include "rb_editor_state_fixture.h"

using namespace cinema;
using editor_test::EditorFixture;

namespace {

class WrapTest : public EditorFixture {};

constexpr double kSize = 13;

}  // namespace

TEST_F(WrapTest, LinesFollowParagraphsWordsAndWholeCharacters) {
  RbEditor editor;
  Begin(editor, 50, 50);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* text;
    double widthInChars;  // NaN and negatives taken as they are
    RbTextLines lines;
  };
  const Case cases[] = {
      {"", 10, {{0, 0}}},
      {"ab\n", 10, {{0, 2}, {3, 3}}},
      {"\n\n", 10, {{0, 0}, {1, 1}, {2, 2}}},
      {"aaa bbb ccc", 7.5, {{0, 7}, {8, 11}}},
      {"aaa bbb ccc", 100, {{0, 11}}},
      {"abcdef", 2.5, {{0, 2}, {2, 4}, {4, 6}}},
      {"ab cd", 0, {{0, 1}, {1, 2}, {3, 4}, {4, 5}}},
      {"ab cd", -5, {{0, 1}, {1, 2}, {3, 4}, {4, 5}}},
      {"ab", nan, {{0, 1}, {1, 2}}},
      // Two-byte characters are never split, even when not one fits.
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 1.5, {{0, 2}, {2, 4}, {4, 6}}},
      {"\xC3\xA9\xC3\xA9", 0, {{0, 2}, {2, 4}}},
      // A byte that starts no valid sequence is one character; so is a lead byte cut short.
      {"\xFF\xFE", 0, {{0, 1}, {1, 2}}},
      {"\xC3" "a", 0, {{0, 1}, {1, 2}}},
      {"\xE2\x82", 0, {{0, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    const double width = std::isnan(c.widthInChars) ? nan : Chars(c.widthInChars, RbFontRole::Ui, kSize);
    EXPECT_EQ(editor.WrapText(c.text, width, RbFontRole::Ui, kSize), c.lines)
        << "text '" << c.text << "' width " << c.widthInChars;
  }
}

TEST_F(WrapTest, CaretStandsInTheLastLineThatBeginsAtOrBeforeIt) {
  RbEditor editor;
  Begin(editor, 50, 50);
  const std::string text = "aaa bbb ccc";
  const RbTextLines lines = editor.WrapText(text, Chars(7.5, RbFontRole::Ui, kSize), RbFontRole::Ui, kSize);
  const double w = Chars(1, RbFontRole::Ui, kSize);
  struct Case {
    size_t caret;
    int line;
    double chars;
  };
  // The breaking space (7) still reads as the end of the first line; a caret past the end as the end.
  const Case cases[] = {{0, 0, 0}, {5, 0, 5}, {7, 0, 7}, {8, 1, 0}, {9, 1, 1}, {11, 1, 3}, {500, 1, 3}};
  for (const Case& c : cases) {
    int line = -1;
    EXPECT_NEAR(editor.CaretInLines(text, lines, c.caret, RbFontRole::Ui, kSize, &line), c.chars * w, 1e-9)
        << "caret " << c.caret;
    EXPECT_EQ(line, c.line) << "caret " << c.caret;
  }
}

namespace {

// The wrapping rule as first written: every candidate end and every character of a cut word measured
// from the line's start. The editor must break exactly where it does.
RbTextLines WrapByEveryPrefix(RbCanvas& canvas, const std::string& text, double maxWidth, int role, double size) {
  RbTextLines lines;
  auto fits = [&](size_t begin, size_t end) {
    return (end > begin ? canvas.TextWidth(text.substr(begin, end - begin), role, size) : 0) <= maxWidth;
  };
  size_t paragraph = 0;
  while (true) {
    size_t pe = text.find('\n', paragraph);
    if (pe == std::string::npos) pe = text.size();
    if (paragraph == pe) lines.emplace_back(pe, pe);
    size_t pos = paragraph;
    while (pos < pe) {
      const size_t start = pos;
      size_t last = std::string::npos, from = pos;
      while (true) {
        size_t candidate = text.find(' ', from);
        if (candidate == std::string::npos || candidate > pe) candidate = pe;
        if (!fits(start, candidate)) break;
        last = candidate;
        if (candidate >= pe) break;
        from = candidate + 1;
      }
      if (last != std::string::npos) {
        lines.emplace_back(start, last);
        pos = last >= pe ? pe : last + 1;
        continue;
      }
      size_t end = start + RbCharLength(text, start, pe);
      while (end < pe && text[end] != ' ') {
        const size_t next = end + RbCharLength(text, end, pe);
        if (!fits(start, next)) break;
        end = next;
      }
      lines.emplace_back(start, end);
      pos = end < pe && text[end] == ' ' ? end + 1 : end;
    }
    if (pe >= text.size()) break;
    paragraph = pe + 1;
  }
  if (lines.empty()) lines.emplace_back(0, 0);
  return lines;
}

// The installed proportional font, with its kerning.
class ProportionalWrapTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    cinema_test::Fonts::SetMode(cinema_test::FontMode::Normal);
  }
};

}  // namespace

TEST_F(ProportionalWrapTest, BreaksFallWhereEveryPrefixMeasuredPutsThem) {
  RbEditor editor;
  Begin(editor, 400, 100);
  // Longer than the wrapping's first look ahead, with kerning pairs and two-byte characters.
  const char* const pieces[] = {"A", "V", "W", "a", "T", "o", "\xC3\xA9"};
  std::string longWord;
  for (int i = 0; i < 300; ++i) longWord += pieces[i % 7];
  const std::string texts[] = {
      "",
      "To AVA, Wally: LT. Type 7 \"quoted\" - yes.",
      "The projector stands 12.5 m from the screen; its lens shift reaches 50 % up.",
      "  two  spaces  between   words and a trailing one ",
      "first paragraph\n\nthird after an empty one\n",
      "Sch\xC3\xB6n \xE2\x82\xAC 5 \xE2\x80\x94 caf\xC3\xA9 na\xC3\xAFve \xF0\x9F\x8E\xA5 \xD0\x96\xD0\xB8\xD0\xB2\xD0\xBE",
      longWord,
      "short " + longWord + " short again " + longWord.substr(0, 90),
      "e\xCC\x81\xCC\x81\xCC\x81 combining marks and \xFF stray \xC3 bytes",
      std::string(200, ' ') + "x",
      std::string(150, 'i') + " " + std::string(150, 'W'),
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double widths[] = {nan, -3, 0, 4, 9, 33.5, 80, 141, 260, 1000};
  for (const int role : {static_cast<int>(RbFontRole::Ui), static_cast<int>(RbFontRole::UiSemibold)}) {
    for (const double size : {9.0, 13.0, 24.0}) {
      for (const std::string& text : texts) {
        for (const double width : widths) {
          EXPECT_EQ(editor.WrapText(text, width, role, size), WrapByEveryPrefix(canvas, text, width, role, size))
              << "role " << role << " size " << size << " width " << width << " text '" << text.substr(0, 40) << "'";
        }
      }
    }
  }
}

TEST_F(ProportionalWrapTest, AWordOfAHundredThousandCharactersIsMeasuredAboutOnce) {
  RbEditor editor;
  Begin(editor, 400, 100);
  std::string word;
  for (int i = 0; i < 100000; ++i) word += static_cast<char>('a' + (i * 7) % 26);
  const double width = 260, size = 13;
  const cinema::UInt64 before = cinema_test::ClipMaps::MeasuredCharacters();
  const RbTextLines lines = editor.WrapText(word, width, RbFontRole::Ui, size);
  const cinema::UInt64 measured = cinema_test::ClipMaps::MeasuredCharacters() - before;
  // Measuring each line a few dozen times over at most; every prefix from every line start would
  // measure the rest of the word once per line (about 100,000 x 2,500 / 2 characters).
  EXPECT_LE(measured, 40u * word.size());
  // The lines cover the word in order; each fits and could take no further character.
  ASSERT_GT(lines.size(), 100u);
  size_t at = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].first, at) << i;
    ASSERT_GT(lines[i].second, lines[i].first) << i;
    const std::string line = word.substr(lines[i].first, lines[i].second - lines[i].first);
    EXPECT_LE(canvas.TextWidth(line, RbFontRole::Ui, size), width) << i;
    if (i + 1 < lines.size()) {
      EXPECT_GT(canvas.TextWidth(line + word[lines[i].second], RbFontRole::Ui, size), width) << i;
    }
    at = lines[i].second;
  }
  EXPECT_EQ(at, word.size());
}


namespace {

// Checks that the lines cover the paragraph in order and each is as long as the rule makes it: it
// fits, and ends where taking the next word (at a space) or the next character (inside a word) would
// not fit.
void ExpectLinesFillTheWidth(RbCanvas& canvas, const std::string& text, const RbTextLines& lines, double width,
                             int role, double size) {
  size_t at = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].first, at) << i;
    ASSERT_GT(lines[i].second, lines[i].first) << i;
    const std::string line = text.substr(lines[i].first, lines[i].second - lines[i].first);
    EXPECT_LE(canvas.TextWidth(line, role, size), width) << i;
    const size_t end = lines[i].second;
    if (i + 1 < lines.size()) {
      const bool atSpace = text[end] == ' ';
      size_t further = end + 1;
      if (atSpace) {
        further = text.find(' ', end + 1);
        if (further == std::string::npos) further = text.size();
      }
      EXPECT_GT(canvas.TextWidth(text.substr(lines[i].first, further - lines[i].first), role, size), width) << i;
      at = atSpace ? end + 1 : end;
    } else {
      at = end;
    }
  }
  EXPECT_EQ(at, text.size());
}

}  // namespace

TEST_F(ProportionalWrapTest, WideLinesAndParagraphsOfShortWordsAreMeasuredAFewTimesOver) {
  std::string word, shortWords;
  for (int i = 0; i < 100000; ++i) word += static_cast<char>('a' + (i * 7) % 26);
  // Words of one to seven letters, one blank between them.
  for (int i = 0; shortWords.size() < 100000; ++i) {
    if (!shortWords.empty()) shortWords += ' ';
    shortWords += word.substr(static_cast<size_t>(i) % 1000, 1 + static_cast<size_t>(i) % 7);
  }
  shortWords.resize(100000);
  if (shortWords.back() == ' ') shortWords.back() = 'x';
  struct Case {
    const char* what;
    const std::string* text;
    double width;  // px; 5000 holds about 770 characters at 13 px
  };
  const Case cases[] = {
      {"one word, wide lines", &word, 5000},
      {"short words, narrow lines", &shortWords, 260},
      {"short words, wide lines", &shortWords, 5000},
  };
  const double size = 13;
  for (const Case& c : cases) {
    RbEditor editor;
    Begin(editor, 400, 100);
    const cinema::UInt64 before = cinema_test::ClipMaps::MeasuredCharacters();
    const RbTextLines lines = editor.WrapText(*c.text, c.width, RbFontRole::Ui, size);
    const cinema::UInt64 measured = cinema_test::ClipMaps::MeasuredCharacters() - before;
    // Doubling steps and bisection measure each line about a dozen times over; stepping a character
    // or a word at a time measures a line of n characters about n / 2 or n / 10 times over.
    EXPECT_LE(measured, 20u * c.text->size()) << c.what;
    ASSERT_GT(lines.size(), 100u) << c.what;
    ExpectLinesFillTheWidth(canvas, *c.text, lines, c.width, RbFontRole::Ui, size);
  }
}

// What the search for a break reads, not only what it measures: each line's search reads the text
// from that line's start on, never the lines before it, and the whole text about once or twice over.
// A search that read back over the text before the line (to the last space of an earlier line) would
// break in the same places with the same measurements, but read a long word once per line.
TEST_F(ProportionalWrapTest, TheSearchForABreakReadsOnlyItsOwnLine) {
  RbEditor editor;
  Begin(editor, 400, 100);
  std::string word;
  for (int i = 0; i < 3000; ++i) word += static_cast<char>('a' + (i * 7) % 26);
  const struct {
    const char* what;
    std::string text;
    double width;
  } cases[] = {
      {"a long word after short ones", "lead words " + word, 120},
      {"short words, then a word, in two paragraphs", "one two three four five six\n" + word + " tail words here", 90},
      {"blanks around a long word", "x  " + word + "  y z", 60},
      {"nothing fits", "ab cd " + word.substr(0, 40), 0},
  };
  for (const auto& c : cases) {
    const RbTextLines expected = RbWrapTextLines(&canvas, c.text, c.width, RbFontRole::Ui, kSize, {});
    size_t reads = 0, before = 0;
    const RbTextLines lines =
        RbWrapTextLines(&canvas, c.text, c.width, RbFontRole::Ui, kSize, [&](size_t lineStart, size_t byte) {
          ++reads;
          if (byte < lineStart) ++before;
        });
    EXPECT_EQ(lines, expected) << c.what;
    ASSERT_GT(lines.size(), 2u) << c.what;
    EXPECT_GT(reads, 0u) << c.what;
    EXPECT_EQ(before, 0u) << c.what;
    EXPECT_LE(reads, 3 * c.text.size()) << c.what;
  }
}
