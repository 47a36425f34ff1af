// The search dialog's sheet title, model data sheet and lens list on the host stand-in with fixed
// metrics (dw = 7 unless a case says otherwise; every font 13 high): sizes and their sevenths
// rounding, lines with "N.C" and units, the edge drags and their posts, the cursor, the lens
// list's columns with and without the luminosity-loss preference, rows, throw bars (also for NaN
// and huge ranges), loss cells, clicks, and pictures in both themes (test-output/search/).
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "cinema/prefs.h"
#include "comma_locale.h"
#include "search_panel_fixture.h"

using namespace cinema;
using namespace cinema_test;
using search_panel_test::PixelAt;
using search_panel_test::Rgb;
using search_panel_test::SearchPanelTest;
using vellum_core::LensRow;
using vellum_core::SpecSheetLine;

namespace {

// The container id and entry id that SetLossPreference writes. They have to be the ones the lens
// list reads; with any other pair the loss cases would run against a list that does not see the
// setting.
constexpr Int32 kPrefsPage = 1070099;
constexpr Int32 kPrefLensLoss = 1170;
// NaN compares false with everything, itself included, so a plain clamp or range test can let it
// through. The throw bar and loss cell cases use it for that reason.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Switches the lens list's loss column on or off by writing 1 or 0 as a float. The list's layout
// depends on it, so the tests call this before they measure, lay out or paint.
void SetLossPreference(bool on) {
  // The container is created just when it is absent, so other entries in an existing one survive.
  // It is then fetched again, so that the write goes to the stored container and not to the
  // temporary.
  if (!GetWorldPluginData(kPrefsPage)) SetWorldPluginData(kPrefsPage, BaseContainer());
  GetWorldPluginData(kPrefsPage)->SetFloat(kPrefLensLoss, on ? 1 : 0);
}

// One line for each way a value can be drawn: with a unit, missing (the last field is true,
// painted as "N.C") and with an empty unit. Painted they give seven texts: three labels, three
// values and one unit.
std::vector<SpecSheetLine> ThreeLines() {
  return {{"Lumens", "17 500", "ISO", false}, {"Weight", "", "", true}, {"Chip", "DLP", "", false}};
}

// Builds a row from its throw range. The text is passed separately and is not derived from lo and
// hi, so a case can pair NaN or huge limits with a plain "-". The loss fields keep LensRow's
// defaults; tests that need them set them afterwards.
LensRow Lens(Int32 id, const std::string& name, double lo, double hi, const std::string& throwText,
             bool isDefault = false, bool selected = false) {
  LensRow row;
  row.lensId = id;
  row.name = name;
  row.throwMin = lo;
  row.throwMax = hi;
  row.throwText = throwText;
  row.isDefault = isDefault;
  row.selected = selected;
  return row;
}

// Three lenses on the range 0.50 - 2.50: the selected default zoom, a fixed lens of one ratio and a
// lens without relation.
void FillLenses(LensListArea& list) {
  // The longest name has 18 characters, 126 pixels at dw = 7, and the throw texts have 11, 77
  // pixels. The column positions expected below depend on these lengths, so renaming a lens
  // changes them.
  list.rows = {Lens(1, "Aurelis Short Zoom", 0.8, 1.2, "0.80 - 1.20", true, true),
               Lens(2, "Aurelis Fixed", 1.0, 1.0, "1.00 - 1.00"), Lens(3, "No relation", 0, 0, "-")};
  list.rangeMin = 0.5;
  list.rangeMax = 2.5;
  list.rangeText = "0.50 \xe2\x80\x93 2.50";
}

// First and last x of the bar's middle row in this colour between x0 and x1, or {-1, -1}.
std::pair<Int32, Int32> ColourRun(const GeUserArea& area, Int32 y, Int32 x0, Int32 x1, const Vector& colour) {
  // A gap inside the run goes unnoticed, since just the outermost matches are kept. Both x0 and x1
  // are tested, and a single matching pixel gives the same value twice.
  std::pair<Int32, Int32> run{-1, -1};
  for (Int32 x = x0; x <= x1; ++x) {
    if (PixelAt(area, x, y) != Rgb(colour)) continue;
    if (run.first < 0) run.first = x;
    run.second = x;
  }
  return run;
}

}  // namespace

// ---- sheet title and data sheet ----

