// Lookups of a loaded snapshot: one index probe and a vector access each; no SQL.
#include <algorithm>

#include "catalogue/projector_database.h"

namespace vellum_core {
namespace {

// Packs two ids into one 64-bit key, the first in the high half and the second in the low half, so
// order counts: (2, 5) gives 0x0000000200000005 while (5, 2) gives 0x0000000500000002.
uint64_t PairKey(int32_t a, int32_t b) {
  // Each id passes through uint32_t first because a negative int32_t widened directly would be
  // sign-extended, and a second id of -1 would then overwrite the first id's half with ones.
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// The index maps a key to a position in `records`, and that position is used without a bounds
// check, so the two must be kept in step. The returned pointer refers into the vector: it is not
// owned by the caller and ends with the vector's storage.
template <typename Record, typename Key>
const Record* FindIn(const std::vector<Record>& records, const std::unordered_map<Key, size_t>& index, Key key) {
  const auto it = index.find(key);
  return it == index.end() ? nullptr : &records[it->second];
}

// An unknown key gives an empty list rather than an error. The records come in the order in which
// the index holds their positions, and the pointers have the same lifetime as those of FindIn.
template <typename Record, typename Key>
std::vector<const Record*> ListIn(const std::vector<Record>& records,
                                  const std::unordered_map<Key, std::vector<size_t>>& index, const Key& key) {
  std::vector<const Record*> result;
  const auto it = index.find(key);
  if (it == index.end()) return result;
  result.reserve(it->second.size());
  for (size_t position : it->second) result.push_back(&records[position]);
  return result;
}

}  // namespace

// This finder and its siblings return null for an id without a row, so an id field left at its
// default still needs a null check.
const LookupItem* ProjectorDatabase::FindBrand(int32_t id) const { return FindIn(brands_, brandIndex_, id); }
const SeriesItem* ProjectorDatabase::FindSeries(int32_t id) const { return FindIn(series_, seriesIndex_, id); }
const LookupItem* ProjectorDatabase::FindChassisColor(int32_t id) const {
  return FindIn(chassisColors_, chassisColorIndex_, id);
}
const LookupItem* ProjectorDatabase::FindLensMounting(int32_t id) const {
  return FindIn(lensMountings_, lensMountingIndex_, id);
}
const LookupItem* ProjectorDatabase::FindChipTechnology(int32_t id) const {
  return FindIn(chipTechnologies_, chipTechnologyIndex_, id);
}
const LookupItem* ProjectorDatabase::FindLampType(int32_t id) const { return FindIn(lampTypes_, lampTypeIndex_, id); }
const LookupItem* ProjectorDatabase::FindLensType(int32_t id) const { return FindIn(lensTypes_, lensTypeIndex_, id); }
const LookupItem* ProjectorDatabase::FindFrameType(int32_t id) const { return FindIn(frameTypes_, frameTypeIndex_, id); }
const LookupItem* ProjectorDatabase::FindAccessoryType(int32_t id) const {
  return FindIn(accessoryTypes_, accessoryTypeIndex_, id);
}
const ProjectorRecord* ProjectorDatabase::FindProjector(int32_t id) const {
  return FindIn(projectors_, projectorIndex_, id);
}
const LensRecord* ProjectorDatabase::FindLens(int32_t id) const { return FindIn(lenses_, lensIndex_, id); }
const AccessoryRecord* ProjectorDatabase::FindAccessory(int32_t id) const {
  return FindIn(accessories_, accessoryIndex_, id);
}
const AccessoryFrameRecord* ProjectorDatabase::FindAccessoryFrame(int32_t id) const {
  return FindIn(accessoryFrames_, accessoryFrameIndex_, id);
}
const PbrMaterialRecord* ProjectorDatabase::FindPbrMaterial(int32_t id) const {
  return FindIn(pbrMaterials_, pbrMaterialIndex_, id);
}

const RelationRecord* ProjectorDatabase::FindRelation(int32_t idProjector, int32_t idLens) const {
  return FindIn(relations_, relationByPair_, PairKey(idProjector, idLens));
}

// The first relation flagged as default wins if several are. A projector that has relations but no
// flagged one gives null, the same as an unknown projector.
const RelationRecord* ProjectorDatabase::GetDefaultRelation(int32_t idProjector) const {
  const auto it = relationsByProjector_.find(idProjector);
  if (it == relationsByProjector_.end()) return nullptr;
  for (size_t position : it->second) {
    if (relations_[position].IsDefault) return &relations_[position];
  }
  return nullptr;
}

std::vector<const RelationAccessoryRecord*> ProjectorDatabase::GetRelationAccessories(int32_t idProjector,
                                                                                      int32_t idLens) const {
  return ListIn(relationAccessories_, relationAccessoriesByPair_, PairKey(idProjector, idLens));
}

std::vector<const ProjectorAccessoryRecord*> ProjectorDatabase::GetProjectorAccessories(int32_t idProjector) const {
  return ListIn(projectorAccessories_, projectorAccessoriesByProjector_, idProjector);
}

std::vector<const RelationAccessoryConflictRecord*> ProjectorDatabase::GetConflicts(int32_t idProjector,
                                                                                    int32_t idLens) const {
  return ListIn(conflicts_, conflictsByPair_, PairKey(idProjector, idLens));
}

// Returns the type of the first matching conflict, or 0 when the pair has none for this accessory.
int32_t ProjectorDatabase::GetAccessoryConflict(int32_t idProjector, int32_t idLens, int32_t idAccessory) const {
  for (const RelationAccessoryConflictRecord* conflict : GetConflicts(idProjector, idLens)) {
    if (conflict->IdAccessory == idAccessory) return conflict->ConflictType;
  }
  return 0;
}

std::vector<const LensRecord*> ProjectorDatabase::GetLensesForProjector(int32_t idProjector) const {
  std::vector<const LensRecord*> result;
  const auto it = relationsByProjector_.find(idProjector);
  if (it == relationsByProjector_.end()) return result;
  // The sort works on a copy, since the index's own order is what GetDefaultRelation and
  // GetRelationsOfProjector walk.
  std::vector<size_t> positions = it->second;
  // Lower values come first, and the stable sort keeps index order among equals: positions 4, 7, 9
  // with priorities 3, 0, 3 come out as 7, 4, 9.
  std::stable_sort(positions.begin(), positions.end(), [this](size_t a, size_t b) {
    return relations_[a].PriorityLensesRange < relations_[b].PriorityLensesRange;
  });
  result.reserve(positions.size());
  for (size_t position : positions) {
    // A relation whose lens has no record is skipped, so this list can be shorter than that of
    // GetRelationsOfProjector, and its order can differ; don't match the two by position.
    if (const LensRecord* lens = FindLens(relations_[position].IdLens)) result.push_back(lens);
  }
  return result;
}

std::vector<const RelationRecord*> ProjectorDatabase::GetRelationsOfProjector(int32_t idProjector) const {
  std::vector<const RelationRecord*> result;
  const auto it = relationsByProjector_.find(idProjector);
  if (it == relationsByProjector_.end()) return result;
  result.reserve(it->second.size());
  for (size_t position : it->second) result.push_back(&relations_[position]);
  return result;
}

// The name must match exactly, case included. A slot is identified by its SlotIndex field, not by
// its place in this list.
std::vector<const Model3DMaterialSlot*> ProjectorDatabase::GetMaterialSlots(const std::string& model3DName) const {
  return ListIn(model3DMaterials_, materialSlotsByName_, model3DName);
}

}  // namespace vellum_core
