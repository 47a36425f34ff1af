// The Compare page's panels on the host stand-in with fixed metrics (dw = 7 unless a case says
// otherwise; every font 13 high): the bar's chip in both states and its region, the table's
// geometry from the previous content height, frozen label column and header row, cells with BEST,
// bars and "N.C", the unpin regions, the hints without pins, SetData's clamp, and the whole page in
// the search dialog over the card catalogue (three pins, "Differences only", a header cross).
// Pictures of each panel in both themes go to test-output/search/.
#include <gtest/gtest.h>

#include <algorithm>

#include "search_dialog_fixture.h"
#include "search_panel_fixture.h"

using namespace cinema;
using namespace cinema_test;
using search_panel_test::PixelAt;
using search_panel_test::Rgb;
using search_panel_test::SearchPanelTest;
using vellum_core::CompareCell;
using vellum_core::CompareColumn;
using vellum_core::CompareRow;

namespace {

const Vector kBestGreen(0.498, 0.749, 0.416);

CompareCell Value(const std::string& text, const std::string& unit, bool best = false) {
  CompareCell cell;
  cell.text = text;
  cell.unit = unit;
  cell.best = best;
  return cell;
}

CompareCell Missing() {
  CompareCell cell;
  cell.missing = true;
  return cell;
}

CompareCell Bar(double lo, double hi, const std::string& text) {
  CompareCell cell;
  cell.hasBar = true;
  cell.scaleMin = 0.8;
  cell.scaleMax = 2.5;
  cell.rangeMin = lo;
  cell.rangeMax = hi;
  cell.rangeText = text;
  return cell;
}

std::vector<CompareColumn> Columns(int count) {
  std::vector<CompareColumn> columns = {{11, "Aurelis Arena 17.5K", "Aurelis", true},
                                        {12, "Belmar B9", "Belmar", false},
                                        {13, "Corvo C5", "Corvo", false}};
  for (int i = 3; i < count; ++i) columns.push_back({11 + i, "Extra " + std::to_string(i), "", false});
  columns.resize(static_cast<size_t>(count));
  return columns;
}

// Lumens (BEST on the first), a text row and the tall coverage row, for `count` columns.
std::vector<CompareRow> Rows(int count) {
  CompareRow lumens{"Lumens", "", {Value("17 500", "ISO", true), Value("9 000", "ISO"), Missing()}, false};
  CompareRow chip{"Chip", "", {Value("DLP", ""), Value("LCD", ""), Value("LCoS", "")}, false};
  CompareRow cover{"Throw coverage", "0.80 \xe2\x80\x93 2.50",
                   {Bar(0.8, 1.2, "0.80 \xe2\x80\x93 1.20"), Bar(1.0, 2.5, "1.00 \xe2\x80\x93 2.50"), Missing()},
                   true};
  for (CompareRow* row : {&lumens, &chip, &cover}) row->cells.resize(static_cast<size_t>(count), Missing());
  return {lumens, chip, cover};
}

}  // namespace

// ---- compare bar ----

