// The compare table's data and pins, and the query edits of the search controls.
#include "search/compare_table.h"

#include <gtest/gtest.h>

#include "search/query_editing.h"
#include "search/search_run.h"
#include "search_fixture.h"

namespace vellum_core {
namespace {

// Three models: 5000 lm and 12.5 kg with a zoom 1.2-1.8; 5000 lm and 9.8 kg with a fixed 0.8; no
// lumens, no weight, no lenses. Brands Aurelis and a label holding a double quote.
void MakeCompareCatalogue(search_test::SmallCatalogue& c) {
  c.Brand(1, "Aurelis");
  // The quotes in this label matter to the query test, where a brand has to be written as a clause
  // value.
  c.Brand(2, "Say \"Hi\" Co");
  ProjectorRecord& a = c.Projector(1, "Alpha", 1);
  a.LumensNormalISO = 5000;
  a.Weight = 12.5;
  ProjectorRecord& b = c.Projector(2, "Beta", 2);
  b.LumensNormalISO = 5000;
  b.Weight = 9.8;
  c.Projector(3, "Gamma", 1);
  c.Lens(1, "Zoom");
  c.Lens(2, "Fixed");
  c.Relation(1, 1, 1.2, 1.8);
  c.Relation(2, 2, 0.8, 0.8);
}

// Finds a row by its label and returns a pointer into state.compareRows, so the pointer must not
// be used after the rows are rebuilt, as pinning does. Null means there is no such row, which the
// differences-only test uses to show that a row was left out.
const CompareRow* Row(const SearchState& state, const std::string& label) {
  for (const CompareRow& row : state.compareRows) {
    if (row.label == label) return &row;
  }
  return nullptr;
}

TEST(CompareTable, BestValuesAndCoverage) {
  search_test::SmallCatalogue c;
  MakeCompareCatalogue(c);
  SearchState state(c.Load(), 20000);
  RunSearch(state, "");
  // Pins go in one at a time. The unknown id 42 gets no column but still counts as a pin, hence 3
  // columns and a pinnedCount of 4 below.
  for (int32_t id : {1, 2, 3, 42}) SetModelPinned(state, id, true);
  ASSERT_EQ(state.compareColumns.size(), 3u);  // 42 is not in the catalogue
  EXPECT_EQ(state.compareColumns[1].brand, "Say \"Hi\" Co");
  EXPECT_EQ(state.compareRows.size(), 24u);  // rows 1..23 and the coverage row
  const CompareRow* lumens = Row(state, "Lumens");
  ASSERT_NE(lumens, nullptr);
  // Models 1 and 2 tie at 5000, and a tie marks both cells.
  EXPECT_TRUE(lumens->cells[0].best);
  EXPECT_TRUE(lumens->cells[1].best);
  EXPECT_TRUE(lumens->cells[2].missing);
  EXPECT_EQ(lumens->cells[0].unit, "ISO");
  EXPECT_EQ(lumens->cells[2].unit, "");
  const CompareRow* weight = Row(state, "Weight");
  // For weight the lower value wins: 9.8 beats 12.5.
  EXPECT_FALSE(weight->cells[0].best);
  EXPECT_TRUE(weight->cells[1].best);
  for (const CompareCell& cell : Row(state, "Brand")->cells) EXPECT_FALSE(cell.best);
  const CompareRow& coverage = state.compareRows.back();
  EXPECT_TRUE(coverage.tall);
  // The note spans all pinned models, from the fixed 0.8 to the zoom's 1.8. The escaped bytes are
  // an en dash in UTF-8.
  EXPECT_EQ(coverage.note, "0.80 \xE2\x80\x93 1.80");
  EXPECT_TRUE(coverage.cells[1].hasBar);
  // A fixed lens has no width of its own, so its range is widened upwards: 0.80 ends at 0.88.
  EXPECT_EQ(coverage.cells[1].rangeText, "0.80 \xE2\x80\x93 0.88");
  EXPECT_DOUBLE_EQ(coverage.cells[0].scaleMin, 0.8);
  EXPECT_TRUE(coverage.cells[2].missing);
  EXPECT_EQ(state.tabs.pinnedCount, 4);
}

TEST(CompareTable, DifferencesOnlyAndPins) {
  search_test::SmallCatalogue c;
  MakeCompareCatalogue(c);
  SearchState state(c.Load(), 20000);
  RunSearch(state, "");
  // Set directly on the state, the flag takes effect when the next pin rebuilds the rows.
  state.differencesOnly = true;
  EXPECT_TRUE(SetModelPinned(state, 1, true).changed);
  // Pinning twice reports no change and leaves the id in the list once.
  EXPECT_FALSE(SetModelPinned(state, 1, true).changed);
  EXPECT_EQ(state.pinnedModels, std::vector<int32_t>{1});
  EXPECT_TRUE(state.compareRows.empty());  // one model: every row is alike
  SetModelPinned(state, 2, true);
  ASSERT_NE(Row(state, "Weight"), nullptr);
  EXPECT_EQ(Row(state, "Lumens"), nullptr);  // both 5000
  const PinOutcome unpinned = SetModelPinned(state, 1, false);
  EXPECT_TRUE(unpinned.changed);
  EXPECT_FALSE(unpinned.grouping.scrollReset);
  EXPECT_TRUE(unpinned.add.enabled);
  SetModelPinned(state, 2, false);
  EXPECT_TRUE(state.compareColumns.empty());
  EXPECT_TRUE(state.compareRows.empty());
}

TEST(CompareTable, NumericRowsNeedAValueAboveZeroAndTwoDifferentValues) {
  std::vector<CompareRow> rows;
  // The third argument gives the direction: +1 favours the higher value, -1 the lower, 0 neither.
  // Zeros cannot win, so no cell is marked here.
  AddNumericCompareRow(rows, "x", +1, {"0", "0"}, {"W", "W"}, {0, 0});
  // The -1 that goes with the empty text is lower than 3 but must not win a lower-is-better row,
  // as only values above zero compete.
  AddNumericCompareRow(rows, "y", -1, {"", "3"}, {"W", "W"}, {-1, 3});
  AddNumericCompareRow(rows, "z", 0, {"1", "3"}, {"", ""}, {1, 3});
  EXPECT_FALSE(rows[0].cells[0].best);
  EXPECT_TRUE(rows[1].cells[1].best);
  EXPECT_FALSE(rows[2].cells[1].best);
  AddTextCompareRow(rows, "t", {"", "a"});
  EXPECT_TRUE(rows[3].cells[0].missing);
  EXPECT_FALSE(rows[3].cells[1].best);
}

TEST(QueryEditing, ControlsRewriteOnlyTheirOwnClause) {
  search_test::SmallCatalogue c;
  MakeCompareCatalogue(c);
  SearchState state(c.Load(), 30000);
  // Must come before the edits below, because the brand choice is an index into brandEntries;
  // entry 0 stands for no brand clause.
  FillBrandCombobox(state);
  ASSERT_EQ(state.brandEntries, (std::vector<std::string>{"All brands", "Aurelis", "Say \"Hi\" Co"}));
  EXPECT_EQ(ApplyControlsToQuery(state, "", kGadgetBrand, 1, 0, 30000).query, "brand=Aurelis");
  // The label is cut before its first double quote, which leaves "Say" and a blank; that blank is
  // why the value is then quoted.
  EXPECT_EQ(ApplyControlsToQuery(state, "x", kGadgetBrand, 2, 0, 30000).query, "x brand=\"Say \"");
  EXPECT_EQ(ApplyControlsToQuery(state, "BRAND=x series=X lumens=3000", kGadgetBrand, 0, 0, 30000).query,
            "series=X lumens=3000");
  // The old clause is taken out whatever its operator, and the new one goes to the end, so "short"
  // moves to the front.
  EXPECT_EQ(ApplyControlsToQuery(state, "lumens>5000 short", kGadgetLumensMinSlider, 0, 2000, 30000).query,
            "short lumens=2000-30000");
  // 0 to 30000 is the full range of this state, so no clause is needed and the old one disappears.
  EXPECT_EQ(ApplyControlsToQuery(state, "short lumens=2000-30000", kGadgetLumensMinEdit, 0, 0, 30000).query, "short");
  // lumensansi is a field of its own and survives. The clause is written although the minimum is
  // 0, because 20000 lies below the 30000 ceiling.
  EXPECT_EQ(ApplyControlsToQuery(state, "brand=aur lumensansi>3000", kGadgetLumensMaxEdit, 0, 0, 20000).query,
            "brand=aur lumensansi>3000 lumens=0-20000");
  // Raising the minimum to 8000 past the maximum of 5000 pulls the maximum up with it, and the
  // result reports this along with the new value.
  const ControlsEdit raised = ApplyControlsToQuery(state, "", kGadgetLumensMinEdit, 0, 8000, 5000);
  EXPECT_EQ(raised.query, "lumens=8000-8000");
  EXPECT_TRUE(raised.maximumRaised);
  EXPECT_EQ(raised.maximum, 8000);
  // An id that is none of the brand or lumens controls returns the query as it came.
  EXPECT_EQ(ApplyControlsToQuery(state, "lumens:1", 1000, 0, 0, 0).query, "lumens:1");
  EXPECT_EQ(MirroredLumensGadget(kGadgetLumensMaxSlider), kGadgetLumensMaxEdit);
  EXPECT_EQ(MirroredLumensGadget(1003), 0);
  // Values are clamped to 0 and the 30000 the state was built with.
  EXPECT_EQ(MirrorLumensControl(state, 99999), 30000);
  EXPECT_EQ(MirrorLumensControl(state, -5), 0);
}

TEST(QueryEditing, JoinRemoveAndRewrite) {
  // Every clause of the field goes, whatever its case or operator, and an empty value adds none
  // back. The field name has to match whole, so lumensansi stays.
  EXPECT_EQ(RewriteQueryClause("lumens>5000 LUMENS=2000-8000 lumens:3000 lumensansi<9000", "lumens", ""),
            "lumensansi<9000");
  EXPECT_EQ(RewriteQueryClause("\"brand=a b\" x", "brand", "c d"), "x brand=\"c d\"");
  // Quotes inside a token join its parts and are dropped, the empty pair gives no token, and a
  // token holding a blank or tab is quoted as a whole when joined.
  EXPECT_EQ(JoinQueryTokens(TokenizeQuery("a\"b\tc\"d  \"\"  e")), "\"ab\tcd\" e");
  EXPECT_EQ(RemoveChipFromQuery("\"short throw\" brand=Panasonic", 0), "brand=Panasonic");
  EXPECT_EQ(RemoveChipFromQuery("a b c", 1), "a c");
  // An index past the end or below zero gives nullopt, which stays distinct from a query that has
  // become empty.
  EXPECT_EQ(RemoveChipFromQuery("a b", 2), std::nullopt);
  EXPECT_EQ(RemoveChipFromQuery("a b", -1), std::nullopt);
}

TEST(QueryEditing, FieldsMenuAndKeyInsertion) {
  const FieldKeyInsertion inserted = InsertFieldKey("lumens>5000", "weight");
  EXPECT_EQ(inserted.text, "lumens>5000 weight=");
  // The caret lands behind the equals sign: 11 characters, one blank and the 7 of "weight=" make
  // 19.
  EXPECT_EQ(inserted.caret, 19);
  EXPECT_EQ(InsertFieldKey("", "brand").text, "brand=");
  EXPECT_EQ(InsertFieldKey("a ", "f").text, "a f=");
  // The caret counts characters, not bytes: the accented letter takes two bytes, so a byte count
  // would give 5.
  EXPECT_EQ(InsertFieldKey("\xC3\xA9", "f").caret, 4);
  const std::vector<FieldsSubmenu> menu = FieldsMenu();
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[0].id, 900001);
  EXPECT_EQ(menu[0].title, "Projector - Text");
  EXPECT_EQ(menu[0].entries.front().id, 900100);
  EXPECT_EQ(menu[0].entries.front().text, "brand:   Brand");
  EXPECT_EQ(menu[1].entries.size(), 13u);
  // Entry ids run on from one submenu to the next, from 900100 to 900127, so 900128 below is the
  // first id without a key.
  EXPECT_EQ(menu[2].entries.front().id, 900123);
  EXPECT_EQ(menu[3].title, "Lenses");
  EXPECT_EQ(menu[3].entries.back().id, 900127);
  EXPECT_EQ(FieldKeyForMenuChoice(900113), "weight");
  EXPECT_EQ(FieldKeyForMenuChoice(900128), "");
  EXPECT_EQ(FieldKeyForMenuChoice(0), "");
}

}  // namespace
}  // namespace vellum_core
