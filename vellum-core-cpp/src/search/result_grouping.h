// The results tree: up to three levels of groups keyed by property rows, model rows sorted by
// one column, the shown columns with their widest texts, the group paths that open and closed
// groups are remembered by, the level labels, tab counts and the "%d of %d" status text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue_records.h"
#include "search/property_rows.h"

namespace vellum_core {

struct SearchState;

struct ResultColumn {
  SpecRowId id = 0;
  std::string label;
  std::string widest;  // longest cell text over the results, by bytes; the first of equal length
  bool numeric = false;
  int32_t width = 0;  // stored width, 0 automatic
};

enum class ResultRowKind : int32_t { Model = 0, Group = 1 };

struct ResultTreeRow {
  ResultRowKind kind = ResultRowKind::Model;
  int32_t level = 0;        // group depth 0..2; 0 for model rows
  bool collapsed = false;   // group rows
  int32_t pathIndex = -1;   // group rows: index into SearchState::groupPaths
  int32_t memberCount = 0;  // group rows: result models inside, at every depth
  std::string key;          // group rows
  int32_t modelId = 0;      // model rows
  std::string name;         // model rows: ProjectorDisplayName
  std::vector<std::string> cells;  // model rows: SpecRowCellText per shown column
  int32_t indent = 0;       // model rows: 14 per group level in use
  bool pinned = false;
  bool selected = false;
};

// What the results tree panel is given.
struct ResultTreeView {
  std::vector<ResultTreeRow> rows;
  std::vector<ResultColumn> columns;
  std::string widestName;
  int32_t indent = 0;
  SpecRowId sortRowId = 0;
  bool sortAscending = false;
};

// What the tab bar is given.
struct ResultTabCounts {
  int32_t activeTab = 0;
  int32_t resultCount = 0;
  int32_t pinnedCount = 0;
};

struct GroupingOutcome {
  int32_t firstModelId = 0;  // IdProjector of the first model row, 0 when the tree holds none
  bool scrollReset = false;  // the results tree went back to its top left
};

// Rebuilds the tree, columns, group paths, level labels, tab counts and status text from
// state.results. `keepScroll` false sends the tree back to its top left.
GroupingOutcome RebuildGrouping(SearchState& state, bool keepScroll);

// Opens a closed group or closes an open one of the last build (by its path index) and rebuilds
// keeping the scroll position; false, and nothing rebuilt, for an index outside the last build.
bool ToggleGroup(SearchState& state, int32_t pathIndex, GroupingOutcome* outcome = nullptr);

// The columns of state.resultColumns with labels, widths and widest texts.
std::vector<ResultColumn> BuildResultColumns(SearchState& state);

// The key text and order of a model at a level of row `id`: "(N.C)" with order 1e18 for an empty
// text; bands by their order; numeric rows by minus their value; text rows 0.
struct GroupKey {
  std::string key;
  double order = 0;
};
GroupKey SpecRowGroupKey(SearchState& state, const ProjectorRecord& model, SpecRowId id);

// True when model `a` comes before `b` under state.sortRowId and state.sortAscending: missing numbers
// last in both directions, ties by display name ascending.
bool CompareResultRows(SearchState& state, const ProjectorRecord& a, const ProjectorRecord& b);

// The model row of a model.
ResultTreeRow MakeResultRow(SearchState& state, const ProjectorRecord& model);

// A group path element: the key with 0x1B and 0x1F escaped (0x1B 0x1B and 0x1B 0x20), so the 0x1F
// separators of a path are never part of a key and two different groups never share a path.
std::string GroupPathElement(const std::string& key);

}  // namespace vellum_core
