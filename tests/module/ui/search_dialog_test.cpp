// The search dialog's shell on the stand-in over the card catalogue below a temporary plugin root:
// the layout, the loaded catalogue or the inert state, reopening, the preference change, the
// command table and the top of the lumens controls.
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>

#include "search_dialog_fixture.h"

using namespace cinema;
using namespace cinema_test;
using search_dialog_test::SearchDialogTest;

namespace {

// The labels keep the bar's order, which matters because other tests reach the buttons by index.
std::vector<std::string> Labels(const ButtonBarArea& bar) {
  std::vector<std::string> labels;
  for (const BarButton& button : bar.buttons) labels.push_back(button.label);
  return labels;
}

}  // namespace

// The largest value is rounded up to a multiple of 5000 and is at least 5000: 31000 gives 35000,
// while 25000 stays. 2147480000 is the last such multiple within Int32. 2147480001 would round up
// to 2147485000, which no longer fits, so it ends at that bound too. NaN falls back to 5000.
TEST(SearchLumensTop, RoundsUpToFiveThousandsWithinInt32) {
  struct Case {
    Float largest;
    Int32 top;
  } cases[] = {{31000, 35000}, {25000, 25000}, {20000, 20000}, {4000, 5000},        {0, 5000},
               {-1, 5000},     {1e300, 2147480000}, {std::nan(""), 5000}, {2147480001.0, 2147480000}};
  for (const Case& c : cases) EXPECT_EQ(LumensTopFor(c.largest), c.top) << c.largest;
}

TEST_F(SearchDialogTest, LayoutHoldsTheControlsAndPanelsUnderTheirIds) {
  OpenDialog();
  EXPECT_EQ(Dialogs::Window(dialog_).title, "Projector Search  [v7 - search and compare]");
  for (Int32 id : {1000, 1003, 1004, 1005, 1006, 1007, 1008, 1010, 1011, 1012, 1013, 1015, 1016, 1017, 1018, 1019,
                   1020, 1021, 1022, 1023, 1030, 1031, 1032}) {
    EXPECT_TRUE(Dialogs::Gadget(dialog_, id).has_value()) << id;
  }
  EXPECT_FALSE(Dialogs::Gadget(dialog_, 1014).has_value());
  // This list and the ids below run in parallel, and the loop takes its length from the ids. An
  // entry added to one must be added at the same place in the other.
  const SearchPanelArea* panels[] = {&dialog_.headerArea,     &dialog_.chipsArea,      &dialog_.tabBarArea,
                                     &dialog_.groupByArea,    &dialog_.resultsArea,    &dialog_.sheetTitleArea,
                                     &dialog_.sheetArea,      &dialog_.lensListArea,   &dialog_.compareBarArea,
                                     &dialog_.compareTableArea, &dialog_.actionButtons, &dialog_.toolButtons};
  const Int32 ids[] = {1010, 1011, 1012, 1013, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1023};
  for (size_t i = 0; i < std::size(ids); ++i) {
    EXPECT_EQ(panels[i]->gadgetId, ids[i]);
    EXPECT_EQ(panels[i]->GetId(), ids[i]);
  }
  // The divider is attached to gadget 1022 but keeps 0 in its own field, unlike the panels above.
  EXPECT_EQ(dialog_.dividerArea.gadgetId, 0);
  EXPECT_EQ(dialog_.dividerArea.GetId(), 1022);
  EXPECT_EQ(Labels(dialog_.toolButtons), (std::vector<std::string>{"Fields", "Reset"}));
  EXPECT_EQ(Labels(dialog_.actionButtons), (std::vector<std::string>{"Close", "Add to Scene"}));
  EXPECT_TRUE(dialog_.actionButtons.buttons[1].primary);
}