TEST_F(SearchPanelTest, SheetSizesRoundSevenths) {
  // Widths are given in sevenths of dw and rounded to nearest: 320 at dw = 1 is 45.7, so 46, and
  // 212 at dw = 13 is 393.7, so 394. An override of 0 means none; any other value is taken as it
  // is, even 1, which lies below the least width of a drag.
  struct Case {
    Int32 dw, widthOverride;
    Int32 titleWidth, sheetWidth;
  } cases[] = {{7, 0, 320, 212}, {7, 300, 320, 300}, {1, 0, 46, 30}, {13, 0, 594, 394}, {13, 1, 594, 1}};
  for (const Case& c : cases) {
    // The metrics are set before the areas are created and mounted, so each case is measured with
    // its own dw.
    Reset(c.dw);
    SheetTitleArea title;
    SpecSheetArea sheet;
    sheet.widthOverride = c.widthOverride;
    Mount(sheet, kSearchSheetId, 300, 200);
    Int32 w = 0, h = 0;
    EXPECT_TRUE(sheet.GetMinSize(w, h));
    EXPECT_EQ(w, c.sheetWidth) << c.dw;
    // The height asked for is the one the area was mounted with; just the width comes from dw or
    // the override.
    EXPECT_EQ(h, 200);
    Mount(title, kSearchSheetTitleId, 300, 26);
    EXPECT_TRUE(title.GetMinSize(w, h));
    EXPECT_EQ(w, c.titleWidth) << c.dw;
    EXPECT_EQ(h, 26);
  }
}

TEST_F(SearchPanelTest, SheetTitleBand) {
  SheetTitleArea title;
  Mount(title, kSearchSheetTitleId, 300, 26);
  ASSERT_TRUE(UserAreas::Paint(title));
  const auto caption = FindText(title, kDataSheetCaption);
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->x1, 14);
  EXPECT_EQ(caption->y1, 6);
  EXPECT_EQ(caption->font, FONT_SMALL);
  EXPECT_EQ(Rgb(*caption), Rgb(title.palette.mix88));
  EXPECT_EQ(PixelAt(title, 200, 10), Rgb(title.palette.backgroundDim));
  EXPECT_EQ(PixelAt(title, 100, 25), Rgb(title.palette.mix13));
  EXPECT_EQ(PixelAt(title, 0, 10), Rgb(title.palette.mix13));
  EXPECT_EQ(PixelAt(title, 299, 10), Rgb(kAccentBlue));
  EXPECT_TRUE(title.hitRegions.empty());
}

// Checks the whole text list in drawing order, so an extra or missing text fails as well as a
// misplaced one. The unit follows its value on the same y: "17 500" is 6 * 7 = 42 wide from x 10,
// and 4 more pixels give 56 for "ISO".
TEST_F(SearchPanelTest, SheetLinesShowValuesUnitsAndMissingValues) {
  SpecSheetArea sheet;
  sheet.lines = ThreeLines();
  Mount(sheet, kSearchSheetId, 212, 200);
  ASSERT_TRUE(UserAreas::Paint(sheet));
  const UiKitPalette& pal = sheet.palette;
  EXPECT_EQ(sheet.gripWidth, 4);
  EXPECT_EQ(sheet.scrollbarInset, 5);
  EXPECT_EQ(sheet.contentHeight, 3 * 37);
  // Line height 13 + 13 + 11: labels at y + 4 in font 7, values at y + 19.
  struct Expect {
    std::string text;
    Int32 x, y, font;
    Vector colour;
  } expected[] = {
      {"Lumens", 10, 4, FONT_SMALL, pal.mix75},   {"17 500", 10, 19, FONT_BIG_BOLD, pal.mix96},
      {"ISO", 56, 19, FONT_LIST, pal.mix75},      {"Weight", 10, 41, FONT_SMALL, pal.mix75},
      {"N.C", 10, 56, FONT_LIST, pal.mix42},      {"Chip", 10, 78, FONT_SMALL, pal.mix75},
      {"DLP", 10, 93, FONT_BIG_BOLD, pal.mix96},
  };
  const auto texts = Texts(sheet);
  // Stops the test on a different count, because the loop below indexes both lists together.
  ASSERT_EQ(texts.size(), std::size(expected));  // no unit after a missing value or an empty unit
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].text, expected[i].text);
    EXPECT_EQ(texts[i].x1, expected[i].x) << expected[i].text;
    EXPECT_EQ(texts[i].y1, expected[i].y) << expected[i].text;
    EXPECT_EQ(texts[i].font, expected[i].font) << expected[i].text;
    EXPECT_EQ(Rgb(texts[i]), Rgb(expected[i].colour)) << expected[i].text;
  }
  // Separators on each line's last row up to right - 1 = 210; grips 84..115 on both edges.
  EXPECT_EQ(PixelAt(sheet, 100, 36), Rgb(pal.mix13));
  EXPECT_EQ(PixelAt(sheet, 210, 73), Rgb(pal.mix13));
  // The grip is 32 pixels high and centred in the view: (200 - 32) / 2 = 84 is its first row and
  // 115 its last. Row 116 shows the edge's ordinary colour again.
  EXPECT_EQ(PixelAt(sheet, 0, 84), Rgb(pal.mix75));
  EXPECT_EQ(PixelAt(sheet, 211, 115), Rgb(pal.mix75));
  EXPECT_EQ(PixelAt(sheet, 0, 116), Rgb(pal.mix13));
  EXPECT_EQ(PixelAt(sheet, 100, 199), Rgb(kAccentBlue));
  EXPECT_TRUE(sheet.hitRegions.empty());
}

