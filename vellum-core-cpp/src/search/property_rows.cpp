// The property row table and the texts and numbers of each row for one model.
#include "search/property_rows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "search/display_names.h"
#include "search/search_texts.h"

namespace vellum_core {
namespace {

// Turns one model into the text and number of a property row chosen by id. The table is indexed
// directly by id, so an entry's position must equal its id, and the switches in SpecRowText and
// SpecRowValue must agree with it. Texts use the empty string for "not known" and numbers use -1,
// except for the bands, whose unknown order is 99. Labels come from the snapshot, while lens
// counts and throw ranges go through the model's links in the catalogue, where the throw range is
// stored after its first computation.
const SpecRow kSpecRows[kSpecRowCount] = {
    {0, "Model", false, false, 0},
    {1, "Brand", false, true, 0},
    {2, "Series", false, true, 0},
    {3, "Lumens", true, true, +1},
    {4, "Lumens ANSI", true, true, +1},
    {5, "Lumens eco", true, true, +1},
    {6, "Resolution", true, true, +1},
    {7, "Chip", false, true, 0},
    {8, "Chip size", true, true, +1},
    {9, "Source", false, true, 0},
    {10, "Contrast", true, true, +1},
    {11, "Weight", true, true, -1},
    {12, "Power", true, true, -1},
    {13, "Power eco", true, true, -1},
    {14, "Power on strike", true, true, -1},
    {15, "Refresh", true, true, +1},
    {16, "Max stack", true, true, +1},
    {17, "Lens mount", false, true, 0},
    {18, "Chassis", false, true, 0},
    {19, "Image ratio", false, true, 0},
    {20, "Quad Pixel Drive", false, true, 0},
    {21, "Dimensions", false, true, 0},
    {22, "Max inclination", false, true, 0},
    {23, "Lenses", true, true, +1},
    {24, "Throw range", false, true, 0},
    {25, "Brightness band", false, false, 0},
    {26, "Power band", false, false, 0},
};

// Units of ids 3..21.
const char* const kSpecRowUnits[19] = {"ISO", "ANSI", "ISO", "", "", "", "", "", "kg", "W",
                                       "W",   "W",    "Hz",  "", "", "", "", "", "cm"};

const char* const kTimes = " \xC3\x97 ";  // " × "
const char* const kDegree = "\xC2\xB0";   // "°"

// An id the snapshot does not hold yields an empty label, which SpecRowText passes on as "not
// known".
std::string BrandLabel(const ProjectorDatabase& snapshot, int32_t idBrand) {
  const LookupItem* brand = snapshot.FindBrand(idBrand);
  return brand ? brand->Label : std::string();
}

std::string LookupLabel(const LookupItem* item) { return item ? item->Label : std::string(); }

// Only a negative angle counts as unknown; 0 is a real value and prints as a number with the
// degree sign.
std::string InclinationPart(double angle) { return angle < 0 ? std::string("N.C") : FormatFixed(angle, 0) + kDegree; }

}  // namespace

const SpecRow& GetSpecRow(SpecRowId id) { return id >= 1 && id < kSpecRowCount ? kSpecRows[id] : kSpecRows[0]; }

// The unit table starts at row 3, hence the offset: id 11 reads index 8, "kg", and id 21 reads the
// last entry, index 18, "cm". Adding a row inside this span means shifting the units as well.
const char* SpecRowUnit(SpecRowId id) { return id >= 3 && id <= 21 ? kSpecRowUnits[id - 3] : ""; }

int32_t ReadDecimalId(const std::string& text) {
  if (text.empty()) return 0;
  int64_t value = 0;
  for (char c : text) {
    // A sign, a space or any other non-digit rejects the whole text, so "-1" and " 5" give 0,
    // while leading zeros are accepted and "007" gives 7.
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Testing after each digit keeps value at or below 2147483647 before the next multiplication,
    // so the 64-bit sum cannot overflow however long the text is. "2147483648" gives 0.
    if (value > std::numeric_limits<int32_t>::max()) return 0;
  }
  return static_cast<int32_t>(value);
}

std::string InclinationText(double vertical, double horizontal) {
  if (vertical < 0 && horizontal < 0) return std::string();
  return "V " + InclinationPart(vertical) + " / H " + InclinationPart(horizontal);
}

std::string DimensionsText(const ProjectorRecord& m) {
  // One positive size is enough to print all three, so a width of 0.5 with the others at 0 gives
  // 50 × 0 × 0. Sizes are stored in metres and shown in centimetres.
  if (!(m.Width > 0 || m.Height > 0 || m.Depth > 0)) return std::string();
  return FormatFixed(m.Width * 100, 0) + kTimes + FormatFixed(m.Height * 100, 0) + kTimes + FormatFixed(m.Depth * 100, 0);
}

std::pair<double, double> ModelThrowRange(SearchCatalogue& catalogue, int32_t idProjector) {
  // Taken by reference because the computed range is written back into the links for later calls.
  ModelLinks& links = catalogue.Links(idProjector);
  if (!links.throwRangeKnown) {
    double min = 0, max = 0;
    bool found = false;
    for (const RelationRecord* relation : links.relations) {
      // The negated comparison also skips a ratio that is not a number, which would otherwise
      // spoil the minimum and maximum.
      if (relation == nullptr || !(relation->CommercialRatioMax > 0)) continue;
      // A relation with only a maximum is treated as a fixed ratio, with both ends equal.
      const double lo = relation->CommercialRatioMin > 0 ? relation->CommercialRatioMin : relation->CommercialRatioMax;
      const double hi = relation->CommercialRatioMax;
      if (!found) {
        min = lo;
        max = hi;
        found = true;
      } else {
        if (lo < min) min = lo;
        if (hi > max) max = hi;
      }
    }
    // Widening keeps max above min, which callers use as the sign that a range exists. A single
    // ratio of 1.5 becomes 1.5 to 1.65, and 0.4 becomes 0.4 to 0.45, where the 0.05 floor applies.
    if (found && min >= max) max = min + std::max(0.05, 0.1 * min);
    links.throwMin = min;
    links.throwMax = max;
    // Set even when no ratio was found, so that (0, 0) is remembered too and the relations are not
    // scanned again.
    links.throwRangeKnown = true;
  }
  return {links.throwMin, links.throwMax};
}

Band BrightnessBand(double lumens) {
  // Zero, negative and not-a-number values share the unknown band, whose order 99 places it after
  // the real bands in ascending order. A value on a bound belongs to the higher band: 5000 gives
  // order 1.
  if (!(lumens > 0)) return {99, "Brightness N.C"};
  if (lumens < 5000) return {0, "Under 5000 lm"};
  if (lumens < 10000) return {1, "5000 - 10000 lm"};
  if (lumens < 20000) return {2, "10000 - 20000 lm"};
  return {3, "20000 lm and up"};
}

// Works like BrightnessBand, but the known orders start at 1; exactly 300 W gives order 2.
Band PowerBand(double watts) {
  if (!(watts > 0)) return {99, "Power N.C"};
  if (watts < 300) return {1, "Under 300 W"};
  if (watts < 600) return {2, "300 - 600 W"};
  if (watts < 1200) return {3, "600 - 1200 W"};
  return {4, "1200 W and up"};
}

std::string SpecRowText(SearchCatalogue& catalogue, const ProjectorRecord& m, SpecRowId id) {
  const ProjectorDatabase& snapshot = catalogue.Snapshot();
  switch (id) {
    case 0:
      return ProjectorDisplayName(m);
    case 1:
      return BrandLabel(snapshot, m.IdBrand);
    case 2: {
      const SeriesItem* series = snapshot.FindSeries(m.IdSerie);
      if (series == nullptr || series->Label.empty()) return std::string();
      const std::string brand = BrandLabel(snapshot, m.IdBrand);
      // The brand is put in front when known, so the text tells apart series of different brands
      // that share a label.
      return brand.empty() ? series->Label : brand + " - " + series->Label;
    }
    case 3:
      return FormatMeasure(m.LumensNormalISO);
    case 4:
      return FormatMeasure(m.LumensNormalANSI);
    case 5:
      return FormatMeasure(m.LumensEcoISO);
    case 6:
      if (m.MatrixH >= 1 && m.MatrixV >= 1) return std::to_string(m.MatrixH) + kTimes + std::to_string(m.MatrixV);
      return std::string();
    case 7:
      return LookupLabel(snapshot.FindChipTechnology(ReadDecimalId(m.IdChipTechnology)));
    case 8:
      return m.ChipSizeD > 0 ? FormatFixed(m.ChipSizeD, 2) + "\"" : std::string();
    case 9:
      return LookupLabel(snapshot.FindLampType(ReadDecimalId(m.IdLampType)));
    case 10:
      // A contrast of 0 counts as known here, whereas a refresh rate or chip size of 0 counts as
      // missing.
      return m.ContrastRatio >= 0 ? FormatGroupedNumber(m.ContrastRatio) + ":1" : std::string();
    case 11:
      return m.Weight >= 0 ? FormatFixed(m.Weight, 1) : std::string();
    case 12:
      return FormatMeasure(m.PowerNormal220);
    case 13:
      return FormatMeasure(m.PowerEco220);
    case 14:
      return FormatMeasure(m.PowerStrike220);
    case 15:
      return m.RefreshRate > 0 ? FormatFixed(m.RefreshRate, 0) : std::string();
    case 16:
      return m.StackMaxWNF >= 1 ? std::to_string(m.StackMaxWNF) : std::string();
    case 17:
      return LookupLabel(snapshot.FindLensMounting(m.IdLensMounting));
    case 18:
      return LookupLabel(snapshot.FindChassisColor(m.IdChassisColor));
    case 19:
      if (m.ImageRatioV > 0) return FormatFixed(m.ImageRatioH, 0) + " : " + FormatFixed(m.ImageRatioV, 0);
      return std::string();
    case 20:
      return m.HasQuadPixelDrive ? "Yes" : "No";
    case 21:
      return DimensionsText(m);
    case 22:
      return InclinationText(m.VInclination, m.HInclination);
    case 23: {
      const size_t count = catalogue.Links(m.IdProjector).lenses.size();
      return count > 0 ? std::to_string(count) : std::string();
    }
    case 24: {
      // The (0, 0) of a model without ratios fails the max > min test and so becomes empty text.
      const auto [min, max] = ModelThrowRange(catalogue, m.IdProjector);
      return max > min ? FormatFixed(min, 2) + " - " + FormatFixed(max, 2) : std::string();
    }
    case 25:
      return BrightnessBand(m.LumensNormalISO).text;
    case 26:
      return PowerBand(m.PowerNormal220).text;
    default:
      return std::string();
  }
}

std::string SpecRowCellText(SearchCatalogue& catalogue, const ProjectorRecord& model, SpecRowId id) {
  return catalogue.CachedCellText(model, id);
}

double SpecRowValue(SearchCatalogue& catalogue, const ProjectorRecord& m, SpecRowId id) {
  // Rows without a number keep -1, among them Dimensions and Throw range, whose texts hold several
  // figures.
  double value = -1;
  switch (id) {
    case 3: value = m.LumensNormalISO; break;
    case 4: value = m.LumensNormalANSI; break;
    case 5: value = m.LumensEcoISO; break;
    // In 64-bit floating point: 50000 x 50000 does not fit an int32.
    case 6: value = m.MatrixH > 0 && m.MatrixV > 0 ? static_cast<double>(m.MatrixH) * m.MatrixV : -1; break;
    case 8: value = m.ChipSizeD; break;
    case 10: value = m.ContrastRatio >= 0 ? m.ContrastRatio : -1; break;
    case 11: value = m.Weight; break;
    case 12: value = m.PowerNormal220; break;
    case 13: value = m.PowerEco220; break;
    case 14: value = m.PowerStrike220; break;
    case 15: value = m.RefreshRate; break;
    case 16: value = m.StackMaxWNF >= 1 ? m.StackMaxWNF : -1; break;
    case 23: {
      const size_t count = catalogue.Links(m.IdProjector).lenses.size();
      // A model without lenses counts as missing rather than 0, matching the empty text of this
      // row.
      value = count > 0 ? static_cast<double>(count) : -1;
      break;
    }
    // An unknown band yields 99 here, not -1, so such models follow the known bands when sorted
    // upwards.
    case 25: value = BrightnessBand(m.LumensNormalISO).order; break;
    case 26: value = PowerBand(m.PowerNormal220).order; break;
    default: value = -1; break;
  }
  // Orders built on these numbers must stay strict weak orders.
  return std::isnan(value) ? -1 : value;
}

}  // namespace vellum_core
