// The search dialog's results tree on the host stand-in with fixed metrics (dw = 7 unless a case
// says otherwise; every font 13 high): the column layout and its rounding, the header with sort
// arrows, group and model rows, pin dots, the sticky part, only the visible rows painted, clicks,
// boundary drags and the cursor, and pictures in both themes (test-output/search/).
#include <gtest/gtest.h>

#include "search_panel_fixture.h"

using namespace cinema;
using namespace cinema_test;
using search_panel_test::PixelAt;
using search_panel_test::Rgb;
using search_panel_test::SearchPanelTest;
using vellum_core::ResultColumn;
using vellum_core::ResultRowKind;
using vellum_core::ResultTreeRow;

namespace {

// The path index is what a click on the row posts, so each group in a test needs its own. The
// level selects the look and height: 26 pixels for level 0 and 24 for level 1.
ResultTreeRow Group(Int32 level, const std::string& key, Int32 members, Int32 path, bool collapsed) {
  ResultTreeRow row;
  row.kind = ResultRowKind::Group;
  row.level = level;
  row.key = key;
  row.memberCount = members;
  row.pathIndex = path;
  row.collapsed = collapsed;
  return row;
}

// Cells go with the tree's columns by position, not by column id. An empty string stands for a
// missing value and is drawn as a dash. The id is what a click on the row or on its pin posts.
ResultTreeRow Model(Int32 id, const std::string& name, std::vector<std::string> cells, Int32 indent,
                    bool selected = false, bool pinned = false) {
  ResultTreeRow row;
  row.modelId = id;
  row.name = name;
  row.cells = std::move(cells);
  row.indent = indent;
  row.selected = selected;
  row.pinned = pinned;
  return row;
}

// The multiplication sign is two bytes in UTF-8 but one character on screen, so this text is 11
// characters, or 77 pixels at dw 7.
const std::string kRes = "4096 \xc3\x97 2160";

// Two levels open down to two models, then a closed subgroup and a closed brand. With dw 7 the
// model column is 179 wide, Lumens (58) starts at 232, Resolution (86) at 300; content 400 wide.
// Rows: group 26..51, subgroup 52..75, models 76..105 and 106..135, groups 136..159 and 160..185.
void FillTree(ResultsTreeArea& tree) {
  // A column gives its id, label, widest cell text, whether it is numeric, and its stored width,
  // where 0 asks for a measured one. The sort fields are left at the panel's defaults, which put a
  // down arrow on column 3.
  tree.columns = {{3, "Lumens", "17500", true, 0}, {5, "Resolution", kRes, false, 0}};
  tree.rows = {Group(0, "Aurelis", 6, 0, false),
               Group(1, kRes, 2, 1, false),
               Model(11, "Aurelis Arena 17.5K", {"17500", kRes}, 28, true, true),
               Model(12, "Aurelis Vista 9K", {"", kRes}, 28),
               Group(1, "1920 \xc3\x97 1200", 4, 2, true),
               Group(0, "Belmar", 3, 3, true)};
  // The longest name comes from the caller, and the layout takes the model column's width from it
  // and the extra width: 133 + 28 + 18 of padding = 179. The 28 matches the indent of the model
  // rows.
  tree.longestName = "Aurelis Arena 17.5K";
  tree.extraWidth = 28;
}

TEST_F(SearchPanelTest, LayoutRoundsSeventhsAndBoundsTheModelColumn) {
  // The sizes at dw 7 scale by dw / 7. The model column is held between 90 and 300 in those units,
  // so dw 13 allows 167 to 557. At dw 1 the name needs about 50 but the upper bound is 300 / 7,
  // rounded to 43. The model column starts after margin, pin column and gap: 11 + 22 + 10 = 43.
  struct Case {
    Int32 advance;
    Int32 extraWidth;
    std::string name;
    Int32 marginLeft, pinWidth, gap, modelX, modelWidth;
  } cases[] = {
      {7, 28, "Aurelis Arena 17.5K", 11, 22, 10, 43, 179},
      {7, 0, "", 11, 22, 10, 43, 90},
      {7, 0, std::string(60, 'W'), 11, 22, 10, 43, 300},
      {1, 28, "Aurelis Arena 17.5K", 2, 3, 1, 6, 43},
      {1, 0, "", 2, 3, 1, 6, 13},
      {13, 28, "Aurelis Arena 17.5K", 20, 41, 19, 80, 308},
      {13, 0, "", 20, 41, 19, 80, 167},
      {13, 0, std::string(60, 'W'), 20, 41, 19, 80, 557},
  };
  for (const Case& c : cases) {
    // Resetting drops the dialog, so it has to come before Mount opens the next one with the new
    // advance.
    Reset(c.advance);
    ResultsTreeArea tree;
    tree.extraWidth = c.extraWidth;
    tree.longestName = c.name;
    Mount(tree, kSearchResultsId, 400, 220);
    const ResultsTreeLayout l = tree.LayoutColumns();
    EXPECT_EQ(std::vector<Int32>({l.marginLeft, l.pinWidth, l.gap, l.modelX, l.modelWidth}),
              std::vector<Int32>({c.marginLeft, c.pinWidth, c.gap, c.modelX, c.modelWidth}))
        << c.advance << " " << c.name;
    // With no further columns the content ends at the model column plus the right margin. The
    // sticky part also takes in the gap, so it ends where a first column would start: 43 + 179 +
    // 10 = 232.
    EXPECT_EQ(l.contentWidth, l.modelX + l.modelWidth + l.marginRight);
    EXPECT_EQ(tree.stickyEnd, l.modelX + l.modelWidth + l.gap);
  }
}

TEST_F(SearchPanelTest, ColumnsTakeTheirStoredOrMeasuredWidth) {
  ResultsTreeArea tree;
  FillTree(tree);
  tree.columns.push_back({9, "Weight", "12.5", true, 120});
  tree.columns.push_back({10, "", "", false, 0});
  // Two columns with the largest Int32 width in a row would overflow if their positions were added
  // without a limit.
  tree.columns.push_back({11, "Huge", "", false, 2147483647});
  tree.columns.push_back({12, "After", "", false, 2147483647});
  Mount(tree, kSearchResultsId, 420, 220);
  const ResultsTreeLayout l = tree.LayoutColumns();
  EXPECT_EQ(l.columnWidth[0], 58);   // the label: 42 + 16 beats the widest 35 + 8
  EXPECT_EQ(l.columnWidth[1], 86);   // the label 70 + 16 beats the widest 77 + 8
  EXPECT_EQ(l.columnWidth[2], 120);  // stored
  EXPECT_EQ(l.columnWidth[3], 16);   // nothing to measure
  // Each start is the previous one plus that column's width and a gap of 10: 232 + 58 + 10 = 300,
  // then 396, then 526.
  EXPECT_EQ(std::vector<Int32>(l.columnX.begin(), l.columnX.begin() + 4), (std::vector<Int32>{232, 300, 396, 526}));
  // Widths up to 2^31 stay ordered and within the pixel limit instead of wrapping.
  EXPECT_GT(l.columnX[5], l.columnX[4]);
  EXPECT_GE(l.contentWidth, l.columnX[5]);
  EXPECT_LE(l.contentWidth, 1 << 30);
  // While a boundary is dragged, the layout takes the dragged width in place of the stored or
  // measured one and leaves the column itself untouched. The number is a position in the list, so
  // 1 is Resolution, whose id is 5.
  tree.draggedColumn = 1;
  tree.draggedWidth = 44;
  EXPECT_EQ(tree.LayoutColumns().columnWidth[1], 44);
}

TEST_F(SearchPanelTest, TreeDrawsGroupsModelsAndTheHeader) {
  ResultsTreeArea tree;
  Int32 w = 0, h = 0;
  // The minimum size doesn't depend on the content: the tree is still empty and has no dialog.
  EXPECT_TRUE(tree.GetMinSize(w, h));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 220);
  FillTree(tree);
  Mount(tree, kSearchResultsId, 420, 220);
  // Painting also fills in the header height, the minimum column width and the content size
  // checked next.
  ASSERT_TRUE(UserAreas::Paint(tree));
  EXPECT_EQ(tree.headerHeight, 26);
  EXPECT_EQ(tree.minColumnWidth, 40);
  // The header, the six rows and 6 pixels below them make 192, which fits in 220. The width fits
  // too, so nothing is scrolled and the positions below are plain layout positions.
  EXPECT_EQ(tree.contentHeight, 26 + 26 + 24 + 30 + 30 + 24 + 26 + 6);
  EXPECT_EQ(tree.contentWidth, 400);
  const auto& pal = tree.palette;
  // Text is centred in its row: a model row at 76 is 30 high, so 13-pixel text starts at 76 + 8 =
  // 84. Numeric texts end at the column's right edge, 232 + 58 = 290, but the dash for a missing
  // value starts at the left edge. A member count follows its key after 8 pixels.
  struct Expect {
    std::string text;
    Int32 x, y, font;
    Vector colour;
  } expects[] = {
      {"MODEL", 43, 6, FONT_SMALL, pal.mix88},
      {"Lumens \xe2\x86\x93", 290 - 56, 6, FONT_SMALL, pal.mix88},  // numeric: right-aligned
      {"Resolution", 300, 6, FONT_SMALL, pal.mix88},
      {"Aurelis", 24, 32, FONT_LIST, pal.mix88},
      {"6", 24 + 49 + 8, 32, FONT_LIST, pal.mix75},
      {kRes, 33, 57, FONT_SMALL, pal.mix75},
      {"2", 33 + 77 + 8, 57, FONT_SMALL, pal.mix42},
      {"Aurelis Arena 17.5K", 71, 84, FONT_BIG_BOLD, pal.mix96},  // selected name
      {"17500", 290 - 35, 84, FONT_LIST, pal.mix96},              // selected numeric cell
      {"Aurelis Vista 9K", 71, 114, FONT_LIST, pal.mix88},
      {"-", 232, 114, FONT_LIST, pal.mix42},  // missing value
      {"Belmar", 24, 166, FONT_LIST, pal.mix88},
  };
  for (const Expect& e : expects) {
    // Takes the first text that matches. The resolution appears as a subgroup key and again in the
    // cells, and the subgroup is painted first.
    const auto op = FindText(tree, e.text);
    ASSERT_TRUE(op.has_value()) << e.text;
    EXPECT_EQ(std::vector<Int32>({op->x1, op->y1, op->font}), std::vector<Int32>({e.x, e.y, e.font})) << e.text;
    EXPECT_EQ(Rgb(*op), Rgb(e.colour)) << e.text;
  }
  // A text cell of the selected row stays in Text.
  for (const auto& op : Texts(tree)) {
    // The row's text position picks out the selected model's cell, since the same text is also
    // drawn at 57 and 114.
    if (op.text == kRes && op.y1 == 84) {
      EXPECT_EQ(Rgb(op), Rgb(pal.mix88));
    }
  }
  // Bands: level 0 Sunken with a Border line below, level 1 none, the selected row Selection.
  EXPECT_EQ(PixelAt(tree, 350, 30), Rgb(pal.backgroundDim));
  EXPECT_EQ(PixelAt(tree, 350, 51), Rgb(pal.mix13));
  EXPECT_EQ(PixelAt(tree, 350, 60), Rgb(pal.background));
  // Row 80 is inside the selected row but above its text, which starts at 84, so the band itself
  // is read.
  EXPECT_EQ(PixelAt(tree, 350, 80), Rgb(pal.accent));
  // Pin dots: filled MarkerBlue when pinned, Sunken otherwise.
  EXPECT_EQ(PixelAt(tree, 16, 91), Rgb(kMarkerBlue));
  EXPECT_EQ(PixelAt(tree, 16, 121), Rgb(pal.backgroundDim));
  // The outline: left edge and bottom edge in AccentBlue.
  EXPECT_EQ(PixelAt(tree, 0, 200), Rgb(kAccentBlue));
  EXPECT_EQ(PixelAt(tree, 200, 219), Rgb(kAccentBlue));
  // The header and subgroups use other fonts, yet a paint ends with the list font set again.
  EXPECT_EQ(tree.currentFont, FONT_LIST);
}