TEST_F(SearchPanelTest, CompareBarChipFollowsTheFlag) {
  CompareBarArea bar;
  Mount(bar, kSearchCompareBarId, 480, 27);
  Int32 w = 0, h = 0;
  EXPECT_TRUE(bar.GetMinSize(w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(320, 27));
  for (bool on : {false, true}) {
    bar.differencesOnly = on;
    ASSERT_TRUE(UserAreas::Paint(bar));
    const UiKitPalette& pal = bar.palette;
    const auto caption = FindText(bar, "COMPARE");
    ASSERT_TRUE(caption);
    EXPECT_EQ(std::make_tuple(caption->x1, caption->y1, caption->font), std::make_tuple(11, 7, Int32{FONT_SMALL}));
    // The chip at 11 + 49 + 12 = 72, its text 9 further.
    const auto chip = FindText(bar, "Differences only");
    ASSERT_TRUE(chip);
    EXPECT_EQ(std::make_pair(chip->x1, chip->y1), std::make_pair(81, 7));
    EXPECT_EQ(Rgb(*chip), Rgb(on ? kAccentPale : pal.mix75)) << on;
    EXPECT_EQ(PixelAt(bar, 76, 13), Rgb(on ? pal.accent : pal.backgroundDim)) << on;
    ASSERT_EQ(bar.hitRegions.size(), 1u);
    const SearchHitRegion& r = bar.hitRegions[0];
    EXPECT_EQ(std::vector<Int32>({r.x1, r.y1, r.x2, r.y2, r.action, r.value}),
              std::vector<Int32>({72, 3, 72 + 112 + 18, 24, kActionDifferencesOnly, 0}));
    // Sides and top corners of the outline, no top edge; the bottom row in Border.
    EXPECT_EQ(PixelAt(bar, 0, 20), Rgb(kAccentBlue));
    EXPECT_EQ(PixelAt(bar, 479, 20), Rgb(kAccentBlue));
    EXPECT_NE(PixelAt(bar, 240, 0), Rgb(kAccentBlue));
    EXPECT_EQ(PixelAt(bar, 240, 26), Rgb(pal.mix13));
  }
  ClearPosts();
  EXPECT_TRUE(Events::Click(bar, 100, 13));
  ASSERT_EQ(Posts().size(), 1u);
  EXPECT_EQ(Posts()[0].action, kActionDifferencesOnly);
}

// ---- compare table ----

TEST_F(SearchPanelTest, CompareTableWithoutPinsShowsTwoHintsAndNoOutline) {
  CompareTableArea table;
  Int32 w = 0, h = 0;
  EXPECT_TRUE(table.GetMinSize(w, h));
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(420, 200));
  table.scrollX = table.scrollY = 30;
  Mount(table, kSearchCompareTableId, 500, 300);
  ASSERT_TRUE(UserAreas::Paint(table));
  const auto texts = Texts(table);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Nothing pinned.");
  EXPECT_EQ(std::make_pair(texts[0].x1, texts[0].y1), std::make_pair(14, 12));
  EXPECT_EQ(texts[1].text, "Click the dot at the left of a row in the Results tab.");
  EXPECT_EQ(std::make_pair(texts[1].x1, texts[1].y1), std::make_pair(14, 29));
  EXPECT_EQ(std::make_tuple(table.contentWidth, table.contentHeight, table.scrollX, table.scrollY),
            std::make_tuple(0, 0, 0, 0));
  for (const auto& op : UserAreas::DisplayList(table)) {
    if (op.kind != "text") {
      EXPECT_NE(Rgb(op), Rgb(kAccentBlue));
    }
  }
  EXPECT_TRUE(table.hitRegions.empty());
}

