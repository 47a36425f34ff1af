// ProjectorDatabase: the in-memory snapshot of the catalogue. Built for one catalogue file, loaded
// once through one connection into record vectors with hash indices, read-only afterwards (only its
// geometry cache grows). Lookups return a pointer into the snapshot, or null.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue_connection.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/database_manifest.h"
#include "catalogue/model3d_geometry.h"
#include "catalogue/schema_version.h"

namespace vellum_core {

// Outcome of the last load.
constexpr int32_t kDatabaseStatusOk = 0;             // loaded, or not yet loaded
constexpr int32_t kDatabaseStatusNotFound = 1;       // no connection: missing file, or a plain file SQLite refused
constexpr int32_t kDatabaseStatusSchemaRefused = 2;  // schema major other than 1
constexpr int32_t kDatabaseStatusUnreadable = 3;     // undecipherable file, or content that is not a readable database

class ProjectorDatabase {
 public:
  // An empty snapshot for the catalogue at `path`; opens nothing.
  explicit ProjectorDatabase(std::filesystem::path path);
  ProjectorDatabase(const ProjectorDatabase&) = delete;
  ProjectorDatabase& operator=(const ProjectorDatabase&) = delete;

  // The only way to open the catalogue: read-only, a plain file in place or an in-memory database over
  // the decrypted image (cached unless `cacheUse` says Private). Null on any failure, with the reason
  // in `why` when given ("no catalogue key material is available to decipher it", "it cannot be
  // deciphered with the configured key: ...", "its packed content is refused: ", ...). A folder, FIFO,
  // device or file over kMaxCatalogueFileBytes is refused before SQLite or the cipher opens it ("it
  // is a FIFO, not a regular file", ...), and a file cut short says so ("it is cut short: ...", not
  // whole cipher blocks or no whole database header). Logs nothing. A `stop` that answers true
  // ends the opening after the deciphering or the unpacking ("its read was stopped") and, on the
  // connection, interrupts its statements (CatalogueConnection::StopWhen).
  // Any thread; the caller owns the connection.
  static std::unique_ptr<CatalogueConnection> OpenConnection(const std::filesystem::path& path,
                                                              std::string* why = nullptr,
                                                              ImageCacheUse cacheUse = ImageCacheUse::Shared,
                                                              const CatalogueStopRequest& stop = {});

  // Reads the catalogue file at `path` as Load does (deciphered with the configured key, unpacked,
  // schema and record-table checks, every table) into a snapshot of its own that is then dropped,
  // without the shared image cache and without a console line. False with the reason in `why`
  // (when given). A `stop` that answers true ends the check as a failure ("its read was stopped"),
  // soon: it is asked after the deciphering and the unpacking, and every block of SQLite steps
  // while the tables are read. Any thread.
  static bool CheckFile(const std::filesystem::path& path, std::string* why, const CatalogueStopRequest& stop = {});

  // Reads every table and builds the indices. False leaves the snapshot empty with status 1, 2 or 3
  // and writes one console line "[Projector] database <path> cannot be read: <reason>". Runs once,
  // before the snapshot is shared.
  bool Load();
  // Empties records, indices, manifest, status and schema; the geometry cache keeps its entries.
  void Clear();

  const std::filesystem::path& GetPath() const { return path_; }
  const DatabaseManifest& GetManifest() const { return manifest_; }  // loading leaves it empty
  bool IsLoaded() const { return loaded_; }
  int32_t GetStatus() const { return status_; }
  const SchemaVersion& GetSchema() const { return schema_; }

