// The results tree. One pass over the results gathers each model's sort key and its group key at
// every level; each level then buckets its models by group key (stable, so each group keeps the
// results order; a group takes its order from its first member), sorts its few groups, and the
// leaves sort model indices with CompareResultRows on the gathered keys. Rows, group paths and their
// strings reuse the storage of the previous build.
#include "search/result_grouping.h"

#include <algorithm>
#include <string_view>

#include "search/search_state.h"
#include "search/search_texts.h"

namespace vellum_core {
namespace {

constexpr int32_t kIndentPerLevel = 14;
constexpr double kMissingGroupOrder = 1e18;
const char kPathSeparator = '\x1F';
const char kMissingGroupKey[] = "(N.C)";

// CompareNoCase of the display names, through their ranks when both have one.
int CompareNames(const ResultSortKey& a, const ResultSortKey& b) {
  if (a.nameRank >= 0 && b.nameRank >= 0) return a.nameRank < b.nameRank ? -1 : a.nameRank > b.nameRank ? 1 : 0;
  return CompareNoCase(*a.name, *b.name);
}

// The group order of a model whose cell text at row `id` is not empty: bands by their order,
// numeric rows by minus their value, text rows 0.
double PresentGroupOrder(SearchState& state, const ProjectorRecord& model, SpecRowId id) {
  if (id == kSpecRowBrightnessBand) return BrightnessBand(model.LumensNormalISO).order;
  if (id == kSpecRowPowerBand) return PowerBand(model.PowerNormal220).order;
  const double value = SpecRowValue(state.catalogue, model, id);
  return GetSpecRow(id).numeric && id != 0 && value >= 0 ? -value : 0;
}

// SpecRowCellText of a model through the memoised text ids: a model's id is one of a few dense
// integers, and a text shared by many models is read from one place.
const std::string& CellText(SearchState& state, const ProjectorRecord& model, SpecRowId id) {
  return state.catalogue.CellTextOf(id, state.catalogue.CellTextId(model, id));
}

void AppendPathElement(std::string& path, std::string_view key) {
  for (char c : key) {
    if (c == '\x1B') path += "\x1B\x1B";
    else if (c == kPathSeparator) path += "\x1B\x20";
    else path += c;
  }
}

// The next row of the tree: a row of the previous build when there is one (its strings keep their
// storage), else a new one.
ResultTreeRow& NextRow(std::vector<ResultTreeRow>& rows, size_t& used) {
  if (used == rows.size()) rows.emplace_back();
  return rows[used++];
}

// A column of state.resultColumns without its widest text.
ResultColumn ColumnHeader(const SearchState& state, size_t i) {
  ResultColumn column;
  column.id = state.resultColumns[i];
  const SpecRow& row = GetSpecRow(column.id);
  column.label = row.label;
  column.numeric = row.numeric;
  column.width = i < state.columnWidths.size() ? state.columnWidths[i] : 0;
  return column;
}

// One build of the tree into state.tree.rows and state.groupPaths.
class TreeBuilder {
 public:
  explicit TreeBuilder(SearchState& state) : state_(state), levels_(state.groupLevels.size()) {}

  // Gathers the sort key of every result and its group key at every level.
  void Gather() {
    const size_t count = state_.results.size();
    keys_.resize(count);
    groupKeys_.resize(count * levels_);
    size_t slots = 1;
    for (size_t m = 0; m < count; ++m) {
      const ProjectorRecord& model = *state_.results[m];
      keys_[m] = MakeResultSortKey(state_, model);
      for (size_t level = 0; level < levels_; ++level) {
        GroupKey& key = groupKeys_[m * levels_ + level];
        key = SpecRowGroupKey(state_, model, state_.groupLevels[level]);
        slots = std::max(slots, static_cast<size_t>(key.bucket) + 1);
      }
    }
    slot_.assign(slots, -1);
    members_.resize(count);
    for (size_t m = 0; m < count; ++m) members_[m] = static_cast<int32_t>(m);
    scratch_.resize(count);
  }

  void Build() {
    path_.clear();
    BuildLevel(0, 0, members_.size());
    state_.tree.rows.resize(rowsUsed_);
    state_.groupPaths.resize(pathsUsed_);
  }

  int32_t firstModelId() const { return firstModelId_; }
  const std::string& widestName() const {
    static const std::string kEmpty;
    return widestRow_ < 0 ? kEmpty : state_.tree.rows[static_cast<size_t>(widestRow_)].name;
  }

 private:
  // A group of one level: its first member's key, and where its members go while bucketing.
  struct Group {
    GroupKey key;
    int32_t count = 0;  // members
    int32_t next = 0;   // where its next member goes
  };

