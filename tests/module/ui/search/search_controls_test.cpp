// The search dialog's filter controls on the sample catalogue (48 models, 8 brands, lumens top
// 30000): the BRAND combobox and the lumens fields and sliders set from the typed query, the query
// rewritten by those controls, a chip's remove mark and the Fields menu, unreadable gadgets that
// change nothing, and the hand-over of the tree's scroll and the compare table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sample_catalogue.h"
#include "search/query_language.h"
#include "search_dialog_fixture.h"

using namespace cinema;
using namespace cinema_test;

namespace {

// Both maximum controls rest here while the query sets no upper limit, so an expected maximum of
// kTop below means "no upper bound".
constexpr Int32 kTop = 30000;
// The position of a label is also the value expected of its combobox entry: "All brands" is 0 and
// "Aurelis" is 1.
const std::vector<std::string> kBrandLabels = {"All brands", "Aurelis",     "Brightmoor", "Castellan", "Dunmere",
                                               "Elvanto",    "Farrowlight", "Glenvar",    "Halcyra"};

// Joins each chip's words and token index, as in "short@1", so that two lists differ even when the
// words agree and only the index a removal would post is off.
std::vector<std::string> ChipTexts(const std::vector<vellum_core::QueryChip>& chips) {
  std::vector<std::string> texts;
  for (const vellum_core::QueryChip& chip : chips) texts.push_back(chip.text + "@" + std::to_string(chip.tokenIndex));
  return texts;
}

// The sample catalogue, written once per test program.
const std::filesystem::path& SampleCatalogueFile() {
  // The folder is declared before the path because the path's initialiser writes into it. Both are
  // built on the first call and live until the program ends, so later tests only copy the finished
  // file.
  static const catalogue_test::TempFolder folder;
  static const std::filesystem::path path = [] {
    const std::filesystem::path file = folder / "projectors.db";
    std::string error;
    // ASSERT_TRUE cannot stand here: it returns without a value, while this lambda has to return a
    // path.
    EXPECT_TRUE(catalogue_maker::WriteSampleCatalogue(file, catalogue_maker::SampleCatalogueOptions{}, &error))
        << error;
    return file;
  }();
  return path;
}

class SearchControlsTest : public search_dialog_test::SearchDialogTest {
 protected:
  void SetUp() override {
    SearchDialogTest::SetUp();
    // The base set-up has already put the card catalogue at this path, and copy_file reports an
    // error on an existing target without overwrite_existing. The copy has to come before
    // OpenDialog, which loads whatever file lies there.
    std::filesystem::copy_file(SampleCatalogueFile(), folder_.Path() / vellum_core::kInstalledCatalogueRelativePath,
                               std::filesystem::copy_options::overwrite_existing);
    OpenDialog();
    // A fatal failure in SetUp keeps the test body from running, so the tests may use
    // dialog_.search without checking for a catalogue first.
    ASSERT_TRUE(dialog_.databaseLoaded);
  }

  // The id must belong to a gadget of the layout, since the optional is dereferenced unchecked.
  // The node is a copy, so read it again after each action.
  GadgetNode Gadget(Int32 id) const { return *Dialogs::Gadget(dialog_, id); }
  Int32 Value(Int32 id) const { return static_cast<Int32>(Gadget(id).value); }
  std::string Query() const { return Gadget(kSearchQueryId).text; }
  // The label of the BRAND entry shown.
  std::string Brand() const {
    const GadgetNode brand = Gadget(kSearchBrandId);
    for (const auto& [value, text] : brand.items) {
      if (value == static_cast<Int32>(brand.value)) return text;
    }
    // No label reads "?", so a value without an entry fails the comparison and shows up in its
    // message.
    return "?";
  }
  Int32 BrandEntry(const std::string& label) const {
    for (const auto& [value, text] : Gadget(kSearchBrandId).items) {
      if (text == label) return value;
    }
    // Entry values start at 0, so -1 stands for no brand.
    return -1;
  }
  // Clears the query, then types `text` one key at a time (a search per key).
  void Type(const std::string& text) {
    // The assertions here return from this helper only; the calling test goes on after a failure.
    // Since each key runs a search, the dialog passes through every prefix: "brand=aurelis" is
    // also searched as "brand=aur" on the way, and the controls must end up right after all of
    // those.
    ASSERT_TRUE(Dialogs::Edit(dialog_, kSearchQueryId, GeData(String())));
    ASSERT_TRUE(dialog_.Activate(kSearchQueryId));
    // Compares keys taken with bytes in the string, so the text should be plain ASCII.
    ASSERT_EQ(Dialogs::Type(dialog_, text), static_cast<int>(text.size()));
  }
  bool EditNumber(Int32 id, Int32 value) { return Dialogs::Edit(dialog_, id, GeData(value)); }
  // The menu id of a search field by its key.
  static Int32 FieldEntry(const std::string& key) {
    // Menu ids are 900100 plus the position in the field table, so "brand", the first field, is
    // 900100. An unknown key gives 0, which the menu takes as closed without a choice; the query
    // then stays as it was and the expectation fails.
    for (Int32 i = 0; i < vellum_core::kSearchFieldCount; ++i) {
      if (key == vellum_core::SearchFieldTable()[i].key) return 900100 + i;
    }
    return 0;
  }
};

}  // namespace

