// The search dialog's header, filter chips, result tabs and group-by bar on the host stand-in with
// fixed metrics (dw = 7, every font 13 high, 7 pixels a character): what each draws where, the
// regions a click reaches, and pictures of each panel alone in both themes (test-output/search/).
#include <gtest/gtest.h>

#include <set>

#include "search_panel_fixture.h"

using namespace cinema;
using namespace cinema_test;
using search_panel_test::Posted;
using search_panel_test::Rgb;
using search_panel_test::SearchPanelTest;

namespace {

// The x of every pixel on row y in this colour.
std::vector<Int32> RowPixels(const GeUserArea& area, Int32 y, const Vector& colour) {
  // Columns are scanned from left to right, so the result is ascending and compares directly with
  // Span. A pixel counts only when all three channels match exactly, which leaves out blended edge
  // pixels. A column whose pixel cannot be read is skipped.
  std::vector<Int32> xs;
  const auto want = Rgb(colour);
  for (Int32 x = 0; x < area.GetWidth(); ++x) {
    Int32 r, g, b;
    if (UserAreas::Pixel(area, x, y, r, g, b) && std::array<Int32, 3>{r, g, b} == want) xs.push_back(x);
  }
  return xs;
}

// Both ends are included: Span(3, 5) is 3, 4, 5. A start greater than the end gives an empty list.
std::vector<Int32> Span(Int32 from, Int32 to) {
  std::vector<Int32> xs;
  for (Int32 x = from; x <= to; ++x) xs.push_back(x);
  return xs;
}

TEST(SearchHeaderText, NamesVersionAndCount) {
  // The two escapes are the UTF-8 bytes of one middle dot. The space behind them matters: a hex
  // escape takes in every hex digit that follows it, so a count placed directly after would be
  // swallowed.
  EXPECT_EQ(CatalogueHeaderText("2025.1", 48), "DATABASE v2025.1 \xc2\xb7 48 MODELS");
  // An empty version takes its "v" and one space with it, so neither a lone "v" nor a double space
  // remains.
  EXPECT_EQ(CatalogueHeaderText("", 0), "DATABASE \xc2\xb7 0 MODELS");
  // The smallest Int32 is written as a subtraction because 2147483648 does not fit an int before
  // the minus is applied.
  EXPECT_EQ(CatalogueHeaderText("", -2147483647 - 1), "DATABASE \xc2\xb7 -2147483648 MODELS");
}

TEST_F(SearchPanelTest, HeaderDrawsTitleAndRightAlignedCatalogueText) {
  SearchHeaderArea header;
  Int32 w = 0, h = 0;
  EXPECT_TRUE(header.GetMinSize(w, h));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 44);
  Mount(header, kSearchHeaderId, 600, 44);
  // Count and version are set after mounting, so painting has to read the fields at that moment.
  header.modelCount = 48;
  header.catalogueVersion = "2025.1";
  ASSERT_TRUE(UserAreas::Paint(header));
  const auto title = FindText(header, "Projector Search");
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(title->x1, 38);
  // Centred on the panel: half of 44 is 22, less half of the 13 high font in whole pixels, 6,
  // gives a top of 16.
  EXPECT_EQ(title->y1, 22 - 6);
  EXPECT_EQ(title->font, FONT_BIG_BOLD);
  EXPECT_EQ(Rgb(*title), Rgb(header.palette.mix96));
  const auto catalogue = FindText(header, "DATABASE v2025.1 \xc2\xb7 48 MODELS");
  ASSERT_TRUE(catalogue.has_value());
  // The text has 28 characters with the middle dot counted once, so it is 196 wide. It ends 14
  // before the right edge and therefore starts at 390.
  EXPECT_EQ(catalogue->x1, 600 - 14 - 28 * 7);
  EXPECT_EQ(catalogue->font, FONT_SMALL);
  // Painting uses the bold and the small font but has to leave the list font set.
  EXPECT_EQ(header.currentFont, FONT_LIST);
  EXPECT_EQ(RowPixels(header, 43, kHeaderRule).size(), 600u);
  EXPECT_EQ(RowPixels(header, 0, header.palette.mix11).size(), 600u - 0u);
  // The logo: its body and the widest beam column.
  EXPECT_EQ(RowPixels(header, 13 + 13, kMarkerBlue), Span(14 + 1, 14 + 9));
  EXPECT_EQ(RowPixels(header, 13 + 16, kLogoViolet), Span(14 + 17, 14 + 17));
  EXPECT_TRUE(header.hitRegions.empty());
  // The header has no regions, yet the click is still answered with true; it just posts nothing.
  EXPECT_TRUE(Events::Click(header, 40, 20));
  EXPECT_TRUE(Posts().empty());
}