TEST_F(SearchPanelTest, ColumnTitlesShowTheSortDirection) {
  // The title depends only on the two sort fields and the arguments, so the tree needs neither a
  // dialog nor a paint.
  ResultsTreeArea tree;
  struct Case {
    Int32 sortId;
    bool ascending;
    Int32 id;
    std::string title;
  } cases[] = {{3, false, 3, "Lumens \xe2\x86\x93"}, {3, true, 3, "Lumens \xe2\x86\x91"}, {5, true, 3, "Lumens"},
               {0, true, 0, "MODEL \xe2\x86\x91"}};
  for (const Case& c : cases) {
    tree.sortId = c.sortId;
    tree.sortAscending = c.ascending;
    EXPECT_EQ(tree.ColumnTitle(c.id == 0 ? "MODEL" : "Lumens", c.id), c.title);
  }
}

TEST_F(SearchPanelTest, EmptyResultShowsHeaderTextsAndOutlineButNoThumbs) {
  ResultsTreeArea tree;
  FillTree(tree);
  tree.rows.clear();
  // Eight columns of 60 with gaps of 10 add 560 to the 400, well over the view of 420. The missing
  // thumb is therefore due to the empty result and not to content that fits.
  for (Int32 i = 0; i < 8; ++i) tree.columns.push_back({20 + i, "Extra", "", false, 60});  // wider than the view
  Mount(tree, kSearchResultsId, 420, 220);
  tree.scrollY = 500;
  ASSERT_TRUE(UserAreas::Paint(tree));
  // An offset left over from a longer result is brought back to 0 by the paint.
  EXPECT_EQ(tree.scrollY, 0);
  const auto nothing = FindText(tree, "Nothing matches this search.");
  ASSERT_TRUE(nothing.has_value());
  EXPECT_EQ(std::pair(nothing->x1, nothing->y1), std::pair(11, 26 + 12));
  EXPECT_EQ(Rgb(*nothing), Rgb(tree.palette.mix88));
  const auto hint = FindText(tree, "Take a filter off above, or clear the field.");
  ASSERT_TRUE(hint.has_value());
  EXPECT_EQ(std::pair(hint->x1, hint->y1), std::pair(11, 26 + 13 + 16));
  EXPECT_EQ(Rgb(*hint), Rgb(tree.palette.mix75));
  EXPECT_TRUE(FindText(tree, "MODEL").has_value());
  EXPECT_TRUE(FindText(tree, "Lumens \xe2\x86\x93").has_value());
  EXPECT_EQ(PixelAt(tree, 0, 100), Rgb(kAccentBlue));
  // A horizontal thumb would be a rectangle over rows 211..216, so its absence is checked by those
  // two edges.
  for (const auto& op : UserAreas::DisplayList(tree)) {
    if (op.kind == "rect") {
      EXPECT_FALSE(op.y1 == 220 - 9 && op.y2 == 220 - 4) << "horizontal thumb";
    }
  }
}