  const GroupKey& GroupKeyOf(size_t m, size_t level) const { return groupKeys_[m * levels_ + level]; }

  // The models members_[begin, end) at `level`: its groups in order, each followed by what it holds
  // unless it is collapsed; the models sorted after the last level.
  void BuildLevel(size_t level, size_t begin, size_t end) {
    if (level == levels_) {
      EmitModels(begin, end);
      return;
    }
    // Groups in order of first member; the first member gives the group its order.
    const size_t base = groups_.size();
    for (size_t i = begin; i < end; ++i) {
      const GroupKey& key = GroupKeyOf(static_cast<size_t>(members_[i]), level);
      int32_t& slot = slot_[static_cast<size_t>(key.bucket)];
      if (slot < 0) {
        slot = static_cast<int32_t>(groups_.size() - base);
        groups_.push_back(Group{key, 0, 0});
      }
      ++groups_[base + static_cast<size_t>(slot)].count;
    }
    std::sort(groups_.begin() + static_cast<long>(base), groups_.end(), [](const Group& a, const Group& b) {
      if (a.key.order != b.key.order) return a.key.order < b.key.order;
      return CompareNoCase(a.key.key, b.key.key) < 0;
    });
    // Each group's members together, in group order, each group keeping the results order.
    int32_t at = static_cast<int32_t>(begin);
    for (size_t g = base; g < groups_.size(); ++g) {
      slot_[static_cast<size_t>(groups_[g].key.bucket)] = static_cast<int32_t>(g - base);
      groups_[g].next = at;
      at += groups_[g].count;
    }
    for (size_t i = begin; i < end; ++i) {
      const size_t bucket = static_cast<size_t>(GroupKeyOf(static_cast<size_t>(members_[i]), level).bucket);
      Group& group = groups_[base + static_cast<size_t>(slot_[bucket])];
      scratch_[static_cast<size_t>(group.next++)] = members_[i];
    }
    std::copy(scratch_.begin() + static_cast<long>(begin), scratch_.begin() + static_cast<long>(end),
              members_.begin() + static_cast<long>(begin));
    for (size_t g = base; g < groups_.size(); ++g) slot_[static_cast<size_t>(groups_[g].key.bucket)] = -1;
    const size_t groupEnd = groups_.size();
    size_t first = begin;
    for (size_t g = base; g < groupEnd; ++g) {
      const std::string_view text = groups_[g].key.key;  // by value: deeper levels add to groups_
      const size_t count = static_cast<size_t>(groups_[g].count);
      const size_t mark = path_.size();
      path_ += kPathSeparator;
      AppendPathElement(path_, text);
      const bool collapsed = state_.collapsedGroups.count(path_) > 0;
      ResultTreeRow& row = NextRow(state_.tree.rows, rowsUsed_);
      row.kind = ResultRowKind::Group;
      row.level = static_cast<int32_t>(level);
      row.collapsed = collapsed;
      row.pathIndex = static_cast<int32_t>(pathsUsed_);
      row.memberCount = static_cast<int32_t>(count);
      row.key.assign(text);
      row.modelId = 0;
      row.name.clear();
      row.cells.clear();
      row.indent = 0;
      row.pinned = false;
      row.selected = false;
      if (pathsUsed_ == state_.groupPaths.size()) state_.groupPaths.emplace_back();
      state_.groupPaths[pathsUsed_++].assign(path_);
      if (!collapsed) BuildLevel(level + 1, first, first + count);
      path_.resize(mark);
      first += count;
    }
    groups_.resize(base);
  }

  void EmitModels(size_t begin, size_t end) {
    const bool ascending = state_.sortAscending;
    std::sort(members_.begin() + static_cast<long>(begin), members_.begin() + static_cast<long>(end),
              [this, ascending](int32_t a, int32_t b) {
                return CompareResultRows(keys_[static_cast<size_t>(a)], keys_[static_cast<size_t>(b)], ascending);
              });
    const int32_t indent = kIndentPerLevel * static_cast<int32_t>(levels_);
    for (size_t i = begin; i < end; ++i) {
      const size_t index = rowsUsed_;
      ResultTreeRow& row = NextRow(state_.tree.rows, rowsUsed_);
      MakeResultRow(state_, *keys_[static_cast<size_t>(members_[i])].model, row);
      row.indent = indent;
      if (firstModelId_ == 0) firstModelId_ = row.modelId;
      if (row.name.size() > widestNameSize_) {
        widestNameSize_ = row.name.size();
        widestRow_ = static_cast<long>(index);
      }
    }
  }

