// The compare table's columns and rows from the pinned models.
#include "search/compare_table.h"

#include <algorithm>

#include "search/display_names.h"
#include "search/search_state.h"
#include "search/search_texts.h"
#include "search/property_rows.h"

namespace vellum_core {
namespace {

// Lays the pinned models side by side. SetModelPinned edits the pinned list in the shared
// SearchState, and BuildCompareTable then regenerates columns and rows from it. Cells belong to
// columns by position alone, so a row needs one cell per model found, in pinned order. Property
// rows go through the numeric or text helper, the coverage row takes one pass to find its scale
// and another to fill its cells, and the differences filter runs last, on finished rows.
const char* const kEnDash = " \xE2\x80\x93 ";  // " – "

std::string RangeText(double lo, double hi) { return FormatFixed(lo, 2) + kEnDash + FormatFixed(hi, 2); }

// Equality for the differences filter, with unit and best mark left out. rangeText takes part
// because coverage cells leave text empty; it has two decimals, so bounds of 1.201 and 1.204 count
// as equal.
bool SameCell(const CompareCell& a, const CompareCell& b) {
  return a.text == b.text && a.rangeText == b.rangeText && a.missing == b.missing;
}

}  // namespace

void AddNumericCompareRow(std::vector<CompareRow>& rows, const std::string& label, int32_t better,
                          const std::vector<std::string>& texts, const std::vector<std::string>& units,
                          const std::vector<double>& values) {
  bool hasBest = false;
  double best = 0;
  if (better != 0) {
    for (double value : values) {
      // Zero, negative and NaN values cannot win: with better = -1 and values 0, 40, 35 the best
      // is 35.
      if (!(value > 0)) continue;
      if (!hasBest || (better > 0 ? value > best : value < best)) best = value;
      hasBest = true;
    }
  }
  // Values that could not win still count here: 5 and 5 mark nothing, nor does a single model,
  // while 5 and 0 mark the 5.
  if (hasBest && std::all_of(values.begin(), values.end(), [&](double v) { return v == values.front(); })) hasBest = false;
  CompareRow row;
  row.label = label;
  for (size_t i = 0; i < texts.size(); ++i) {
    CompareCell cell;
    cell.text = texts[i];
    cell.missing = cell.text.empty();
    if (!cell.missing && i < units.size()) cell.unit = units[i];
    // Exact comparison works because best is a copy of one of the values; tied winners are each
    // marked.
    cell.best = hasBest && !cell.missing && i < values.size() && values[i] == best;
    row.cells.push_back(std::move(cell));
  }
  rows.push_back(std::move(row));
}

void AddTextCompareRow(std::vector<CompareRow>& rows, const std::string& label, const std::vector<std::string>& texts) {
  CompareRow row;
  row.label = label;
  for (const std::string& text : texts) {
    CompareCell cell;
    cell.text = text;
    cell.missing = text.empty();
    row.cells.push_back(std::move(cell));
  }
  rows.push_back(std::move(row));
}

void BuildCompareTable(SearchState& state) {
  const ProjectorDatabase& snapshot = state.catalogue.Snapshot();
  state.compareColumns.clear();
  state.compareRows.clear();
  std::vector<const ProjectorRecord*> models;
  for (int32_t id : state.pinnedModels) {
    const ProjectorRecord* model = snapshot.FindProjector(id);
    // An id without a record gets neither a column nor an entry in models, which keeps the two
    // lists in step.
    if (model == nullptr) continue;
    const LookupItem* brand = snapshot.FindBrand(model->IdBrand);
    state.compareColumns.push_back(
        CompareColumn{id, ProjectorDisplayName(*model), brand ? brand->Label : std::string(), id == state.selectedModelId});
    models.push_back(model);
  }
  if (models.empty()) return;

  std::vector<CompareRow> rows;
  for (SpecRowId id = 1; id < kSpecRowCount; ++id) {
    const SpecRow& modelData = GetSpecRow(id);
    if (!modelData.column || id == kSpecRowThrowRange) continue;
    std::vector<std::string> texts;
    std::vector<std::string> units;
    std::vector<double> values;
    for (const ProjectorRecord* model : models) {
      texts.push_back(SpecRowText(state.catalogue, *model, id));
      units.push_back(SpecRowUnit(id));
      values.push_back(SpecRowValue(state.catalogue, *model, id));
    }
    if (modelData.numeric) AddNumericCompareRow(rows, modelData.label, modelData.better, texts, units, values);
    else AddTextCompareRow(rows, modelData.label, texts);
  }

  CompareRow coverage;
  coverage.label = "Throw coverage";
  coverage.tall = true;
  std::vector<std::pair<double, double>> ranges;
  bool anyRange = false;
  double scaleMin = 0, scaleMax = 1;
  for (const ProjectorRecord* model : models) {
    const auto range = ModelThrowRange(state.catalogue, model->IdProjector);
    ranges.push_back(range);
    // An empty or reversed range stays in ranges, so its cell keeps its column, but does not
    // stretch the scale. Ranges 1.2 to 1.8 and 0.8 to 1.5 give a common scale of 0.8 to 1.8.
    if (!(range.second > range.first)) continue;
    if (!anyRange || range.first < scaleMin) scaleMin = range.first;
    if (!anyRange || range.second > scaleMax) scaleMax = range.second;
    anyRange = true;
  }
  if (anyRange) coverage.note = RangeText(scaleMin, scaleMax);
  for (const auto& [lo, hi] : ranges) {
    CompareCell cell;
    if (hi > lo) {
      cell.hasBar = true;
      cell.scaleMin = scaleMin;
      cell.scaleMax = scaleMax;
      cell.rangeMin = lo;
      cell.rangeMax = hi;
      cell.rangeText = RangeText(lo, hi);
    } else {
      cell.missing = true;
    }
    coverage.cells.push_back(std::move(cell));
  }
  rows.push_back(std::move(coverage));

  if (state.differencesOnly) {
    // Cells are compared with the first one of their row, so with a single column every row is
    // removed, coverage included.
    std::erase_if(rows, [](const CompareRow& row) {
      return std::all_of(row.cells.begin(), row.cells.end(), [&](const CompareCell& cell) { return SameCell(cell, row.cells.front()); });
    });
  }
  state.compareRows = std::move(rows);
}

PinOutcome SetModelPinned(SearchState& state, int32_t modelId, bool pin) {
  PinOutcome outcome;
  auto& pinned = state.pinnedModels;
  const auto found = std::find(pinned.begin(), pinned.end(), modelId);
  // Pinning twice returns before any rebuild, with a default outcome. Unpinning a model that is
  // not pinned still runs the three rebuilds below and leaves changed false.
  if (pin && found != pinned.end()) return outcome;
  if (pin) {
    pinned.push_back(modelId);
    outcome.changed = true;
  } else if (found != pinned.end()) {
    pinned.erase(found);
    outcome.changed = true;
  }
  outcome.grouping = RebuildGrouping(state, true);
  BuildCompareTable(state);
  outcome.add = RefreshAddButton(state);
  return outcome;
}

}  // namespace vellum_core