TEST_F(SearchPanelTest, TreeClicksReachWhatIsDrawn) {
  ResultsTreeArea tree;
  FillTree(tree);
  Mount(tree, kSearchResultsId, 420, 220);
  // Painting builds the list of regions that clicks are matched against, so it must come before
  // the first click. The clicks don't change the rows, and one paint serves all the cases.
  ASSERT_TRUE(UserAreas::Paint(tree));
  // The value depends on what was hit: the model id for a row or a pin, the path index for a
  // group, the column id for a title with 0 for the model column, and -1 for the background. The
  // rows end at 185, so 200 is below them.
  struct Case {
    const char* what;
    Int32 x, y;
    bool doubleClick, right;
    Int32 action, value;
  } cases[] = {
      {"pin dot", 16, 91, false, false, kActionTogglePin, 11},
      {"pin region's left end", 7, 80, false, false, kActionTogglePin, 11},
      {"model row", 150, 91, false, false, kActionSelectModel, 11},
      {"double click on a row", 150, 120, true, false, kActionSelectModel, 12},
      {"right click on a row", 150, 91, false, true, kActionSelectModel, 11},
      {"group row", 150, 40, false, false, kActionToggleGroup, 0},
      {"closed subgroup", 150, 140, false, false, kActionToggleGroup, 2},
      {"below the rows", 150, 200, false, false, kActionTreeBackground, -1},
      {"right click below the rows", 150, 200, false, true, kActionTreeBackground, -1},
      {"numeric title", 250, 10, false, false, kActionSortByColumn, 3},
      {"MODEL title", 100, 10, false, false, kActionSortByColumn, 0},
      {"text title, 5 px right of a boundary", 300, 10, false, false, kActionSortByColumn, 5},
  };
  for (const Case& c : cases) {
    ClearPosts();
    EXPECT_TRUE(Events::Click(tree, c.x, c.y,
                              {.doubleClick = c.doubleClick,
                               .channel = c.right ? Int32{BFM_INPUT_MOUSERIGHT} : Int32{BFM_INPUT_MOUSELEFT}}))
        << c.what;
    // A press on a pin posts only the pin action, although the pin lies within the model's row.
    ASSERT_EQ(Posts().size(), 1u) << c.what;
    EXPECT_EQ(Posts()[0].gadget, kSearchResultsId) << c.what;
    EXPECT_EQ(Posts()[0].action, c.action) << c.what;
    EXPECT_EQ(Posts()[0].value, c.value) << c.what;
    EXPECT_EQ(Posts()[0].doubleClick, std::optional<bool>(c.doubleClick)) << c.what;
    EXPECT_EQ(Posts()[0].rightButton, std::optional<bool>(c.right)) << c.what;
  }
}

