// Model asset descriptions over a loaded snapshot and its geometry cache.
#include "catalogue/model_asset_info.h"

namespace vellum_core {
namespace {

// Compares labels exactly, case included, by a scan on every call. The 0 for no match works as "no
// material" because callers accept only ids above 0.
int32_t FindMaterialLabelled(const ProjectorDatabase& database, const char* label) {
  for (const PbrMaterialRecord& material : database.GetPbrMaterials()) {
    if (material.Label == label) return material.IdPbrMaterial;
  }
  return 0;
}

bool HasLabelledMaterial(const ProjectorDatabase& database, int32_t id) {
  if (id <= 0) return false;
  const PbrMaterialRecord* material = database.FindPbrMaterial(id);
  return material != nullptr && !material->Label.empty();
}

// Steps shared by projector and accessory records.
ModelAssetInfo DescribeRecordModel(const ProjectorDatabase& database, int32_t idPbrMaterial,
                                   const std::string& model3DName) {
  ModelAssetInfo info;
  // Three failures stay distinct here: no id given, an id without a row, and a row with an empty
  // Label. In each of them materialId keeps its default 0.
  if (idPbrMaterial <= 0) {
    info.materialStatus = kMaterialNone;
  } else if (const PbrMaterialRecord* material = database.FindPbrMaterial(idPbrMaterial)) {
    if (material->Label.empty()) {
      info.materialStatus = kMaterialUnlabelled;
    } else {
      info.materialStatus = kMaterialOwn;
      info.materialId = idPbrMaterial;
    }
  } else {
    info.materialStatus = kMaterialMissing;
  }
  info.modelName = model3DName;
  if (!model3DName.empty()) {
    // The first request for a model may read the database. On null the polygon count stays 0 while
    // modelName stays set, so a name alone does not prove that geometry exists.
    if (const Model3DGeometry* geometry = database.GetModel3DGeometry(model3DName)) {
      info.procedural = geometry->isProcedural;
      info.hasPolygons = !geometry->isProcedural && !geometry->polygons.empty();
      info.polygonCount = static_cast<uint32_t>(geometry->polygons.size());
    }
  }
  info.slotStatus = kSlotsNotDescribed;
  // Records of this kind get no slot entries, so their whole polygon count is reported as being
  // without a slot.
  info.polygonsWithoutSlot = static_cast<int32_t>(info.polygonCount);
  return info;
}

}  // namespace

bool ModelAssetInfo::HasUsedSlot() const {
  for (const ModelAssetSlot& slot : slots) {
    if (slot.used) return true;
  }
  return false;
}

int32_t FindLensBodyMaterial(const ProjectorDatabase& database) { return FindMaterialLabelled(database, "LensBody"); }
int32_t FindLensOffMaterial(const ProjectorDatabase& database) { return FindMaterialLabelled(database, "LensOff"); }
int32_t FindLensOnMaterial(const ProjectorDatabase& database) { return FindMaterialLabelled(database, "LensOn"); }

ModelAssetInfo DescribeProjectorModel(const ProjectorDatabase& database, const ProjectorRecord& projector) {
  return DescribeRecordModel(database, projector.IdPbrMaterial, projector.Model3DName);
}

ModelAssetInfo DescribeAccessoryModel(const ProjectorDatabase& database, const AccessoryRecord& accessory) {
  return DescribeRecordModel(database, accessory.IdPbrMaterial, accessory.Model3DName);
}

// Works in two stages: first the slots are built, counted and resolved from the geometry, then one
// material for the whole lens is chosen, but only if no slot ended up used. Without a readable
// geometry the second stage still runs.
ModelAssetInfo DescribeLensMaterialSlots(const ProjectorDatabase& database, const LensRecord& lens, bool lit) {
  ModelAssetInfo info;
  info.modelName = lens.Model3DName;
  const Model3DGeometry* geometry = nullptr;
  if (info.modelName.empty()) {
    info.slotStatus = kSlotsNotDescribed;
  } else if ((geometry = database.GetModel3DGeometry(info.modelName)) == nullptr) {
    info.slotStatus = kSlotsNoGeometry;
  } else {
    info.procedural = geometry->isProcedural;
    info.hasPolygons = !geometry->isProcedural && !geometry->polygons.empty();
    info.polygonCount = static_cast<uint32_t>(geometry->polygons.size());
    const int32_t polygonCount = static_cast<int32_t>(info.polygonCount);
    bool hasNamedSlot = false;
    for (const std::string& name : geometry->materialNames) hasNamedSlot = hasNamedSlot || !name.empty();

    if (geometry->isProcedural) {
      info.slotStatus = kSlotsProcedural;
    } else if (!hasNamedSlot) {
      info.slotStatus = kSlotsNotDescribed;
      info.polygonsWithoutSlot = polygonCount;
    } else if (geometry->polygons.empty() || geometry->faceMaterials.size() != geometry->polygons.size()) {
      info.slotStatus = kSlotsFaceMaterialsMismatch;
      info.polygonsWithoutSlot = polygonCount;
    } else {
      const int32_t bodyMaterial = FindLensBodyMaterial(database);
      const int32_t offMaterial = FindLensOffMaterial(database);
      const int32_t onMaterial = FindLensOnMaterial(database);
      for (size_t i = 0; i < geometry->materialNames.size(); ++i) {
        const std::string& name = geometry->materialNames[i];
        // Unnamed materials get no entry, yet slotIndex keeps the original material index.
        // Position in `slots` and slotIndex can thus differ, which is why the counting below
        // searches by slotIndex.
        if (name.empty()) continue;
        ModelAssetSlot slot;
        slot.slotIndex = static_cast<int32_t>(i);
        slot.slotName = name;
        // The slot names do not map straight to the materials of the same name: a "LensOff" slot
        // takes the "LensBody" material and has no on material, so `lit` does not affect it. Only
        // a "LensOn" slot switches, between "LensOff" and "LensOn".
        if (name == "LensOn") {
          slot.offMaterialId = offMaterial;
          slot.onMaterialId = onMaterial;
        } else if (name == "LensOff") {
          slot.offMaterialId = bodyMaterial;
        } else {
          slot.slotStatus = kSlotUnrecognised;
        }
        info.slots.push_back(slot);
      }
      // Faces with index -1, or with the index of an unnamed material, match no entry. For names
      // {"LensOn", "LensOff", "Trim"} and faces {0, 0, 1, 2, -1} the counts become 2, 1 and 1.
      for (int32_t faceMaterial : geometry->faceMaterials) {
        for (ModelAssetSlot& slot : info.slots) {
          if (slot.slotIndex == faceMaterial) {
            ++slot.faceCount;
            break;
          }
        }
      }
      int32_t covered = 0;
      bool anyUsed = false;
      for (ModelAssetSlot& slot : info.slots) {
        // Unrecognised slots keep their face count but are neither used nor covered. In the
        // example above covered ends at 3, leaving 5 - 3 = 2 polygons without a slot.
        if (slot.slotStatus == kSlotUnrecognised) continue;
        if (slot.faceCount == 0) {
          slot.slotStatus = kSlotUnused;
          continue;
        }
        slot.used = true;
        anyUsed = true;
        covered += slot.faceCount;
        // A lit lens without an on material falls back to the off one: with on 0 and off 12,
        // material 12 applies and the status says off.
        const bool useOn = lit && slot.onMaterialId > 0;
        const int32_t applies = useOn ? slot.onMaterialId : slot.offMaterialId;
        if (HasLabelledMaterial(database, applies)) {
          slot.resolvedMaterialId = applies;
          slot.slotStatus = useOn ? kSlotOnMaterial : kSlotOffMaterial;
        } else {
          // The slot stays used although nothing resolved, so its faces still count as covered and
          // the lens still reports per-slot materials.
          slot.resolvedMaterialId = 0;
          slot.slotStatus = kSlotMaterialUnusable;
        }
      }
      info.polygonsWithoutSlot = polygonCount - covered;
      info.slotStatus = anyUsed ? kSlotsUsed : kSlotsNoneUsed;
    }
  }

  // Order of precedence: used slots, then the catalogue's "LensBody" material, then the lens's
  // own. The own material is therefore consulted only in a catalogue without a "LensBody" label.
  if (info.HasUsedSlot()) {
    info.materialId = 0;
    info.materialStatus = kMaterialPerSlot;
  } else if (const int32_t body = FindLensBodyMaterial(database); body > 0) {
    info.materialId = body;
    info.materialStatus = kMaterialLensBody;
  } else if (lens.IdPbrMaterial <= 0 || database.FindPbrMaterial(lens.IdPbrMaterial) == nullptr) {
    info.materialStatus = kMaterialLensNone;
  } else if (database.FindPbrMaterial(lens.IdPbrMaterial)->Label.empty()) {
    info.materialStatus = kMaterialLensUnlabelled;
  } else {
    info.materialId = lens.IdPbrMaterial;
    info.materialStatus = kMaterialLensOwn;
  }
  return info;
}

// Settles which lens applies through the relations, then describes it. An unknown projector
// returns early with lensChoice and resolvedLensId still 0, even when a lens was asked for.
ProjectorLensModelInfo GetProjectorLensModelInfo(const ProjectorDatabase& database, int32_t idProjector,
                                                 int32_t idLens, bool lit) {
  ProjectorLensModelInfo info;
  info.projectorId = idProjector;
  info.requestedLensId = idLens;
  info.lit = lit;
  const ProjectorRecord* projector = database.FindProjector(idProjector);
  if (projector == nullptr) return info;
  info.projectorFound = true;
  info.projectorAsset = DescribeProjectorModel(database, *projector);

  // Starts as the asked id, so a lens with no relation, on a projector with no default relation,
  // is still looked up under its own id.
  int32_t resolved = idLens;
  if (idLens > 0) {
    if (const RelationRecord* relation = database.FindRelation(idProjector, idLens)) {
      info.lensChoice = kLensChoiceAskedRelation;
      resolved = relation->IdLens;
    } else if (const RelationRecord* fallback = database.GetDefaultRelation(idProjector)) {
      info.lensChoice = kLensChoiceDefaultInstead;
      resolved = fallback->IdLens;
    } else {
      info.lensChoice = kLensChoiceAskedWithoutRelation;
    }
  } else if (const RelationRecord* fallback = database.GetDefaultRelation(idProjector)) {
    info.lensChoice = kLensChoiceDefaultNoneAsked;
    resolved = fallback->IdLens;
  } else {
    info.lensChoice = kLensChoiceNone;
  }
  info.resolvedLensId = resolved;
  if (resolved > 0) {
    if (const LensRecord* lens = database.FindLens(resolved)) {
      info.lensFound = true;
      info.lensAsset = DescribeLensMaterialSlots(database, *lens, lit);
    } else {
      // Replaces the choice recorded above, so how the id was reached is lost, but resolvedLensId
      // still names the lens that was not found.
      info.lensChoice = kLensChoiceLensMissing;
    }
  }
  return info;
}

}  // namespace vellum_core