TEST_F(SearchPanelTest, SheetTallerThanTheViewStopsSeparatorsBeforeTheStrip) {
  SpecSheetArea sheet;
  // The label has 46 characters, 322 pixels wide, so it must be shortened to fit. Ten lines of 37
  // make 370 pixels against a view of 200, which brings in the scrollbar strip.
  for (int i = 0; i < 10; ++i) sheet.lines.push_back({"Label " + std::string(40, 'x'), "1", "", false});
  Mount(sheet, kSearchSheetId, 212, 200);
  ASSERT_TRUE(UserAreas::Paint(sheet));
  EXPECT_EQ(sheet.contentHeight, 370);
  // right = 211 - (5 + 12) = 194: separators end at 193, labels fit 194 - 20 = 174 pixels.
  EXPECT_EQ(PixelAt(sheet, 193, 36), Rgb(sheet.palette.mix13));
  EXPECT_EQ(PixelAt(sheet, 195, 36), Rgb(sheet.palette.background));
  const auto label = Texts(sheet)[0];
  EXPECT_EQ(label.text.substr(label.text.size() - 3), "...");
  EXPECT_LE(static_cast<Int32>(label.text.size()) * 7, 174);
  // Only the lines that show are drawn: 200 / 37 -> lines 0..5.
  EXPECT_EQ(Texts(sheet).size(), 12u);
  // Painting also limits the scroll position: a value far past the end comes back as content less
  // view, 370 - 200 = 170.
  sheet.scrollY = 10000;
  ASSERT_TRUE(UserAreas::Paint(sheet));
  EXPECT_EQ(sheet.scrollY, 170);
}

TEST_F(SearchPanelTest, SheetWithoutLinesShowsTheTwoHintsOnly) {
  SpecSheetArea sheet;
  // A position left over from a longer sheet. Painting without lines has to put it back to 0, as
  // the check further down shows.
  sheet.scrollY = 40;
  Mount(sheet, kSearchSheetId, 212, 200);
  ASSERT_TRUE(UserAreas::Paint(sheet));
  const auto texts = Texts(sheet);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Select a projector.");
  EXPECT_EQ(std::make_pair(texts[0].x1, texts[0].y1), std::make_pair(10, 8));
  EXPECT_EQ(texts[1].text, "Double click one to add it.");
  EXPECT_EQ(std::make_pair(texts[1].x1, texts[1].y1), std::make_pair(10, 25));
  EXPECT_EQ(Rgb(texts[1]), Rgb(sheet.palette.mix75));
  EXPECT_EQ(sheet.scrollY, 0);
  EXPECT_EQ(PixelAt(sheet, 0, 100), Rgb(sheet.palette.mix13));  // no grip
  EXPECT_EQ(PixelAt(sheet, 100, 199), Rgb(sheet.palette.background));  // no bottom line
}

// A drag adds the pointer's distance from the press to the mounted width, with the sign turned for
// the left edge. From 210 to 150 on the right gives 212 - 60 = 152; from 2 to -20 on the left
// gives 212 + 22 = 234. Edge 0 is the left one and 1 the right one.
TEST_F(SearchPanelTest, SheetEdgeDragsPostChangedWidthsThenTheEnd) {
  struct Case {
    const char* what;
    Int32 x;
    std::vector<DragStep> steps;
    std::vector<std::pair<Int32, Int32>> moves;  // (edge, width) of each SheetResizeMove
    std::pair<Int32, Int32> end;
  } cases[] = {
      {"right edge to the left stops at 120", 210, {{200, 10}, {150, 10}, {100, 10}, {50, 10}},
       {{1, 202}, {1, 152}, {1, 120}}, {1, 120}},
      {"unchanged widths are not posted", 211, {{211, 10}, {215, 10}, {215, 12}}, {{1, 216}}, {1, 216}},
      {"left edge to the left grows", 2, {{-20, 10}, {30, 10}}, {{0, 234}, {0, 184}}, {0, 184}},
      {"a press without moving", 1, {}, {}, {0, 212}},
      {"the right grip starts at w - 1 - gripWidth", 207, {{217, 10}}, {{1, 222}}, {1, 222}},
  };
  SpecSheetArea sheet;
  Mount(sheet, kSearchSheetId, 212, 200);
  ASSERT_TRUE(UserAreas::Paint(sheet));  // without lines: the edges still drag
  // The posts do not resize the area here, so each case starts again from 212 whatever the case
  // before it ended with.
  for (const Case& c : cases) {
    ClearPosts();
    EXPECT_TRUE(Events::Drag(sheet, c.x, 10, c.steps)) << c.what;
    // One more post than moves: the end is posted even when the width did not change.
    ASSERT_EQ(Posts().size(), c.moves.size() + 1) << c.what;
    for (size_t i = 0; i < Posts().size(); ++i) {
      const auto& p = Posts()[i];
      const bool last = i == c.moves.size();
      EXPECT_EQ(p.gadget, kSearchSheetId);
      EXPECT_EQ(p.action, last ? kActionSheetResizeEnd : kActionSheetResizeMove) << c.what;
      const auto want = last ? c.end : c.moves[i];
      // A post without a width turns into -1, which matches no expected width, so the case fails
      // instead of reading an empty optional.
      EXPECT_EQ(std::make_pair(p.value, p.value2.value_or(-1)), want) << c.what << " post " << i;
    }
  }
  // Between the grips a press posts nothing.
  ClearPosts();
  EXPECT_TRUE(Events::Drag(sheet, 100, 50, {{60, 50}}));
  EXPECT_TRUE(Posts().empty());
}

