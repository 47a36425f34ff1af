// The custom-drawn UI kit on the stand-in's user areas: palette from light, dark and failed colour
// queries, gradient rows, rounded and cut-corner shapes pixel by pixel, text drawing and fitting
// with an ellipsis that never cuts a UTF-8 character, and snapshots of a panel in both themes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "host_control.h"
#include "ui/kit/ui_kit.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::FontMode;
using cinema_test::Fonts;
using cinema_test::Gui;
using cinema_test::GuiTheme;
using cinema_test::Host;
using cinema_test::UserAreas;

namespace {

// A user area whose paint runs whatever function the test has stored, so kit functions are called
// inside a real draw message. With no function set, it paints nothing.
class ScriptedArea : public GeUserArea {
 public:
  std::function<void(GeUserArea&)> draw;
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
    if (draw) draw(*this);
  }
};

// Paints a w x h area with a drawing on a black background.
struct Painted {
  ScriptedArea area;
  // Paints once, on construction; the tests then only read pixels. The stored function holds its
  // own copy of the drawing because it outlives the constructor's parameter. The black fill comes
  // first so that Lit can tell drawn pixels from the rest, which means a drawing in pure black
  // would go unseen.
  Painted(Int32 w, Int32 h, std::function<void(GeUserArea&)> drawing) {
    UserAreas::SetSize(area, w, h);
    area.draw = [drawing, w, h](GeUserArea& a) {
      a.DrawSetPen(Vector(0, 0, 0));
      a.DrawRectangle(0, 0, w - 1, h - 1);
      drawing(a);
    };
    EXPECT_TRUE(UserAreas::Paint(area));
  }
  std::array<Int32, 3> At(Int32 x, Int32 y) const {
    // No channel can be -1, so a read that writes nothing cannot pass for an expected colour.
    std::array<Int32, 3> p{-1, -1, -1};
    UserAreas::Pixel(area, x, y, p[0], p[1], p[2]);
    return p;
  }
  bool Lit(Int32 x, Int32 y) const { return At(x, y) != std::array<Int32, 3>{0, 0, 0}; }
  // Inclusive x ranges of the lit pixels of a row, as text: "2-7".
  std::string Row(Int32 y, Int32 w) const {
    // Scanning stops at w, so a caller can pass less than the area's width to look at the left
    // shape alone.
    std::string out;
    for (Int32 x = 0; x < w; ++x) {
      // Goes on only at the start of a run, a lit pixel whose left neighbour is dark, so each run
      // is written once.
      if (!Lit(x, y) || (x > 0 && Lit(x - 1, y))) continue;
      Int32 end = x;
      while (end + 1 < w && Lit(end + 1, y)) ++end;
      out += (out.empty() ? "" : " ") + std::to_string(x) + "-" + std::to_string(end);
    }
    return out;
  }
};

void ExpectNear(const Vector& a, const Vector& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-9) << what;
  EXPECT_NEAR(a.y, b.y, 1e-9) << what;
  EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

const Vector kWhite(1, 1, 1);

// True when the bytes are UTF-8 that the host's string reads without replacing anything.
bool ValidUtf8(const std::string& s) { return String(s).ToUtf8() == s; }

}  // namespace

// A grey of 128 counts as light and 127 as dark, so the two cases sit on either side of one half.
// The number in a mix name is the percentage of text colour laid over the background.
TEST(UiKitPalette, LightAndDarkThemesFromTheInterfaceColours) {
  Host::Reset();
  ScriptedArea area;
  Gui::SetColor(1003, 200, 100, 50);
  const Vector t(200 / 255.0, 100 / 255.0, 50 / 255.0);
  struct Case {
    Int32 grey;
    bool dark;
  } cases[] = {{128, false}, {127, true}};
  for (const Case& c : cases) {
    Gui::SetColor(1000, c.grey, c.grey, c.grey);
    UiKitPalette p;
    LoadUiKitPalette(area, p);
    const Vector b(c.grey / 255.0);
    // A dark theme moves the text colour halfway to white and a light one halves it. Red 200 is
    // 0.784, which becomes 0.892 or 0.392.
    const Vector text = c.dark ? t * 0.5 + Vector(0.5) : t * 0.5;
    ExpectNear(p.background, b, "background");
    ExpectNear(p.text, text, "text");
    ExpectNear(p.backgroundDim, b * (c.dark ? 0.8 : 0.91), "dim");
    ExpectNear(p.backgroundDeep, b * (c.dark ? 0.6 : 0.83), "deep");
    ExpectNear(p.mix05, b * 0.95 + text * 0.05, "mix05");
    ExpectNear(p.mix42, b * 0.58 + text * 0.42, "mix42");
    ExpectNear(p.mix96, b * 0.04 + text * 0.96, "mix96");
    // The constant is 20 percent of the fixed colour 0.184, 0.498, 0.847, laid over 80 percent of
    // the background. The soft accent uses 10 percent of the same colour.
    ExpectNear(p.accent, b * 0.8 + Vector(0.0368, 0.0996, 0.1694), "accent");
    ExpectNear(p.accentSoft, b * 0.9 + Vector(0.0184, 0.0498, 0.0847), "accentSoft");
  }
}

