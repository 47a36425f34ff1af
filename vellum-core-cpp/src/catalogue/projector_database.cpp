// Snapshot life cycle: construction, clearing, loading (through the table loader) and the indices.
#include "catalogue/projector_database.h"

#include <new>

#include "catalogue/catalogue_log.h"

namespace vellum_core {
namespace {

// Each id passes through uint32_t first, because widening a negative id directly would extend its
// sign over the upper half. The pair (2, 5) gives 0x0000000200000005 and (1, -1) gives
// 0x00000001FFFFFFFF.
uint64_t PairKey(int32_t a, int32_t b) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// Stores positions, so the vector must not be reordered or shortened afterwards. Assignment
// through the subscript lets a later duplicate id replace an earlier one.
template <typename Record, typename KeyOf>
void IndexPositions(const std::vector<Record>& records, std::unordered_map<int32_t, size_t>& index, KeyOf keyOf) {
  index.clear();
  index.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) index[keyOf(records[i])] = i;
}

void IndexLookupItems(const std::vector<LookupItem>& items, std::unordered_map<int32_t, size_t>& index) {
  IndexPositions(items, index, [](const LookupItem& item) { return item.id; });
}

}  // namespace

ProjectorDatabase::ProjectorDatabase(std::filesystem::path path)
    : path_(std::move(path)), geometryCache_(std::make_shared<Model3DGeometryCache>()) {}

// The path, the geometry cache and the stop request are left alone. The stop request has to
// survive, since CheckFile sets it before LoadQuietly, which begins by calling this. A new record
// vector or index must be added here, or a failed load would leave its rows behind.
void ProjectorDatabase::Clear() {
  manifest_ = DatabaseManifest{};
  loaded_ = false;
  status_ = kDatabaseStatusOk;
  schema_ = SchemaVersion{};
  brands_.clear();
  series_.clear();
  chassisColors_.clear();
  lensMountings_.clear();
  chipTechnologies_.clear();
  lampTypes_.clear();
  lensTypes_.clear();
  accessoryTypes_.clear();
  frameTypes_.clear();
  projectors_.clear();
  lenses_.clear();
  relations_.clear();
  accessories_.clear();
  relationAccessories_.clear();
  projectorAccessories_.clear();
  accessoryFrames_.clear();
  conflicts_.clear();
  pbrMaterials_.clear();
  model3DMaterials_.clear();
  for (IdIndex* index : {&brandIndex_, &seriesIndex_, &chassisColorIndex_, &lensMountingIndex_, &chipTechnologyIndex_,
                         &lampTypeIndex_, &lensTypeIndex_, &accessoryTypeIndex_, &frameTypeIndex_, &projectorIndex_,
                         &lensIndex_, &accessoryIndex_, &accessoryFrameIndex_, &pbrMaterialIndex_}) {
    index->clear();
  }
  relationByPair_.clear();
  relationsByProjector_.clear();
  relationAccessoriesByPair_.clear();
  projectorAccessoriesByProjector_.clear();
  conflictsByPair_.clear();
  materialSlotsByName_.clear();
}

bool ProjectorDatabase::Load() {
  std::string why;
  if (LoadQuietly(ImageCacheUse::Shared, why)) return true;
  // One line per failed load; the shared handle keeps a failed load until the file changes.
  LogCatalogueLine("[Projector] database " + path_.string() + " cannot be read: " + why);
  return false;
}

// The probe is a local of the try block, so its records are freed before the result is reported.
// The handlers here also cover what LoadQuietly cannot catch itself, such as a failure to
// construct the probe.
bool ProjectorDatabase::CheckFile(const std::filesystem::path& path, std::string* why,
                                  const CatalogueStopRequest& stop) {
  std::string reason;
  bool ok = false;
  try {
    ProjectorDatabase probe(path);
    // The stop request must be in place before the load starts, as the load takes no such
    // argument.
    probe.stop_ = stop;
    ok = probe.LoadQuietly(ImageCacheUse::Private, reason);
  } catch (const std::bad_alloc&) {
    reason = "there is not enough memory to read it";
  } catch (const std::exception& failure) {
    reason = std::string("it could not be read: ") + failure.what();
  }
  if (!ok && why) *why = reason;
  return ok;
}