TEST_F(SearchControlsTest, OpeningFillsTheBrandsAndTheWholeLumensRange) {
  const GadgetNode brand = Gadget(kSearchBrandId);
  std::vector<std::string> labels;
  for (size_t i = 0; i < brand.items.size(); ++i) {
    EXPECT_EQ(brand.items[i].first, static_cast<Int32>(i));
    labels.push_back(brand.items[i].second);
  }
  EXPECT_EQ(labels, kBrandLabels);
  EXPECT_EQ(Brand(), "All brands");
  for (Int32 id : {kSearchLumensMinId, kSearchLumensMinSliderId, kSearchLumensMaxId, kSearchLumensMaxSliderId}) {
    const GadgetNode control = Gadget(id);
    // The two minimum controls start at 0 and the two maximum controls at 30000, while all four
    // share the same limits and step.
    EXPECT_EQ(control.value, id == kSearchLumensMinId || id == kSearchLumensMinSliderId ? 0 : kTop) << id;
    EXPECT_EQ(control.min, 0) << id;
    EXPECT_EQ(control.max, kTop) << id;
    EXPECT_EQ(control.step, 500) << id;
  }
  EXPECT_EQ(Gadget(kSearchStatusId).text, "48 of 48");
}

TEST_F(SearchControlsTest, TypedClausesSetTheBrandAndLumensControls) {
  // An end that no clause sets goes to its limit: "lumens:5000" gives 5000 to 30000. Two half-open
  // clauses combine, so "lumens<7000 lumens>2000" gives 2000 to 7000. Another key, lumensansi,
  // leaves the controls alone. A brand shows only when its full name is given, in either case, and
  // the last of several brand clauses wins.
  struct Case {
    std::string query, brand;
    Int32 minimum, maximum;
  } cases[] = {
      {"lumens=3000-12000", "All brands", 3000, 12000},
      {"lumens:5000", "All brands", 5000, kTop},
      {"lumensansi>5000", "All brands", 0, kTop},
      {"lumens<7000 lumens>2000", "All brands", 2000, 7000},
      {"lumens>99999999999", "All brands", kTop, kTop},  // clamped by the engine, not wrapped
      {"brand=aur", "All brands", 0, kTop},
      {"BRAND=aurelis", "Aurelis", 0, kTop},
      {"brand=aurelis brand=Halcyra", "Halcyra", 0, kTop},
      {"brand=Halcyra brand=aurelis lumens=1000-2000", "Aurelis", 1000, 2000},
  };
  for (const Case& c : cases) {
    // The dialog is not reopened between cases, so a control must also fall back when its clause
    // is gone: the second case needs the maximum to return from 12000 to 30000.
    Type(c.query);
    // Setting the controls from the query must not write back into the query, or the text would
    // change under the user's typing.
    EXPECT_EQ(Query(), c.query);
    EXPECT_EQ(Brand(), c.brand) << c.query;
    EXPECT_EQ(Value(kSearchLumensMinId), c.minimum) << c.query;
    EXPECT_EQ(Value(kSearchLumensMinSliderId), c.minimum) << c.query;
    EXPECT_EQ(Value(kSearchLumensMaxId), c.maximum) << c.query;
    EXPECT_EQ(Value(kSearchLumensMaxSliderId), c.maximum) << c.query;
    EXPECT_EQ(Gadget(kSearchStatusId).text, std::to_string(dialog_.search->results.size()) + " of 48") << c.query;
  }
  Type("brand=aur");
  // The partial name still filters, down to the 6 Aurelis models, although the combobox shows "All
  // brands".
  EXPECT_EQ(Gadget(kSearchStatusId).text, "6 of 48");
  EXPECT_EQ(dialog_.chipsArea.chips.size(), 1u);
}