TEST_F(SearchPanelTest, ARowPartlyUnderTheHeaderTakesClicksOnlyWhereItShows) {
  ResultsTreeArea tree;
  FillTree(tree);
  Mount(tree, kSearchResultsId, 420, 120);
  tree.scrollY = 60;  // the selected model's row spans 16..45 under a 26-pixel header
  ASSERT_TRUE(UserAreas::Paint(tree));
  // The content of 192 over a view of 120 allows offsets up to 72. If the paint had clamped 60,
  // the positions below would point at other rows.
  ASSERT_EQ(tree.scrollY, 60);
  // At y 10 the scrolled subgroup, at -8..15, lies wholly behind the header, and at y 20 the
  // model's row does in part. Neither takes the press, which falls to the background. From y 26 on
  // the model's row answers.
  struct Case {
    Int32 x, y;
    Int32 action, value;
  } cases[] = {{16, 10, kActionTreeBackground, -1}, {398, 20, kActionTreeBackground, -1},
               {16, 30, kActionTogglePin, 11},      {350, 30, kActionSelectModel, 11}};
  for (const Case& c : cases) {
    ClearPosts();
    EXPECT_TRUE(Events::Click(tree, c.x, c.y));
    ASSERT_EQ(Posts().size(), 1u) << c.x << "," << c.y;
    EXPECT_EQ(Posts()[0].action, c.action) << c.x << "," << c.y;
    EXPECT_EQ(Posts()[0].value, c.value) << c.x << "," << c.y;
  }
}