// An entry is the text, the token that a removal posts, and whether it is a field clause. The
// tokens 0, 2, 3 and 5 leave gaps, so a posted token cannot be mistaken for the chip's position in
// the list.
std::vector<vellum_core::QueryChip> FourChips() {
  return {{"lumens>5000", 0, true}, {"short", 2, false}, {"weight", 3, true}, {"throw<0.4", 5, true}};
}

TEST_F(SearchPanelTest, ChipsWithoutQueryShowTheWholeLibraryText) {
  FilterChipsArea chips;
  Int32 w = 0, h = 0;
  EXPECT_TRUE(chips.GetMinSize(w, h));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 25);
  Mount(chips, kSearchChipsId, 300, 25);
  ASSERT_TRUE(UserAreas::Paint(chips));
  const auto text = FindText(chips, "No filter: the whole library.");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->x1, 0);
  EXPECT_EQ(text->y1, 12 - 6);
  EXPECT_EQ(Rgb(*text), Rgb(chips.palette.mix75));
  EXPECT_TRUE(chips.hitRegions.empty());
}

// A chip is its text plus 34 pixels, with 8 pixels between chips: 11 characters give 77 + 34 =
// 111, so the next starts at 119. A chip is shown when its end is at most the width less 2. The
// third ends at 272, so it appears at 274 and is dropped at 273; the chips left out are counted in
// the "+n more" text.
TEST_F(SearchPanelTest, ChipsMustEndTwoPixelsInsideTheRightEdge) {
  // Chips end at 111 and 188; the third (42 wide text) starts at 196 and ends at 272.
  struct Case {
    Int32 width;
    size_t shown;
    const char* more;
  } cases[] = {{273, 2, "+2 more"}, {274, 3, "+1 more"}, {150, 1, "+3 more"}, {110, 0, "+4 more"}};
  for (const Case& c : cases) {
    FilterChipsArea chips;
    chips.chips = FourChips();
    Mount(chips, kSearchChipsId, c.width, 25);
    ASSERT_TRUE(UserAreas::Paint(chips));
    EXPECT_EQ(chips.hitRegions.size(), c.shown) << c.width;
    const auto more = FindText(chips, c.more);
    ASSERT_TRUE(more.has_value()) << c.width;
    const Int32 starts[] = {0, 119, 196, 280};
    // The text takes the place where the first hidden chip would have started, so the number of
    // shown chips is the index into the starts.
    EXPECT_EQ(more->x1, starts[c.shown]) << c.width;
    EXPECT_EQ(more->y1, 6);
  }
}

// Regions include their left and top edge and exclude the right and bottom one: with x2 = 111 a
// click at 110 hits and one at 111 does not, and of the rows 2 to 23 the last that answers is 22.
TEST_F(SearchPanelTest, ChipClicksRemoveTheirClauseAndGapsDoNothing) {
  FilterChipsArea chips;
  chips.chips = FourChips();
  Mount(chips, kSearchChipsId, 600, 25);
  ASSERT_TRUE(UserAreas::Paint(chips));
  ASSERT_EQ(chips.hitRegions.size(), 4u);
  EXPECT_EQ(chips.hitRegions[0].x2, 111);
  EXPECT_EQ(chips.hitRegions[0].y1, 2);
  EXPECT_EQ(chips.hitRegions[0].y2, 23);
  struct Case {
    Int32 x, y;
    // Empty where the click must post nothing.
    std::optional<Int32> token;
  } cases[] = {{20, 12, 0},  {110, 12, 0}, {111, 12, std::nullopt}, {115, 12, std::nullopt},
               {119, 2, 2},  {130, 1, std::nullopt}, {200, 22, 3}, {300, 12, 5}, {590, 12, std::nullopt}};
  for (const Case& c : cases) {
    // Posts add up over several clicks, so every case starts from an empty list.
    ClearPosts();
    EXPECT_TRUE(Events::Click(chips, c.x, c.y));
    if (!c.token) {
      EXPECT_TRUE(Posts().empty()) << c.x;
      continue;
    }
    ASSERT_EQ(Posts().size(), 1u) << c.x;
    EXPECT_EQ(Posts()[0].gadget, kSearchChipsId);
    EXPECT_EQ(Posts()[0].action, kActionRemoveChip);
    // The value is the chip's token, not its index: the click at 300 lies on the fourth chip and
    // posts 5.
    EXPECT_EQ(Posts()[0].value, *c.token);
  }
  // A field clause's text in Text, a free term's in TextStrong.
  EXPECT_EQ(Rgb(*FindText(chips, "lumens>5000")), Rgb(chips.palette.mix88));
  EXPECT_EQ(Rgb(*FindText(chips, "short")), Rgb(chips.palette.mix96));
  EXPECT_EQ(FindText(chips, "short")->x1, 119 + 9);
}

