// The search run and the filter controls it sets back from the query.
#include "search/search_run.h"

#include <algorithm>

#include "search/lens_accessory_rows.h"
#include "search/query_matching.h"
#include "search/search_texts.h"

namespace vellum_core {
namespace {

// Label of entry 0 in the brand list, which FillBrandCombobox pairs with the brand id 0.
const char* const kAllBrands = "All brands";

// A lumens number as the controls take it: clamped into 0..maxLumens before it is cut to an int32,
// so a huge query number sets the control to its top instead of overflowing.
int32_t LumensControlValue(double number, int32_t maxLumens) {
  // A negative maximum becomes 0, because std::clamp needs its lower bound not to exceed the upper
  // one. With a maximum of 30000, 45000 gives 30000, -5 gives 0 and 1234.9 gives 1234.
  const double top = maxLumens > 0 ? maxLumens : 0;
  return static_cast<int32_t>(std::clamp(number, 0.0, top));
}

}  // namespace

SearchOutcome RunSearch(SearchState& state, const std::string& query) {
  SearchOutcome outcome;
  // Read before anything else, since SelectModel may refresh the button during this run.
  const bool addBefore = state.addEnabled;
  const std::vector<QueryToken> tokens = TokenizeQuery(query);
  QueryClauses clauses = BuildClauses(tokens);
  state.chips = std::move(clauses.chips);
  // Copied, not moved, because clauses is still passed to ModelMatches below.
  state.freeTerms = clauses.freeTerms;

  state.results.clear();
  for (const ProjectorRecord& model : state.catalogue.Snapshot().GetProjectors()) {
    if (ModelMatches(state.catalogue, model, clauses)) state.results.push_back(&model);
  }

  // A selection survives only while its model is among the new results; its selected lens is then
  // kept too.
  const bool selectionKept =
      state.selectedModelId != 0 &&
      std::any_of(state.results.begin(), state.results.end(),
                  [&](const ProjectorRecord* model) { return model->IdProjector == state.selectedModelId; });
  if (selectionKept) {
    BuildLensRows(state, state.selectedModelId);
    BuildAccessoryRows(state, state.selectedModelId, state.selectedLensId);
  } else {
    // Cleared before the rebuild so the tree shows no stale selection; the 0 also lets the first
    // model be selected below.
    state.selectedModelId = 0;
    state.selectedLensId = 0;
    state.lensRows.clear();
    state.accessoryRows.clear();
  }

  outcome.grouping = RebuildGrouping(state, false);
  bool sheetReset = false;
  // The first model is taken in tree order, after grouping and sorting, not in catalogue order.
  if (outcome.grouping.firstModelId > 0 && state.selectedModelId == 0) {
    SearchOutcome selection;
    // Rebuilds the tree again, now with this row selected. The outcome goes to a local so that the
    // scroll reset reported by the first rebuild is not overwritten.
    SelectModel(state, outcome.grouping.firstModelId, &selection);
    sheetReset = selection.sheet.scrollReset;
  }
  SyncControlsFromQuery(state, tokens);
  outcome.sheet = BuildSpecSheet(state);
  // The sheet may have been built twice in this run, so a scroll reset from either build is
  // reported.
  outcome.sheet.scrollReset = outcome.sheet.scrollReset || sheetReset;
  outcome.add = RefreshAddButton(state);
  outcome.add.changed = outcome.add.enabled != addBefore;
  return outcome;
}

bool SelectModel(SearchState& state, int32_t modelId, SearchOutcome* outcome) {
  // Selecting the current model again does nothing: its lens stays selected and the outcome is
  // left untouched.
  if (modelId == state.selectedModelId) return false;
  const bool addBefore = state.addEnabled;
  state.selectedModelId = modelId;
  // The lens choice belonged to the previous model, and the accessory rows below are built from
  // it.
  state.selectedLensId = 0;
  BuildLensRows(state, modelId);
  BuildAccessoryRows(state, modelId, state.selectedLensId);
  SearchOutcome result;
  result.grouping = RebuildGrouping(state, true);
  result.sheet = BuildSpecSheet(state);
  result.add = RefreshAddButton(state);
  result.add.changed = result.add.enabled != addBefore;
  if (outcome) *outcome = result;
  return true;
}

void SyncControlsFromQuery(SearchState& state, const std::vector<QueryToken>& tokens) {
  // Starts from the full range, so a bound the query no longer mentions goes back to its end. When
  // several clauses set the same bound, the last one wins.
  int32_t minimum = 0;
  int32_t maximum = state.maxLumens;
  std::string brand;
  for (const QueryToken& token : tokens) {
    if (!token.hasOperator) continue;
    const SearchField* field = LookupSearchField(token.field);
    if (field == nullptr) continue;
    if (field->id == kSearchFieldLumens) {
      const ClauseValue value = ParseClauseValue(token.value, NumberDefaultOp(token.op));
      if (!value.valid) continue;
      switch (value.op) {
        case ClauseOp::Between:
          minimum = LumensControlValue(value.first, state.maxLumens);
          maximum = LumensControlValue(value.second, state.maxLumens);
          break;
        case ClauseOp::AtLeast:
        // The control has no strict bound, so "above 5000" and "at least 5000" both set the
        // minimum to 5000.
        case ClauseOp::Above:
          minimum = LumensControlValue(value.first, state.maxLumens);
          break;
        case ClauseOp::AtMost:
        case ClauseOp::Below:
          maximum = LumensControlValue(value.first, state.maxLumens);
          break;
        default:
          break;
      }
    } else if (field->id == kSearchFieldBrand) {
      brand = LowerAscii(token.value);
    }
  }
  int32_t entry = 0;
  if (!brand.empty()) {
    // Starts at 1 because entry 0 stands for all brands. The whole label has to match apart from
    // ASCII case; a partial or unknown name leaves entry 0 selected.
    for (size_t i = 1; i < state.brandIds.size(); ++i) {
      const LookupItem* item = state.catalogue.Snapshot().FindBrand(state.brandIds[i]);
      if (item && LowerAscii(item->Label) == brand) {
        entry = static_cast<int32_t>(i);
        break;
      }
    }
  }
  state.brandEntry = entry;
  SetLumensControls(state, minimum, maximum);
}

void SortBrandsNoCase(std::vector<const LookupItem*>& brands) {
  std::sort(brands.begin(), brands.end(),
            [](const LookupItem* a, const LookupItem* b) { return CompareNoCase(a->Label, b->Label) < 0; });
}

void FillBrandCombobox(SearchState& state) {
  // Ids and entries are parallel lists, so both start with the all-brands entry and grow together.
  // SyncControlsFromQuery searches these ids, so they must be filled before it can find a brand.
  state.brandIds.assign(1, 0);
  state.brandEntries.assign(1, kAllBrands);
  std::vector<const LookupItem*> brands;
  for (const LookupItem& brand : state.catalogue.Snapshot().GetBrands()) {
    if (!brand.Label.empty()) brands.push_back(&brand);
  }
  SortBrandsNoCase(brands);
  for (const LookupItem* brand : brands) {
    state.brandIds.push_back(brand->id);
    state.brandEntries.push_back(brand->Label);
  }
  state.brandEntry = 0;
}

void SetLumensControls(SearchState& state, int32_t minimum, int32_t maximum) {
  const int32_t top = state.maxLumens;
  state.lumens.top = top;
  state.lumens.step = 500;
  // Taking the maximum with 0 last keeps the result at 0 even when top is negative.
  state.lumens.minimum = std::max(0, std::min(minimum, top));
  state.lumens.maximum = std::max(0, std::min(maximum, top));
}

}  // namespace vellum_core