TEST_F(SearchPanelTest, BoundaryWithinFourPixelsBeatsSorting) {
  ResultsTreeArea tree;
  FillTree(tree);
  Mount(tree, kSearchResultsId, 420, 220);
  ASSERT_TRUE(UserAreas::Paint(tree));
  // Lumens' boundary at 232 + 58 + 5 = 295, Resolution's at 391.
  struct Case {
    const char* what;
    Int32 x, y;
    bool doubleClick;
    std::vector<DragStep> steps;
    Int32 column, width;
  } cases[] = {
      {"press without moving keeps the width", 291, 10, false, {}, 0, 58},
      {"double click asks for the automatic width", 299, 10, true, {}, 0, 0},
      {"drag right widens", 295, 10, false, {{320, 10}, {345, 12}}, 0, 108},
      {"drag left stops at 40/7 dw", 295, 10, false, {{200, 10}}, 0, 40},
      {"the second column", 388, 20, false, {{398, 20}}, 1, 96},
  };
  for (const Case& c : cases) {
    ClearPosts();
    EXPECT_TRUE(Events::Drag(tree, c.x, c.y, c.steps, {.doubleClick = c.doubleClick})) << c.what;
    // However many steps a drag has, it posts once. A double click posts width 0, the same value
    // that asks for a measured width in the column list.
    ASSERT_EQ(Posts().size(), 1u) << c.what;
    EXPECT_EQ(Posts()[0].action, kActionSetColumnWidth) << c.what;
    EXPECT_EQ(Posts()[0].value, c.column) << c.what;
    EXPECT_EQ(Posts()[0].value2, std::optional<Int32>(c.width)) << c.what;
    EXPECT_FALSE(Posts()[0].doubleClick.has_value()) << c.what;
    // -99 means that no drag is going on. If the number stayed, the layout would go on using the
    // dragged width. The posted width isn't put into the columns here, so each case starts from
    // the measured widths.
    EXPECT_EQ(tree.draggedColumn, -99) << c.what;
  }
  // Below the header the same x selects the row.
  ClearPosts();
  EXPECT_TRUE(Events::Click(tree, 295, 91));
  ASSERT_EQ(Posts().size(), 1u);
  EXPECT_EQ(Posts()[0].action, kActionSelectModel);
  // A right click on a boundary reaches the title's region.
  ClearPosts();
  EXPECT_TRUE(Events::Click(tree, 289, 10, {.channel = BFM_INPUT_MOUSERIGHT}));
  ASSERT_EQ(Posts().size(), 1u);
  EXPECT_EQ(Posts()[0].action, kActionSortByColumn);
  EXPECT_EQ(Posts()[0].rightButton, std::optional<bool>(true));
}