// The substitute text colour goes through the same dark or light step as a queried one. It is
// 0.894, 0.894, 0.902, which gives 0.947 in red on the dark fallback and 0.447 on a light
// background.
TEST(UiKitPalette, FailedColourQueriesFallBackToADarkGreyTheme) {
  Host::Reset();
  ScriptedArea area;
  UiKitPalette p;
  Faults::Arm("GuiColor:1000", 1, 100);
  Faults::Arm("GuiColor:1003", 1, 100);
  LoadUiKitPalette(area, p);
  ExpectNear(p.background, Vector(0.145, 0.145, 0.145), "background");
  ExpectNear(p.text, Vector(0.947, 0.947, 0.951), "text");
  ExpectNear(p.backgroundDim, Vector(0.145 * 0.8), "dim");

  // Cleared so that the background query answers again and only the text query fails. The palette
  // is reused, so the text checked below must replace the earlier one.
  Faults::Clear();
  Gui::SetColor(1000, 230, 230, 230);
  Faults::Arm("GuiColor:1003", 1, 100);
  LoadUiKitPalette(area, p);
  ExpectNear(p.text, Vector(0.447, 0.447, 0.451), "text of a light theme without colour 1003");
}

TEST(UiKitShapes, GradientRowsBlendFromTopToBottom) {
  Host::Reset();
  // Three rows sit at 0, one half and 1 of the blend, and the middle one rounds 127.5 up to 128.
  // The box covers columns 2 to 6 and rows 1 to 3, so the unlit checks look just past its right
  // and lower edges.
  Painted three(10, 6, [](GeUserArea& a) { FillVerticalGradient(a, 2, 1, 5, 3, Vector(1, 0, 0), Vector(0, 0, 1)); });
  EXPECT_EQ(three.At(2, 1), (std::array<Int32, 3>{255, 0, 0}));
  EXPECT_EQ(three.At(6, 2), (std::array<Int32, 3>{128, 0, 128}));
  EXPECT_EQ(three.At(4, 3), (std::array<Int32, 3>{0, 0, 255}));
  EXPECT_FALSE(three.Lit(7, 2));
  EXPECT_FALSE(three.Lit(2, 4));
  Painted two(4, 3, [](GeUserArea& a) { FillVerticalGradient(a, 0, 0, 4, 2, Vector(1, 0, 0), Vector(0, 1, 0)); });
  EXPECT_EQ(two.At(0, 0), (std::array<Int32, 3>{255, 0, 0}));
  EXPECT_EQ(two.At(0, 1), (std::array<Int32, 3>{0, 255, 0}));
  // A single row has no distance to blend over and takes the top colour. A zero width or a
  // negative height draws nothing.
  Painted one(4, 3, [](GeUserArea& a) {
    FillVerticalGradient(a, 0, 0, 4, 1, Vector(1, 0, 0), Vector(0, 1, 0));
    FillVerticalGradient(a, 0, 1, 0, 2, kWhite, kWhite);
    FillVerticalGradient(a, 0, 1, 4, -1, kWhite, kWhite);
  });
  EXPECT_EQ(one.At(3, 0), (std::array<Int32, 3>{255, 0, 0}));
  EXPECT_FALSE(one.Lit(0, 1));
}

