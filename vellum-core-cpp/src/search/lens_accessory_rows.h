// The lens and accessory lists of the selected model: one row per compatible lens (throw range,
// aperture, default mark, light losses) and per accessory (with a note when it shadows or collides
// with the chosen lens), narrowed by the query's free terms, and the choice of the selected lens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellum_core {

struct SearchState;

struct LensRow {
  int32_t lensId = 0;
  std::string name;          // LensDisplayName
  std::string type;          // lens type label, "-" when none
  std::string throwText;     // "%.2f - %.2f" of the relation's range, "-" without relation
  std::string apertureText;  // "f/%.1f - f/%.1f" when either f-number is above 0, else "-"
  bool isDefault = false;    // the relation's IsDefault
  bool selected = false;     // set only on the sheet's copy of the rows
  double throwMin = 0, throwMax = 0;              // 0 without relation
  double lossWide = -1, lossTele = -1;            // -1 without relation
};

struct AccessoryRow {
  std::string name;  // Label, else Ref, else "Accessory"
  std::string type;  // accessory type label, "-" when none
  std::string note;  // "Shadow", "Collides" or empty
};

// Replaces state.lensRows with the model's lenses (narrowed by the free terms some lens matches,
// ordered by priority and throw range) and chooses state.selectedLensId: the kept one, else the
// default relation's lens when listed, else the first row's, else 0.
void BuildLensRows(SearchState& state, int32_t idProjector);

// Replaces state.accessoryRows with the model's own accessories (noted against `idLens` when it is
// above 0) and then the pair's relation accessories, narrowed by the free terms some accessory
// matches; the whole candidate list when the narrowing leaves nothing. Nothing for a model id <= 0.
void BuildAccessoryRows(SearchState& state, int32_t idProjector, int32_t idLens);

}  // namespace vellum_core
