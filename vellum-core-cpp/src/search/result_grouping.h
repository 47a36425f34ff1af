// The results tree: up to three levels of groups keyed by property rows, model rows sorted by
// one column, the shown columns with their widest texts, the group paths that open and closed
// groups are remembered by, the level labels, tab counts and the "%d of %d" status text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// The columns of state.resultColumns, in order: the row's label and numeric flag, the stored width
// at the same position (0 beyond the width list) and the widest cell text over state.results.
std::vector<ResultColumn> BuildResultColumns(SearchState& state);

// The group of a model at a level of row `id`: the key is its cell text, "(N.C)" for an empty one;
// the order puts bands by their band order, numeric rows by minus their value and text rows at 0,
// and an empty text at 1e18, after every other group. `bucket` is equal for two models of one row
// exactly when their keys are (0 for "(N.C)"), so grouping compares integers. `key` points into the
// state's catalogue memos (or a constant text) and stays valid as long as the catalogue.
struct GroupKey {
  std::string_view key;
  double order = 0;
  int32_t bucket = 0;
};
GroupKey SpecRowGroupKey(SearchState& state, const ProjectorRecord& model, SpecRowId id);

// What the row order reads of a model under state.sortRowId, gathered once per model.
struct ResultSortKey {
  const ProjectorRecord* model = nullptr;
  bool numeric = false;
  double value = -1;                  // numeric sort rows; below 0 when missing
  const std::string* text = nullptr;  // text sort rows
  const std::string* name = nullptr;  // display name
  int32_t nameRank = -1;              // SearchCatalogue::NameRank, -1 when unknown
};
ResultSortKey MakeResultSortKey(SearchState& state, const ProjectorRecord& model);

// True when the model of `a` comes before that of `b` (keys made under the same sort row):
// numbers in the sort direction with missing ones last in both directions, texts by CompareNoCase
// in the sort direction, ties by display name ascending. A strict weak order.
bool CompareResultRows(const ResultSortKey& a, const ResultSortKey& b, bool ascending);

// Fills `row` (reusing its storage) with the model row of a model: its id and display name, the
// cell text of every shown column, and whether it is pinned and selected; indent 0.
void MakeResultRow(SearchState& state, const ProjectorRecord& model, ResultTreeRow& row);

// A group path element: the key with 0x1B and 0x1F escaped (0x1B 0x1B and 0x1B 0x20), so the 0x1F
// separators of a path are never part of a key and two different groups never share a path.
std::string GroupPathElement(const std::string& key);

}  // namespace vellum_core