TEST(UiKitShapes, RoundedRectanglesInsetTheirCornerRows) {
  Host::Reset();
  // w 10, h 4, radius 8: the radius in use is 2; rows 0 and 3 inset by 1.
  Painted small(12, 6, [](GeUserArea& a) { FillRoundedRect(a, 1, 1, 10, 4, 8, kWhite); });
  EXPECT_EQ(small.Row(1, 12), "2-9");
  EXPECT_EQ(small.Row(2, 12), "1-10");
  EXPECT_EQ(small.Row(3, 12), "1-10");
  EXPECT_EQ(small.Row(4, 12), "2-9");
  // Radius 5 in a 20 x 20 box: insets 3, 1, 1, 0, 0 from the top and the same from the bottom.
  Painted round(20, 20, [](GeUserArea& a) { FillRoundedRect(a, 0, 0, 20, 20, 5, kWhite); });
  // At row 0 the circle's edge is 5 - sqrt(25 - 4.5 * 4.5) = 2.82 pixels in, which rounds to 3.
  // Row 1 gives 1.43 and row 2 gives 0.67, so both are inset by 1.
  const char* rows[] = {"3-16", "1-18", "1-18", "0-19", "0-19"};
  for (Int32 i = 0; i < 5; ++i) {
    EXPECT_EQ(round.Row(i, 20), rows[i]) << i;
    EXPECT_EQ(round.Row(19 - i, 20), rows[i]) << 19 - i;
  }
  EXPECT_EQ(round.Row(10, 20), "0-19");
  Painted plain(6, 4, [](GeUserArea& a) { FillRoundedRect(a, 1, 1, 4, 2, 0, kWhite); });
  EXPECT_EQ(plain.Row(1, 6), "1-4");
  EXPECT_EQ(plain.Row(2, 6), "1-4");
}

