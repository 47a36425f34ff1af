// Lens and accessory rows of the selected model, narrowed by the query's free terms.
#include "search/lens_accessory_rows.h"

#include <algorithm>

#include "search/display_names.h"
#include "search/lens_helpers.h"
#include "search/search_state.h"
#include "search/search_texts.h"

namespace vellum_core {
namespace {

// Turns a model's linked lenses and accessories into display rows held in SearchState.
// BuildLensRows filters and sorts the lenses, converts each with MakeLensRow and settles
// selectedLensId. BuildAccessoryRows takes its lens as an argument, so a caller that wants notes
// for the selected lens has to run BuildLensRows first. Both narrow alike: a row must match every
// term their helper returns, and when none does, the list falls back to the unfiltered one.
LensRow MakeLensRow(const ProjectorDatabase& snapshot, const LensRecord& lens, const RelationRecord* relation) {
  LensRow row;
  row.lensId = lens.IdLens;
  row.name = LensDisplayName(lens);
  const LookupItem* type = snapshot.FindLensType(lens.IdLensType);
  row.type = type ? type->Label : "-";
  if (relation) {
    row.throwText = FormatFixed(relation->CommercialRatioMin, 2) + " - " + FormatFixed(relation->CommercialRatioMax, 2);
    row.isDefault = relation->IsDefault;
    row.throwMin = relation->CommercialRatioMin;
    row.throwMax = relation->CommercialRatioMax;
    row.lossWide = relation->LuminosityLossW;
    row.lossTele = relation->LuminosityLossT;
  } else {
    row.throwText = "-";
  }
  // One f-number above 0 is enough to print both, so 0 and 2.4 read "f/0.0 - f/2.4".
  if (lens.MinFValue > 0 || lens.MaxFValue > 0) {
    row.apertureText = "f/" + FormatFixed(lens.MinFValue, 1) + " - f/" + FormatFixed(lens.MaxFValue, 1);
  } else {
    row.apertureText = "-";
  }
  return row;
}

// Any other code, 0 included, gives an empty note.
const char* ConflictNote(int32_t conflict) {
  if (conflict == 1) return "Shadow";
  if (conflict == 2) return "Collides";
  return "";
}

}  // namespace

void BuildLensRows(SearchState& state, int32_t idProjector) {
  SearchCatalogue& catalogue = state.catalogue;
  const ProjectorDatabase& snapshot = catalogue.Snapshot();
  std::vector<const LensRecord*> lenses = catalogue.Links(idProjector).lenses;
  const std::vector<std::string> terms = TermsMatchedByLenses(catalogue, state.freeTerms, lenses);
  if (!terms.empty()) {
    std::vector<const LensRecord*> kept;
    for (const LensRecord* lens : lenses) {
      const bool all = std::all_of(terms.begin(), terms.end(),
                                   [&](const std::string& term) { return LensMatchesTerm(catalogue, *lens, term); });
      if (all) kept.push_back(lens);
    }
    // Two terms may each match a different lens with no lens matching both; the full list is then
    // kept, so the terms alone never empty it.
    if (!kept.empty()) lenses = std::move(kept);
  }
  SortLensesForModel(catalogue, lenses, idProjector);

  state.lensRows.clear();
  for (const LensRecord* lens : lenses) {
    state.lensRows.push_back(MakeLensRow(snapshot, *lens, snapshot.FindRelation(idProjector, lens->IdLens)));
  }

  const auto listed = [&](int32_t idLens) {
    return std::any_of(state.lensRows.begin(), state.lensRows.end(), [&](const LensRow& row) { return row.lensId == idLens; });
  };
  // The check runs on the narrowed rows: a selected lens that the terms filtered out is replaced,
  // and a default lens filtered out gives way to the first row.
  if (state.selectedLensId != 0 && listed(state.selectedLensId)) return;
  const RelationRecord* fallback = snapshot.GetDefaultRelation(idProjector);
  if (fallback && listed(fallback->IdLens)) {
    state.selectedLensId = fallback->IdLens;
  } else {
    state.selectedLensId = state.lensRows.empty() ? 0 : state.lensRows.front().lensId;
  }
}

void BuildAccessoryRows(SearchState& state, int32_t idProjector, int32_t idLens) {
  state.accessoryRows.clear();
  if (idProjector <= 0) return;
  SearchCatalogue& catalogue = state.catalogue;
  const ProjectorDatabase& snapshot = catalogue.Snapshot();
  std::vector<std::pair<int32_t, std::string>> candidates;
  for (const ProjectorAccessoryRecord* row : snapshot.GetProjectorAccessories(idProjector)) {
    // Conflicts are looked up per lens, so with idLens at 0 or below the model's own accessories
    // carry no note.
    const char* note = idLens > 0 ? ConflictNote(snapshot.GetAccessoryConflict(idProjector, idLens, row->IdAccessory)) : "";
    candidates.emplace_back(row->IdAccessory, note);
  }
  if (idLens > 0) {
    for (const RelationAccessoryRecord* row : snapshot.GetRelationAccessories(idProjector, idLens)) {
      candidates.emplace_back(row->IdAccessory, "");
    }
  }
  const std::vector<std::string> terms = TermsMatchedByAccessories(catalogue, state.freeTerms, candidates);
  for (const auto& [idAccessory, note] : candidates) {
    const AccessoryRecord* accessory = snapshot.FindAccessory(idAccessory);
    if (accessory == nullptr) continue;
    const AccessorySearchTexts& texts = catalogue.Texts(*accessory);
    // Different fields may satisfy different terms, one found in the label and another in the ref.
    // With no terms the test is true, and each accessory that has a record is passed on.
    const bool all = std::all_of(terms.begin(), terms.end(), [&](const std::string& term) {
      return ContainsLowered(texts.label, term) || ContainsLowered(texts.ref, term) || ContainsLowered(texts.model, term);
    });
    if (all) AddAccessoryRow(snapshot, state.accessoryRows, idAccessory, note);
  }
  if (state.accessoryRows.empty()) {
    for (const auto& [idAccessory, note] : candidates) AddAccessoryRow(snapshot, state.accessoryRows, idAccessory, note);
  }
}

}  // namespace vellum_core
