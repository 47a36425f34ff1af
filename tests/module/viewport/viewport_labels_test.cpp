// The viewport label: bitmap size and extents, the legibility rule, the cache, the font fallback and
// labels whose strip would reach past their bitmap; names up to 256 characters fitted as when every
// character is rendered, and a name of 100,000 characters drawing its end.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cinema/bitmaps.h"
#include "cinema/draw.h"
#include "viewport/viewport_labels.h"
#include "viewport_fixture.h"

namespace viewport_test {
namespace {

using namespace cinema;

class LabelTest : public ViewportTest {};

// Compares with the label's exact background colour; any other value counts as ink, including
// faint edge pixels of the text.
bool IsBackground(BaseBitmap* bmp, Int32 x, Int32 y) {
  UInt16 r = 0, g = 0, b = 0;
  bmp->GetPixel(x, y, &r, &g, &b);
  return r == 38 && g == 39 && b == 47;
}

// Whether the text is whole UTF-8: no lead byte without its continuation bytes.
bool WholeUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is
    // 14, so three; 0xF0 >> 3 is 30, so four. A continuation byte such as 0x80 gives 0 and is
    // refused.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Refuses a character cut off by the end of the text, before its missing bytes would be read.
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST_F(LabelTest, SizeExtentsStripAndMinInk) {
  ASSERT_FALSE(LabelFontBytes().empty());
  LabelBitmapCache cache;
  BaseBitmap* bmp = RenderLabelBitmap(cache, String("Projector 1"), 100, 20, 4);
  ASSERT_NE(bmp, nullptr);
  // The 100 x 20 label sits in a 128 x 32 bitmap, and the extents give the used part: 100 / 128 =
  // 0.78125 and 20 / 32 = 0.625.
  EXPECT_EQ(bmp->GetBw(), 128);
  EXPECT_EQ(bmp->GetBh(), 32);
  EXPECT_DOUBLE_EQ(cache.extentU, 0.78125);
  EXPECT_DOUBLE_EQ(cache.extentV, 0.625);
  // The margin is taken off both sides: 100 - 2 * 4 = 92 and 20 - 2 * 6 = 8.
  EXPECT_EQ(LabelStripWidth(100, 4), 92);
  EXPECT_EQ(LabelStripWidth(20, 6), 8);
  // The least ink height is half of 20 here, while a label of 12 needs 9, more than half its
  // height.
  EXPECT_EQ(LabelMinInk(20), 10);
  EXPECT_EQ(LabelMinInk(12), 9);
  // The margin columns keep the background; the strip got light text.
  for (Int32 y = 0; y < 20; ++y) EXPECT_TRUE(IsBackground(bmp, 0, y) && IsBackground(bmp, 3, y));
  bool ink = false;
  // Looks through the strip, columns 4 to 95, and stops at the first pixel that is not background.
  for (Int32 y = 0; y < 20 && !ink; ++y)
    for (Int32 x = 4; x < 96 && !ink; ++x) ink = !IsBackground(bmp, x, y);
  EXPECT_TRUE(ink);
}

TEST_F(LabelTest, TheSameLabelRendersOnceAndIsDrawnAsOneQuad) {
  LabelBitmapCache cache;
  // Both calls cut down to the same whole numbers, 10, 20, 110, 40 and margin 4, so the second
  // finds the label already rendered. Without that, a label moving by fractions of a pixel would
  // be rendered again.
  DrawViewportLabel(cache, view_, String("Stage left"), 10.7, 20.2, 110.9, 40.5, 4);
  DrawViewportLabel(cache, view_, String("Stage left"), 10.2, 20.9, 110.1, 40.1, 4.8);
  EXPECT_EQ(cache.renders, 1);
  DrawViewportLabel(cache, view_, String("Stage right"), 10, 20, 110, 40, 4);
  EXPECT_EQ(cache.renders, 2);
  const auto textures = OfKind(cinema_test::Viewport::DisplayList(view_), "texture");
  // Three draws make three quads from only two renders: the cache saves rendering, not drawing.
  ASSERT_EQ(textures.size(), 3u);
  // Texture coordinates stop at the used part of the bitmap, so the padding on its right and
  // bottom is not shown.
  EXPECT_DOUBLE_EQ(textures[0].uvw[2].x, 0.78125);
  EXPECT_DOUBLE_EQ(textures[0].uvw[2].y, 0.625);
  EXPECT_EQ(textures[0].alphaMode, 10);
  // Nothing for an empty text or a rectangle below 8 x 6.
  DrawViewportLabel(cache, view_, String(""), 0, 0, 100, 20, 4);
  DrawViewportLabel(cache, view_, String("x"), 0, 0, 7, 20, 0);
  EXPECT_EQ(OfKind(cinema_test::Viewport::DisplayList(view_), "texture").size(), 3u);
}

TEST_F(LabelTest, LongNamesLoseWholeLeadingCharacters) {
  const std::vector<std::uint8_t>& font = LabelFontBytes();
  ASSERT_FALSE(font.empty());
  // A small name stays whole, also a single multi-byte character.
  EXPECT_EQ(FitLabelText("A", 92, 20, font).text, "A");
  // The narrowest strip used here, with a character of two bytes: as the last one left, it must
  // not be split.
  EXPECT_EQ(FitLabelText("\xC3\xA9", 8, 20, font).text, "\xC3\xA9");
  // A long name starting with a multi-byte character keeps its end and never half a character.
  const std::string name = "\xC3\x89" "cran de projection principal, salle des f\xC3\xAAtes, niveau 2";
  const LabelTextFit fit = FitLabelText(name, 60, 20, font);
  EXPECT_LT(fit.text.size(), name.size());
  // The result has to be an exact tail of the name, with nothing replaced or added.
  EXPECT_EQ(name.compare(name.size() - fit.text.size(), fit.text.size(), fit.text), 0);
  EXPECT_TRUE(WholeUtf8(fit.text));
}

// The fit as first written: every round renders the whole remaining name.
LabelTextFit FitEveryCharacter(std::string text, Int32 stripWidth, Int32 height, const std::vector<std::uint8_t>& font) {
  LabelTextFit fit;
  vellum_core::TextLabelStyle style;
  // The style wants the text size as a fraction of the width. Three quarters of the height is
  // meant, so a 92 x 20 strip gives 15 / 92, about 0.163.
  style.sizeFraction = 0.75 * height / stripWidth;
  style.verticalAlign = 0.5;
  for (Int32 round = 0; round < 128; ++round) {
    // Text and label are stored together in each round, so that they still match if the loop runs
    // out after 128 rounds.
    fit.text = text;
    style.text = text;
    fit.label = vellum_core::RenderTextLabel(style, stripWidth, height, font.data(), static_cast<int32_t>(font.size()));
    // First and last row with ink; -1 means the render was blank. Coverage up to 16 is too faint
    // to count.
    Int32 first = -1, last = -1;
    for (Int32 row = 0; row < fit.label.height; ++row)
      for (Int32 x = 0; x < fit.label.width; ++x)
        if (fit.label.coverage[static_cast<size_t>(row) * fit.label.width + x] > 16) {
          if (first < 0) first = row;
          last = row;
        }
    // Stops when rendering failed, when the ink is tall enough or when a single byte is left. A
    // blank render does not stop the loop: it goes on dropping characters.
    if (!fit.label.valid || (first >= 0 && last - first + 1 >= LabelMinInk(height)) || text.size() < 2) break;
    // Steps over the continuation bytes, so a whole character is removed and not just its lead
    // byte.
    size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    // Nothing would remain, so the last character is kept even if it is too small.
    if (n >= text.size()) break;
    text.erase(0, n);
  }
  return fit;
}

TEST_F(LabelTest, NamesUpToWhatALabelShowsFitAsWhenEveryCharacterIsRendered) {
  const std::vector<std::uint8_t>& font = LabelFontBytes();
  ASSERT_FALSE(font.empty());
  std::string longest;
  // 255 characters, every ninth of them three bytes long. With the final Z that is 256 characters
  // in 312 bytes, so a limit counted in bytes instead of characters would show.
  for (int i = 0; i < 255; ++i) longest += i % 9 == 4 ? "\xE2\x82\xAC" : std::string(1, static_cast<char>('a' + i % 26));
  const std::string names[] = {
      "P",
      "Stage left",
      "\xC3\x89" "cran de projection principal, salle des f\xC3\xAAtes, niveau 2",
      std::string(140, 'W') + " east",
      "\x80\x80 stray continuation bytes first",
      longest + "Z",  // 256 characters
  };
  // From a usual tile label down to 8 x 6, the smallest rectangle in which a label is drawn.
  const struct {
    Int32 strip, height;
  } sizes[] = {{92, 20}, {60, 25}, {300, 25}, {8, 6}};
  for (const std::string& name : names) {
    for (const auto& size : sizes) {
      const LabelTextFit fit = FitLabelText(name, size.strip, size.height, font);
      const LabelTextFit expected = FitEveryCharacter(name, size.strip, size.height, font);
      EXPECT_EQ(fit.text, expected.text) << name << " in " << size.strip;
      EXPECT_EQ(fit.label.valid, expected.label.valid) << name;
      EXPECT_EQ(fit.label.x, expected.label.x) << name;
      EXPECT_EQ(fit.label.y, expected.label.y) << name;
      // Comparing the pixels as well shows that the same text was also rendered at the same size.
      EXPECT_EQ(fit.label.coverage, expected.label.coverage) << name << " in " << size.strip;
    }
  }
}

TEST_F(LabelTest, ANameOfAHundredThousandCharactersDrawsItsEnd) {
  const std::vector<std::uint8_t>& font = LabelFontBytes();
  ASSERT_FALSE(font.empty());
  // 100,000 characters of one byte, and of four and two bytes.
  const struct {
    const char* piece;
    int repeats;
  } names[] = {{"Projector ", 10000}, {"\xF0\x9F\x8E\xA5\xC3\xA9", 50000}};
  for (const auto& n : names) {
    std::string name;
    for (int i = 0; i < n.repeats; ++i) name += n.piece;
    name += "END";
    const LabelTextFit fit = FitLabelText(name, 92, 20, font);
    // No more than the last 256 characters were fitted, whole, and the name's end is among them.
    EXPECT_LE(fit.text.size(), 256u * 4);
    EXPECT_TRUE(WholeUtf8(fit.text));
    // With at least three bytes and an exact tail of the name, the text is certain to contain END.
    ASSERT_GE(fit.text.size(), 3u);
    EXPECT_EQ(name.compare(name.size() - fit.text.size(), fit.text.size(), fit.text), 0);
    EXPECT_TRUE(fit.label.valid);
    LabelBitmapCache cache;
    BaseBitmap* bmp = RenderLabelBitmap(cache, String(name), 100, 20, 4, font);
    ASSERT_NE(bmp, nullptr);
    bool ink = false;
    for (Int32 y = 0; y < 20 && !ink; ++y)
      for (Int32 x = 4; x < 96 && !ink; ++x) ink = !IsBackground(bmp, x, y);
    EXPECT_TRUE(ink);
  }
}

// An empty font is not an error: the bitmap is still made, and all of it is background, including
// the padding beyond the 100 x 20 label.
TEST_F(LabelTest, WithoutAFontTheLabelIsABackgroundBox) {
  LabelBitmapCache cache;
  BaseBitmap* bmp = RenderLabelBitmap(cache, String("Projector"), 100, 20, 4, {});
  ASSERT_NE(bmp, nullptr);
  for (Int32 y = 0; y < bmp->GetBh(); ++y)
    for (Int32 x = 0; x < bmp->GetBw(); ++x) ASSERT_TRUE(IsBackground(bmp, x, y)) << x << ", " << y;
}

TEST_F(LabelTest, OversizedLabelsAndMarginsWriteNothingOutsideTheBitmap) {
  const std::vector<std::uint8_t>& font = LabelFontBytes();
  ASSERT_FALSE(font.empty());
  struct Case {
    Int32 width, height, margin;
  };
  // Very wide, very tall, margins that leave 20 - 18 = 2 px for text, margins wider than the label
  // itself, and a long flat label without margins.
  const Case cases[] = {{5000, 20, 4}, {100, 4200, 4}, {20, 10, 9}, {16, 10, 40}, {9000, 9, 0}};
  for (const Case& c : cases) {
    LabelBitmapCache cache;
    BaseBitmap* bmp = RenderLabelBitmap(cache, String("Projector with a long name"), c.width, c.height, c.margin, font);
    ASSERT_NE(bmp, nullptr) << c.width << " x " << c.height;
    // An extent above 1 would make the quad sample beyond the bitmap.
    EXPECT_LE(cache.extentU, 1.0);
    EXPECT_LE(cache.extentV, 1.0);
  }
  // The host counts pixel writes that fall outside a bitmap, so one look after the loop covers
  // every case.
  EXPECT_EQ(cinema_test::Host::OutOfBoundsPixelWrites(), 0);
}

TEST_F(LabelTest, RandomLongMultiByteNamesStayWholeAndInside) {
  const std::vector<std::uint8_t>& font = LabelFontBytes();
  ASSERT_FALSE(font.empty());
  const char* pieces[] = {"a", "Z", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xA5", "\xD0\x96", "7"};
  // A fixed seed, so a failing round can be repeated.
  std::mt19937 random(15);
  std::uniform_int_distribution<int> piece(0, 7), length(1, 120), size(8, 300), margin(0, 12);
  for (int round = 0; round < 40; ++round) {
    std::string name;
    // Counting down draws the random length once; a call in the loop condition would draw a new
    // one each time.
    for (int i = length(random); i > 0; --i) name += pieces[piece(random)];
    // A quarter of 8 to 300 is 2 to 75, raised to at least 6.
    const Int32 width = size(random), height = std::max(6, size(random) / 4);
    const LabelTextFit fit = FitLabelText(name, LabelStripWidth(width, margin(random)), height, font);
    EXPECT_TRUE(WholeUtf8(fit.text)) << round;
    // However narrow the strip, at least one character is left.
    EXPECT_FALSE(fit.text.empty());
    LabelBitmapCache cache;
    // This margin is drawn anew and is independent of the one above, so fitting and rendering are
    // tried with different strips.
    EXPECT_NE(RenderLabelBitmap(cache, String(name), width, height, margin(random), font), nullptr);
  }
  EXPECT_EQ(cinema_test::Host::OutOfBoundsPixelWrites(), 0);
}

}  // namespace
}  // namespace viewport_test
