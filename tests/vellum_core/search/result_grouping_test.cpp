// The results tree: flat and grouped lists, group and row orders, collapsed groups and group paths.
#include "search/result_grouping.h"

#include <gtest/gtest.h>

#include "search/search_run.h"
#include "search_fixture.h"

namespace vellum_core {
namespace {

// Five models: brands "beta", "Alpha", "A\x1F" "B" and none; lumens 4999.9, 12000, 12000, -1, 0.
void MakeGroupingCatalogue(search_test::SmallCatalogue& c) {
  c.Brand(1, "beta");
  c.Brand(2, "Alpha");
  c.Brand(3, "A\x1F" "B");
  c.Projector(1, "One", 1).LumensNormalISO = 4999.9;
  c.Projector(2, "two", 2).LumensNormalISO = 12000;
  c.Projector(3, "Three", 2).LumensNormalISO = 12000;
  c.Projector(4, "Four", 0);
  c.Projector(5, "Five", 3).LumensNormalISO = 0;
}

std::vector<std::string> Keys(const SearchState& state, int level) {
  std::vector<std::string> keys;
  for (const ResultTreeRow& row : state.tree.rows) {
    if (row.kind == ResultRowKind::Group && row.level == level) keys.push_back(row.key);
  }
  return keys;
}

std::vector<std::string> Names(const SearchState& state) {
  std::vector<std::string> names;
  for (const ResultTreeRow& row : state.tree.rows) {
    if (row.kind == ResultRowKind::Model) names.push_back(row.name);
  }
  return names;
}

class ResultGrouping : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeGroupingCatalogue(catalogue_);
    state_ = std::make_unique<SearchState>(catalogue_.Load(), 20000);
    RunSearch(*state_, "");
  }
  search_test::SmallCatalogue catalogue_;
  std::unique_ptr<SearchState> state_;
};

TEST_F(ResultGrouping, FlatListSortedByTheSortColumn) {
  SearchState& s = *state_;
  s.groupLevels.clear();
  RebuildGrouping(s, false);
  EXPECT_EQ(s.tree.indent, 0);
  // Descending: equal values by name ascending; missing values last.
  EXPECT_EQ(Names(s), (std::vector<std::string>{"Three", "two", "One", "Five", "Four"}));
  s.sortAscending = true;
  RebuildGrouping(s, false);
  EXPECT_EQ(Names(s), (std::vector<std::string>{"Five", "One", "Three", "two", "Four"}));
  // A text column: empty texts first ascending, last descending.
  s.sortRowId = kSpecRowBrand;
  RebuildGrouping(s, false);
  EXPECT_EQ(Names(s).front(), "Four");
  s.sortAscending = false;
  RebuildGrouping(s, false);
  EXPECT_EQ(Names(s).back(), "Four");
  for (const ResultTreeRow& row : s.tree.rows) EXPECT_EQ(row.indent, 0);
}

TEST_F(ResultGrouping, GroupOrdersByLevel) {
  SearchState& s = *state_;
  s.groupLevels = {kSpecRowBrand};
  RebuildGrouping(s, false);
  EXPECT_EQ(Keys(s, 0), (std::vector<std::string>{"A\x1F" "B", "Alpha", "beta", "(N.C)"}));
  s.groupLevels = {kSpecRowLumens};
  RebuildGrouping(s, false);
  EXPECT_EQ(Keys(s, 0), (std::vector<std::string>{"12 000 ISO", "5 000 ISO", "(N.C)"}));
  s.groupLevels = {kSpecRowBrightnessBand};
  RebuildGrouping(s, false);
  EXPECT_EQ(Keys(s, 0), (std::vector<std::string>{"Under 5000 lm", "10000 - 20000 lm", "Brightness N.C"}));
  int32_t members = 0;
  for (const ResultTreeRow& row : s.tree.rows) {
    if (row.kind == ResultRowKind::Group) members += row.memberCount;
    if (row.kind == ResultRowKind::Model) {
      EXPECT_EQ(row.indent, 14);
    }
  }
  EXPECT_EQ(members, 5);
  EXPECT_EQ(s.groupLevelLabels, std::vector<std::string>{"Brightness band"});
  EXPECT_EQ(s.statusText, "5 of 5");
}

TEST_F(ResultGrouping, TwoLevelsColumnsAndWidestTexts) {
  SearchState& s = *state_;
  s.groupLevels = {kSpecRowBrand, kSpecRowLumens};
  const GroupingOutcome outcome = RebuildGrouping(s, true);
  EXPECT_FALSE(outcome.scrollReset);
  EXPECT_EQ(s.tree.indent, 28);
  ASSERT_EQ(s.tree.columns.size(), 2u);
  EXPECT_EQ(s.tree.columns[0].label, "Lumens");
  EXPECT_EQ(s.tree.columns[0].widest, "12 000 ISO");
  EXPECT_TRUE(s.tree.columns[0].numeric);
  EXPECT_EQ(s.tree.widestName, "Three");
  // "A\x1F" "B" holds Five under "(N.C)"; Alpha holds one 12 000 group with both models; paths nest.
  EXPECT_EQ(s.tree.rows[1].key, "(N.C)");
  EXPECT_EQ(s.tree.rows[2].name, "Five");
  EXPECT_EQ(s.tree.rows[3].key, "Alpha");
  EXPECT_EQ(s.tree.rows[4].key, "12 000 ISO");
  EXPECT_EQ(s.tree.rows[4].memberCount, 2);
  EXPECT_EQ(s.tree.rows[4].level, 1);
  EXPECT_EQ(s.groupPaths[static_cast<size_t>(s.tree.rows[4].pathIndex)], "\x1F" "Alpha\x1F" "12 000 ISO");
}