TEST_F(SearchControlsTest, TheBrandComboboxRewritesOnlyTheBrandClause) {
  ASSERT_TRUE(Dialogs::Choose(dialog_, kSearchBrandId, BrandEntry("Aurelis")));
  EXPECT_EQ(Query(), "brand=Aurelis");
  EXPECT_EQ(dialog_.search->results.size(), 6u);
  EXPECT_EQ(Brand(), "Aurelis");

  // The old brand clause is found whatever the case of its key and although "x" is no brand. It is
  // dropped and the new one goes to the end, while both lumens clauses and the word between them
  // keep their text and order.
  Type("lumens=3000 short BRAND=x lumens>5000");
  ASSERT_TRUE(Dialogs::Choose(dialog_, kSearchBrandId, BrandEntry("Glenvar")));
  EXPECT_EQ(Query(), "lumens=3000 short lumens>5000 brand=Glenvar");
  // Entry 0 is "All brands", which removes the clause and writes none in its place.
  ASSERT_TRUE(Dialogs::Choose(dialog_, kSearchBrandId, 0));
  EXPECT_EQ(Query(), "lumens=3000 short lumens>5000");
}

TEST_F(SearchControlsTest, TheLumensControlsRewriteOnlyTheLumensClause) {
  Type("lumens>5000 short");
  // The new clause takes the edited minimum and the current maximum, 30000 because "lumens>5000"
  // set no upper end. It replaces the old clause and moves behind "short".
  ASSERT_TRUE(EditNumber(kSearchLumensMinId, 2000));
  EXPECT_EQ(Query(), "short lumens=2000-30000");
  EXPECT_EQ(Value(kSearchLumensMinSliderId), 2000);
  // 0 to 30000 is the whole range, which filters nothing, so no clause is written.
  ASSERT_TRUE(EditNumber(kSearchLumensMinId, 0));
  EXPECT_EQ(Query(), "short");

  // A partial brand clause leaves the combobox on "All brands" and survives a lumens change.
  Type("brand=aur");
  ASSERT_TRUE(EditNumber(kSearchLumensMaxId, 20000));
  EXPECT_EQ(Query(), "brand=aur lumens=0-20000");
  EXPECT_EQ(Value(kSearchLumensMaxSliderId), 20000);
}

TEST_F(SearchControlsTest, AMinimumAboveTheMaximumRaisesTheMaximum) {
  ASSERT_TRUE(EditNumber(kSearchLumensMaxId, 5000));
  EXPECT_EQ(Query(), "lumens=0-5000");
  // The minimum wins in both directions: 8000 over a maximum of 5000 lifts the maximum to 8000,
  // and a maximum of 1000 set later is lifted to 8000 too. The clause therefore never runs
  // backwards here.
  ASSERT_TRUE(EditNumber(kSearchLumensMinId, 8000));
  EXPECT_EQ(Query(), "lumens=8000-8000");
  for (Int32 id : {kSearchLumensMinId, kSearchLumensMinSliderId, kSearchLumensMaxId, kSearchLumensMaxSliderId}) {
    EXPECT_EQ(Value(id), 8000) << id;
  }
  // The maximum slider dragged below the minimum is put back to it as well.
  ASSERT_TRUE(EditNumber(kSearchLumensMaxSliderId, 1000));
  EXPECT_EQ(Query(), "lumens=8000-8000");
  EXPECT_EQ(Value(kSearchLumensMaxId), 8000);
}