// The distance is added to the real width of 60 and the sum is then raised to 120. A drag of 10
// gives 70, held at 120, which equals the starting value and posts no move; a drag of 70 gives 130
// and does.
TEST_F(SearchPanelTest, SheetNarrowerThanItsMinimumIsDraggedFromTheMinimum) {
  // 60 pixels wide in a small window; its least width is 120/7 dw = 120. No post goes below that.
  struct Case {
    const char* what;
    Int32 x;
    std::vector<DragStep> steps;
    std::vector<std::pair<Int32, Int32>> posts;  // (action, width)
  } cases[] = {
      {"a press on the right grip", 58, {}, {{kActionSheetResizeEnd, 120}}},
      {"a short drag that stays below the minimum", 58, {{68, 10}}, {{kActionSheetResizeEnd, 120}}},
      {"a drag past the minimum", 58, {{128, 10}}, {{kActionSheetResizeMove, 130}, {kActionSheetResizeEnd, 130}}},
      {"a press on the left grip", 1, {}, {{kActionSheetResizeEnd, 120}}},
  };
  SpecSheetArea sheet;
  Mount(sheet, kSearchSheetId, 60, 200);
  ASSERT_TRUE(UserAreas::Paint(sheet));
  for (const Case& c : cases) {
    ClearPosts();
    EXPECT_TRUE(Events::Drag(sheet, c.x, 10, c.steps)) << c.what;
    std::vector<std::pair<Int32, Int32>> posts;
    for (const auto& p : Posts()) posts.emplace_back(p.action, p.value2.value_or(-1));
    EXPECT_EQ(posts, c.posts) << c.what;
  }
}

TEST_F(SearchPanelTest, SheetGripOfOnePixelAtDwOne) {
  Reset(1);
  SpecSheetArea sheet;
  sheet.lines = ThreeLines();
  Mount(sheet, kSearchSheetId, 100, 200);
  ASSERT_TRUE(UserAreas::Paint(sheet));
  EXPECT_EQ(sheet.gripWidth, 1);
  // The right grip starts at 100 - 1 - 1 = 98. Dragging from there to 8 gives 100 - 90 = 10, which
  // is raised to 17. A press at 97 is already outside, so the second drag posts nothing.
  EXPECT_TRUE(Events::Drag(sheet, 98, 20, {{8, 20}}));  // 1 pixel inside the right edge
  ASSERT_EQ(Posts().size(), 2u);
  EXPECT_EQ(Posts()[0].value, 1);
  EXPECT_EQ(Posts()[0].value2, std::optional<Int32>(17));  // at least 120/7 dw = 17
  ClearPosts();
  EXPECT_TRUE(Events::Drag(sheet, 97, 20, {{8, 20}}));
  EXPECT_TRUE(Posts().empty());
}

// With gripWidth 4 each grip answers on five pixels: 0 to 4 on the left, and from 212 - 1 - 4 =
// 207 to 211 on the right. Elsewhere the request is not handled and the cursor value stays 0.
TEST_F(SearchPanelTest, SheetCursorOverTheGripsOnly) {
  SpecSheetArea sheet;
  Mount(sheet, kSearchSheetId, 212, 200);
  ASSERT_TRUE(UserAreas::Paint(sheet));
  const std::pair<Int32, bool> cases[] = {{0, true}, {4, true}, {5, false}, {100, false}, {206, false},
                                          {207, true}, {211, true}};
  for (const auto& [x, handled] : cases) {
    Int32 cursor = 0;
    EXPECT_EQ(UserAreaHost::CursorInfo(sheet, x, 50, &cursor), handled) << x;
    EXPECT_EQ(cursor, handled ? 16 : 0) << x;
  }
}

// ---- lens list ----