TEST(UiKitShapes, RoundedOutlinesAreClosedAndSmallOnesDrawNothing) {
  Host::Reset();
  const Int32 w = 24, h = 18;
  Painted outline(w, h, [](GeUserArea& a) { StrokeRoundedRect(a, 2, 2, 20, 14, 6, kWhite); });
  // Flood the background from the centre: a closed outline keeps it from reaching the corner.
  std::vector<bool> seen(w * h, false);
  // The flood moves in four directions and cannot slip between two pixels that touch only at their
  // corners, so such a joint counts as closed.
  std::vector<std::pair<Int32, Int32>> stack = {{12, 9}};
  bool escaped = false;
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    // Checked before the pixel is looked up, because these coordinates would index outside the
    // seen array.
    if (x < 0 || y < 0 || x >= w || y >= h) {
      escaped = true;
      continue;
    }
    if (seen[y * w + x] || outline.Lit(x, y)) continue;
    seen[y * w + x] = true;
    stack.insert(stack.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  EXPECT_FALSE(escaped);
  EXPECT_FALSE(seen[0]);
  for (Int32 i = 0; i < 14; ++i) EXPECT_EQ(outline.Row(2 + i, w), outline.Row(15 - i, w)) << i;  // same upside down
  EXPECT_TRUE(outline.Lit(12, 2));   // top row
  EXPECT_TRUE(outline.Lit(2, 9));    // left side
  EXPECT_FALSE(outline.Lit(2, 2));   // rounded corner
  EXPECT_FALSE(outline.Lit(12, 8));  // inside
  // Uses a bare area instead of Painted, whose black background would itself appear in the display
  // list that has to stay empty.
  ScriptedArea area;
  UserAreas::SetSize(area, 8, 8);
  area.draw = [](GeUserArea& a) {
    StrokeRoundedRect(a, 0, 0, 8, 2, 1, kWhite);
    StrokeRoundedRect(a, 0, 0, 2, 8, 1, kWhite);
    FillRoundedRect(a, 0, 0, 0, 5, 1, kWhite);
  };
  ASSERT_TRUE(UserAreas::Paint(area));
  EXPECT_TRUE(UserAreas::DisplayList(area).empty());
}

// The top and bottom rows lose one pixel at each end: the 5 wide box covers columns 1 to 5, but
// its first row is "2-4". The shape 2 wide keeps its corners, since cutting both would leave those
// rows empty.
TEST(UiKitShapes, CutCornerRectanglesLeaveOutTheirCorners) {
  Host::Reset();
  Painted shapes(16, 18, [](GeUserArea& a) {
    FillCutCornerRect(a, 1, 1, 5, 4, kWhite);
    FillCutCornerRect(a, 10, 1, 2, 4, kWhite);
    StrokeCutCornerRect(a, 1, 10, 6, 5, kWhite);
  });
  EXPECT_EQ(shapes.Row(1, 8), "2-4");
  EXPECT_EQ(shapes.Row(2, 8), "1-5");
  EXPECT_EQ(shapes.Row(4, 8), "2-4");
  // Takes the last run of the row, which belongs to the narrow shape. With a single run rfind
  // finds no space, and adding 1 to its result wraps to 0, so the whole text is compared.
  for (Int32 y = 1; y <= 4; ++y) EXPECT_EQ(shapes.Row(y, 16).substr(shapes.Row(y, 16).rfind(' ') + 1), "10-11");
  EXPECT_EQ(shapes.Row(10, 8), "2-5");
  EXPECT_EQ(shapes.Row(12, 8), "1-1 6-6");
  EXPECT_EQ(shapes.Row(14, 8), "2-5");
}

// Each character is 7 pixels wide here, so "abc" takes 21. Left-aligned text answers the column
// just past its end, 10 + 21 = 31; right-aligned text answers its start, 100 - 21 = 79, and its
// last pixel column is 99.
TEST(UiKitText, DrawsLeftAndRightAlignedAndAnswersTheEdges) {
  Host::Reset();
  Fonts::SetMode(FontMode::FixedMetrics);
  ScriptedArea area;
  UserAreas::SetSize(area, 120, 20);
  Int32 right = 0, left = 0;
  area.draw = [&](GeUserArea& a) {
    right = DrawTextLeft(a, 10, 2, "abc", Vector(1, 0, 0), Vector(0, 0, 1));
    left = DrawTextRight(a, 100, 2, "abc", Vector(0, 1, 0), Vector(0, 0, 0));
  };
  ASSERT_TRUE(UserAreas::Paint(area));
  EXPECT_EQ(right, 31);
  EXPECT_EQ(left, 79);
  const auto ops = UserAreas::DisplayList(area);
  // One entry per call: the background colour is part of the text operation and not a separate
  // rectangle.
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].x1, 10);
  EXPECT_EQ((std::array<Int32, 6>{ops[0].r, ops[0].g, ops[0].b, ops[0].br, ops[0].bg, ops[0].bb}),
            (std::array<Int32, 6>{255, 0, 0, 0, 0, 255}));
  EXPECT_EQ(ops[1].x1, 79);
  EXPECT_EQ(ops[1].x2, 99);
  EXPECT_EQ(MeasureTextWidth(area, "\xC3\xA9t\xC3\xA9"), 21);  // three characters, five bytes
}

