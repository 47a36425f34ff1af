// The search dialog's shell on the stand-in over the card catalogue below a temporary plugin root:
// the layout, the loaded catalogue or the inert state, reopening, the preference change (only a
// changed lens luminosity loss redraws the lens list and lays out the results page again), the
// command table and the top of the lumens controls.
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>

#include "core/projector_prefs.h"
#include "search_dialog_fixture.h"

using namespace cinema;
using namespace cinema_test;
using search_dialog_test::SearchDialogTest;

namespace {

// Stores a preference value the way the preferences page does.
void SetPreference(Int32 key, Float value) {
  // The container has to exist before a key can be written: the getter gives null while nothing is
  // stored under the id. A container already there is kept, so earlier preferences survive the
  // next one.
  if (!GetWorldPluginData(kPrefsId)) SetWorldPluginData(kPrefsId, BaseContainer());
  GetWorldPluginData(kPrefsId)->SetFloat(key, value);
}

// The host's change event (604) delivered to the open dialogs.
void SendChangeMessage() {
  // EventAdd announces the change and Pump delivers it; the counters are read only after both.
  EventAdd();
  Host::Pump();
}

// Counts all layouts of the results page logged so far, so callers compare the number before and
// after a step.
int ResultsPageLayouts() {
  int n = 0;
  for (const LogEntry& entry : Host::Log("layoutChanged")) n += entry.id == kSearchResultsPageId ? 1 : 0;
  return n;
}

std::vector<std::string> Labels(const ButtonBarArea& bar) {
  std::vector<std::string> labels;
  for (const BarButton& button : bar.buttons) labels.push_back(button.label);
  return labels;
}

}  // namespace

// 31000 rounds up to 35000, while 25000 is already a multiple of 5000 and stays. Zero, negative
// values and NaN give the smallest top, 5000. 2147480000 is the largest multiple of 5000 an Int32
// holds: 2147480001 would round up to 2147485000, past 2147483647, and is held there.
TEST(SearchLumensTop, RoundsUpToFiveThousandsWithinInt32) {
  struct Case {
    Float largest;
    Int32 top;
  } cases[] = {{31000, 35000}, {25000, 25000}, {20000, 20000}, {4000, 5000},        {0, 5000},
               {-1, 5000},     {1e300, 2147480000}, {std::nan(""), 5000}, {2147480001.0, 2147480000}};
  for (const Case& c : cases) EXPECT_EQ(LumensTopFor(c.largest), c.top) << c.largest;
}

TEST_F(SearchDialogTest, TheLumensTopFollowsTheCatalogueAtOpeningAndReset) {
  // Model 301 and 302 carry the brightness of the case, every other model none (-1).
  struct Case {
    const char* full;
    const char* gaps;
    Int32 top;
  } cases[] = {{"31000", "-1", 35000}, {"25000", "-1", 25000}, {"20000", "-1", 20000},
               {"4000", "-1", 5000},   {"-1", "-1", 5000},     {"1e300", "-1", 2147480000},
               {"1e999", "31000", 35000}, {"-1e999", "-1", 5000}};
  const auto path = folder_.Path() / vellum_core::kInstalledCatalogueRelativePath;
  for (const Case& c : cases) {
    // The first statement clears every model, so nothing from the previous case counts. The update
    // runs while the dialog is closed, and the opening below then reads it.
    catalogue_test::ExecuteSql(path, std::string("UPDATE Projectors SET LumensNormalISO = -1;") +
                                         "UPDATE Projectors SET LumensNormalISO = " + c.full +
                                         " WHERE IdProjector = 301;" + "UPDATE Projectors SET LumensNormalISO = " +
                                         c.gaps + " WHERE IdProjector = 302;");
    OpenDialog();
    ASSERT_TRUE(dialog_.databaseLoaded) << c.full;
    EXPECT_EQ(dialog_.search->maxLumens, c.top) << c.full << " " << c.gaps;
    EXPECT_EQ(Dialogs::Gadget(dialog_, kSearchLumensMaxId)->value, c.top) << c.full;
    // A wrong value is planted so that Reset has to work the top out again; otherwise the value
    // from the opening would pass unchanged.
    dialog_.search->maxLumens = 1;
    ASSERT_TRUE(Post(kSearchToolBarId, kActionReset, 0));
    EXPECT_EQ(dialog_.search->maxLumens, c.top) << c.full << " after Reset";
    dialog_.Close();
  }
}