TEST_F(SearchPanelTest, LensListSizeFollowsThePreference) {
  struct Case {
    Int32 dw;
    bool loss;
    Int32 widthOverride, width;
  } cases[] = {{7, false, 0, 340}, {7, true, 0, 470}, {7, true, 500, 500}, {1, false, 0, 49},
               {1, true, 0, 68},   {13, false, 0, 631}, {13, true, 0, 872}};
  for (const Case& c : cases) {
    Reset(c.dw);
    // Set for every case, since the table switches between on and off and a value left from the
    // case before would give the wrong width.
    SetLossPreference(c.loss);
    LensListArea list;
    list.widthOverride = c.widthOverride;
    Mount(list, kSearchLensListId, 340, 200);
    Int32 w = 0, h = 0;
    EXPECT_TRUE(list.GetMinSize(w, h));
    EXPECT_EQ(w, c.width) << c.dw << " " << c.loss;
    EXPECT_EQ(h, 200);
  }
}

// The bar takes what is left between barX and the range text. At width 340 that is 326 - 158 - 77
// - 30 = 61, with 77 for eleven characters and 30 for the gap. At 200 the same sum is negative,
// and the bar keeps 40.
TEST_F(SearchPanelTest, LensListColumnsRoundSeventhsAndMakeRoomForLoss) {
  struct Case {
    Int32 dw;
    bool loss;
    Int32 width;
    Int32 barX, barWidth, rangeRight, lossX, lossWidth;
  } cases[] = {
      {7, false, 340, 158, 61, 326, 326, 0},  {7, true, 470, 158, 63, 328, 338, 118},
      {7, false, 200, 104, 40, 186, 186, 0},  {7, false, 700, 158, 421, 686, 686, 0},
      {1, false, 340, 22, 301, 338, 338, 0},  {13, false, 600, 285, 90, 574, 574, 0},
  };
  for (const Case& c : cases) {
    Reset(c.dw);
    SetLossPreference(c.loss);
    LensListArea list;
    FillLenses(list);
    Mount(list, kSearchLensListId, c.width, 200);
    list.LayoutColumns(c.width);
    EXPECT_EQ(std::vector<Int32>({list.barX, list.barWidth, list.rangeRight, list.lossX, list.lossWidth}),
              std::vector<Int32>({c.barX, c.barWidth, c.rangeRight, c.lossX, c.lossWidth}))
        << c.dw << " " << c.loss << " " << c.width;
  }
}

TEST_F(SearchPanelTest, LensListDrawsHeaderRowsBarsAndTheDefaultDot) {
  LensListArea list;
  FillLenses(list);
  Mount(list, kSearchLensListId, 340, 200);
  ASSERT_TRUE(UserAreas::Paint(list));
  const UiKitPalette& pal = list.palette;
  // Two fixed header rows and three lens rows of 26 pixels each, plus 6. The first lens row starts
  // at trackTop = 2 * 26 = 52, and its text sits 6 pixels lower, at 58.
  EXPECT_EQ(list.contentHeight, 5 * 26 + 6);
  EXPECT_EQ(list.trackTop, 52);
  struct Expect {
    std::string text;
    Int32 x, y, font;
  } expected[] = {
      {"LENSES", 14, 6, FONT_SMALL},
      {"3", 64, 6, FONT_LIST},
      {"0.50 \xe2\x80\x93 2.50", 326 - 77, 6, FONT_LIST},
      {"MODEL", 14, 32, FONT_SMALL},
      {"0.50", 158, 32, FONT_SMALL},
      {"2.50", 219 - 28, 32, FONT_SMALL},
      {"RANGE", 326 - 35, 32, FONT_SMALL},
      {"Aurelis Short Zoom", 14, 58, FONT_BIG_BOLD},
      {"0.80 - 1.20", 326 - 77, 58, FONT_LIST},
      {"Aurelis Fixed", 14, 84, FONT_LIST},
      {"No compatible lens recorded.", -1, -1, 0},  // absent with rows
      {"Double click a lens to add the projector with it.", 14, 52 + 78 + 6, FONT_LIST},
  };
  for (const Expect& e : expected) {
    const auto op = FindText(list, e.text);
    if (e.x < 0) {
      EXPECT_FALSE(op) << e.text;
      continue;
    }
    ASSERT_TRUE(op) << e.text;
    EXPECT_EQ(std::make_tuple(op->x1, op->y1, op->font), std::make_tuple(e.x, e.y, e.font)) << e.text;
  }
  EXPECT_FALSE(FindText(list, "THROW RATIO"));  // 61 - 77 - 28 - 28 leaves no room
  EXPECT_EQ(Rgb(*FindText(list, "Aurelis Short Zoom")), Rgb(pal.mix96));
  EXPECT_EQ(Rgb(*FindText(list, "Aurelis Fixed")), Rgb(pal.mix88));

  // Row colours: selected, odd, even; the selected row's marker strip.
  EXPECT_EQ(PixelAt(list, 5, 53), Rgb(pal.accent));
  EXPECT_EQ(PixelAt(list, 1, 60), Rgb(kMarkerBlue));
  EXPECT_EQ(PixelAt(list, 5, 80), Rgb(pal.mix05));
  EXPECT_EQ(PixelAt(list, 5, 106), Rgb(pal.background));
  // Bars 158..218: the zoom 9..20 in AccentPale (selected), the single ratio 2 pixels, no relation
  // the track only; the default dot at (150, 65).
  EXPECT_EQ(ColourRun(list, 64, 150, 230, kAccentPale), std::make_pair(167, 178));
  EXPECT_EQ(ColourRun(list, 90, 150, 230, kThrowFill), std::make_pair(173, 174));
  EXPECT_EQ(ColourRun(list, 116, 150, 230, kThrowFill), std::make_pair(-1, -1));
  EXPECT_EQ(PixelAt(list, 170, 116), Rgb(kThrowTrack));
  EXPECT_EQ(PixelAt(list, 150, 65), Rgb(kAccentBlue));
  EXPECT_NE(PixelAt(list, 150, 91), Rgb(kAccentBlue));
  // The outline's right and bottom edges.
  EXPECT_EQ(PixelAt(list, 339, 100), Rgb(kAccentBlue));
  EXPECT_EQ(PixelAt(list, 100, 199), Rgb(kAccentBlue));
  EXPECT_NE(PixelAt(list, 0, 100), Rgb(kAccentBlue));
}