TEST_F(SearchPanelTest, CursorShowsTheResizeArrowOverABoundaryOnly) {
  ResultsTreeArea tree;
  FillTree(tree);
  Mount(tree, kSearchResultsId, 420, 220);
  // An origin other than zero shows that the boundaries are still found in the area's own
  // coordinates when the area doesn't sit at the corner.
  UserAreaHost::SetOrigin(tree, 100, 50);
  ASSERT_TRUE(UserAreas::Paint(tree));
  // Four pixels to either side are included, so 291 and 299 count and 300 doesn't. The header
  // takes up rows 0..25, so y 26 is already too low.
  struct Case {
    Int32 x, y;
    bool handled;
  } cases[] = {{295, 10, true}, {291, 0, true}, {299, 25, true}, {300, 10, false}, {295, 26, false}, {391, 5, true}};
  for (const Case& c : cases) {
    Int32 cursor = -1;
    EXPECT_EQ(UserAreaHost::CursorInfo(tree, c.x, c.y, &cursor), c.handled) << c.x << "," << c.y;
    // The cursor is read only where the tree handled the request.
    if (c.handled) {
      EXPECT_EQ(cursor, 16);
    }
  }
}

TEST_F(SearchPanelTest, ScrolledFarRightAColumnLeftOfTheStickyPartIsGone) {
  ResultsTreeArea tree;
  FillTree(tree);
  Mount(tree, kSearchResultsId, 320, 220);
  // Deliberately past the end: the paint limits it to the range of 400 - 320 = 80.
  tree.scrollX = 500;
  ASSERT_TRUE(UserAreas::Paint(tree));
  EXPECT_EQ(tree.scrollX, 80);  // content 400 over a 320 view
  // Scrolled by 80, the column covers 152..209, entirely left of the sticky part's end at 232. It
  // is skipped, not painted over, so its texts aren't in the display list at all.
  EXPECT_FALSE(FindText(tree, "Lumens \xe2\x86\x93").has_value());
  EXPECT_FALSE(FindText(tree, "17500").has_value());
  // A title region left behind would sort by a column that the user can't see under the model
  // names.
  for (const auto& region : tree.hitRegions) {
    EXPECT_FALSE(region.action == kActionSortByColumn && region.value == 3);
  }
  // Its boundary moves to 215, also under the sticky part, and no longer reacts. The boundary of
  // Resolution at 311 still does.
  EXPECT_FALSE(UserAreaHost::CursorInfo(tree, 295 - 80, 10));
  EXPECT_TRUE(UserAreaHost::CursorInfo(tree, 391 - 80, 10));
  // The pin column and the names stay in place.
  EXPECT_EQ(FindText(tree, "Aurelis Arena 17.5K")->x1, 71);
  // The horizontal thumb: thumb max(26, 256) wide, at the end of its travel 64.
  bool thumb = false;
  for (const auto& op : UserAreas::DisplayList(tree)) {
    // The rectangle is known by its rows, and its left edge is the travel of 64, the margin of 2
    // and one column for the rounded end.
    thumb |= op.kind == "rect" && op.y1 == 220 - 9 && op.y2 == 220 - 4 && op.x1 == 64 + 2 + 1;
  }
  EXPECT_TRUE(thumb);
}