TEST_F(SearchControlsTest, SlidersAndFieldsMirrorEachOther) {
  // The cases build on one another: each moves one end and keeps the other from the step before,
  // so 6000-30000 becomes 6000-25000, then 4500-25000, then 4500-30000. Reordering them changes
  // the expected queries.
  struct Case {
    Int32 moved, twin, value;
    std::string query;
  } cases[] = {
      {kSearchLumensMinSliderId, kSearchLumensMinId, 6000, "lumens=6000-30000"},
      {kSearchLumensMaxSliderId, kSearchLumensMaxId, 25000, "lumens=6000-25000"},
      {kSearchLumensMinId, kSearchLumensMinSliderId, 4500, "lumens=4500-25000"},
      {kSearchLumensMaxId, kSearchLumensMaxSliderId, 30000, "lumens=4500-30000"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(EditNumber(c.moved, c.value));
    EXPECT_EQ(Value(c.twin), c.value) << c.moved;
    EXPECT_EQ(Query(), c.query) << c.moved;
  }
}

TEST_F(SearchControlsTest, AChipRemovalDeletesItsTokenAlone) {
  // The index counts tokens from 0, and a quoted phrase is one token: removing index 0 of the
  // third query takes away both "ultra" and "short".
  struct Case {
    std::string query;
    Int32 index;
    std::string after;
  } cases[] = {
      {"aurelis lumens>5000 short", 1, "aurelis short"},
      {"aurelis lumens>5000 short", 0, "lumens>5000 short"},
      {"\"ultra short\" brand=Aurelis", 0, "brand=Aurelis"},
      {"aurelis   short", 2, "aurelis   short"},  // no such token: the text stays as typed
      {"aurelis short", -1, "aurelis short"},
  };
  for (const Case& c : cases) {
    Type(c.query);
    // The command answers true for an index without a token as well; only the text shows that
    // nothing was removed.
    ASSERT_TRUE(Post(kSearchChipsId, kActionRemoveChip, c.index));
    EXPECT_EQ(Query(), c.after) << c.query << " @" << c.index;
    // The panel draws its own copy of the chips. Were it stale, the next click would post an index
    // that belongs to another token.
    EXPECT_EQ(ChipTexts(dialog_.chipsArea.chips), ChipTexts(dialog_.search->chips));
  }
  // The removed brand clause puts the combobox back on "All brands".
  Type("brand=aurelis short");
  EXPECT_EQ(Brand(), "Aurelis");
  ASSERT_TRUE(Post(kSearchChipsId, kActionRemoveChip, 0));
  EXPECT_EQ(Query(), "short");
  EXPECT_EQ(Brand(), "All brands");
  EXPECT_EQ(dialog_.chipsArea.chips.size(), 1u);
}

TEST_F(SearchControlsTest, FieldsMenuAppendsTheKeyWithoutRunning) {
  Type("lumens>5000");
  // Taken by value, so that the lists from before the menu can be compared with those after it.
  const auto results = dialog_.search->results;
  const auto chips = ChipTexts(dialog_.chipsArea.chips);
  // The answer has to be queued first, because the menu opens and is answered inside the Post
  // below.
  Menus::ScriptAnswers({FieldEntry("weight")});
  ASSERT_TRUE(Post(kSearchToolBarId, kActionFields, 0));

  const GadgetNode query = Gadget(kSearchQueryId);
  EXPECT_EQ(query.text, "lumens>5000 weight=");
  EXPECT_TRUE(query.focus);
  // With the caret behind the equals sign the user can type the value at once.
  EXPECT_EQ(query.caret, static_cast<Int32>(query.text.size()));
  EXPECT_EQ(dialog_.search->results, results);
  EXPECT_EQ(ChipTexts(dialog_.chipsArea.chips), chips);

  const std::vector<MenuRecord> menus = Menus::Records();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_TRUE(menus[0].forDialog);
  EXPECT_TRUE(menus[0].atPointer);
  std::vector<std::pair<Int32, std::string>> submenus;
  size_t entries = 0;
  for (const MenuItemRecord& item : menus[0].items) {
    EXPECT_EQ(item.kind, "submenu");
    submenus.emplace_back(item.id, item.text);
    // The entries of all submenus are added up, and the sum must equal the size of the field
    // table, so a field added there but left out of every submenu fails below.
    entries += item.items.size();
  }
  EXPECT_EQ(submenus, (std::vector<std::pair<Int32, std::string>>{{900001, "Projector - Text"},
                                                                   {900002, "Projector - Numbers"},
                                                                   {900003, "Projector - Options"},
                                                                   {900004, "Lenses"}}));
  EXPECT_EQ(entries, static_cast<size_t>(vellum_core::kSearchFieldCount));
  EXPECT_EQ(menus[0].items[0].items[0].id, 900100);
  // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
  // rest of the text open.
  EXPECT_EQ(menus[0].items[0].items[0].text.rfind("brand:   ", 0), 0u);
}

TEST_F(SearchControlsTest, FieldsMenuSpacingAndNoChoice) {
  // A space is put before the key only where one is needed: none in an empty query, and none after
  // "short ", which already ends in one.
  struct Case {
    std::string query;
    Int32 answer;
    std::string after;
  } cases[] = {
      {"", FieldEntry("brand"), "brand="},
      {"short ", FieldEntry("throw"), "short throw="},
      {"short", 0, "short"},          // closed without a choice
      {"short", 900002, "short"},     // a submenu is no choice
  };
  for (const Case& c : cases) {
    Type(c.query);
    Menus::ScriptAnswers({c.answer});
    ASSERT_TRUE(Post(kSearchToolBarId, kActionFields, 0));
    EXPECT_EQ(Query(), c.after) << c.query << " " << c.answer;
  }
}

TEST_F(SearchControlsTest, AnUnreadableQueryIsNeverRebuilt) {
  Type("aurelis lumens>5000 short");
  const size_t results = dialog_.search->results.size();
  // The site names gadget 1000, the query field, so its text cannot be read during the five
  // actions below. An action that took the failed read for an empty query would wipe out what the
  // user typed.
  Faults::Arm("Dialog.Get:1000", 1, 1000);
  ASSERT_TRUE(Dialogs::Choose(dialog_, kSearchBrandId, BrandEntry("Aurelis")));
  ASSERT_TRUE(EditNumber(kSearchLumensMinId, 2000));
  ASSERT_TRUE(EditNumber(kSearchLumensMaxSliderId, 9000));
  ASSERT_TRUE(Post(kSearchChipsId, kActionRemoveChip, 0));
  Menus::ScriptAnswers({FieldEntry("weight")});
  ASSERT_TRUE(Post(kSearchToolBarId, kActionFields, 0));
  // Five actions need at least five failed reads; fewer would mean that some action left the query
  // alone without having tried to read it.
  EXPECT_GE(Faults::Hits("Dialog.Get:1000"), 5);
  Faults::Clear();
  EXPECT_EQ(Query(), "aurelis lumens>5000 short");
  EXPECT_EQ(dialog_.search->results.size(), results);
}

TEST_F(SearchControlsTest, AnUnreadableControlRewritesNoClause) {
  // The unreadable gadget need not be on the end that moved: 1004 fails once while the minimum
  // slider moves and once while the maximum field does. A lumens clause holds both ends, so one
  // missing value stops the whole rewrite.
  struct Case {
    const char* site;
    Int32 moved, value;
  } cases[] = {
      {"Dialog.Get:1003", kSearchBrandId, 1},
      {"Dialog.Get:1004", kSearchLumensMinSliderId, 4000},
      {"Dialog.Get:1004", kSearchLumensMaxId, 9000},
      {"Dialog.Get:1005", kSearchLumensMinId, 4000},
      {"Dialog.Get:1008", kSearchLumensMaxSliderId, 9000},
      {"Dialog.Get:1007", kSearchLumensMinSliderId, 9000},
  };
  for (const Case& c : cases) {
    // Typing again brings the controls back in line with the query after the last case moved one.
    // It has to happen before the fault is armed, while every gadget can still be read.
    Type("lumens>5000 short");
    Faults::Arm(c.site, 1, 1000);
    ASSERT_TRUE(c.moved == kSearchBrandId ? Dialogs::Choose(dialog_, c.moved, c.value) : EditNumber(c.moved, c.value));
    Faults::Clear();
    EXPECT_EQ(Query(), "lumens>5000 short") << c.site << " " << c.moved;
  }
}

TEST_F(SearchControlsTest, ATreeRebuildThatDoesNotKeepTheScrollResetsIt) {
  const Int32 model = dialog_.search->results[0]->IdProjector;
  // The offsets are written straight into the area. As 30 and 40 differ, swapped axes would fail
  // too.
  dialog_.resultsArea.scrollX = 30;
  dialog_.resultsArea.scrollY = 40;
  ASSERT_TRUE(Post(kSearchResultsId, kActionTogglePin, model));  // keeps the scroll position
  EXPECT_EQ(dialog_.resultsArea.scrollY, 40);
  EXPECT_EQ(dialog_.resultsArea.scrollX, 30);
  Type("a");  // a search starts at the top left
  EXPECT_EQ(dialog_.resultsArea.scrollY, 0);
  EXPECT_EQ(dialog_.resultsArea.scrollX, 0);
}

TEST_F(SearchControlsTest, PinsHandTheCompareTableItsDataWithTheScrollClamped) {
  // Both offsets are set before the first pin, so the hand-over of the table's data has to pull
  // them back.
  dialog_.compareTableArea.scrollX = 500;
  dialog_.compareTableArea.scrollY = 500;
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(Post(kSearchResultsId, kActionTogglePin, dialog_.search->results[i]->IdProjector));
  }
  ASSERT_EQ(dialog_.compareTableArea.columns.size(), 3u);
  EXPECT_EQ(dialog_.compareTableArea.columns[0].modelId, dialog_.search->results[0]->IdProjector);
  EXPECT_EQ(dialog_.compareTableArea.rows.size(), dialog_.search->compareRows.size());
  EXPECT_EQ(dialog_.compareTableArea.rows.back().label, "Throw coverage");
  // Nothing drawn yet: no content, so no scroll.
  EXPECT_EQ(dialog_.compareTableArea.scrollX, 0);
  EXPECT_EQ(dialog_.compareTableArea.scrollY, 0);
  EXPECT_EQ(dialog_.tabBarArea.pinnedCount, 3);

  // The differences view must drop at least one row, so the three pinned models need a row in
  // which they agree.
  const size_t allRows = dialog_.compareTableArea.rows.size();
  ASSERT_TRUE(Post(kSearchCompareBarId, kActionDifferencesOnly, 0));
  EXPECT_TRUE(dialog_.compareBarArea.differencesOnly);
  EXPECT_LT(dialog_.compareTableArea.rows.size(), allRows);
  // The message carries the model id and not the column number.
  ASSERT_TRUE(Post(kSearchCompareTableId, kActionUnpin, dialog_.search->pinnedModels[1]));
  EXPECT_EQ(dialog_.compareTableArea.columns.size(), 2u);
}