TEST_F(SearchPanelTest, LensListClicksSelectTheLensDrawn) {
  LensListArea list;
  FillLenses(list);
  Mount(list, kSearchLensListId, 340, 200);
  ASSERT_TRUE(UserAreas::Paint(list));
  struct Case {
    Int32 x, y;
    bool doubleClick;
    Int32 lens;  // 0: nothing posted
  } cases[] = {{100, 60, false, 1}, {300, 90, true, 2}, {10, 129, false, 3}, {100, 130, false, 0}, {100, 30, false, 0}};
  for (const Case& c : cases) {
    ClearPosts();
    EXPECT_TRUE(Events::Click(list, c.x, c.y, {.doubleClick = c.doubleClick}));
    if (c.lens == 0) {
      EXPECT_TRUE(Posts().empty()) << c.y;
      continue;
    }
    // A double click also makes a single post, told apart by its flag, so a handler must not
    // expect a separate select post first.
    ASSERT_EQ(Posts().size(), 1u) << c.y;
    EXPECT_EQ(Posts()[0].action, kActionSelectLens);
    EXPECT_EQ(Posts()[0].value, c.lens);
    EXPECT_EQ(Posts()[0].doubleClick, std::optional<bool>(c.doubleClick));
  }
}

TEST_F(SearchPanelTest, LensListWithoutLenses) {
  LensListArea list;
  Mount(list, kSearchLensListId, 340, 200);
  ASSERT_TRUE(UserAreas::Paint(list));
  EXPECT_TRUE(FindText(list, "LENSES"));
  EXPECT_TRUE(FindText(list, "0"));
  // A list whose range text was not set shows a dash, right-aligned at 326 like a real range.
  EXPECT_EQ(FindText(list, "-")->x1, 326 - 7);
  EXPECT_TRUE(FindText(list, "MODEL"));
  const auto empty = FindText(list, "No compatible lens recorded.");
  ASSERT_TRUE(empty);
  EXPECT_EQ(std::make_pair(empty->x1, empty->y1), std::make_pair(14, 60));
  EXPECT_FALSE(FindText(list, "Double click a lens to add the projector with it."));
  EXPECT_TRUE(list.hitRegions.empty());
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so the ends have to
// be limited while they are still doubles. Each case gives such an input, or an ordinary one to
// compare with.
TEST_F(SearchPanelTest, ThrowBarEndsStayInsideTheBar) {
  // The bar of a 340-wide list with one short name: x 120, 99 wide; the range in ThrowFill, given
  // as offsets from the bar's left end.
  struct Case {
    const char* what;
    double rangeMin, rangeMax, lensMin, lensMax;
    std::pair<Int32, Int32> run;
  } cases[] = {
      {"a zoom", 0.5, 2.5, 0.8, 1.2, {14, 33}},
      {"one ratio", 0.5, 2.5, 1.0, 1.0, {24, 25}},
      {"no relation", 0.5, 2.5, 0, 0, {-1, -1}},
      {"range of +-1e300", -1e300, 1e300, 0.8, 1.2, {49, 50}},
      {"infinite span", -1e308, 1e308, 0.8, 1.2, {0, 1}},
      {"NaN range", kNaN, 2.5, 0.8, 1.2, {-1, -1}},
      {"empty range", 2.5, 2.5, 0.8, 1.2, {-1, -1}},
      {"NaN lens minimum", 0.5, 2.5, kNaN, 1.2, {0, 33}},
      {"NaN lens maximum", 0.5, 2.5, 0.8, kNaN, {-1, -1}},
      {"huge lens maximum", 0.5, 2.5, 0.8, 1e300, {14, 98}},
      {"lens below the range", 0.5, 2.5, -1e300, 0.6, {0, 3}},
  };
  for (const Case& c : cases) {
    LensListArea list;
    list.rows = {Lens(7, "Lens", c.lensMin, c.lensMax, "-")};
    list.rangeMin = c.rangeMin;
    list.rangeMax = c.rangeMax;
    Mount(list, kSearchLensListId, 340, 200);
    ASSERT_TRUE(UserAreas::Paint(list));
    // Guards the offsets: they are counted from x 120, and the expected runs are worked out for 99
    // pixels.
    ASSERT_EQ(std::make_pair(list.barX, list.barWidth), std::make_pair(120, 99));
    auto run = ColourRun(list, 64, 100, 240, kThrowFill);
    if (run.first >= 0) run = {run.first - 120, run.second - 120};
    EXPECT_EQ(run, c.run) << c.what;
  }
}

// Equal losses share one text centred over the full 118 pixels; different ones get a half of 59
// each. "10.0 %" is 42 wide, so it starts (59 - 42) / 2 = 8 pixels into its half. A negative or
// NaN loss shows as a dash.
TEST_F(SearchPanelTest, LossCellsCentreOneOrTwoTexts) {
  SetLossPreference(true);
  const double huge = 1e300;
  struct Case {
    const char* what;
    double wide, tele;
    std::vector<std::pair<std::string, Int32>> texts;  // text and x; "" = a fitted text
  } cases[] = {
      {"equal", 12.5, 12.5, {{"12.5 %", 338 + (118 - 42) / 2}}},
      {"different", 10, 20, {{"10.0 %", 338 + (59 - 42) / 2}, {"20.0 %", 338 + 59 + (59 - 42) / 2}}},
      {"no relation", -1, -1, {{"-", 338 + (118 - 7) / 2}}},
      {"NaN and a value", kNaN, 5, {{"-", 338 + (59 - 7) / 2}, {"5.0 %", 338 + 59 + (59 - 35) / 2}}},
      {"huge", huge, huge, {{"", 338}}},
  };
  for (const Case& c : cases) {
    LensListArea list;
    LensRow row = Lens(7, "Lens", 1, 2, "1.00 - 2.00");
    row.lossWide = c.wide;
    row.lossTele = c.tele;
    list.rows = {row};
    Mount(list, kSearchLensListId, 470, 200);
    ASSERT_TRUE(UserAreas::Paint(list));
    ASSERT_TRUE(FindText(list, "LUMINOSITY LOSS")) << c.what;
    std::vector<cinema_test::UserAreaOp> cells;
    for (const auto& op : Texts(list)) {
      // Keeps the texts of the first lens row that start in the loss column. The name and the
      // throw text share that y but start further left, as the throw text ends at 328.
      if (op.y1 == 58 && op.x1 >= 338) cells.push_back(op);
    }
    ASSERT_EQ(cells.size(), c.texts.size()) << c.what;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (c.texts[i].first.empty()) {
        EXPECT_EQ(cells[i].text.substr(cells[i].text.size() - 3), "...") << c.what;
        EXPECT_LE(static_cast<Int32>(cells[i].text.size()) * 7, 118) << c.what;
        continue;
      }
      EXPECT_EQ(cells[i].text, c.texts[i].first) << c.what;
      EXPECT_EQ(cells[i].x1, c.texts[i].second) << c.what;
      const bool dash = c.texts[i].first == "-";
      EXPECT_EQ(Rgb(cells[i]), Rgb(dash ? list.palette.mix75 : list.palette.mix88)) << c.what;
    }
  }
}

