// What the catalogue has for a projector, lens or frame model: whether a 3D model exists and of which
// kind, its polygon count, the catalogue material that colours it and, for a lens, which material
// slots carry which material. Results carry numeric status codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/projector_database.h"

namespace vellum_core {

// Material status codes.
constexpr int32_t kMaterialOwn = 7;              // the record's material, with a Label
constexpr int32_t kMaterialNone = 8;             // the record's IdPbrMaterial is 0 or below
constexpr int32_t kMaterialMissing = 9;          // no PbrMaterial row has that id
constexpr int32_t kMaterialUnlabelled = 10;      // the material's Label is empty
constexpr int32_t kMaterialLensBody = 11;        // lens: the catalogue material "LensBody"
constexpr int32_t kMaterialLensOwn = 12;         // lens: its own material, with a Label
constexpr int32_t kMaterialLensUnlabelled = 13;  // lens: its own material has an empty Label
constexpr int32_t kMaterialLensNone = 14;        // lens: no usable own material
constexpr int32_t kMaterialPerSlot = 15;         // lens: materials come per slot

// Slot status codes.
constexpr int32_t kSlotsNotDescribed = 16;
constexpr int32_t kSlotsUsed = 17;
constexpr int32_t kSlotsNoneUsed = 18;
constexpr int32_t kSlotsFaceMaterialsMismatch = 19;
constexpr int32_t kSlotsProcedural = 20;
constexpr int32_t kSlotsNoGeometry = 21;

// Per-slot status codes.
constexpr int32_t kSlotOffMaterial = 22;
constexpr int32_t kSlotOnMaterial = 23;
constexpr int32_t kSlotMaterialUnusable = 24;
constexpr int32_t kSlotUnused = 25;
constexpr int32_t kSlotUnrecognised = 26;

// Lens choice codes.
constexpr int32_t kLensChoiceAskedRelation = 1;
constexpr int32_t kLensChoiceDefaultNoneAsked = 2;
constexpr int32_t kLensChoiceDefaultInstead = 3;
constexpr int32_t kLensChoiceAskedWithoutRelation = 4;
constexpr int32_t kLensChoiceNone = 5;
constexpr int32_t kLensChoiceLensMissing = 6;

struct ModelAssetSlot {
  int32_t slotIndex = 0;
  std::string slotName;
  int32_t offMaterialId = 0;
  int32_t onMaterialId = 0;
  int32_t faceCount = 0;
  bool used = false;
  int32_t resolvedMaterialId = 0;
  int32_t slotStatus = 0;
};

struct ModelAssetInfo {
  std::string modelName;
  bool hasPolygons = false;
  bool procedural = false;
  uint32_t polygonCount = 0;
  int32_t materialId = 0;
  int32_t materialStatus = 0;
  int32_t slotStatus = 0;
  std::vector<ModelAssetSlot> slots;
  int32_t polygonsWithoutSlot = 0;

  // True when any slot entry is used.
  bool HasUsedSlot() const;
};

struct ProjectorLensModelInfo {
  int32_t projectorId = 0;
  bool projectorFound = false;
  int32_t requestedLensId = 0;
  int32_t resolvedLensId = 0;
  int32_t lensChoice = 0;
  bool lensFound = false;
  bool lit = false;
  ModelAssetInfo projectorAsset;
  ModelAssetInfo lensAsset;
};

// IdPbrMaterial of the first PbrMaterial row (IdPbrMaterial order) labelled exactly "LensBody",
// "LensOff" or "LensOn"; 0 when none.
int32_t FindLensBodyMaterial(const ProjectorDatabase& database);
int32_t FindLensOffMaterial(const ProjectorDatabase& database);
int32_t FindLensOnMaterial(const ProjectorDatabase& database);

// Material and geometry of a projector body or a frame accessory (slot status 16).
ModelAssetInfo DescribeProjectorModel(const ProjectorDatabase& database, const ProjectorRecord& projector);
ModelAssetInfo DescribeAccessoryModel(const ProjectorDatabase& database, const AccessoryRecord& accessory);

// Material, geometry and material slots ("LensOn", "LensOff") of a lens; `lit` picks the on material.
ModelAssetInfo DescribeLensMaterialSlots(const ProjectorDatabase& database, const LensRecord& lens, bool lit);

// The projector's asset, the lens chosen for it (asked, default or none) and that lens's asset.
ProjectorLensModelInfo GetProjectorLensModelInfo(const ProjectorDatabase& database, int32_t idProjector,
                                                 int32_t idLens, bool lit);

}  // namespace vellum_core
