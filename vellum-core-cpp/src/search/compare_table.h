// The compare table's data: the pinned models as columns, one row per property with the best
// value of rated rows marked, the throw coverage row on a common scale, and "Differences only".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/result_grouping.h"
#include "search/property_sheet.h"

namespace vellum_core {

struct SearchState;

struct CompareColumn {
  int32_t modelId = 0;
  std::string name;   // ProjectorDisplayName
  std::string brand;  // brand label, empty without brand
  bool selected = false;
};

struct CompareCell {
  std::string text;       // empty when the model has no value
  std::string unit;
  std::string rangeText;  // coverage row only
  bool best = false;
  bool missing = false;   // shows "N.C"
  bool hasBar = false;    // coverage row only
  double scaleMin = 0, scaleMax = 0;
  double rangeMin = 0, rangeMax = 0;
};

struct CompareRow {
  std::string label;
  std::string note;  // coverage row only
  std::vector<CompareCell> cells;
  bool tall = false;  // coverage row only
};

struct PinOutcome {
  bool changed = false;  // the pinned list changed (pinning a pinned model changes nothing)
  GroupingOutcome grouping;
  AddButtonOutcome add;
};

// Pins or unpins a model, rebuilds the tree keeping its scroll, the compare table and the Add state.
PinOutcome SetModelPinned(SearchState& state, int32_t modelId, bool pin);

// Rebuilds state.compareColumns and state.compareRows from state.pinnedModels.
void BuildCompareTable(SearchState& state);

// One numeric row: BEST on the highest (better > 0) or lowest (better < 0) value above 0, when the
// values are not all equal.
void AddNumericCompareRow(std::vector<CompareRow>& rows, const std::string& label, int32_t better,
                          const std::vector<std::string>& texts, const std::vector<std::string>& units,
                          const std::vector<double>& values);

// One text row: text and missing per cell.
void AddTextCompareRow(std::vector<CompareRow>& rows, const std::string& label, const std::vector<std::string>& texts);

}  // namespace vellum_core
