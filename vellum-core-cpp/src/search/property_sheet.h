// The property sheet and the lens list data of the selected model, and the enabled state of
// the "Add to Scene" button.
#pragma once

#include <string>
#include <vector>

#include "catalogue/catalogue_records.h"
#include "search/lens_accessory_rows.h"

namespace vellum_core {

struct SearchState;

struct SpecSheetLine {
  std::string label;
  std::string value;
  std::string unit;
  bool missing = false;  // a standard line whose value is empty
};

// What the lens list panel is given.
struct LensListView {
  std::vector<LensRow> rows;  // a copy of the lens rows with the selected lens marked
  double rangeMin = 0, rangeMax = 1;
  std::string header = "-";   // "%.2f – %.2f" of the model's throw range, else "-"
};

struct SheetOutcome {
  bool scrollReset = false;  // another model is shown: the sheet and the lens list went to their top left
};

struct AddButtonOutcome {
  bool enabled = false;
  bool changed = false;  // the button bar would be redrawn
};

// Rebuilds state.sheetLines and state.lensList for the selected model (empty for no valid selection)
// and records the model in state.sheetModelId.
SheetOutcome BuildSpecSheet(SearchState& state);

// Recomputes state.addEnabled: a positive selected model id that the snapshot holds.
AddButtonOutcome RefreshAddButton(SearchState& state);

// The sheet's lines of one model with its accessory rows (the labelled standard and extra lines).
std::vector<SpecSheetLine> SpecSheetLines(SearchState& state, const ProjectorRecord& model,
                                          const std::vector<AccessoryRow>& accessories);

}  // namespace vellum_core