  // Whole record vectors, in the order of their load statements.
  const std::vector<LookupItem>& GetBrands() const { return brands_; }
  const std::vector<SeriesItem>& GetSeries() const { return series_; }
  const std::vector<LookupItem>& GetChassisColors() const { return chassisColors_; }
  const std::vector<LookupItem>& GetLensMountings() const { return lensMountings_; }
  const std::vector<LookupItem>& GetChipTechnologies() const { return chipTechnologies_; }
  const std::vector<LookupItem>& GetLampTypes() const { return lampTypes_; }
  const std::vector<LookupItem>& GetLensTypes() const { return lensTypes_; }
  const std::vector<LookupItem>& GetAccessoryTypes() const { return accessoryTypes_; }
  const std::vector<LookupItem>& GetFrameTypes() const { return frameTypes_; }
  const std::vector<ProjectorRecord>& GetProjectors() const { return projectors_; }
  const std::vector<LensRecord>& GetLenses() const { return lenses_; }
  const std::vector<RelationRecord>& GetRelations() const { return relations_; }
  const std::vector<AccessoryRecord>& GetAccessories() const { return accessories_; }
  const std::vector<RelationAccessoryRecord>& GetAllRelationAccessories() const { return relationAccessories_; }
  const std::vector<ProjectorAccessoryRecord>& GetAllProjectorAccessories() const { return projectorAccessories_; }
  const std::vector<AccessoryFrameRecord>& GetAccessoryFrames() const { return accessoryFrames_; }
  const std::vector<RelationAccessoryConflictRecord>& GetAllConflicts() const { return conflicts_; }
  const std::vector<PbrMaterialRecord>& GetPbrMaterials() const { return pbrMaterials_; }
  const std::vector<Model3DMaterialSlot>& GetModel3DMaterials() const { return model3DMaterials_; }

  // Finders by id: the record, or null. With duplicate ids the row later in vector order answers.
  const LookupItem* FindBrand(int32_t idBrand) const;
  const SeriesItem* FindSeries(int32_t idSerie) const;
  const LookupItem* FindChassisColor(int32_t idChassisColor) const;
  const LookupItem* FindLensMounting(int32_t idLensMounting) const;
  const LookupItem* FindChipTechnology(int32_t idChipTechnology) const;
  const LookupItem* FindLampType(int32_t idLampType) const;
  const LookupItem* FindLensType(int32_t idLensType) const;
  const LookupItem* FindFrameType(int32_t idFrameType) const;
  const LookupItem* FindAccessoryType(int32_t idAccessoryType) const;
  const ProjectorRecord* FindProjector(int32_t idProjector) const;
  const LensRecord* FindLens(int32_t idLens) const;
  const AccessoryRecord* FindAccessory(int32_t idAccessory) const;
  const AccessoryFrameRecord* FindAccessoryFrame(int32_t idAccessory) const;
  const PbrMaterialRecord* FindPbrMaterial(int32_t idPbrMaterial) const;

  // Pair and list queries; lists are new vectors of pointers into the snapshot.
  const RelationRecord* FindRelation(int32_t idProjector, int32_t idLens) const;
  // The projector's first relation (IdLens ascending) marked default; null when none.
  const RelationRecord* GetDefaultRelation(int32_t idProjector) const;
  std::vector<const RelationAccessoryRecord*> GetRelationAccessories(int32_t idProjector, int32_t idLens) const;
  std::vector<const ProjectorAccessoryRecord*> GetProjectorAccessories(int32_t idProjector) const;
  std::vector<const RelationAccessoryConflictRecord*> GetConflicts(int32_t idProjector, int32_t idLens) const;
  // ConflictType of the pair's first conflict row naming the accessory: 0 none, 1 shadow, 2 body.
  int32_t GetAccessoryConflict(int32_t idProjector, int32_t idLens, int32_t idAccessory) const;
  // The projector's lenses, stably sorted by PriorityLensesRange; relations whose lens is missing are
  // left out.
  std::vector<const LensRecord*> GetLensesForProjector(int32_t idProjector) const;
  // The projector's relations in catalogue order, found through the index; empty when none.
  std::vector<const RelationRecord*> GetRelationsOfProjector(int32_t idProjector) const;
  // Material slots of a model (name compared byte for byte), SlotIndex ascending.
  std::vector<const Model3DMaterialSlot*> GetMaterialSlots(const std::string& model3DName) const;