TEST_F(SearchDialogTest, LayoutHoldsTheControlsAndPanelsUnderTheirIds) {
  OpenDialog();
  EXPECT_EQ(Dialogs::Window(dialog_).title, "Projector Search  [v7 - search and compare]");
  // The ids are spelled as numbers on purpose of the check: renumbering a constant fails here,
  // where comparing constants with themselves would not.
  for (Int32 id : {1000, 1003, 1004, 1005, 1006, 1007, 1008, 1010, 1011, 1012, 1013, 1015, 1016, 1017, 1018, 1019,
                   1020, 1021, 1022, 1023, 1030, 1031, 1032}) {
    EXPECT_TRUE(Dialogs::Gadget(dialog_, id).has_value()) << id;
  }
  EXPECT_FALSE(Dialogs::Gadget(dialog_, 1014).has_value());
  // Runs in step with the ids below, and the loop is bounded by the ids alone, so a panel and its
  // id must be added at the same position in both arrays.
  const SearchPanelArea* panels[] = {&dialog_.headerArea,     &dialog_.chipsArea,      &dialog_.tabBarArea,
                                     &dialog_.groupByArea,    &dialog_.resultsArea,    &dialog_.sheetTitleArea,
                                     &dialog_.sheetArea,      &dialog_.lensListArea,   &dialog_.compareBarArea,
                                     &dialog_.compareTableArea, &dialog_.actionButtons, &dialog_.toolButtons};
  const Int32 ids[] = {1010, 1011, 1012, 1013, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1023};
  for (size_t i = 0; i < std::size(ids); ++i) {
    EXPECT_EQ(panels[i]->gadgetId, ids[i]);
    EXPECT_EQ(panels[i]->GetId(), ids[i]);
  }
  // The divider is attached as gadget 1022 like the other areas, but its own gadgetId field stays
  // 0.
  EXPECT_EQ(dialog_.dividerArea.gadgetId, 0);
  EXPECT_EQ(dialog_.dividerArea.GetId(), 1022);
  EXPECT_EQ(Labels(dialog_.toolButtons), (std::vector<std::string>{"Fields", "Reset"}));
  EXPECT_EQ(Labels(dialog_.actionButtons), (std::vector<std::string>{"Close", "Add to Scene"}));
  EXPECT_TRUE(dialog_.actionButtons.buttons[1].primary);
}

TEST_F(SearchDialogTest, OpeningLoadsTheCatalogueAndSelectsTheFirstModel) {
  OpenDialog();
  ASSERT_TRUE(dialog_.databaseLoaded);
  EXPECT_EQ(dialog_.headerArea.modelCount, 3);
  EXPECT_EQ(dialog_.search->results.size(), 3u);
  EXPECT_NE(dialog_.search->selectedModelId, 0);
  EXPECT_TRUE(dialog_.actionButtons.buttons[1].enabled);
  EXPECT_TRUE(dialog_.actionButtons.statusText.empty());
  // Of the two page groups only one is visible at a time; the dialog opens on the results page,
  // 1031.
  EXPECT_FALSE(Dialogs::Gadget(dialog_, 1031)->hidden);
  EXPECT_TRUE(Dialogs::Gadget(dialog_, 1032)->hidden);
}

TEST_F(SearchDialogTest, TypingFiltersAndAnEmptyResultDisablesAdd) {
  OpenDialog();
  // No model matches this text, so nothing is left to add and the button goes grey until the query
  // is emptied again.
  ASSERT_TRUE(Dialogs::Edit(dialog_, 1000, GeData(String("zzzz"))));
  EXPECT_TRUE(dialog_.search->results.empty());
  EXPECT_FALSE(dialog_.actionButtons.buttons[1].enabled);
  ASSERT_TRUE(Dialogs::Edit(dialog_, 1000, GeData(String(""))));
  EXPECT_EQ(dialog_.search->results.size(), 3u);
  EXPECT_TRUE(dialog_.actionButtons.buttons[1].enabled);
}

