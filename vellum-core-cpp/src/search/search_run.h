// The search run: the query text turned into chips, free terms, results, the selection with its lens
// and accessory rows, the grouped tree, the BRAND and lumens controls, the sheet and the Add to Scene
// state. Also the BRAND entries, the lumens controls and the selection of a model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/query_language.h"
#include "search/result_grouping.h"
#include "search/search_state.h"
#include "search/property_sheet.h"

namespace vellum_core {

// What a run or a selection changed for the dialog to show.
struct SearchOutcome {
  GroupingOutcome grouping;  // the last rebuild of the tree
  SheetOutcome sheet;        // the last build of the sheet
  AddButtonOutcome add;      // Add to Scene after the operation; `changed` compares with before it
};

// Runs the query text: steps from tokens to the Add to Scene state. The selected model survives when
// it is still a result; else the first model of the new tree is selected.
SearchOutcome RunSearch(SearchState& state, const std::string& query);

// Makes a model the selected one (lens rows, accessory rows, tree keeping its scroll, sheet, Add to
// Scene); nothing happens, and false is returned, when it already is.
bool SelectModel(SearchState& state, int32_t modelId, SearchOutcome* outcome = nullptr);

// Sets the BRAND entry and the lumens controls from the query's brand and lumens clauses (the last of
// each wins; a brand entry only for a full brand label; lumens clamped into 0..maxLumens).
void SyncControlsFromQuery(SearchState& state, const std::vector<QueryToken>& tokens);

// Refills state.brandEntries and state.brandIds: "All brands", then the brands with a label, sorted
// by SortBrandsNoCase; selects entry 0.
void FillBrandCombobox(SearchState& state);

// Sets the lumens controls: both values cut to 0..maxLumens (a maximum below the minimum stays).
void SetLumensControls(SearchState& state, int32_t minimum, int32_t maximum);

// Sorts brands by CompareNoCase of their labels (not stable).
void SortBrandsNoCase(std::vector<const LookupItem*>& brands);

}  // namespace vellum_core