// At 7 pixels a character the ellipsis takes 21. With 41 available, 20 remain, enough for two
// characters, hence "ab...". With 5 not even the ellipsis fits, yet it is returned alone, so a
// result can be wider than the limit.
TEST(UiKitText, FittingCutsWholeCharactersAndEndsWithAnEllipsis) {
  Host::Reset();
  Fonts::SetMode(FontMode::FixedMetrics);
  ScriptedArea area;
  struct Case {
    std::string text;
    Int32 max;
    std::string fitted;
  } cases[] = {
      {"abcdef", 42, "abcdef"},
      {"abcdef", 41, "ab..."},
      {"abcdef", 5, "..."},
      // One-, two-, three- and four-byte characters: "a", "e acute", "euro", "G clef".
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E" "bcde", 52, "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E..."},
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E" "bcd", 48, "a\xC3\xA9\xE2\x82\xAC..."},
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E" "bcd", 41, "a\xC3\xA9..."},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 28, "\xC3\xA9..."},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 27, "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(FitTextWithEllipsis(area, c.text, c.max), c.fitted) << c.max;
}

// The shortening as it used to be done, one character at a time from the end: the halving must
// give the same text for every width.
std::string FitOneCharacterAtATime(GeUserArea& area, const std::string& text, Int32 maxWidth) {
  if (MeasureTextWidth(area, text) <= maxWidth) return text;
  std::string copy = text;
  for (;;) {
    // Tested before measuring, so the bare ellipsis is the answer even when it is too wide itself.
    if (copy.empty()) return "...";
    if (MeasureTextWidth(area, copy + "...") <= maxWidth) return copy + "...";
    while (!copy.empty() && (static_cast<unsigned char>(copy.back()) & 0xC0) == 0x80) copy.pop_back();
    // The loop above removed the continuation bytes, and this removes the byte in front of them,
    // so each round drops one whole character.
    if (!copy.empty()) copy.pop_back();
  }
}

TEST(UiKitText, HalvingGivesWhatShorteningOneCharacterAtATimeGives) {
  // Halving depends on the width growing with the number of characters kept. The second mode
  // repeats the comparison without the fixed metrics.
  for (const FontMode mode : {FontMode::FixedMetrics, FontMode::Normal}) {
    Host::Reset();
    Fonts::SetMode(mode);
    ScriptedArea area;
    area.DrawSetFont(FONT_LIST);
    for (const std::string text : {"Aurelis Arena 17.5K", "\xc3\xa9t\xc3\xa9 \xe2\x86\x91 \xf0\x9f\x98\x80 lens", "x", ""}) {
      // Starts at -1 because no text has a negative width, so even the empty string is answered
      // with an ellipsis there.
      for (Int32 width = -1; width <= 150; ++width) {
        EXPECT_EQ(FitTextWithEllipsis(area, text, width), FitOneCharacterAtATime(area, text, width)) << text << " " << width;
      }
    }
  }
}

// The inset is the radius minus the half chord at the middle of the row, rounded. For radius 6 and
// row 3 it is 6 - sqrt(36 - 2.5 * 2.5) = 0.55, giving 1, and row 4 gives 0.19, so 0.
TEST(UiKitShapes, CornerInsetFollowsTheCircleAtRowCentres) {
  struct Case {
    Int32 radius, row, inset;
  } cases[] = {{6, 0, 4}, {6, 1, 2}, {6, 2, 1}, {6, 3, 1}, {6, 4, 0}, {6, 5, 0}, {4, 0, 2}, {1, 0, 0}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(CornerInset(c.radius, c.row), c.inset) << c.radius << " " << c.row;
}

TEST(UiKitText, FittingMultiByteTextsInTheRealFontNeverSplitsACharacter) {
  Host::Reset();
  ScriptedArea area;
  area.DrawSetFont(FONT_LIST);
  const std::string texts[] = {"Gr\xC3\xB6\xC3\x9F" "enma\xC3\x9F" "stab \xE2\x80\x93 \xE6\x8A\x95\xE5\xBD\xB1\xE6\xA9\x9F \xE2\x84\x96" "5",
                               "\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB\xC3\xA0", "\xF0\x9F\x93\xBD projector"};
  const Int32 ellipsis = MeasureTextWidth(area, "...");
  for (const std::string& text : texts) {
    const Int32 full = MeasureTextWidth(area, text);
    // Guards against a font that measures next to nothing, with which the loop below would hardly
    // test a width.
    ASSERT_GT(full, 20);
    for (Int32 max = 0; max <= full + 2; ++max) {
      const std::string fitted = FitTextWithEllipsis(area, text, max);
      ASSERT_TRUE(ValidUtf8(fitted)) << max;
      if (fitted == text) {
        EXPECT_LE(full, max);
        continue;
      }
      // Has to stop the test on failure, because size() - 3 on a shorter string would wrap around.
      ASSERT_GE(fitted.size(), 3u);
      ASSERT_EQ(fitted.substr(fitted.size() - 3), "...");
      const std::string kept = fitted.substr(0, fitted.size() - 3);
      EXPECT_EQ(text.compare(0, kept.size(), kept), 0) << max;
      // A bare ellipsis is exempt, since it is returned even where it does not fit.
      if (!kept.empty()) {
        EXPECT_LE(MeasureTextWidth(area, fitted), max) << max;
      }
      // Catches cutting too much. If the ellipsis fits but no character was kept, then even the
      // first character with an ellipsis must be too wide. The scan below finds that character's
      // length in bytes.
      if (kept.empty() && max >= ellipsis) {
        size_t first = 1;
        while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80) ++first;
        EXPECT_GT(MeasureTextWidth(area, text.substr(0, first) + "..."), max) << max;
      }
    }
  }
}

TEST(UiKitSnapshot, PanelInBothThemes) {
  for (GuiTheme theme : {GuiTheme::Dark, GuiTheme::Light}) {
    Host::Reset();
    Gui::SetTheme(theme);
    ScriptedArea area;
    UserAreas::SetSize(area, 320, 210);
    // Carries the background colour out of the draw function, so the saved pixels can be compared
    // with it after painting.
    Vector backgroundSeen;
    area.draw = [&](GeUserArea& a) {
      UiKitPalette p;
      LoadUiKitPalette(a, p);
      backgroundSeen = p.background;
      a.DrawSetPen(p.background);
      a.DrawRectangle(0, 0, 319, 209);
      FillVerticalGradient(a, 0, 0, 320, 28, p.mix13, p.backgroundDeep);
      a.DrawSetFont(FONT_BIG_BOLD);
      DrawTextLeft(a, 10, 7, "Projector Manager", p.mix96, p.mix13);
      const Vector swatches[] = {p.background, p.text,  p.backgroundDim, p.backgroundDeep, p.mix05,
                                 p.mix11,      p.mix13, p.mix96,         p.mix88,          p.mix75,
                                 p.mix42,      p.accent, p.accentSoft};
      // The count has to match the swatch list above. With a step of 23 the last swatch ends at
      // column 305, inside the 320 wide panel.
      for (Int32 i = 0; i < 13; ++i) {
        FillRoundedRect(a, 10 + i * 23, 38, 20, 20, 4, swatches[i]);
        StrokeRoundedRect(a, 10 + i * 23, 38, 20, 20, 4, p.mix42);
      }
      a.DrawSetFont(FONT_LIST);
      const std::string rows[] = {"Projector 1 \xE2\x80\x93 Lens 0.8\xE2\x80\x93" "1.2:1 (Gr\xC3\xB6\xC3\x9F" "e M)",
                                  "Projector 2", "Stack 2 \xC3\x97 2 \xE2\x80\x94 very long description of a stack"};
      for (Int32 i = 0; i < 3; ++i) {
        const Int32 y = 70 + i * 24;
        const Vector row = i == 0 ? p.accent : (i % 2 ? p.mix05 : p.background);
        FillRoundedRect(a, 8, y, 304, 22, 5, row);
        // Limits the description to columns 16 to 205, which keeps it clear of the ratio that is
        // right-aligned at 300.
        const std::string fitted = FitTextWithEllipsis(a, rows[i], 190);
        // The row's own colour is passed as the text background, so the text cells blend into the
        // row.
        DrawTextLeft(a, 16, y + 5, fitted, i == 0 ? p.mix96 : p.mix88, row);
        DrawTextRight(a, 300, y + 5, "1.45:1", p.mix42, row);
      }
      FillCutCornerRect(a, 306, 70, 6, 40, p.mix42);
      for (Int32 i = 0; i < 3; ++i) {
        StrokeCutCornerRect(a, 10 + i * 90, 150, 82, 24, p.mix42);
        DrawTextLeft(a, 18 + i * 90, 156, i == 0 ? "Apply" : i == 1 ? "Solo" : "Mute", p.mix88, p.background);
      }
      FillVerticalGradient(a, 10, 184, 300, 16, p.accent, p.accentSoft);
    };
    ASSERT_TRUE(UserAreas::Paint(area));
    Int32 r = 0, g = 0, b = 0;
    // Column 5 at this height lies left of the rows, the buttons and the lower gradient, so only
    // the plain background was drawn there.
    ASSERT_TRUE(UserAreas::Pixel(area, 5, 150, r, g, b));
    EXPECT_EQ(r, static_cast<Int32>(std::floor(backgroundSeen.x * 255 + 0.5)));
    const auto out = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) /
                     (theme == GuiTheme::Dark ? "ui_kit_panel_dark_theme.png" : "ui_kit_panel_light_theme.png");
    std::filesystem::create_directories(out.parent_path());
    EXPECT_TRUE(UserAreas::SavePng(area, out.string()));
  }
}