TEST_F(SearchPanelTest, CompareTableDrawsThreePinsWithBestBarsAndMissingValues) {
  CompareTableArea table;
  Mount(table, kSearchCompareTableId, 700, 300);
  table.SetData(Columns(3), Rows(3));
  ASSERT_TRUE(UserAreas::Paint(table));
  const UiKitPalette& pal = table.palette;
  // L = 132, C = max(568 / 3, 168) = 189, H = 30; rows 30, 30 and 47 high.
  EXPECT_EQ(table.contentWidth, 132 + 3 * 189);
  EXPECT_EQ(table.contentHeight, 30 + 30 + 30 + 47 + 6);
  EXPECT_EQ(table.trackTop, 30);
  struct Expect {
    std::string text;
    Int32 x, y, font;
    Vector colour;
  } expected[] = {
      {"MODEL", 14, 8, FONT_SMALL, pal.mix88},
      {"Aurelis Arena 1...", 146, 8, FONT_BIG_BOLD, pal.mix96},  // fitted to 189 - 60
      {"Aurelis", 146 + 129 + 8, 9, FONT_SMALL, pal.mix75},
      {"Belmar B9", 335, 8, FONT_BIG_BOLD, pal.mix96},
      {"Belmar", 335 + 63 + 8, 9, FONT_SMALL, pal.mix75},
      {"17 500", 146, 38, FONT_BIG_BOLD, pal.mix96},
      {"BEST", 307 - 28, 38, FONT_SMALL, kBestGreen},
      {"ISO", 146 + 42 + 4, 38, FONT_LIST, pal.mix75},
      {"N.C", 132 + 378 + 14, 38, FONT_LIST, pal.mix42},
      {"Lumens", 14, 38, FONT_SMALL, pal.mix75},
      {"Throw coverage", 14, 98, FONT_SMALL, pal.mix75},
      {"0.80 \xe2\x80\x93 2.50", 14, 90 + 13 + 11, FONT_LIST, pal.mix42},
      {"0.80 \xe2\x80\x93 1.20", 146, 112, FONT_SMALL, pal.mix75},
  };
  for (const Expect& e : expected) {
    const auto op = FindText(table, e.text);
    ASSERT_TRUE(op) << e.text;
    EXPECT_EQ(std::make_tuple(op->x1, op->y1, op->font), std::make_tuple(e.x, e.y, e.font)) << e.text;
    EXPECT_EQ(Rgb(*op), Rgb(e.colour)) << e.text;
  }
  // BEST only where the cell says so; the missing coverage cell shows "N.C" at its row's middle.
  Int32 best = 0, missing = 0;
  for (const auto& op : Texts(table)) {
    best += op.text == "BEST";
    if (op.text == "N.C") {
      ++missing;
      EXPECT_EQ(op.x1, 524);
    }
  }
  EXPECT_EQ(best, 1);
  EXPECT_EQ(missing, 2);
  // Fills: the selected model's header, another header, the label column, a cell.
  EXPECT_EQ(PixelAt(table, 140, 2), Rgb(pal.accent));
  EXPECT_EQ(PixelAt(table, 330, 2), Rgb(pal.backgroundDeep));
  EXPECT_EQ(PixelAt(table, 5, 45), Rgb(pal.mix05));
  EXPECT_EQ(PixelAt(table, 131, 45), Rgb(pal.mix13));
  EXPECT_EQ(PixelAt(table, 140, 45), Rgb(pal.background));
  // The coverage bars: x 146, 161 wide on 0.80..2.50; the first lens 0.80..1.20 covers 0..37.
  EXPECT_EQ(PixelAt(table, 150, 102), Rgb(kThrowFill));
  EXPECT_EQ(PixelAt(table, 250, 102), Rgb(kThrowTrack));
  // The unpin cross centred at (321 - 16, 15); the outline without its top edge.
  EXPECT_EQ(PixelAt(table, 305, 15), Rgb(pal.mix75));
  EXPECT_EQ(PixelAt(table, 0, 200), Rgb(kAccentBlue));
  EXPECT_EQ(PixelAt(table, 699, 200), Rgb(kAccentBlue));
  EXPECT_EQ(PixelAt(table, 350, 299), Rgb(kAccentBlue));
  EXPECT_NE(PixelAt(table, 350, 0), Rgb(kAccentBlue));
}

TEST_F(SearchPanelTest, CompareTableCrossesUnpinTheirModel) {
  CompareTableArea table;
  Mount(table, kSearchCompareTableId, 700, 300);
  table.SetData(Columns(3), Rows(3));
  ASSERT_TRUE(UserAreas::Paint(table));
  ASSERT_EQ(table.hitRegions.size(), 3u);
  // Column i ends at 132 + 189 (i + 1); its region runs from that end - 28 for 24 pixels.
  struct Case {
    Int32 x, y, model;
  } cases[] = {{293, 0, 11}, {316, 29, 11}, {317, 15, 0}, {292, 15, 0}, {300, 30, 0}, {500, 15, 12}, {690, 15, 13}};
  for (const Case& c : cases) {
    ClearPosts();
    EXPECT_TRUE(Events::Click(table, c.x, c.y));
    if (c.model == 0) {
      EXPECT_TRUE(Posts().empty()) << c.x << "," << c.y;
      continue;
    }
    ASSERT_EQ(Posts().size(), 1u) << c.x;
    EXPECT_EQ(Posts()[0].action, kActionUnpin);
    EXPECT_EQ(Posts()[0].value, c.model);
  }
}

