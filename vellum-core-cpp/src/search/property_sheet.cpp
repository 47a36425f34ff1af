// The property sheet lines, the lens list data and the Add to Scene state of the selection.
#include "search/property_sheet.h"

#include "search/display_names.h"
#include "search/search_state.h"
#include "search/search_texts.h"
#include "search/property_rows.h"

namespace vellum_core {
namespace {

// Builds what the side panels show for the selected model: labelled sheet lines, a lens list with
// its throw range, and whether the add button is enabled. BuildSpecSheet reads the accessory and
// lens rows already held in the search state, so those must be filled for the current selection
// before it runs. It stores its results back in the same state and returns only whether the shown
// model changed. RefreshAddButton depends on the selected id and the snapshot, not on the sheet.
const char* const kTimes = " \xC3\x97 ";    // " × "
const char* const kMiddleDot = " \xC2\xB7 ";  // " · "
const char* const kEnDash = " \xE2\x80\x93 ";  // " – "

std::string LookupLabel(const LookupItem* item) { return item ? item->Label : std::string(); }

// Zero is kept as a real figure; a negative number becomes empty, which a standard line marks as
// missing and an extra line drops.
std::string GroupedWhenNotNegative(double x) { return x >= 0 ? FormatGroupedNumber(x) : std::string(); }

}  // namespace

std::vector<SpecSheetLine> SpecSheetLines(SearchState& state, const ProjectorRecord& m,
                                          const std::vector<AccessoryRow>& accessories) {
  const ProjectorDatabase& snapshot = state.catalogue.Snapshot();
  std::vector<SpecSheetLine> lines;
  // Standard lines are added even when empty, so the top of the sheet keeps the same lines in the
  // same order for every model.
  const auto standard = [&lines](const char* label, std::string value, const char* unit = "") {
    // Must be read before the move below, which leaves value in an unspecified state.
    const bool missing = value.empty();
    lines.push_back(SpecSheetLine{label, std::move(value), unit, missing});
  };
  // Extra lines appear only when they have a value, so their number varies from model to model.
  const auto extra = [&lines](std::string label, std::string value, const char* unit = "") {
    if (!value.empty()) lines.push_back(SpecSheetLine{std::move(label), std::move(value), unit, false});
  };

  const std::string brand = LookupLabel(snapshot.FindBrand(m.IdBrand));
  const std::string name = ProjectorDisplayName(m);
  standard("Model", brand.empty() ? name : brand + " - " + name);
  standard("Lumens", GroupedWhenNotNegative(m.LumensNormalISO), "ISO");
  standard("Resolution",
           m.MatrixH >= 1 && m.MatrixV >= 1 ? std::to_string(m.MatrixH) + kTimes + std::to_string(m.MatrixV) : std::string());
  std::string chip = LookupLabel(snapshot.FindChipTechnology(ReadDecimalId(m.IdChipTechnology)));
  // The dot is added only if a technology label precedes the size; a chip with no label shows just
  // the size, such as 0.76".
  if (m.ChipSizeD > 0) chip += (chip.empty() ? std::string() : std::string(kMiddleDot)) + FormatFixed(m.ChipSizeD, 2) + "\"";
  standard("Chip", chip);
  standard("Source", LookupLabel(snapshot.FindLampType(ReadDecimalId(m.IdLampType))));
  standard("Contrast", m.ContrastRatio >= 0 ? FormatGroupedNumber(m.ContrastRatio) + ":1" : std::string());
  standard("Weight", m.Weight >= 0 ? FormatFixed(m.Weight, 1) : std::string(), "kg");
  standard("Power", GroupedWhenNotNegative(m.PowerNormal220), "W");
  standard("Refresh", m.RefreshRate > 0 ? FormatFixed(m.RefreshRate, 0) : std::string(), "Hz");
  standard("Max stack", m.StackMaxWNF >= 1 ? std::to_string(m.StackMaxWNF) : std::string());

  extra("Lumens ANSI", GroupedWhenNotNegative(m.LumensNormalANSI), "lm");
  extra("Lumens eco ISO", GroupedWhenNotNegative(m.LumensEcoISO), "lm");
  extra("Lumens eco ANSI", GroupedWhenNotNegative(m.LumensEcoANSI), "lm");
  extra("Image ratio",
        m.ImageRatioV > 0 ? FormatFixed(m.ImageRatioH, 0) + " : " + FormatFixed(m.ImageRatioV, 0) : std::string());
  extra("Chip width", m.ChipSizeL > 0 ? FormatFixed(m.ChipSizeL, 2) + "\"" : std::string());
  // Passing an empty text for false hides the line, unlike the property row of the same name,
  // which says "No".
  extra("Quad Pixel Drive", m.HasQuadPixelDrive ? "Yes" : "");
  extra("Dimensions", DimensionsText(m), "cm");
  extra("Power eco", GroupedWhenNotNegative(m.PowerEco220), "W");
  extra("Power on strike", GroupedWhenNotNegative(m.PowerStrike220), "W");
  extra("Max inclination", InclinationText(m.VInclination, m.HInclination));
  extra("Stacking frame", m.StackHeightWNF > 0 ? FormatFixed(m.StackHeightWNF * 100, 0) : std::string(), "cm");
  extra("Lens mount", LookupLabel(snapshot.FindLensMounting(m.IdLensMounting)));
  extra("Chassis", LookupLabel(snapshot.FindChassisColor(m.IdChassisColor)));
  const SeriesItem* series = snapshot.FindSeries(m.IdSerie);
  extra("Series", series ? series->Label : std::string());
  for (const AccessoryRow& row : accessories) {
    // The accessory's type serves as the line label and its note follows the name, so several
    // accessories of one type produce lines with equal labels.
    extra(row.type.empty() ? "Accessory" : row.type, row.note.empty() ? row.name : row.name + kMiddleDot + row.note);
  }
  return lines;
}

SheetOutcome BuildSpecSheet(SearchState& state) {
  SheetOutcome outcome;
  // Saved before the next line overwrites it, since scrollReset compares the old and new ids. The
  // new id is recorded even if the snapshot does not hold it.
  const int32_t previous = state.sheetModelId;
  state.sheetModelId = state.selectedModelId;
  outcome.scrollReset = state.selectedModelId != previous;
  const ProjectorRecord* model =
      state.selectedModelId > 0 ? state.catalogue.Snapshot().FindProjector(state.selectedModelId) : nullptr;
  // Resetting before the null check gives an empty selection the default header "-" and range 0 to
  // 1, and clears the previous model's rows.
  state.lensList = LensListView{};
  if (model == nullptr) {
    state.sheetLines.clear();
    return outcome;
  }
  state.sheetLines = SpecSheetLines(state, *model, state.accessoryRows);
  state.lensList.rows = state.lensRows;
  // The mark is set on the copy, so state.lensRows stays unchanged and the flag follows the
  // current lens selection on each rebuild.
  for (LensRow& row : state.lensList.rows) row.selected = row.lensId == state.selectedLensId;
  const auto [min, max] = ModelThrowRange(state.catalogue, model->IdProjector);
  // Without rows the defaults stay in place, even if the model's relations yield a throw range.
  if (!state.lensList.rows.empty() && max > min) {
    state.lensList.header = FormatFixed(min, 2) + kEnDash + FormatFixed(max, 2);
    state.lensList.rangeMin = min;
    state.lensList.rangeMax = max;
  }
  return outcome;
}

AddButtonOutcome RefreshAddButton(SearchState& state) {
  AddButtonOutcome outcome;
  outcome.enabled = state.selectedModelId >= 1 && state.catalogue.Snapshot().FindProjector(state.selectedModelId) != nullptr;
  // Compared before addEnabled is overwritten below; a second call with the same selection
  // therefore reports no change.
  outcome.changed = outcome.enabled != state.addEnabled;
  state.addEnabled = outcome.enabled;
  return outcome;
}

}  // namespace vellum_core
