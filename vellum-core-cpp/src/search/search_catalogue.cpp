// The search's memos over one snapshot: records of the snapshot are found by their position in its
// record vectors, so a memo lookup is an index, not a hash.
#include "search/search_catalogue.h"

#include <numeric>

#include "search/display_names.h"
#include "search/search_texts.h"
#include "search/property_rows.h"

namespace vellum_core {
namespace {

// Row ids run from 0 to 26. A model's row texts and cell texts share one 64-bit mask, so twice
// this count (54) has to fit into 64 bits, and the array sizes 54 and 27 in the class must follow
// any change here.
constexpr int32_t kRowCount = 27;

// Position of `record` in `records`, or -1 when it is not one of them.
template <typename Record>
long IndexIn(const std::vector<Record>& records, const Record& record) {
  if (records.empty()) return -1;
  const Record* first = records.data();
  // Membership is decided by address, not by content: a copy of a snapshot record gives -1 even
  // when all its fields are equal.
  if (&record < first || &record >= first + records.size()) return -1;
  return static_cast<long>(&record - first);
}

// The memo slot of `record`: by its index when it belongs to the snapshot, else by its address.
template <typename Record, typename Texts, typename Make>
const Texts& Memo(const std::vector<Record>& records, const Record& record, std::vector<std::unique_ptr<Texts>>& byIndex,
                  std::unordered_map<const void*, std::unique_ptr<Texts>>& byAddress, Make make) {
  const long index = IndexIn(records, record);
  std::unique_ptr<Texts>* slot = nullptr;
  if (index >= 0) {
    // Growing the vector moves the owning pointers but not the texts they own, so references
    // handed out earlier stay valid.
    if (byIndex.size() < records.size()) byIndex.resize(records.size());
    slot = &byIndex[static_cast<size_t>(index)];
  } else {
    // The address is the whole key here, so a record from elsewhere must stay in place and
    // unchanged for as long as it is asked about.
    slot = &byAddress[&record];
  }
  if (!*slot) *slot = std::make_unique<Texts>(make(record));
  return **slot;
}

}  // namespace

SearchCatalogue::SearchCatalogue(const ProjectorDatabase& snapshot) : snapshot_(&snapshot) {}

ModelLinks& SearchCatalogue::Links(int32_t idProjector) {
  // An id without lenses or accessories gets an entry as well, so its empty lists are also built
  // just once.
  std::unique_ptr<ModelLinks>& slot = links_[idProjector];
  if (slot) return *slot;
  slot = std::make_unique<ModelLinks>();
  ModelLinks& links = *slot;
  links.lenses = snapshot_->GetLensesForProjector(idProjector);
  links.relations.reserve(links.lenses.size());
  // Position i means the same lens in lenses, relations and relationAccessories. Sizing the outer
  // list up front gives a lens without accessories its own empty list.
  links.relationAccessories.resize(links.lenses.size());
  for (size_t i = 0; i < links.lenses.size(); ++i) {
    const int32_t idLens = links.lenses[i]->IdLens;
    // A null relation is pushed too; skipping it would shift the relations of all later lenses.
    links.relations.push_back(snapshot_->FindRelation(idProjector, idLens));
    for (const RelationAccessoryRecord* row : snapshot_->GetRelationAccessories(idProjector, idLens)) {
      if (const AccessoryRecord* accessory = snapshot_->FindAccessory(row->IdAccessory)) {
        links.relationAccessories[i].push_back(accessory);
      }
    }
  }
  for (const ProjectorAccessoryRecord* row : snapshot_->GetProjectorAccessories(idProjector)) {
    if (const AccessoryRecord* accessory = snapshot_->FindAccessory(row->IdAccessory)) {
      links.ownAccessories.push_back(accessory);
    }
  }
  return links;
}

const std::string& SearchCatalogue::LinkedText(int32_t idProjector) {
  ModelLinks& links = Links(idProjector);
  // The flag is needed because an empty text is a valid result for a model with no lenses and no
  // accessories.
  if (links.linkedTextKnown) return links.linkedText;
  std::string& text = links.linkedText;
  // Pieces "ab" and "cd" are stored as "ab", NUL, "cd", NUL, so the term "bc" finds nothing across
  // the border.
  const auto add = [&text](const std::string& piece) {
    text += piece;
    text.push_back('\0');
  };
  for (const LensRecord* lens : links.lenses) {
    const LensSearchTexts& texts = Texts(*lens);
    add(texts.name), add(texts.ref), add(texts.model);
  }
  const auto addAccessory = [&](const AccessoryRecord* accessory) {
    const AccessorySearchTexts& texts = Texts(*accessory);
    add(texts.label), add(texts.ref), add(texts.model);
  };
  for (const AccessoryRecord* accessory : links.ownAccessories) addAccessory(accessory);
  // An accessory related to several lenses is added once per lens, which lengthens the text but
  // does not change whether a term is found.
  for (const auto& perLens : links.relationAccessories) {
    for (const AccessoryRecord* accessory : perLens) addAccessory(accessory);
  }
  links.linkedTextKnown = true;
  return text;
}

ModelSearchTexts SearchCatalogue::MakeTexts(const ProjectorRecord& model) const {
  ModelSearchTexts texts;
  texts.label = LowerAscii(model.Label);
  texts.ref = LowerAscii(model.Ref);
  texts.model = LowerAscii(model.Model3DName);
  if (const LookupItem* brand = snapshot_->FindBrand(model.IdBrand)) texts.brand = LowerAscii(brand->Label);
  if (const SeriesItem* series = snapshot_->FindSeries(model.IdSerie)) texts.series = LowerAscii(series->Label);
  return texts;
}

LensSearchTexts SearchCatalogue::MakeTexts(const LensRecord& lens) const {
  LensSearchTexts texts;
  texts.name = LowerAscii(LensDisplayName(lens));
  texts.ref = LowerAscii(lens.Ref);
  texts.model = LowerAscii(lens.Model3DName);
  if (const LookupItem* type = snapshot_->FindLensType(lens.IdLensType)) {
    texts.type = LowerAscii(type->Label);
    // Tells a type whose label is empty from a type the snapshot does not have; the text alone is
    // empty in both cases.
    texts.hasType = true;
  }
  return texts;
}

AccessorySearchTexts SearchCatalogue::MakeTexts(const AccessoryRecord& accessory) const {
  return AccessorySearchTexts{LowerAscii(accessory.Label), LowerAscii(accessory.Ref), LowerAscii(accessory.Model3DName)};
}

const ModelSearchTexts& SearchCatalogue::Texts(const ProjectorRecord& model) {
  return Memo(snapshot_->GetProjectors(), model, modelTexts_, otherModelTexts_,
              [this](const ProjectorRecord& r) { return MakeTexts(r); });
}

const LensSearchTexts& SearchCatalogue::Texts(const LensRecord& lens) {
  return Memo(snapshot_->GetLenses(), lens, lensTexts_, otherLensTexts_,
              [this](const LensRecord& r) { return MakeTexts(r); });
}

const AccessorySearchTexts& SearchCatalogue::Texts(const AccessoryRecord& accessory) {
  return Memo(snapshot_->GetAccessories(), accessory, accessoryTexts_, otherAccessoryTexts_,
              [this](const AccessoryRecord& r) { return MakeTexts(r); });
}

// Finds the slot as Memo does but creates an empty entry, because the 54 texts are filled one at a
// time by CachedRowText and CachedCellText.
SearchCatalogue::RowTexts& SearchCatalogue::RowTextsOf(const ProjectorRecord& model) {
  const auto& projectors = snapshot_->GetProjectors();
  const long index = IndexIn(projectors, model);
  std::unique_ptr<RowTexts>* slot = nullptr;
  if (index >= 0) {
    if (rowTexts_.size() < projectors.size()) rowTexts_.resize(projectors.size());
    slot = &rowTexts_[static_cast<size_t>(index)];
  } else {
    slot = &otherRowTexts_[&model];
  }
  if (!*slot) *slot = std::make_unique<RowTexts>();
  return **slot;
}

const std::string& SearchCatalogue::CachedRowText(const ProjectorRecord& model, int32_t id) {
  static const std::string kEmpty;
  if (id < 0 || id >= kRowCount) return kEmpty;
  RowTexts& row = RowTextsOf(model);
  // The one must be 64 bits wide, since cell texts use bits 27 to 53: row 5 has bit 5 for its row
  // text and bit 32 for its cell text.
  const uint64_t bit = uint64_t{1} << id;
  if ((row.known & bit) == 0) {
    row.texts[id] = SpecRowText(*this, model, id);
    // Set after the text is stored, so a call that throws leaves the text unknown and the next
    // call makes it again. An empty text counts as known.
    row.known |= bit;
  }
  return row.texts[id];
}

const std::string& SearchCatalogue::CachedCellText(const ProjectorRecord& model, int32_t id) {
  static const std::string kEmpty;
  if (id < 0 || id >= kRowCount) return kEmpty;
  RowTexts& row = RowTextsOf(model);
  const uint64_t bit = uint64_t{1} << (kRowCount + id);
  if ((row.known & bit) == 0) {
    // Works on a copy, because the memoised row text must stay without its unit.
    std::string text = CachedRowText(model, id);
    const char* unit = SpecRowUnit(id);
    // An empty text gets no unit and stays empty, so a missing value never shows as a lone unit;
    // "5000" with the unit "lm" would become "5000 lm".
    if (!text.empty() && unit[0] != '\0') {
      text += ' ';
      text += unit;
    }
    row.texts[kRowCount + id] = std::move(text);
    row.known |= bit;
  }
  return row.texts[kRowCount + id];
}

int32_t SearchCatalogue::CellTextId(const ProjectorRecord& model, int32_t id) {
  if (id < 0 || id >= kRowCount) return -1;
  const auto& projectors = snapshot_->GetProjectors();
  const long index = IndexIn(projectors, model);
  int32_t* slot = nullptr;
  if (index >= 0) {
    // One flat table with 27 entries per model: row 5 of the model at index 3 is at 3 * 27 + 5 =
    // 86. It is filled with -1 once, on the first call for a snapshot model.
    if (cellTextIds_.size() != projectors.size() * kRowCount) cellTextIds_.assign(projectors.size() * kRowCount, -1);
    slot = &cellTextIds_[static_cast<size_t>(index) * kRowCount + static_cast<size_t>(id)];
  } else {
    slot = &RowTextsOf(model).cellTextIds[id];
  }
  if (*slot < 0) {
    const std::string& text = CachedCellText(model, id);
    // The proposed id is the number of texts so far, so the first distinct text gets 0 and the
    // next new one 1. For a text already present, try_emplace changes nothing and returns the
    // existing id. The view key and the pointer stored below both refer to the memoised string,
    // which must therefore never be changed or freed earlier.
    const auto [found, added] = cellTextIdOf_[id].try_emplace(std::string_view(text), static_cast<int32_t>(cellTexts_[id].size()));
    // Appending only new texts keeps each text at the position equal to its id, which CellTextOf
    // relies on.
    if (added) cellTexts_[id].push_back(&text);
    *slot = found->second;
  }
  return *slot;
}

const std::string& SearchCatalogue::CellTextOf(int32_t id, int32_t textId) const {
  static const std::string kEmpty;
  if (id < 0 || id >= kRowCount || textId < 0 || static_cast<size_t>(textId) >= cellTexts_[id].size()) return kEmpty;
  return *cellTexts_[id][static_cast<size_t>(textId)];
}

int32_t SearchCatalogue::NameRank(const ProjectorRecord& model) {
  const auto& projectors = snapshot_->GetProjectors();
  const long index = IndexIn(projectors, model);
  if (index < 0) return -1;
  if (nameRanks_.size() != projectors.size()) {
    std::vector<const std::string*> names(projectors.size());
    // Filling the memo for later models does not move earlier texts, so the pointers collected
    // here stay valid through the sort.
    for (size_t i = 0; i < projectors.size(); ++i) names[i] = &CachedRowText(projectors[i], 0);
    std::vector<int32_t> order(projectors.size());
    std::iota(order.begin(), order.end(), 0);
    // The order of equal names is left open by this sort, which does no harm because they receive
    // the same rank below.
    std::sort(order.begin(), order.end(), [&names](int32_t a, int32_t b) { return CompareNoCase(*names[a], *names[b]) < 0; });
    nameRanks_.assign(projectors.size(), 0);
    int32_t rank = 0;
    // Starts at 1 because the first model in the order already has rank 0. A rank is the position
    // where its name first occurs: "a", "B", "b", "c" get 0, 1, 1, 3. The gaps do not matter, as
    // ranks are only compared.
    for (size_t k = 1; k < order.size(); ++k) {
      if (CompareNoCase(*names[order[k - 1]], *names[order[k]]) != 0) rank = static_cast<int32_t>(k);
      nameRanks_[order[k]] = rank;
    }
  }
  return nameRanks_[static_cast<size_t>(index)];
}

}  // namespace vellum_core