TEST_F(SearchPanelTest, CompareTableScrollsManyColumnsUnderTheFrozenLabels) {
  CompareTableArea table;
  Mount(table, kSearchCompareTableId, 700, 300);
  table.SetData(Columns(5), Rows(5));
  ASSERT_TRUE(UserAreas::Paint(table));
  // 568 / 5 is below 168: columns keep 168 and the table is 972 wide.
  EXPECT_EQ(table.contentWidth, 132 + 5 * 168);
  table.scrollX = 200;
  ASSERT_TRUE(UserAreas::Paint(table));
  EXPECT_EQ(table.scrollX, 200);
  // Columns at 132 - 200 + 168 i: -68 is hidden, 100, 268, 436 and 604 show.
  std::vector<Int32> unpins;
  for (const auto& region : table.hitRegions) unpins.push_back(region.value);
  EXPECT_EQ(unpins, (std::vector<Int32>{12, 13, 14, 15}));
  EXPECT_EQ(FindText(table, "Belmar B9")->x1, 100 + 14);
  EXPECT_EQ(PixelAt(table, 5, 45), Rgb(table.palette.mix05));  // labels stay over the cells
  EXPECT_EQ(FindText(table, "Lumens")->x1, 14);
  // The thumb along the horizontal strip.
  bool thumb = false;
  for (const auto& op : UserAreas::DisplayList(table)) thumb |= op.kind == "rect" && op.y1 == 300 - 9;
  EXPECT_TRUE(thumb);
  ClearPosts();
  EXPECT_TRUE(Events::Click(table, 250, 15));  // the cross of the column ending at 268
  ASSERT_EQ(Posts().size(), 1u);
  EXPECT_EQ(Posts()[0].value, 12);
}

TEST_F(SearchPanelTest, CompareTableGeometryFollowsThePreviousContentHeight) {
  CompareTableArea table;
  std::vector<CompareRow> rows;
  for (int i = 0; i < 12; ++i) {
    const std::vector<CompareRow> three = Rows(3);
    rows.insert(rows.end(), three.begin(), three.end());
  }
  Mount(table, kSearchCompareTableId, 700, 300);
  table.SetData(Columns(3), rows);
  ASSERT_TRUE(UserAreas::Paint(table));
  EXPECT_EQ(FindText(table, "Belmar B9")->x1, 132 + 189 + 14);  // no strip known yet
  ASSERT_TRUE(UserAreas::Paint(table));
  EXPECT_EQ(FindText(table, "Belmar B9")->x1, 132 + 185 + 14);  // (568 - 12) / 3
  // SetData clamps with the last draw's content size.
  table.scrollY = 100000;
  table.scrollX = 50;
  table.SetData(Columns(3), Rows(3));
  EXPECT_EQ(table.scrollY, table.contentHeight - 300);
  EXPECT_EQ(table.scrollX, 0);
  EXPECT_GT(UserAreas::RedrawRequests(table), 0);
}

TEST_F(SearchPanelTest, CompareTableRoundsSeventhsAtDwOneAndThirteen) {
  struct Case {
    Int32 dw, width;
    Int32 labelColumn, column;
  } cases[] = {{1, 300, 19, 93}, {13, 1400, 245, 385}, {13, 900, 245, 312}};
  for (const Case& c : cases) {
    Reset(c.dw);
    CompareTableArea table;
    Mount(table, kSearchCompareTableId, c.width, 300);
    table.SetData(Columns(3), Rows(3));
    ASSERT_TRUE(UserAreas::Paint(table));
    EXPECT_EQ(table.contentWidth, c.labelColumn + 3 * c.column) << c.dw << " " << c.width;
    EXPECT_EQ(FindText(table, "Belmar B9")->x1, c.labelColumn + c.column + SearchSevenths(14, c.dw)) << c.dw;
  }
}