TEST_F(SearchDialogTest, OpeningLoadsTheCatalogueAndSelectsTheFirstModel) {
  OpenDialog();
  // Fatal, because the lines below reach through the search state that belongs to a loaded
  // catalogue.
  ASSERT_TRUE(dialog_.databaseLoaded);
  EXPECT_EQ(dialog_.headerArea.modelCount, 3);
  EXPECT_EQ(dialog_.search->results.size(), 3u);
  EXPECT_NE(dialog_.search->selectedModelId, 0);
  EXPECT_TRUE(dialog_.actionButtons.buttons[1].enabled);
  EXPECT_TRUE(dialog_.actionButtons.statusText.empty());
  // Of the gadgets 1031 and 1032 only the first is visible after opening.
  EXPECT_FALSE(Dialogs::Gadget(dialog_, 1031)->hidden);
  EXPECT_TRUE(Dialogs::Gadget(dialog_, 1032)->hidden);
}

TEST_F(SearchDialogTest, TypingFiltersAndAnEmptyResultDisablesAdd) {
  OpenDialog();
  ASSERT_TRUE(Dialogs::Edit(dialog_, 1000, GeData(String("zzzz"))));
  EXPECT_TRUE(dialog_.search->results.empty());
  EXPECT_FALSE(dialog_.actionButtons.buttons[1].enabled);
  // Clearing the query has to bring back all three models and enable the button again without
  // reopening the dialog.
  ASSERT_TRUE(Dialogs::Edit(dialog_, 1000, GeData(String(""))));
  EXPECT_EQ(dialog_.search->results.size(), 3u);
  EXPECT_TRUE(dialog_.actionButtons.buttons[1].enabled);
}

// 1010, 1016 and 1022 exist in the layout but have no command of their own, and 4242 is no gadget
// at all. The query field answers true even for a message that carries no new value.
TEST_F(SearchDialogTest, CommandsOfNoActionAnswerFalse) {
  OpenDialog();
  for (Int32 id : {1010, 1016, 1022, 4242}) EXPECT_FALSE(dialog_.Command(id, BaseContainer(BFM_ACTION))) << id;
  EXPECT_TRUE(dialog_.Command(1000, BaseContainer(BFM_ACTION)));
}

TEST_F(SearchDialogTest, ReopeningKeepsPinsAndTwoButtonsPerBar) {
  OpenDialog();
  // The id is read before the query below empties the results.
  const Int32 model = dialog_.search->results[0]->IdProjector;
  ASSERT_TRUE(Post(1015, kActionTogglePin, model));
  // A query that matches nothing is left behind, so three results after reopening prove that it
  // was dropped while the pin stayed.
  ASSERT_TRUE(Dialogs::Edit(dialog_, 1000, GeData(String("zzzz"))));
  dialog_.Close();
  OpenDialog();
  EXPECT_EQ(dialog_.search->pinnedModels, std::vector<int32_t>{model});
  EXPECT_EQ(dialog_.toolButtons.buttons.size(), 2u);
  EXPECT_EQ(dialog_.actionButtons.buttons.size(), 2u);
  EXPECT_EQ(dialog_.search->results.size(), 3u);  // the query starts empty
}

TEST_F(SearchDialogTest, WithoutAUsableCatalogueTheDialogIsInert) {
  // A schema the library does not read, at the installed path.
  const auto path = folder_.Path() / vellum_core::kInstalledCatalogueRelativePath;
  // This has to come before the dialog opens, as opening is what loads the catalogue.
  catalogue_test::ExecuteSql(path, "PRAGMA user_version = 2000;");
  OpenDialog();
  EXPECT_FALSE(dialog_.databaseLoaded);
  EXPECT_EQ(dialog_.actionButtons.statusText, kSearchNoCatalogueText);
  EXPECT_FALSE(dialog_.toolButtons.buttons[0].enabled);
  EXPECT_FALSE(dialog_.toolButtons.buttons[1].enabled);
  for (Int32 id : {1000, 1003, 1004, 1005, 1007, 1008}) EXPECT_FALSE(Dialogs::Gadget(dialog_, id)->enabled) << id;
  // The commands are answered with false even when they carry a Close action, which is why the
  // dialog is still open at the end.
  for (Int32 id : {1000, 1003, 1015, 1021}) EXPECT_FALSE(dialog_.Command(id, Click(id, kActionClose, 0))) << id;
  EXPECT_TRUE(dialog_.IsOpen());
}
