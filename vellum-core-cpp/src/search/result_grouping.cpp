// The results tree: groups found through a hash map per level, model rows sorted on keys computed
// once per model.
#include "search/result_grouping.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "search/search_state.h"
#include "search/search_texts.h"

namespace vellum_core {
namespace {

constexpr int32_t kIndentPerLevel = 14;
constexpr double kMissingGroupOrder = 1e18;
const char kPathSeparator = '\x1F';

// The sort keys of one model under the sort column.
struct SortKeys {
  const ProjectorRecord* model = nullptr;
  bool numeric = false;
  double value = -1;               // numeric columns
  const std::string* text = nullptr;  // text columns
  const std::string* name = nullptr;  // display name
};

SortKeys MakeSortKeys(SearchState& state, const ProjectorRecord& model) {
  SortKeys keys;
  keys.model = &model;
  const SpecRowId k = state.sortRowId;
  keys.numeric = k >= 1 && k < kSpecRowCount && GetSpecRow(k).numeric;
  if (keys.numeric) keys.value = SpecRowValue(state.catalogue, model, k);
  else keys.text = &state.catalogue.CachedRowText(model, k);
  keys.name = &state.catalogue.CachedRowText(model, kSpecRowModel);
  return keys;
}

// A strict weak order: present numbers by value in the sort direction, missing numbers after them
// in both directions, ties by display name ascending.
bool SortsBefore(const SortKeys& a, const SortKeys& b, bool ascending) {
  int d = 0;
  bool directed = true;
  if (a.numeric) {
    const bool aMissing = a.value < 0;
    const bool bMissing = b.value < 0;
    if (aMissing != bMissing) {
      d = aMissing ? 1 : -1;
      directed = false;
    } else if (!aMissing) {
      d = a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
    }
  } else {
    d = CompareNoCase(*a.text, *b.text);
  }
  if (directed && !ascending) d = -d;
  if (d != 0) return d < 0;
  return CompareNoCase(*a.name, *b.name) < 0;
}

struct ResultGroup {
  double order = 0;
  std::string key;
  std::vector<const ProjectorRecord*> members;
};

void BuildGroupTree(SearchState& state, std::vector<ResultTreeRow>& rows, std::vector<const ProjectorRecord*> models,
                    size_t level, const std::string& parentPath) {
  const int32_t indent = kIndentPerLevel * static_cast<int32_t>(state.groupLevels.size());
  if (level < state.groupLevels.size()) {
    const SpecRowId id = state.groupLevels[level];
    std::vector<ResultGroup> groups;
    // The key is a function of the memoised cell text, so models are first looked up by that text
    // (one hash lookup, no copy); only a new text computes its key, which may name a group already
    // made (an empty text and a literal "(N.C)" share one).
    std::unordered_map<std::string_view, size_t> byCell;
    std::unordered_map<std::string, size_t> byKey;
    for (const ProjectorRecord* model : models) {
      const std::string& cell = state.catalogue.CachedCellText(*model, id);
      auto found = byCell.find(cell);
      if (found == byCell.end()) {
        GroupKey key = SpecRowGroupKey(state, *model, id);
        auto [group, added] = byKey.try_emplace(key.key, groups.size());
        if (added) groups.push_back(ResultGroup{key.order, std::move(key.key), {}});
        found = byCell.emplace(cell, group->second).first;
      }
      groups[found->second].members.push_back(model);
    }
    std::sort(groups.begin(), groups.end(), [](const ResultGroup& a, const ResultGroup& b) {
      if (a.order != b.order) return a.order < b.order;
      return CompareNoCase(a.key, b.key) < 0;
    });
    for (ResultGroup& group : groups) {
      std::string path = parentPath + kPathSeparator + GroupPathElement(group.key);
      ResultTreeRow row;
      row.kind = ResultRowKind::Group;
      row.level = static_cast<int32_t>(level);
      row.collapsed = state.collapsedGroups.count(path) > 0;
      row.pathIndex = static_cast<int32_t>(state.groupPaths.size());
      row.memberCount = static_cast<int32_t>(group.members.size());
      row.key = group.key;
      const bool open = !row.collapsed;
      rows.push_back(std::move(row));
      state.groupPaths.push_back(path);
      if (open) BuildGroupTree(state, rows, std::move(group.members), level + 1, path);
    }
    return;
  }
  std::vector<SortKeys> keyed;
  keyed.reserve(models.size());
  for (const ProjectorRecord* model : models) keyed.push_back(MakeSortKeys(state, *model));
  const bool ascending = state.sortAscending;
  std::sort(keyed.begin(), keyed.end(), [ascending](const SortKeys& a, const SortKeys& b) { return SortsBefore(a, b, ascending); });
  for (const SortKeys& keys : keyed) {
    rows.push_back(MakeResultRow(state, *keys.model));
    rows.back().indent = indent;
  }
}

}  // namespace

std::string GroupPathElement(const std::string& key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '\x1B') out += "\x1B\x1B";
    else if (c == kPathSeparator) out += "\x1B\x20";
    else out += c;
  }
  return out;
}