TEST_F(SearchPanelTest, PicturesOfTheComparePanels) {
  const auto folder = OutputFolder();
  UseRealFonts();
  for (auto theme : {GuiTheme::Dark, GuiTheme::Light}) {
    const std::string suffix = theme == GuiTheme::Dark ? "_dark.png" : "_light.png";
    Gui::SetTheme(theme);
    CompareBarArea bar;
    bar.differencesOnly = true;
    Mount(bar, kSearchCompareBarId, 700, 27);
    ASSERT_TRUE(UserAreas::Paint(bar));
    EXPECT_TRUE(UserAreas::SavePng(bar, (folder / ("compare_bar" + suffix)).string()));
    CompareTableArea table;
    Mount(table, kSearchCompareTableId, 700, 300);
    table.SetData(Columns(3), Rows(3));
    ASSERT_TRUE(UserAreas::Paint(table));
    EXPECT_TRUE(UserAreas::SavePng(table, (folder / ("compare_table" + suffix)).string()));
    CompareTableArea empty;
    Mount(empty, kSearchCompareTableId, 700, 120);
    ASSERT_TRUE(UserAreas::Paint(empty));
    EXPECT_TRUE(UserAreas::SavePng(empty, (folder / ("compare_table_empty" + suffix)).string()));
  }
}

// ---- the Compare page in the search dialog ----

namespace {

using search_dialog_test::SearchDialogTest;

enum : Int32 { kFullModel = 301, kGapsModel = 302, kLooseModel = 303 };

std::vector<std::string> Labels(const CompareTableArea& table) {
  std::vector<std::string> labels;
  for (const auto& op : UserAreas::DisplayList(table)) {
    if (op.kind == "text" && op.x1 == SearchSevenths(14, 7) && op.font == FONT_SMALL && op.text != "MODEL")
      labels.push_back(op.text);
  }
  return labels;
}

}  // namespace

TEST_F(SearchDialogTest, ComparePageShowsPinsDifferencesAndUnpinsFromTheHeader) {
  cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  cinema_test::Fonts::SetFixedAdvance(7);
  OpenDialog();
  CompareTableArea& table = dialog_.compareTableArea;
  UserAreas::SetSize(table, 900, 1000);
  ASSERT_TRUE(UserAreas::Paint(table));
  EXPECT_EQ(Labels(table).size(), 0u);
  EXPECT_TRUE(table.hitRegions.empty());

  for (Int32 model : {kFullModel, kGapsModel, kLooseModel}) ASSERT_TRUE(Post(kSearchResultsId, kActionTogglePin, model));
  ASSERT_TRUE(Post(kSearchTabsId, kActionSelectTab, 1));
  UserAreas::SetSize(table, 900, 1000);
  ASSERT_TRUE(UserAreas::Paint(table));
  ASSERT_EQ(table.hitRegions.size(), 3u);
  EXPECT_EQ(table.hitRegions[0].value, kFullModel);
  const std::vector<std::string> all = Labels(table);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), "Throw coverage");
  Int32 best = 0;
  for (const auto& op : UserAreas::DisplayList(table)) best += op.kind == "text" && op.text == "BEST";
  EXPECT_GT(best, 0);

  // Differences only drops the rows in which all three agree.
  ASSERT_TRUE(Post(kSearchCompareBarId, kActionDifferencesOnly, 0));
  EXPECT_TRUE(dialog_.compareBarArea.differencesOnly);
  ASSERT_TRUE(UserAreas::Paint(table));
  const std::vector<std::string> differing = Labels(table);
  EXPECT_LT(differing.size(), all.size());
  for (const auto& label : differing) EXPECT_NE(std::find(all.begin(), all.end(), label), all.end()) << label;

  // A click on the first header's cross unpins that model.
  const SearchHitRegion cross = table.hitRegions[0];
  EXPECT_TRUE(Events::Click(table, cross.x1 + 2, cross.y1 + 2));
  ASSERT_TRUE(UserAreas::Paint(table));
  ASSERT_EQ(table.hitRegions.size(), 2u);
  EXPECT_EQ(table.hitRegions[0].value, kGapsModel);
  EXPECT_EQ(dialog_.tabBarArea.pinnedCount, 2);
}