TEST_F(SearchPanelTest, FiveThousandRowsPaintOnlyThoseInView) {
  ResultsTreeArea tree;
  tree.columns = {{3, "Lumens", "17500", true, 0}};
  for (Int32 i = 0; i < 5000; ++i) {
    // Ids start at 1, so the row with index i has id i + 1. The last row is the selected one.
    tree.rows.push_back(Model(i + 1, "Model " + std::to_string(i), {std::to_string(1000 + i)}, 0, i == 4999));
  }
  tree.longestName = "Model 4999";
  Mount(tree, kSearchResultsId, 320, 220);
  // Every row is 30 high, so this puts the row with index 2500 directly below the header, and its
  // text at 26 + 8 = 34.
  tree.scrollY = 30 * 2500;
  ASSERT_TRUE(UserAreas::Paint(tree));
  EXPECT_EQ(tree.contentHeight, 26 + 5000 * 30 + 6);
  size_t texts = Texts(tree).size();
  // About seven rows fit in the 194 pixels below the header, with two texts each. The limit of 40
  // leaves room for the header but would fail at once if rows out of view were painted.
  EXPECT_LT(texts, 40u);
  EXPECT_TRUE(FindText(tree, "Model 2500").has_value());
  EXPECT_EQ(FindText(tree, "Model 2500")->y1, 26 + 8);
  EXPECT_FALSE(FindText(tree, "Model 2400").has_value());
  EXPECT_FALSE(FindText(tree, "Model 2510").has_value());
  // The vertical thumb, 26 high, sits in its strip.
  bool thumb = false;
  // The vertical thumb sits 5 pixels in from the right edge. Its 22 rows are the minimum thumb of
  // 26 less a margin of 2 at each end.
  for (const auto& op : UserAreas::DisplayList(tree)) thumb |= op.kind == "rect" && op.x1 == 320 - 5 - 9 + 1 && op.y2 - op.y1 == 21;
  EXPECT_TRUE(thumb);
  // Scrolled to the end the last row shows and a click reaches it.
  tree.scrollY = 2147483647;
  ASSERT_TRUE(UserAreas::Paint(tree));
  EXPECT_EQ(tree.scrollY, 26 + 5000 * 30 + 6 - 220);
  const auto last = FindText(tree, "Model 4999");
  ASSERT_TRUE(last.has_value());
  // The click uses the regions of the paint just above, which were built for the new offset. The
  // row covers 184..213, and its text position lies inside it.
  EXPECT_TRUE(Events::Click(tree, 150, last->y1));
  ASSERT_EQ(Posts().size(), 1u);
  EXPECT_EQ(Posts()[0].value, 5000);
}

TEST_F(SearchPanelTest, PicturesOfTheResultsTree) {
  const auto folder = OutputFolder();
  // Real fonts change the measured widths, so this test checks no positions, only that painting
  // and saving succeed.
  UseRealFonts();
  for (auto theme : {GuiTheme::Dark, GuiTheme::Light}) {
    const std::string suffix = theme == GuiTheme::Dark ? "_dark.png" : "_light.png";
    // The theme is set before the trees are created and painted, so both pictures of a round use
    // the same one.
    Gui::SetTheme(theme);
    ResultsTreeArea tree;
    FillTree(tree);
    tree.columns.push_back({9, "Weight", "12.5", true, 0});
    // Only the second model gets a cell for the new column. The first has one cell fewer than
    // there are columns, so the picture also covers a row whose cells run out.
    tree.rows[3].cells.push_back("12.5");
    Mount(tree, kSearchResultsId, 460, 240);
    ASSERT_TRUE(UserAreas::Paint(tree));
    EXPECT_TRUE(UserAreas::SavePng(tree, (folder / ("results_tree" + suffix)).string()));
    ResultsTreeArea empty;
    // Only the columns are copied. Without rows the picture shows the header and the two lines of
    // the empty result, and without a longest name the model column takes its minimum width.
    empty.columns = tree.columns;
    // Mounting replaces the dialog that held the first tree, so that tree's picture has to be
    // saved before this.
    Mount(empty, kSearchResultsId, 460, 160);
    ASSERT_TRUE(UserAreas::Paint(empty));
    EXPECT_TRUE(UserAreas::SavePng(empty, (folder / ("results_tree_empty" + suffix)).string()));
  }
}

}  // namespace