// A tab is its label and count plus 36 pixels, with a gap of 4 between the two: 49 + 14 + 36 = 99,
// then 103 + 49 + 7 + 36 = 195. The baseline on the last row leaves 6 pixels free at the panel's
// ends and breaks under the selected tab, which makes that tab look open.
TEST_F(SearchPanelTest, TabsOpenTheSelectedOneAndDrawTheBaselineBesideIt) {
  ResultTabsArea tabs;
  Int32 w = 0, h = 0;
  EXPECT_TRUE(tabs.GetMinSize(w, h));
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 29);
  Mount(tabs, kSearchTabsId, 480, 29);
  tabs.resultCount = 48;
  tabs.pinnedCount = 0;
  // "Results 48" is 99 wide, "Compare 0" 92 wide from 103.
  struct Case {
    Int32 selected;
    std::vector<Int32> baseline;
  } cases[] = {{0, Span(99, 473)}, {1, [] {
                                      auto xs = Span(6, 102);
                                      auto rest = Span(195, 473);
                                      xs.insert(xs.end(), rest.begin(), rest.end());
                                      return xs;
                                    }()}};
  for (const Case& c : cases) {
    tabs.selectedTab = c.selected;
    ASSERT_TRUE(UserAreas::Paint(tabs));
    EXPECT_EQ(RowPixels(tabs, 28, kAccentBlue), c.baseline) << c.selected;
    const auto label = FindText(tabs, c.selected == 0 ? "Results" : "Compare");
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(Rgb(*label), Rgb(kAccentPale));
    EXPECT_EQ(label->y1, 8);
  }
  // The loop ends with the Compare tab selected, and the checks from here on see that last
  // painting: the selected tab's count is in mix75, the other one in mix42.
  EXPECT_EQ(FindText(tabs, "48")->x1, 49 + 22);
  EXPECT_EQ(FindText(tabs, "0")->x1, 103 + 49 + 22);
  EXPECT_EQ(Rgb(*FindText(tabs, "0")), Rgb(tabs.palette.mix75));
  EXPECT_EQ(Rgb(*FindText(tabs, "48")), Rgb(tabs.palette.mix42));
  // The points are the first and last pixels of the tabs and the gaps beside them; -1 stands for a
  // click that posts nothing.
  for (auto [x, tab] : {std::pair{0, 0}, std::pair{98, 0}, std::pair{100, -1}, std::pair{103, 1}, std::pair{194, 1},
                        std::pair{195, -1}}) {
    ClearPosts();
    EXPECT_TRUE(Events::Click(tabs, x, 10));
    if (tab < 0) {
      EXPECT_TRUE(Posts().empty()) << x;
    } else {
      ASSERT_EQ(Posts().size(), 1u) << x;
      EXPECT_EQ(Posts()[0].action, kActionSelectTab);
      EXPECT_EQ(Posts()[0].value, tab);
    }
  }
}