// Under a decimal-comma locale the C library would print "12,5 %", so the point shows that the
// formatting does not follow the locale. The caller gets a dash for NaN and infinity, and the full
// digits without decimals for the large values here.
TEST_F(SearchPanelTest, FormatLossPercentIsBoundedAndInTheCLocale) {
  locale_test::ScopedCommaLocale comma;
  // Without an active comma locale the cases would pass whatever the formatter does, so the test
  // stops here with the reason.
  ASSERT_TRUE(comma.Active()) << comma.Why();
  const std::pair<double, std::string> cases[] = {
      {12.5, "12.5 %"},
      {0, "0.0 %"},
      {33.333, "33.3 %"},
      {kNaN, "-"},
      {std::numeric_limits<double>::infinity(), "-"},
      {1e15, "1000000000000000 %"},
      {1e300, "1" + std::string(300, '0') + " %"},
  };
  for (const auto& [value, text] : cases) {
    if (value == 1e300) {
      const std::string got = FormatLossPercent(value);
      // The expected text serves just for its length, 301 digits and " %"; the lower digits are
      // those of the nearest double.
      EXPECT_EQ(got.size(), text.size());  // 1e300 is not exactly a power of ten in binary
      EXPECT_EQ(got.substr(0, 2), "10");
      EXPECT_EQ(got.substr(got.size() - 2), " %");
      continue;
    }
    EXPECT_EQ(FormatLossPercent(value), text);
  }
}