bool ProjectorDatabase::LoadQuietly(ImageCacheUse cacheUse, std::string& why) {
  Clear();
  bool ok = false;
  int32_t failedStatus = kDatabaseStatusUnreadable;
  SchemaVersion failedSchema;
  try {
    ok = LoadAll(cacheUse, why);
    // Both values are copied now because the Clear on the failure path resets them.
    failedStatus = status_;
    failedSchema = schema_;
    // Indexing stays inside the try block, so running out of memory here fails the load as a whole
    // instead of leaving records with partial indices.
    if (ok) BuildIndices();
  } catch (const std::bad_alloc&) {
    // Out of memory while reading: the load fails like an unreadable catalogue.
    ok = false;
    failedStatus = kDatabaseStatusUnreadable;
    why = "there is not enough memory to read it";
  } catch (const std::exception& failure) {
    ok = false;
    failedStatus = kDatabaseStatusUnreadable;
    why = std::string("it could not be read: ") + failure.what();
  }
  // Clearing comes first and the status second, since Clear sets the status back to OK. The schema
  // is restored only for a refused version, so that callers can still tell which version was
  // found.
  if (!ok) {
    Clear();
    status_ = failedStatus;
    if (failedStatus == kDatabaseStatusSchemaRefused) schema_ = failedSchema;
    return false;
  }
  loaded_ = true;
  return true;
}

// Expects freshly cleared indices. IndexPositions empties its own target, but the list indices
// below are only appended to, so a second run without Clear would enter each position twice.
void ProjectorDatabase::BuildIndices() {
  IndexLookupItems(brands_, brandIndex_);
  IndexPositions(series_, seriesIndex_, [](const SeriesItem& item) { return item.IdSerie; });
  IndexLookupItems(chassisColors_, chassisColorIndex_);
  IndexLookupItems(lensMountings_, lensMountingIndex_);
  IndexLookupItems(chipTechnologies_, chipTechnologyIndex_);
  IndexLookupItems(lampTypes_, lampTypeIndex_);
  IndexLookupItems(lensTypes_, lensTypeIndex_);
  IndexLookupItems(accessoryTypes_, accessoryTypeIndex_);
  IndexLookupItems(frameTypes_, frameTypeIndex_);
  IndexPositions(projectors_, projectorIndex_, [](const ProjectorRecord& r) { return r.IdProjector; });
  IndexPositions(lenses_, lensIndex_, [](const LensRecord& r) { return r.IdLens; });
  IndexPositions(accessories_, accessoryIndex_, [](const AccessoryRecord& r) { return r.IdAccessory; });
  IndexPositions(accessoryFrames_, accessoryFrameIndex_, [](const AccessoryFrameRecord& r) { return r.IdAccessory; });
  IndexPositions(pbrMaterials_, pbrMaterialIndex_, [](const PbrMaterialRecord& r) { return r.IdPbrMaterial; });

  relationByPair_.reserve(relations_.size());
  // If a projector and lens pair occurs twice, the pair index keeps the later row while the
  // projector's list holds both. Positions are appended in ascending order, so each list keeps the
  // order of the loaded rows.
  for (size_t i = 0; i < relations_.size(); ++i) {
    const RelationRecord& r = relations_[i];
    relationByPair_[PairKey(r.IdProjector, r.IdLens)] = i;
    relationsByProjector_[r.IdProjector].push_back(i);
  }
  for (size_t i = 0; i < relationAccessories_.size(); ++i) {
    const RelationAccessoryRecord& r = relationAccessories_[i];
    relationAccessoriesByPair_[PairKey(r.IdProjector, r.IdLens)].push_back(i);
  }
  for (size_t i = 0; i < projectorAccessories_.size(); ++i) {
    projectorAccessoriesByProjector_[projectorAccessories_[i].IdProjector].push_back(i);
  }
  // Appending in row order matters to GetAccessoryConflict, which answers with the pair's first
  // row that names the accessory.
  for (size_t i = 0; i < conflicts_.size(); ++i) {
    const RelationAccessoryConflictRecord& r = conflicts_[i];
    conflictsByPair_[PairKey(r.IdProjector, r.IdLens)].push_back(i);
  }
  for (size_t i = 0; i < model3DMaterials_.size(); ++i) {
    materialSlotsByName_[model3DMaterials_[i].Model3DName].push_back(i);
  }
}

std::filesystem::path DefaultDatabasePath() {
#if defined(KESTROVE_DEV_FALLBACKS) && defined(KESTROVE_SOURCE_DIR)
  // The path constructor is needed because the slash operator joins paths, not two plain string
  // literals.
  return std::filesystem::path(KESTROVE_SOURCE_DIR) / "vellum-core-cpp" / "data" / "db" / "projectors.db";
#else
  return {};
#endif
}

}  // namespace vellum_core