  // Geometry of a catalogue model, read on first request through a fresh connection and kept in the
  // snapshot's cache (also an absence). Null for an empty name or an unreadable model. Any thread.
  const Model3DGeometry* GetModel3DGeometry(const std::string& model3DName) const;
  // True when the cache already holds an entry (a geometry or an absence) for the name.
  bool IsModel3DGeometryCached(const std::string& model3DName) const;
  // Reads a catalogue picture; false for an id of 0 or less, a missing row or empty data (the blob is
  // then unchanged). Any thread.
  bool LoadTexture(int32_t idTexture, TextureBlob& blob) const;

 private:
  // Load without its console line: false with the reason in `why`.
  bool LoadQuietly(ImageCacheUse cacheUse, std::string& why);
  bool LoadAll(ImageCacheUse cacheUse, std::string& why);
  void BuildIndices();

  using IdIndex = std::unordered_map<int32_t, size_t>;
  using PairIndex = std::unordered_map<uint64_t, size_t>;
  using IdListIndex = std::unordered_map<int32_t, std::vector<size_t>>;
  using PairListIndex = std::unordered_map<uint64_t, std::vector<size_t>>;

  std::filesystem::path path_;
  DatabaseManifest manifest_;
  bool loaded_ = false;
  int32_t status_ = kDatabaseStatusOk;
  SchemaVersion schema_;

  std::vector<LookupItem> brands_;
  std::vector<SeriesItem> series_;
  std::vector<LookupItem> chassisColors_;
  std::vector<LookupItem> lensMountings_;
  std::vector<LookupItem> chipTechnologies_;
  std::vector<LookupItem> lampTypes_;
  std::vector<LookupItem> lensTypes_;
  std::vector<LookupItem> accessoryTypes_;
  std::vector<LookupItem> frameTypes_;
  std::vector<ProjectorRecord> projectors_;
  std::vector<LensRecord> lenses_;
  std::vector<RelationRecord> relations_;
  std::vector<AccessoryRecord> accessories_;
  std::vector<RelationAccessoryRecord> relationAccessories_;
  std::vector<ProjectorAccessoryRecord> projectorAccessories_;
  std::vector<AccessoryFrameRecord> accessoryFrames_;
  std::vector<RelationAccessoryConflictRecord> conflicts_;
  std::vector<PbrMaterialRecord> pbrMaterials_;
  std::vector<Model3DMaterialSlot> model3DMaterials_;

  IdIndex brandIndex_, seriesIndex_, chassisColorIndex_, lensMountingIndex_, chipTechnologyIndex_, lampTypeIndex_,
      lensTypeIndex_, accessoryTypeIndex_, frameTypeIndex_;
  IdIndex projectorIndex_, lensIndex_, accessoryIndex_, accessoryFrameIndex_, pbrMaterialIndex_;
  PairIndex relationByPair_;
  IdListIndex relationsByProjector_;
  PairListIndex relationAccessoriesByPair_;
  IdListIndex projectorAccessoriesByProjector_;
  PairListIndex conflictsByPair_;
  std::unordered_map<std::string, std::vector<size_t>> materialSlotsByName_;

  std::shared_ptr<Model3DGeometryCache> geometryCache_;
  CatalogueStopRequest stop_;  // ends a check's read (CheckFile); empty for loads
};

// The development location of a plain catalogue in the source tree ("vellum-core-cpp/data/db/
// projectors.db"); empty unless the build has the development fallbacks switched on.
std::filesystem::path DefaultDatabasePath();

// Reads one model through a fresh connection on the snapshot's path; null when it cannot be read.
std::unique_ptr<Model3DGeometry> ReadModel3D(const ProjectorDatabase& snapshot, const std::string& model3DName);

}  // namespace vellum_core