TEST_F(SearchControlsTest, ValuesReadBackAreClampedIntoTheRange) {
  // An edited value is clamped first and then meets the other end. 99999 becomes 30000 and gives
  // 30000-30000; -700 becomes 0, the whole range, so no clause appears. The lowest Int32 is
  // written as a subtraction because 2147483648 alone does not fit the type.
  struct Case {
    Int32 id, value;
    std::string query;
    Int32 minimum, maximum;
  } cases[] = {
      {kSearchLumensMinId, 99999, "short lumens=30000-30000", kTop, kTop},
      {kSearchLumensMinId, -700, "short", 0, kTop},
      {kSearchLumensMaxSliderId, -2147483647 - 1, "short lumens=0-0", 0, 0},
      {kSearchLumensMaxId, 2147483647, "short", 0, kTop},
  };
  for (const Case& c : cases) {
    Type("short");
    // A value the host gives outside the limits the controls were set with.
    ASSERT_TRUE(dialog_.SetInt32(c.id, c.value));
    ASSERT_TRUE(dialog_.Command(c.id, BaseContainer(BFM_ACTION)));
    EXPECT_EQ(Query(), c.query) << c.value;
    EXPECT_EQ(Value(kSearchLumensMinId), c.minimum) << c.value;
    EXPECT_EQ(Value(kSearchLumensMaxSliderId), c.maximum) << c.value;
  }
}