TEST_F(SearchPanelTest, LensListShowsThrowRatioTitleWhenWide) {
  LensListArea list;
  FillLenses(list);
  Mount(list, kSearchLensListId, 700, 200);
  ASSERT_TRUE(UserAreas::Paint(list));
  const auto title = FindText(list, "THROW RATIO");
  ASSERT_TRUE(title);
  // The title is 11 * 7 = 77 wide and centred over the bar: 158 + 344 / 2 = 330. That leaves room
  // for the two scale values of 28 pixels at the bar's ends.
  EXPECT_EQ(title->x1, 158 + (421 - 77) / 2);
  EXPECT_EQ(FindText(list, "2.50")->x1, 158 + 421 - 28);  // the scale stays
}

TEST_F(SearchPanelTest, LensListScrollsBelowItsFixedTop) {
  LensListArea list;
  for (int i = 0; i < 5000; ++i) list.rows.push_back(Lens(i + 1, "Lens " + std::to_string(i), 1, 2, "1.00 - 2.00"));
  Mount(list, kSearchLensListId, 340, 200);
  // Puts row 2500 exactly under the column header, at y 52. A click at y 60 therefore hits the
  // lens with id 2501, since ids start at 1.
  list.scrollY = 26 * 2500;
  ASSERT_TRUE(UserAreas::Paint(list));
  EXPECT_EQ(list.contentHeight, 5002 * 26 + 6);
  // Only the rows between the header and the bottom are drawn: 2500 .. 2505.
  Int32 rows = 0;
  for (const auto& region : list.hitRegions) {
    EXPECT_EQ(region.x2, 340 - 12);  // the strip is left out
    EXPECT_GE(region.value, 2499);
    EXPECT_LE(region.value, 2507);
    ++rows;
  }
  // The 148 pixels below the header hold five full rows and part of a sixth. The limits here are a
  // little wider, but they still fail if regions were made for all 5000 rows.
  EXPECT_LE(rows, 7);
  EXPECT_TRUE(Events::Click(list, 50, 60));
  ASSERT_EQ(Posts().size(), 1u);
  EXPECT_EQ(Posts()[0].value, 2501);
  // The row half under the column header takes clicks only where it shows.
  ClearPosts();
  // y 40 is where row 2499 would lie if the header did not cover it.
  EXPECT_TRUE(Events::Click(list, 50, 40));
  EXPECT_TRUE(Posts().empty());
}

// ---- pictures ----

TEST_F(SearchPanelTest, PicturesOfTheSheetAndTheLensList) {
  const auto folder = OutputFolder();
  // The pictures use real fonts, so text widths differ from the fixed metrics. The test therefore
  // checks no positions, just that painting and saving succeed.
  UseRealFonts();
  SetLossPreference(true);
  for (auto theme : {GuiTheme::Dark, GuiTheme::Light}) {
    const std::string suffix = theme == GuiTheme::Dark ? "_dark.png" : "_light.png";
    // The theme is set before the areas are created and painted, so each picture uses that theme's
    // palette.
    Gui::SetTheme(theme);
    SheetTitleArea title;
    Mount(title, kSearchSheetTitleId, 700, 26);
    ASSERT_TRUE(UserAreas::Paint(title));
    EXPECT_TRUE(UserAreas::SavePng(title, (folder / ("sheet_title" + suffix)).string()));
    SpecSheetArea sheet;
    sheet.lines = ThreeLines();
    sheet.lines.push_back({"Resolution", "4096 \xc3\x97 2160", "px", false});
    Mount(sheet, kSearchSheetId, 212, 220);
    ASSERT_TRUE(UserAreas::Paint(sheet));
    EXPECT_TRUE(UserAreas::SavePng(sheet, (folder / ("spec_sheet" + suffix)).string()));
    LensListArea list;
    FillLenses(list);
    // The first lens gets two different losses and so two half cells; the second gets equal ones
    // and a single centred text. The third keeps the defaults of its row.
    list.rows[0].lossWide = 4.5;
    list.rows[0].lossTele = 12;
    list.rows[1].lossWide = list.rows[1].lossTele = 3;
    Mount(list, kSearchLensListId, 520, 220);
    ASSERT_TRUE(UserAreas::Paint(list));
    EXPECT_TRUE(UserAreas::SavePng(list, (folder / ("lens_list" + suffix)).string()));
  }
}