TEST_F(SearchPanelTest, GroupByBarShowsLevelsThatFitThenAddLevel) {
  GroupByBarArea bar;
  Int32 w = 0, h = 0;
  EXPECT_TRUE(bar.GetMinSize(w, h));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 27);
  // "GROUP BY" at 11 is 56 wide: the first chip starts at 79; "Add level" is 63 wide.
  struct Case {
    const char* what;
    Int32 width;
    std::vector<std::string> levels;
    // A region lists left, top, right, bottom, action and value. With no levels "Flat list" takes
    // 79 to 142 and "Add level" follows 8 pixels later at 150. Between two levels lie 18 pixels:
    // 148 + 18 = 166. In the narrow case "Add level" starts at 190 + 18 + 8 = 216, so the room
    // between levels is counted although the second level is not shown.
    std::vector<SearchHitRegion> regions;
  } cases[] = {
      {"no levels", 400, {}, {{150, 3, 247, 24, kActionAddLevel, 0}}},
      {"no levels, no room for Add level", 250, {}, {}},
      {"two levels",
       600,
       {"Brand", "Resolution"},
       {{79, 3, 148, 24, kActionRemoveLevel, 0}, {166, 3, 270, 24, kActionRemoveLevel, 1},
        {278, 3, 375, 24, kActionAddLevel, 0}}},
      {"narrow: the second level is not shown",
       320,
       {"Lumens ANSI", "Throw ratio", "Weight (kg)"},
       {{79, 3, 190, 24, kActionRemoveLevel, 0}, {216, 3, 313, 24, kActionAddLevel, 0}}},
      {"narrower: Add level does not fit either", 300, {"Lumens ANSI", "Throw ratio"}, {{79, 3, 190, 24, kActionRemoveLevel, 0}}},
  };
  for (const Case& c : cases) {
    // This bar hides the one above, which only served the minimum size, so no regions carry over
    // between cases.
    GroupByBarArea bar;
    bar.levelLabels = c.levels;
    Mount(bar, kSearchGroupById, c.width, 27);
    ASSERT_TRUE(UserAreas::Paint(bar));
    ASSERT_EQ(bar.hitRegions.size(), c.regions.size()) << c.what;
    for (size_t i = 0; i < c.regions.size(); ++i) {
      const auto& got = bar.hitRegions[i];
      const auto& want = c.regions[i];
      EXPECT_EQ(std::vector<Int32>({got.x1, got.y1, got.x2, got.y2, got.action, got.value}),
                std::vector<Int32>({want.x1, want.y1, want.x2, want.y2, want.action, want.value}))
          << c.what << " " << i;
    }
    const auto caption = FindText(bar, "GROUP BY");
    ASSERT_TRUE(caption.has_value());
    EXPECT_EQ(caption->x1, 11);
    EXPECT_EQ(caption->font, FONT_SMALL);
    EXPECT_EQ(FindText(bar, "Flat list").has_value(), c.levels.empty()) << c.what;
    if (c.levels.size() > 1) {
      // Levels that do not fit are not shown at all.
      EXPECT_EQ(FindText(bar, c.levels[1]).has_value(), c.width >= 400) << c.what;
    }
    // The outline's sides in AccentBlue, the top-right corner inset by 4.
    EXPECT_EQ(RowPixels(bar, 0, kAccentBlue), (std::vector<Int32>{0, c.width - 5})) << c.what;
  }
}

TEST_F(SearchPanelTest, GroupByClicksRemoveALevelOrAskToAddOne) {
  GroupByBarArea bar;
  bar.levelLabels = {"Brand", "Resolution"};
  Mount(bar, kSearchGroupById, 600, 27);
  ASSERT_TRUE(UserAreas::Paint(bar));
  struct Case {
    Int32 x;
    Int32 action, value;
  } cases[] = {{100, kActionRemoveLevel, 0}, {200, kActionRemoveLevel, 1}, {300, kActionAddLevel, 0}, {155, 0, 0}};
  for (const Case& c : cases) {
    ClearPosts();
    EXPECT_TRUE(Events::Click(bar, c.x, 13));
    if (c.action == 0) {
      EXPECT_TRUE(Posts().empty()) << c.x;
      continue;
    }
    ASSERT_EQ(Posts().size(), 1u) << c.x;
    EXPECT_EQ(Posts()[0].gadget, kSearchGroupById);
    EXPECT_EQ(Posts()[0].action, c.action);
    EXPECT_EQ(Posts()[0].value, c.value);
  }
}