TEST_F(SearchDialogTest, CommandsOfNoActionAnswerFalse) {
  OpenDialog();
  // The message carries no panel action, so the areas have nothing to do, and 4242 is no gadget at
  // all. The query field needs no such key: any action message from it counts as an edit.
  for (Int32 id : {1010, 1016, 1022, 4242}) EXPECT_FALSE(dialog_.Command(id, BaseContainer(BFM_ACTION))) << id;
  EXPECT_TRUE(dialog_.Command(1000, BaseContainer(BFM_ACTION)));
}

TEST_F(SearchDialogTest, ReopeningKeepsPinsAndTwoButtonsPerBar) {
  OpenDialog();
  const Int32 model = dialog_.search->results[0]->IdProjector;
  ASSERT_TRUE(Post(1015, kActionTogglePin, model));
  // Leaves a query without results behind, so the 3 results after reopening show that it was
  // cleared while the pin was kept.
  ASSERT_TRUE(Dialogs::Edit(dialog_, 1000, GeData(String("zzzz"))));
  dialog_.Close();
  OpenDialog();
  EXPECT_EQ(dialog_.search->pinnedModels, std::vector<int32_t>{model});
  // The same dialog object builds its layout twice; buttons appended without clearing the bar
  // would make four.
  EXPECT_EQ(dialog_.toolButtons.buttons.size(), 2u);
  EXPECT_EQ(dialog_.actionButtons.buttons.size(), 2u);
  EXPECT_EQ(dialog_.search->results.size(), 3u);  // the query starts empty
}

TEST_F(SearchDialogTest, WithoutAUsableCatalogueTheDialogIsInert) {
  // A schema the library does not read, at the installed path.
  const auto path = folder_.Path() / vellum_core::kInstalledCatalogueRelativePath;
  catalogue_test::ExecuteSql(path, "PRAGMA user_version = 2000;");
  OpenDialog();
  EXPECT_FALSE(dialog_.databaseLoaded);
  EXPECT_EQ(dialog_.actionButtons.statusText, kSearchNoCatalogueText);
  EXPECT_FALSE(dialog_.toolButtons.buttons[0].enabled);
  EXPECT_FALSE(dialog_.toolButtons.buttons[1].enabled);
  for (Int32 id : {1000, 1003, 1004, 1005, 1007, 1008}) EXPECT_FALSE(Dialogs::Gadget(dialog_, id)->enabled) << id;
  // Even Close from the button bar 1021 is refused through Command, which is why the dialog is
  // still open afterwards.
  for (Int32 id : {1000, 1003, 1015, 1021}) EXPECT_FALSE(dialog_.Command(id, Click(id, kActionClose, 0))) << id;
  EXPECT_TRUE(dialog_.IsOpen());
}

TEST_F(SearchDialogTest, OnlyAChangedLensLossPreferenceRedrawsTheLensList) {
  OpenDialog();
  // The steps depend on this start: were the loss already on, switching it on would be no change.
  ASSERT_FALSE(dialog_.lensLossEnabled);
  // Each step is judged against the state the one before it left, so the order matters: the second
  // 1 counts as unchanged only because the first was delivered.
  struct Step {
    Int32 key;
    Float value;
    bool redrawn;  // the lens list redrawn and group 1031 laid out again, once each
  } steps[] = {
      {PREF_PATTERN_SCALE, 2, false},          // another preference
      {PREF_LENS_LUMINOSITY_LOSS, 1, true},    // switched on
      {PREF_LENS_LUMINOSITY_LOSS, 1, false},   // unchanged
      {PREF_LIGHT_BUDGET, 10, false},          // another preference
      {PREF_LENS_LUMINOSITY_LOSS, 0, true},    // switched off
  };
  for (const Step& step : steps) {
    SetPreference(step.key, step.value);
    // Both counts are taken after the preference is stored and before the message goes out, so the
    // differences cover the handling of the message alone.
    const int redraws = UserAreas::RedrawRequests(dialog_.lensListArea);
    const int layouts = ResultsPageLayouts();
    SendChangeMessage();
    EXPECT_EQ(UserAreas::RedrawRequests(dialog_.lensListArea) - redraws, step.redrawn ? 1 : 0) << step.key;
    EXPECT_EQ(ResultsPageLayouts() - layouts, step.redrawn ? 1 : 0) << step.key;
    EXPECT_EQ(dialog_.lensLossEnabled, GetPrefLensLuminosityLoss()) << step.key;
  }
}