TEST_F(ResultGrouping, ModelRowsCarryCellTextsPinsAndTheSelection) {
  SearchState& s = *state_;
  s.groupLevels.clear();
  s.pinnedModels = {2};
  s.selectedModelId = 3;
  RebuildGrouping(s, true);
  ASSERT_EQ(Names(s), (std::vector<std::string>{"Three", "two", "One", "Five", "Four"}));
  const ResultTreeRow& three = s.tree.rows[0];
  const ResultTreeRow& two = s.tree.rows[1];
  EXPECT_EQ(three.modelId, 3);
  ASSERT_EQ(three.cells.size(), 2u);
  EXPECT_EQ(three.cells[0], "12 000 ISO");  // the cell text carries the unit
  EXPECT_EQ(s.tree.rows[4].cells[0], "");
  EXPECT_TRUE(three.selected);
  EXPECT_FALSE(three.pinned);
  EXPECT_TRUE(two.pinned);
  EXPECT_FALSE(two.selected);
}

// Brands "Zetas", "Betas" and one whose label is "(N.C)" itself, all five bytes; P4 has no brand.
TEST(ResultGroupingTexts, ALiteralNcJoinsTheMissingGroupAndTheFirstOfEqualWidthsIsTheWidest) {
  search_test::SmallCatalogue c;
  c.Brand(1, "Zetas");
  c.Brand(2, "Betas");
  c.Brand(3, "(N.C)");
  c.Projector(1, "P1", 1);
  c.Projector(2, "P2", 2);
  c.Projector(3, "P3", 3);
  c.Projector(4, "P4", 0);
  SearchState s(c.Load(), 20000);
  RunSearch(s, "");
  s.groupLevels = {kSpecRowBrand};
  s.resultColumns = {kSpecRowBrand};
  s.columnWidths = {0};
  RebuildGrouping(s, false);
  // One "(N.C)" group for the literal text and the missing brand; its first member (P3, a text
  // group's order 0) places it, before "Betas" by its key.
  EXPECT_EQ(Keys(s, 0), (std::vector<std::string>{"(N.C)", "Betas", "Zetas"}));
  EXPECT_EQ(s.tree.rows[0].memberCount, 2);
  ASSERT_EQ(s.tree.columns.size(), 1u);
  EXPECT_EQ(s.tree.columns[0].widest, "Zetas");  // the first result's of the equally long texts
}

TEST_F(ResultGrouping, PathsKeepKeysWithTheSeparatorApart) {
  EXPECT_NE("\x1F" + GroupPathElement("A\x1F" "B"), "\x1F" + GroupPathElement("A") + "\x1F" + GroupPathElement("B"));
  EXPECT_NE(GroupPathElement("\x1B "), GroupPathElement("\x1F"));
  EXPECT_EQ(GroupPathElement("Alpha"), "Alpha");
}

TEST_F(ResultGrouping, CollapsedGroupsHideTheirModels) {
  SearchState& s = *state_;
  s.groupLevels = {kSpecRowBrand};
  RebuildGrouping(s, false);
  GroupingOutcome outcome;
  ASSERT_TRUE(ToggleGroup(s, 0, &outcome));
  EXPECT_TRUE(s.tree.rows[0].collapsed);
  EXPECT_EQ(s.tree.rows[1].kind, ResultRowKind::Group);
  EXPECT_EQ(outcome.firstModelId, 3);  // the first model of the next open group (Alpha: Three, two)
  EXPECT_FALSE(outcome.scrollReset);
  for (int32_t i = 1; i < 4; ++i) ToggleGroup(s, s.tree.rows[static_cast<size_t>(i)].pathIndex);
  EXPECT_EQ(RebuildGrouping(s, true).firstModelId, 0);
  // Collapsed groups survive searches; unknown indices change nothing.
  RunSearch(s, "o");
  EXPECT_TRUE(s.tree.rows[0].collapsed);
  EXPECT_FALSE(ToggleGroup(s, 99));
  ASSERT_TRUE(ToggleGroup(s, 0));
  EXPECT_FALSE(s.tree.rows[0].collapsed);
}

TEST_F(ResultGrouping, EmptyResults) {
  SearchState& s = *state_;
  RunSearch(s, "nothing-matches");
  EXPECT_TRUE(s.tree.rows.empty());
  EXPECT_EQ(s.tree.columns[0].widest, "");
  EXPECT_EQ(s.statusText, "0 of 5");
  EXPECT_EQ(s.tabs.resultCount, 0);
}

}  // namespace
}  // namespace vellum_core