  SearchState& state_;
  const size_t levels_;
  std::vector<ResultSortKey> keys_;           // per result
  std::vector<GroupKey> groupKeys_;           // per result and level
  std::vector<int32_t> members_;              // result indices; each group's are contiguous
  std::vector<int32_t> scratch_;
  std::vector<int32_t> slot_;                 // per bucket: index among the current level's groups
  std::vector<Group> groups_;                 // the groups of the levels being built, outermost first
  std::string path_;
  size_t rowsUsed_ = 0;
  size_t pathsUsed_ = 0;
  int32_t firstModelId_ = 0;
  size_t widestNameSize_ = 0;
  long widestRow_ = -1;
};

}  // namespace

std::string GroupPathElement(const std::string& key) {
  std::string out;
  out.reserve(key.size());
  AppendPathElement(out, key);
  return out;
}

GroupKey SpecRowGroupKey(SearchState& state, const ProjectorRecord& model, SpecRowId id) {
  static const std::string kMissing = kMissingGroupKey;
  const int32_t textId = state.catalogue.CellTextId(model, id);
  const std::string& text = state.catalogue.CellTextOf(id, textId);  // CellText, keeping the id
  GroupKey group;
  if (text.empty()) {
    group.key = kMissing;
    group.order = kMissingGroupOrder;
    return group;
  }
  group.order = PresentGroupOrder(state, model, id);
  if (text == kMissing) {
    group.key = kMissing;
    return group;
  }
  group.key = text;
  group.bucket = textId + 1;
  return group;
}

ResultSortKey MakeResultSortKey(SearchState& state, const ProjectorRecord& model) {
  ResultSortKey key;
  key.model = &model;
  const SpecRowId k = state.sortRowId;
  key.numeric = k >= 1 && k < kSpecRowCount && GetSpecRow(k).numeric;
  if (key.numeric) key.value = SpecRowValue(state.catalogue, model, k);
  else key.text = &state.catalogue.CachedRowText(model, k);
  key.name = &state.catalogue.CachedRowText(model, kSpecRowModel);
  key.nameRank = state.catalogue.NameRank(model);
  return key;
}

bool CompareResultRows(const ResultSortKey& a, const ResultSortKey& b, bool ascending) {
  int d = 0;
  bool directed = true;
  if (a.numeric) {
    const bool aMissing = a.value < 0;
    const bool bMissing = b.value < 0;
    if (aMissing != bMissing) {
      d = aMissing ? 1 : -1;
      directed = false;  // missing numbers go last in both directions
    } else if (!aMissing) {
      d = a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
    }
  } else {
    d = CompareNoCase(*a.text, *b.text);
  }
  if (directed && !ascending) d = -d;
  if (d != 0) return d < 0;
  return CompareNames(a, b) < 0;
}

void MakeResultRow(SearchState& state, const ProjectorRecord& model, ResultTreeRow& row) {
  row.kind = ResultRowKind::Model;
  row.level = 0;
  row.collapsed = false;
  row.pathIndex = -1;
  row.memberCount = 0;
  row.key.clear();
  row.modelId = model.IdProjector;
  row.name.assign(state.catalogue.CachedRowText(model, kSpecRowModel));
  row.cells.resize(state.resultColumns.size());
  for (size_t c = 0; c < state.resultColumns.size(); ++c) row.cells[c].assign(CellText(state, model, state.resultColumns[c]));
  row.indent = 0;
  row.pinned = std::find(state.pinnedModels.begin(), state.pinnedModels.end(), model.IdProjector) != state.pinnedModels.end();
  row.selected = model.IdProjector == state.selectedModelId;
}

std::vector<ResultColumn> BuildResultColumns(SearchState& state) {
  std::vector<ResultColumn> columns;
  columns.reserve(state.resultColumns.size());
  for (size_t i = 0; i < state.resultColumns.size(); ++i) {
    ResultColumn column = ColumnHeader(state, i);
    const std::string* widest = nullptr;
    for (const ProjectorRecord* model : state.results) {
      const std::string& text = CellText(state, *model, column.id);
      if (text.size() > (widest ? widest->size() : 0)) widest = &text;
    }
    if (widest) column.widest = *widest;
    columns.push_back(std::move(column));
  }
  return columns;
}

GroupingOutcome RebuildGrouping(SearchState& state, bool keepScroll) {
  GroupingOutcome outcome;
  state.tree.columns = BuildResultColumns(state);
  TreeBuilder builder(state);
  builder.Gather();
  builder.Build();
  outcome.firstModelId = builder.firstModelId();
  state.tree.widestName.assign(builder.widestName());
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
