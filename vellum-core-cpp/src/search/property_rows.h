// The property rows: the 27 model properties by which the search shows, sorts, groups and
// compares models, with each row's text, cell text and number for one model, the model's throw range
// over its lenses, and the brightness and power bands. Answers come from the search's snapshot.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "catalogue/catalogue_records.h"
#include "search/search_catalogue.h"

namespace vellum_core {

using SpecRowId = int32_t;
constexpr int32_t kSpecRowCount = 27;

// Row ids the search names in code.
constexpr SpecRowId kSpecRowModel = 0;
constexpr SpecRowId kSpecRowBrand = 1;
constexpr SpecRowId kSpecRowLumens = 3;
constexpr SpecRowId kSpecRowResolution = 6;
constexpr SpecRowId kSpecRowThrowRange = 24;
constexpr SpecRowId kSpecRowBrightnessBand = 25;
constexpr SpecRowId kSpecRowPowerBand = 26;

struct SpecRow {
  SpecRowId id = 0;
  const char* label = "";
  bool numeric = false;  // sorted and grouped by number
  bool column = false;   // may be a result column
  int32_t better = 0;    // +1 higher is better, -1 lower is better, 0 no direction
};

// The row of `id`; ids outside 1..26 give row 0 ("Model").
const SpecRow& GetSpecRow(SpecRowId id);

// The unit of a row ("ISO", "kg", ...); empty for rows without one and ids outside 3..21.
const char* SpecRowUnit(SpecRowId id);

// The row's text for one model, without unit; empty means not known (also for ids outside 0..26).
std::string SpecRowText(SearchCatalogue& catalogue, const ProjectorRecord& model, SpecRowId id);

// SpecRowText and, when it is not empty and the row has a unit, one space and the unit.
std::string SpecRowCellText(SearchCatalogue& catalogue, const ProjectorRecord& model, SpecRowId id);

// The row's number; -1 when missing or not numeric.
double SpecRowValue(SearchCatalogue& catalogue, const ProjectorRecord& model, SpecRowId id);

// (min, max) of the model's commercial throw ratios over its compatible lenses; a range of fixed
// lenses only is widened by max(0.05, 0.1 x min); (0, 0) when no lens has a ratio.
std::pair<double, double> ModelThrowRange(SearchCatalogue& catalogue, int32_t idProjector);

struct Band {
  int32_t order = 99;
  const char* text = "";
};
// Bands of LumensNormalISO and of PowerNormal220; bounds are exclusive above.
Band BrightnessBand(double lumens);
Band PowerBand(double watts);

// A chip technology or lamp type id kept as text: the number when every byte is a digit and it fits
// an int32, else 0.
int32_t ReadDecimalId(const std::string& text);

// "V 20° / H N.C": the inclinations, "N.C" for a negative one; empty when both are negative.
std::string InclinationText(double vertical, double horizontal);

// "%.0f × %.0f × %.0f" of the sizes in centimetres; empty unless one of them is above 0.
std::string DimensionsText(const ProjectorRecord& model);

}  // namespace vellum_core
