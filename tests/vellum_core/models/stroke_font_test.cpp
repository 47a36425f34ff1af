// The stroke font: its glyphs keep the font's style, the engine word's width, and the laid-out word
// turned by 180 degrees and centred.
#include "models/stroke_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

using namespace vellum_core;

TEST(StrokeFont, CharactersOutsideTheFontShareAnEmptyGlyph) {
  for (const char c : {' ', '1', 'X', '\0', '\xE9'}) {
    const StrokeFontGlyph& glyph = StrokeGlyph(c);
    EXPECT_TRUE(glyph.polylines.empty()) << int(c);
    EXPECT_DOUBLE_EQ(glyph.advance, 0.3);
  }
  EXPECT_EQ(&StrokeGlyph('E'), &StrokeGlyph('E'));
}

TEST(StrokeFont, EveryLetterOfTheWordKeepsTheFontsStyle) {
  for (const char* letter = kEngineWord; *letter != 0; ++letter) {
    const StrokeFontGlyph& glyph = StrokeGlyph(*letter);
    ASSERT_FALSE(glyph.polylines.empty()) << *letter;
    double right = 0, top = 2, bottom = -1;
    for (const auto& polyline : glyph.polylines) {
      for (const auto& p : polyline) {
        EXPECT_GE(p[0], 0) << *letter;
        right = std::max(right, p[0]);
        top = std::min(top, p[1]);
        bottom = std::max(bottom, p[1]);
      }
    }
    // The advance is the rightmost x; capitals span 0 .. 1, lower case from the x-height 0.35 (the
    // dot of "i" above it) down to the baseline or a descender.
    EXPECT_NEAR(glyph.advance, right, 1e-12) << *letter;
    if (std::isupper(static_cast<unsigned char>(*letter))) {
      EXPECT_EQ(top, 0) << *letter;
      EXPECT_EQ(bottom, 1) << *letter;
    } else {
      EXPECT_GE(top, *letter == 'i' ? 0.1 : 0.35) << *letter;
      EXPECT_GE(bottom, 1) << *letter;
      EXPECT_LE(bottom, 1.35) << *letter;
    }
  }
  EXPECT_DOUBLE_EQ(StrokeGlyph('i').advance, 0);
  EXPECT_DOUBLE_EQ(StrokeGlyph('E').advance, 0.55);
  EXPECT_DOUBLE_EQ(StrokeGlyph('n').advance, 0.45);
}

TEST(StrokeFont, EngineWordWidthIsItsAdvancesAndTenGaps) {
  double advances = 0;
  for (const char* letter = kEngineWord; *letter != 0; ++letter) advances += StrokeGlyph(*letter).advance;
  EXPECT_EQ(std::strlen(kEngineWord), 11u);
  EXPECT_NEAR(MeasureEngineWord(), advances + 10 * 0.22, 1e-12);
  EXPECT_NEAR(MeasureEngineWord(), 6.94, 1e-12);
}

TEST(StrokeFont, WordIsCentredAndTurnedUpsideDown) {
  const double em = 2.5, cx = 40, cy = 55;
  const auto segments = EngineWordSegments(cx, cy, em);
  ASSERT_FALSE(segments.empty());
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  for (const auto& segment : segments) {
    for (const auto& p : {segment.from, segment.to}) {
      left = std::min(left, p[0]);
      right = std::max(right, p[0]);
      top = std::min(top, p[1]);
      bottom = std::max(bottom, p[1]);
    }
  }
  // Exactly the word's width; vertically inside the glyph box of 1.35 em around the centre.
  EXPECT_NEAR(right - left, MeasureEngineWord() * em, 1e-9);
  EXPECT_NEAR((left + right) / 2, cx, 1e-9);
  EXPECT_GE(top, cy - 0.675 * em - 1e-9);
  EXPECT_LE(bottom, cy + 0.675 * em + 1e-9);
  // Turned: the first letter ("O", the only glyph reaching y = 0, the cap line) ends up at the
  // right and at the bottom of the picture.
  const auto& first = segments.front();
  EXPECT_GT(first.from[0], cx);
  EXPECT_NEAR(bottom, cy + 0.675 * em, 1e-9);
  // The one-point dot of "i" and every other polyline give one segment per pair of points.
  size_t expected = 0;
  for (const char* letter = kEngineWord; *letter != 0; ++letter) {
    for (const auto& polyline : StrokeGlyph(*letter).polylines) expected += polyline.size() - 1;
  }
  EXPECT_EQ(segments.size(), expected);
}

}  // namespace
