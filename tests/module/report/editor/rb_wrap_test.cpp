// Wrapping of UI texts and the caret's place in wrapped lines: paragraphs, word breaks, breaks
// inside a word by whole UTF-8 characters, and widths of 0, below 0 and NaN.
#include <cmath>
#include <limits>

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
