// SearchCatalogue: the search's view of one loaded catalogue snapshot, with memos of what the search
// asks again and again: each model's compatible lenses, their relations and accessories, its throw
// range, and the lower-cased texts that free terms and text clauses are looked for in. The snapshot
// never changes while it is loaded, so a memo never goes stale; the memos only save time and never
// change an answer. Main thread (it fills its memos while it answers); the snapshot must outlive it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/projector_database.h"

namespace vellum_core {

// Lower-cased texts of one model: its Label, Ref, Model3DName, brand label and series label (empty
// when the lookup finds nothing).
struct ModelSearchTexts {
  std::string label, ref, model, brand, series;
};

// Lower-cased texts of one lens: LensDisplayName, Ref, Model3DName and the label of its lens type.
struct LensSearchTexts {
  std::string name, ref, model, type;
  bool hasType = false;  // the catalogue has the lens's type
};

// Lower-cased Label, Ref and Model3DName of one accessory.
struct AccessorySearchTexts {
  std::string label, ref, model;
};

// What the matching walks for one model, in catalogue order.
struct ModelLinks {
  std::vector<const LensRecord*> lenses;                  // GetLensesForProjector
  std::vector<const RelationRecord*> relations;           // FindRelation per lens; null without one
  std::vector<const AccessoryRecord*> ownAccessories;     // GetProjectorAccessories, found ones only
  std::vector<std::vector<const AccessoryRecord*>> relationAccessories;  // per lens, found ones only
  bool throwRangeKnown = false;  // ModelThrowRange fills the two below once
  double throwMin = 0, throwMax = 0;
  bool linkedTextKnown = false;  // SearchCatalogue::LinkedText fills the text below once
  std::string linkedText;
};

class SearchCatalogue {
 public:
  explicit SearchCatalogue(const ProjectorDatabase& snapshot);
  SearchCatalogue(const SearchCatalogue&) = delete;
  SearchCatalogue& operator=(const SearchCatalogue&) = delete;

  const ProjectorDatabase& Snapshot() const { return *snapshot_; }

  // The model's links; empty lists for an id the catalogue does not hold. The reference stays valid
  // as long as this object.
  ModelLinks& Links(int32_t idProjector);

  // The lower-cased texts of the model's lenses (name, ref, model) and accessories (its own and
  // those of each lens relation, label, ref, model) joined with NUL between them: a term without a
  // NUL is found in it exactly when it is found in one of those texts, with one search per model.
  const std::string& LinkedText(int32_t idProjector);

  // Lower-cased texts of a record; records of other snapshots are answered too (kept apart).
  const ModelSearchTexts& Texts(const ProjectorRecord& model);
  const LensSearchTexts& Texts(const LensRecord& lens);
  const AccessorySearchTexts& Texts(const AccessoryRecord& accessory);

  // SpecRowText and SpecRowCellText of a model, memoised per model and row id (0..26; other ids give
  // an empty text).
  const std::string& CachedRowText(const ProjectorRecord& model, int32_t id);
  const std::string& CachedCellText(const ProjectorRecord& model, int32_t id);

  // Ids of the distinct cell texts of row `id` (0..26), counted from 0 in order of first use and
  // memoised per model, so grouping compares integers instead of texts; -1 for other row ids.
  int32_t CellTextId(const ProjectorRecord& model, int32_t id);
  // The text of an id CellTextId gave for row `id`; empty for any other id.
  const std::string& CellTextOf(int32_t id, int32_t textId) const;

  // The position of the model's display name among all the snapshot's display names ordered by
  // CompareNoCase, equal names sharing one; -1 for a record of another snapshot. Comparing two ranks
  // answers as CompareNoCase of the two names. The first call ranks every model.
  int32_t NameRank(const ProjectorRecord& model);

 private:
  ModelSearchTexts MakeTexts(const ProjectorRecord& model) const;
  LensSearchTexts MakeTexts(const LensRecord& lens) const;
  AccessorySearchTexts MakeTexts(const AccessoryRecord& accessory) const;

  const ProjectorDatabase* snapshot_;
  std::unordered_map<int32_t, std::unique_ptr<ModelLinks>> links_;
  std::vector<std::unique_ptr<ModelSearchTexts>> modelTexts_;
  std::vector<std::unique_ptr<LensSearchTexts>> lensTexts_;
  std::vector<std::unique_ptr<AccessorySearchTexts>> accessoryTexts_;
  std::unordered_map<const void*, std::unique_ptr<ModelSearchTexts>> otherModelTexts_;
  std::unordered_map<const void*, std::unique_ptr<LensSearchTexts>> otherLensTexts_;
  std::unordered_map<const void*, std::unique_ptr<AccessorySearchTexts>> otherAccessoryTexts_;
  // Per model: the row texts of ids 0..26, then their cell texts; one bit per text once it is known.
  // Records of other snapshots also keep their cell text ids of ids 0..26 here (-1 until CellTextId
  // gives one); the snapshot's own models keep theirs in cellTextIds_.
  struct RowTexts {
    std::string texts[54];
    uint64_t known = 0;
    int32_t cellTextIds[27];
    RowTexts() { std::fill(std::begin(cellTextIds), std::end(cellTextIds), -1); }
  };
  RowTexts& RowTextsOf(const ProjectorRecord& model);
  std::vector<std::unique_ptr<RowTexts>> rowTexts_;
  std::unordered_map<const void*, std::unique_ptr<RowTexts>> otherRowTexts_;
  // 27 cell text ids per snapshot model, side by side so that a pass over many models reads few
  // cache lines; -1 until CellTextId gives one.
  std::vector<int32_t> cellTextIds_;
  // Per row id: the memoised cell texts by id (views into the RowTexts memos, which never move).
  std::unordered_map<std::string_view, int32_t> cellTextIdOf_[27];
  std::vector<const std::string*> cellTexts_[27];
  std::vector<int32_t> nameRanks_;  // per snapshot model, empty until the first NameRank
};

}  // namespace vellum_core