GroupKey SpecRowGroupKey(SearchState& state, const ProjectorRecord& model, SpecRowId id) {
  GroupKey group;
  group.key = SpecRowCellText(state.catalogue, model, id);
  if (group.key.empty()) {
    group.key = "(N.C)";
    group.order = kMissingGroupOrder;
    return group;
  }
  if (id == kSpecRowBrightnessBand || id == kSpecRowPowerBand) {
    const Band band = id == kSpecRowBrightnessBand ? BrightnessBand(model.LumensNormalISO) : PowerBand(model.PowerNormal220);
    group.key = band.text;
    group.order = band.order;
    return group;
  }
  const double value = SpecRowValue(state.catalogue, model, id);
  group.order = GetSpecRow(id).numeric && id != 0 && value >= 0 ? -value : 0;
  return group;
}

bool CompareResultRows(SearchState& state, const ProjectorRecord& a, const ProjectorRecord& b) {
  return SortsBefore(MakeSortKeys(state, a), MakeSortKeys(state, b), state.sortAscending);
}

ResultTreeRow MakeResultRow(SearchState& state, const ProjectorRecord& model) {
  ResultTreeRow row;
  row.kind = ResultRowKind::Model;
  row.modelId = model.IdProjector;
  row.name = state.catalogue.CachedRowText(model, kSpecRowModel);
  row.cells.reserve(state.resultColumns.size());
  for (SpecRowId id : state.resultColumns) row.cells.push_back(state.catalogue.CachedCellText(model, id));
  row.pinned = std::find(state.pinnedModels.begin(), state.pinnedModels.end(), model.IdProjector) != state.pinnedModels.end();
  row.selected = model.IdProjector == state.selectedModelId;
  return row;
}

std::vector<ResultColumn> BuildResultColumns(SearchState& state) {
  std::vector<ResultColumn> columns;
  for (size_t i = 0; i < state.resultColumns.size(); ++i) {
    ResultColumn column;
    column.id = state.resultColumns[i];
    const SpecRow& row = GetSpecRow(column.id);
    column.label = row.label;
    column.numeric = row.numeric;
    column.width = i < state.columnWidths.size() ? state.columnWidths[i] : 0;
    const std::string* widest = nullptr;
    for (const ProjectorRecord* model : state.results) {
      const std::string& text = state.catalogue.CachedCellText(*model, column.id);
      if (text.size() > (widest ? widest->size() : 0)) widest = &text;
    }
    if (widest) column.widest = *widest;
    columns.push_back(std::move(column));
  }
  return columns;
}

GroupingOutcome RebuildGrouping(SearchState& state, bool keepScroll) {
  GroupingOutcome outcome;
  std::vector<ResultColumn> columns = BuildResultColumns(state);
  state.groupPaths.clear();
  std::vector<ResultTreeRow> rows;
  rows.reserve(state.results.size() + 64);
  BuildGroupTree(state, rows, state.results, 0, std::string());

  std::string widestName;
  for (const ResultTreeRow& row : rows) {
    if (row.kind != ResultRowKind::Model) continue;
    if (outcome.firstModelId == 0) outcome.firstModelId = row.modelId;
    if (row.name.size() > widestName.size()) widestName = row.name;
  }
  state.tree.rows = std::move(rows);
  state.tree.columns = std::move(columns);
  state.tree.widestName = std::move(widestName);
  state.tree.indent = kIndentPerLevel * static_cast<int32_t>(state.groupLevels.size());
  state.tree.sortRowId = state.sortRowId;
  state.tree.sortAscending = state.sortAscending;
  outcome.scrollReset = !keepScroll;

  state.groupLevelLabels.clear();
  for (SpecRowId id : state.groupLevels) state.groupLevelLabels.push_back(GetSpecRow(id).label);
  state.tabs = ResultTabCounts{state.activeTab, static_cast<int32_t>(state.results.size()),
                               static_cast<int32_t>(state.pinnedModels.size())};
  state.statusText = std::to_string(state.results.size()) + " of " +
                     std::to_string(state.catalogue.Snapshot().GetProjectors().size());
  return outcome;
}

bool ToggleGroup(SearchState& state, int32_t pathIndex, GroupingOutcome* outcome) {
  if (pathIndex < 0 || static_cast<size_t>(pathIndex) >= state.groupPaths.size()) return false;
  const std::string path = state.groupPaths[static_cast<size_t>(pathIndex)];
  if (!state.collapsedGroups.erase(path)) state.collapsedGroups.insert(path);
  const GroupingOutcome rebuilt = RebuildGrouping(state, true);
  if (outcome) *outcome = rebuilt;
  return true;
}

}  // namespace vellum_core