// Distances are given for a digit width of 7 and scaled by dw / 7, each rounded by itself before
// they are added. At dw = 1 the first chip starts at 8 + 2 + 2 = 12, while scaling the sum of 79
// in one go would give 11.
TEST_F(SearchPanelTest, SeventhsRoundAtEveryDigitWidth) {
  struct Case {
    Int32 dw;
    Int32 logoX, titleX, catalogueRight, captionX, firstChipX;
  } cases[] = {{1, 2, 5, 600 - 2, 2, 8 + 2 + 2}, {7, 14, 38, 600 - 14, 11, 56 + 11 + 12},
               {13, 26, 71, 600 - 26, 20, 104 + 20 + 22}};
  for (const Case& c : cases) {
    Reset(c.dw);
    SearchHeaderArea header;
    Mount(header, kSearchHeaderId, 600, 44);
    ASSERT_TRUE(UserAreas::Paint(header));
    EXPECT_EQ(FindText(header, "Projector Search")->x1, c.titleX) << c.dw;
    const auto catalogue = FindText(header, "DATABASE \xc2\xb7 0 MODELS");
    ASSERT_TRUE(catalogue.has_value());
    // "DATABASE", the dot, "0" and "MODELS" with their spaces make 19 characters, so adding 19
    // digit widths to the start gives the right end.
    EXPECT_EQ(catalogue->x1 + 19 * c.dw, c.catalogueRight) << c.dw;
    // Only x follows the digit width; the row is the same at every dw.
    EXPECT_EQ(RowPixels(header, 13 + 4, kMarkerBlue).front(), c.logoX + 1) << c.dw;
    GroupByBarArea bar;
    bar.levelLabels = {"Brand"};
    Mount(bar, kSearchGroupById, 600, 27);
    ASSERT_TRUE(UserAreas::Paint(bar));
    EXPECT_EQ(FindText(bar, "GROUP BY")->x1, c.captionX) << c.dw;
    ASSERT_FALSE(bar.hitRegions.empty());
    EXPECT_EQ(bar.hitRegions[0].x1, c.firstChipX) << c.dw;
  }
}

TEST_F(SearchPanelTest, PicturesOfTheTopPanels) {
  const auto folder = OutputFolder();
  // Real fonts change the text widths, so this test asserts no positions and checks only that
  // painting and saving succeed.
  UseRealFonts();
  for (auto theme : {GuiTheme::Dark, GuiTheme::Light}) {
    const std::string suffix = theme == GuiTheme::Dark ? "_dark.png" : "_light.png";
    // The theme is set before the panels are made, mounted and painted, so each of these steps
    // already sees its colours.
    Gui::SetTheme(theme);
    SearchHeaderArea header;
    header.modelCount = 48;
    header.catalogueVersion = "2025.1";
    Mount(header, kSearchHeaderId, 700, 44);
    ASSERT_TRUE(UserAreas::Paint(header));
    EXPECT_TRUE(UserAreas::SavePng(header, (folder / ("header" + suffix)).string()));
    FilterChipsArea chips;
    chips.chips = FourChips();
    Mount(chips, kSearchChipsId, 330, 25);
    ASSERT_TRUE(UserAreas::Paint(chips));
    EXPECT_TRUE(UserAreas::SavePng(chips, (folder / ("filter_chips" + suffix)).string()));
    ResultTabsArea tabs;
    tabs.resultCount = 48;
    tabs.pinnedCount = 3;
    tabs.selectedTab = 1;
    Mount(tabs, kSearchTabsId, 480, 29);
    ASSERT_TRUE(UserAreas::Paint(tabs));
    EXPECT_TRUE(UserAreas::SavePng(tabs, (folder / ("result_tabs" + suffix)).string()));
    GroupByBarArea bar;
    bar.levelLabels = {"Brand", "Resolution"};
    Mount(bar, kSearchGroupById, 480, 27);
    ASSERT_TRUE(UserAreas::Paint(bar));
    EXPECT_TRUE(UserAreas::SavePng(bar, (folder / ("group_by_bar" + suffix)).string()));
  }
}

}  // namespace
