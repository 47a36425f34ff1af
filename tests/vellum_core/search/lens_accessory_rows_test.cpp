// Lens and accessory rows of the selected model: narrowing by free terms, the selected lens, notes.
#include "search/lens_accessory_rows.h"

#include <gtest/gtest.h>

#include "search/lens_helpers.h"
#include "search/search_state.h"
#include "search_fixture.h"

namespace vellum_core {
namespace {

// Model 1 with lenses "Short A" (default, 0.8-1.0), "Long B" (1.5-3.0), "Short B" (priority 1) and a
// nameless lens; its own frame conflicts with Long B (2) and Short A (1); Long B carries a hood.
// Model 2 has no lenses but its own frame.
void MakeRowsCatalogue(search_test::SmallCatalogue& c) {
  c.Lookup("AccessoryType", 1, "Frame");
  c.Projector(1, "One");
  c.Projector(2, "Two");
  c.Lens(1, "Short A").MinFValue = 2.0;
  c.Lens(2, "Long B");
  c.Lens(3, "Short B");
  LensRecord& nameless = c.Lens(4, "");
  nameless.Ref = "";
  c.Relation(1, 1, 0.8, 1.0, 0, true);
  c.Relation(1, 2, 1.5, 3.0);
  c.Relation(1, 3, 0.5, 0.6, 1);
  c.Relation(1, 4, 0.7, 0.7);
  c.Accessory(1, "Frame", 1);
  AccessoryRecord& hood = c.Accessory(2, "", 9);
  hood.Ref = "HOOD-1";
  c.Accessory(3, "");
  c.ProjectorAccessory(1, 1);
  c.ProjectorAccessory(1, 3);
  c.ProjectorAccessory(1, 99);
  c.ProjectorAccessory(2, 1);
  c.RelationAccessory(1, 2, 2);
  c.Conflict(1, 2, 1, 2);
  c.Conflict(1, 1, 1, 1);
}

std::vector<std::string> LensNames(const SearchState& state) {
  std::vector<std::string> names;
  for (const LensRow& row : state.lensRows) names.push_back(row.name);
  return names;
}

TEST(LensAccessoryRows, FreeTermsNarrowTheLensList) {
  search_test::SmallCatalogue c;
  MakeRowsCatalogue(c);
  SearchState state(c.Load(), 10000);
  BuildLensRows(state, 1);
  EXPECT_EQ(LensNames(state), (std::vector<std::string>{"Lens", "Short A", "Long B", "Short B"}));
  EXPECT_EQ(state.selectedLensId, 1);  // the default relation's lens
  EXPECT_EQ(state.lensRows[1].apertureText, "f/2.0 - f/0.0");
  EXPECT_EQ(state.lensRows[0].throwText, "0.70 - 0.70");
  state.freeTerms = {"short"};
  BuildLensRows(state, 1);
  EXPECT_EQ(LensNames(state), (std::vector<std::string>{"Short A", "Short B"}));
  state.freeTerms = {"short", "b"};
  state.selectedLensId = 0;
  BuildLensRows(state, 1);
  EXPECT_EQ(LensNames(state), std::vector<std::string>{"Short B"});
  EXPECT_EQ(state.selectedLensId, 3);  // the default lens is gone: the first row
  state.freeTerms = {"a", "long"};  // two lenses match one term each, none both: the list stays whole
  BuildLensRows(state, 1);
  EXPECT_EQ(state.lensRows.size(), 4u);
  EXPECT_EQ(state.selectedLensId, 3);  // still listed, so kept
  state.freeTerms = {"one"};  // matches no lens
  BuildLensRows(state, 1);
  EXPECT_EQ(state.lensRows.size(), 4u);
  BuildLensRows(state, 2);
  EXPECT_TRUE(state.lensRows.empty());
  EXPECT_EQ(state.selectedLensId, 0);
}

TEST(LensAccessoryRows, AccessoryNotesAndNarrowing) {
  search_test::SmallCatalogue c;
  MakeRowsCatalogue(c);
  SearchState state(c.Load(), 10000);
  BuildAccessoryRows(state, 1, 0);
  ASSERT_EQ(state.accessoryRows.size(), 2u);  // id 99 is not in the catalogue
  EXPECT_EQ(state.accessoryRows[0].note, "");
  EXPECT_EQ(state.accessoryRows[0].type, "Frame");
  EXPECT_EQ(state.accessoryRows[1].name, "Accessory");
  EXPECT_EQ(state.accessoryRows[1].type, "-");
  BuildAccessoryRows(state, 1, 2);
  ASSERT_EQ(state.accessoryRows.size(), 3u);
  EXPECT_EQ(state.accessoryRows[0].note, "Collides");
  EXPECT_EQ(state.accessoryRows[2].name, "HOOD-1");
  BuildAccessoryRows(state, 1, 1);
  EXPECT_EQ(state.accessoryRows[0].note, "Shadow");
  state.freeTerms = {"hood"};
  BuildAccessoryRows(state, 1, 2);
  ASSERT_EQ(state.accessoryRows.size(), 1u);
  EXPECT_EQ(state.accessoryRows[0].name, "HOOD-1");
  state.freeTerms = {"nothing"};
  BuildAccessoryRows(state, 1, 2);
  EXPECT_EQ(state.accessoryRows.size(), 3u);
  BuildAccessoryRows(state, 0, 2);
  EXPECT_TRUE(state.accessoryRows.empty());
  EXPECT_TRUE(TermsMatchedByAccessories(state.catalogue, {"hood", "frame", "hood"}, {{99, ""}, {2, ""}, {1, ""}}) ==
              (std::vector<std::string>{"hood", "frame"}));
}

}  // namespace
}  // namespace vellum_core
