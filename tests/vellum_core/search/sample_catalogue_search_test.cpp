// Queries on the default sample catalogue (48 models, maxLumens 30000) through the search run: result
// counts, chips, the filter controls, the selection and the Add to Scene state.
#include <gtest/gtest.h>

#include <algorithm>

#include "search/lens_helpers.h"
#include "search/query_matching.h"
#include "search/search_run.h"
#include "search/search_texts.h"
#include "search_fixture.h"

namespace vellum_core {
namespace {

constexpr int32_t kMaxLumens = 30000;

// Gives each caller a fresh state over the one shared sample catalogue, so selection, chips and
// controls never leak from one query to the next.
std::unique_ptr<SearchState> OpenSample() {
  auto state = std::make_unique<SearchState>(search_test::SampleCatalogue(), kMaxLumens);
  // The entries are filled before any search because a brand clause selects one of them by index.
  FillBrandCombobox(*state);
  // The controls start at the full range, so a change seen after a search comes from the query.
  SetLumensControls(*state, 0, kMaxLumens);
  return state;
}

std::vector<std::string> ChipTexts(const SearchState& state) {
  std::vector<std::string> texts;
  for (const QueryChip& chip : state.chips) texts.push_back(chip.text);
  return texts;
}

struct QueryCase {
  const char* query;
  size_t results;
  std::vector<std::string> chips;
};

TEST(SampleCatalogueSearch, QueriesFindTheirModels) {
  // What a colon means depends on the key: lumens:10000 reads as "at least", throw:1.2 as "equal".
  // An unknown key such as foo=bar becomes a free term and finds nothing, while a known key with
  // an unreadable value, lumens>=abc, is dropped without a chip and keeps all 48 models. throw<0.5
  // alone finds 20 models, but joined with lens=zoom it finds none, since one lens has to satisfy
  // both.
  const QueryCase cases[] = {
      {"", 48, {}},
      {"brand=aur", 6, {"brand = aur"}},
      {"Brand=AURELIS", 6, {"brand = AURELIS"}},
      {"lumens:10000", 23, {"lumens >= 10 000 lm"}},
      {"lumens>=10000-15000", 9, {"lumens 10 000 - 15 000 lm"}},
      {"quad=yes", 6, {"quad = yes"}},
      {"\"ultra short\"", 16, {"\"ultra short\""}},
      {"throw<0.5", 20, {"throw < 0.5"}},
      {"throw:1.2", 14, {"throw = 1.2"}},
      {"lens=zoom throw<0.5", 0, {"lens = zoom", "throw < 0.5"}},
      {"lens=wide throw<0.9", 13, {"lens = wide", "throw < 0.9"}},
      {"lumens>12000 throw<0.4 weight<40", 8, {"lumens > 12 000 lm", "throw < 0.4", "weight < 40 kg"}},
      {"hood", 30, {"\"hood\""}},
      {"foo=bar", 0, {"\"foo=bar\""}},
      {"lumens>=abc", 48, {}},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.query);
    auto state = OpenSample();
    RunSearch(*state, c.query);
    EXPECT_EQ(state->results.size(), c.results);
    EXPECT_EQ(ChipTexts(*state), c.chips);
    EXPECT_EQ(state->statusText, std::to_string(c.results) + " of 48");
  }
}

TEST(SampleCatalogueSearch, EmptyQuerySelectsTheFirstModelOfTheTree) {
  auto state = OpenSample();
  const SearchOutcome outcome = RunSearch(*state, "");
  // Three rows are needed before the indexing below: a brand group, a resolution group inside it
  // and the first model.
  ASSERT_GE(state->tree.rows.size(), 3u);
  EXPECT_EQ(state->tree.rows[0].kind, ResultRowKind::Group);
  EXPECT_EQ(state->tree.rows[0].key, "Aurelis");
  EXPECT_EQ(state->tree.rows[1].key, "4096 \xC3\x97 2160");
  EXPECT_EQ(state->tree.rows[2].name, "Aurelis Arena 17.5K");
  EXPECT_TRUE(state->tree.rows[2].selected);
  // The selection follows the order of the tree as shown, so it must equal the first model row
  // there.
  EXPECT_EQ(state->selectedModelId, state->tree.rows[2].modelId);
  EXPECT_NE(state->selectedLensId, 0);
  EXPECT_TRUE(state->addEnabled);
  // The first selection enables adding, which counts as a change; the second search below keeps
  // the model and reports none.
  EXPECT_TRUE(outcome.add.changed);
  EXPECT_TRUE(outcome.grouping.scrollReset);
  EXPECT_EQ(state->sheetLines.front().value, "Aurelis - Aurelis Arena 17.5K");

  // A later run that still lists the selected model keeps it.
  const int32_t selected = state->selectedModelId;
  EXPECT_FALSE(RunSearch(*state, "aurelis").add.changed);
  EXPECT_EQ(state->selectedModelId, selected);
}

TEST(SampleCatalogueSearch, BrandClausesMoveTheComboboxOnlyForAFullLabel) {
  auto state = OpenSample();
  // Eight brands follow the "All brands" entry at index 0, so index 0 means that no brand is
  // chosen.
  ASSERT_EQ(state->brandEntries.size(), 9u);
  EXPECT_EQ(state->brandEntries[0], "All brands");
  EXPECT_EQ(state->brandEntries[1], "Aurelis");
  RunSearch(*state, "brand=aur");
  // The text "aur" does find the Aurelis models, but as part of a label it leaves the combobox
  // alone. The full label moves it, whatever its case.
  EXPECT_EQ(state->brandEntry, 0);
  RunSearch(*state, "Brand=AURELIS");
  EXPECT_EQ(state->brandEntry, 1);
}

TEST(SampleCatalogueSearch, LumensClausesSetTheControls) {
  struct Case {
    const char* query;
    int32_t minimum, maximum;
  };
  // A single bound moves one control and leaves the other at its end. Bounds are clamped to 0 and
  // 30000, even those too large for int32_t: lumens>99999999999 puts both controls at 30000, and
  // -5-70000 ends as 0 to 30000. A lumensansi clause does not touch the controls.
  const Case cases[] = {{"lumens:10000", 10000, 30000},
                        {"lumens>=10000-15000", 10000, 15000},
                        {"lumens=3000-12000", 3000, 12000},
                        {"lumensansi>5000", 0, 30000},
                        {"lumens<99999999999", 0, 30000},
                        {"lumens>99999999999", 30000, 30000},
                        {"lumens=-5-70000", 0, 30000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    auto state = OpenSample();
    RunSearch(*state, c.query);
    EXPECT_EQ(state->lumens.minimum, c.minimum);
    EXPECT_EQ(state->lumens.maximum, c.maximum);
    EXPECT_EQ(state->lumens.top, kMaxLumens);
  }
}

TEST(SampleCatalogueSearch, FreeTermsNarrowTheLensList) {
  auto state = OpenSample();
  RunSearch(*state, "");
  const int32_t arena = state->selectedModelId;
  const int32_t defaultLens = state->selectedLensId;
  RunSearch(*state, "\"ultra short\"");
  // The model must be unchanged here, or the new lens below could come from a new model instead of
  // the narrowed list.
  ASSERT_EQ(state->selectedModelId, arena);
  ASSERT_EQ(state->lensRows.size(), 1u);
  EXPECT_EQ(state->lensRows[0].name, "Aurelis Ultra Short Throw");
  EXPECT_EQ(state->lensRows[0].throwText, "0.37 - 0.37");
  // The lens chosen before is not in the narrowed list, so the selection moves to the only row
  // left.
  EXPECT_EQ(state->selectedLensId, state->lensRows[0].lensId);
  EXPECT_NE(state->selectedLensId, defaultLens);
}

TEST(SampleCatalogueSearch, NoMatchClearsTheSelection) {
  auto state = OpenSample();
  // This run selects a model and a lens first; without it the checks below would pass on a state
  // that never had a selection.
  RunSearch(*state, "");
  const SearchOutcome outcome = RunSearch(*state, "lens=zoom throw<0.5");
  EXPECT_EQ(state->selectedModelId, 0);
  EXPECT_EQ(state->selectedLensId, 0);
  EXPECT_TRUE(state->lensRows.empty());
  EXPECT_TRUE(state->accessoryRows.empty());
  EXPECT_TRUE(state->tree.rows.empty());
  EXPECT_TRUE(state->sheetLines.empty());
  EXPECT_EQ(state->lensList.header, "-");
  EXPECT_FALSE(state->addEnabled);
  EXPECT_TRUE(outcome.add.changed);
  EXPECT_TRUE(outcome.sheet.scrollReset);
  EXPECT_EQ(state->statusText, "0 of 48");
}

TEST(SampleCatalogueSearch, HoodIsFoundThroughRelationAccessories) {
  auto state = OpenSample();
  RunSearch(*state, "hood");
  // A fatal check, because with no results the loop below would pass without testing anything.
  ASSERT_EQ(state->results.size(), 30u);
  // No model, lens or own accessory names a hood: only the accessories of model-lens pairs do.
  for (const ProjectorRecord* model : state->results) {
    const ModelLinks& links = state->catalogue.Links(model->IdProjector);
    EXPECT_EQ(LowerAscii(model->Label + model->Ref).find("hood"), std::string::npos);
    EXPECT_FALSE(AnyLensMatchesTerm(state->catalogue, model->IdProjector, "hood"));
    for (const AccessoryRecord* own : links.ownAccessories) EXPECT_EQ(own->Label.find("Hood"), std::string::npos);
    // With the other sources ruled out above, this match can only come from an accessory of a
    // model-lens pair.
    EXPECT_TRUE(AnyAccessoryMatchesTerm(state->catalogue, model->IdProjector, "hood"));
  }
}

TEST(SampleCatalogueSearch, OneSearchInTheJoinedLinkedTextsFindsWhatOnePerTextFinds) {
  auto state = OpenSample();
  SearchCatalogue& catalogue = state->catalogue;
  // Terms found in lens and accessory texts, across two joined texts, and with the joining NUL.
  const std::string terms[] = {"hood", "zoom", "short", "mount", "lens", "a", "x", "zz", "",
                               std::string("d\0a", 3), std::string(1, '\0'), "oom\x01"};
  int found = 0;
  for (const ProjectorRecord& model : catalogue.Snapshot().GetProjectors()) {
    const std::string& joined = catalogue.LinkedText(model.IdProjector);
    for (const std::string& term : terms) {
      // The reference answer: each lens and accessory text is searched by itself.
      const bool perText = AnyLensMatchesTerm(catalogue, model.IdProjector, term) ||
                           AnyAccessoryMatchesTerm(catalogue, model.IdProjector, term);
      found += perText;
      // A term with a NUL can match the joined text across the seam of two texts, which no single
      // text would do. The plain joined search is therefore compared only for terms without one,
      // while ModelMatches below must agree for all terms.
      if (term.find('\0') == std::string::npos) {
        EXPECT_EQ(ContainsLowered(joined, term), perText) << term;
      }
      QueryClauses clauses;
      clauses.freeTerms = {term};
      const ModelSearchTexts& own = catalogue.Texts(model);
      const bool ownText = ContainsLowered(own.label, term) || ContainsLowered(own.ref, term) ||
                           ContainsLowered(own.model, term) || ContainsLowered(own.brand, term) ||
                           ContainsLowered(own.series, term);
      // A free term matches a model through its own five texts or through a linked one, so both
      // halves make up the expected answer.
      EXPECT_EQ(ModelMatches(catalogue, model, clauses), ownText || perText) << model.IdProjector << " " << term;
    }
  }
  // One term adds at most 48, once per model, so a higher count proves that at least two terms
  // were found and the comparison was not made on misses alone.
  EXPECT_GT(found, 48);
}

}  // namespace
}  // namespace vellum_core
