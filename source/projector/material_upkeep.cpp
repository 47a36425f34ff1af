// Material upkeep: re-applying the strength preferences, and purging plugin materials by the names
// the document's projectors and builders need and the materials its texture tags use.
#include "projector/material_upkeep.h"

#include <cmath>
#include <memory>

#include "catalogue/catalogue_handle.h"
#include "core/projector_prefs.h"
#include "catalogue/model_asset_info.h"
#include "objects/plugin_materials.h"
#include "objects/projector_builder.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"

namespace cinema {

namespace {

// Keeps a document's plugin materials in step with the strength preferences and clears out those
// no longer wanted. The purge first gathers needed names from the object tree and the catalogue,
// marks Body and Part materials outside that set, and then spares the marked ones that a texture
// tag still holds. Names are the only link between a projector and its materials here, so both
// sides must build them alike. White serves as the tint that leaves a Label unchanged and as the
// default projector colour.
const Vector kWhite(1, 1, 1);

// The Label of a catalogue material, tinted (white: untinted), when the id names a labelled material.
void AddMaterialName(const vellum_core::ProjectorDatabase& db, Int32 idPbrMaterial, const Vector& tint,
                     std::set<String>& names) {
  // An id of 0 or less names no material, and one without a Label has no name to protect, so
  // neither adds anything.
  if (idPbrMaterial <= 0) return;
  const vellum_core::PbrMaterialRecord* record = db.FindPbrMaterial(idPbrMaterial);
  if (!record || record->Label.empty()) return;
  names.insert(MaterialNameWithTint(record->Label, tint));
}

// Gathers names from the projector row, the resolved lens, the chosen frame accessory and the
// parts of the generator's model record. The set absorbs names met more than once.
void CollectCatalogueProjectorNames(BaseObject* op, const BaseContainer& data, const vellum_core::ProjectorDatabase& db,
                                    std::set<String>& names) {
  const vellum_core::ProjectorLensModelInfo info = vellum_core::GetProjectorLensModelInfo(
      db, data.GetInt32(PROJECTOR_CATALOGUE_ID), data.GetInt32(PROJECTOR_LENS_ID), false);
  if (const vellum_core::ProjectorRecord* projector = info.projectorFound ? db.FindProjector(info.projectorId) : nullptr) {
    // Only the projector's own material takes the colour. After a colour change the name with the
    // old tint is no longer needed, so that material can be purged once no tag uses it.
    AddMaterialName(db, projector->IdPbrMaterial, data.GetVector(PROJECTOR_COLOUR, kWhite), names);
    CollectModelSlotMaterialNames(db, projector->Model3DName, names);
  }
  // The resolved lens can differ from the one asked for in the parameters, so its id is the one
  // looked up.
  if (const vellum_core::LensRecord* lens = info.resolvedLensId > 0 ? db.FindLens(info.resolvedLensId) : nullptr) {
    AddMaterialName(db, lens->IdPbrMaterial, kWhite, names);
    CollectModelSlotMaterialNames(db, lens->Model3DName, names);
  }
  const Int32 frameChoice = data.GetInt32(PROJECTOR_FRAME_CHOICE);
  // Choices above 1000 stand for accessories, offset by 1000: 1005 is accessory 5. Lower values
  // name no catalogue material.
  if (frameChoice > 1000) {
    if (const vellum_core::AccessoryRecord* accessory = db.FindAccessory(frameChoice - 1000)) {
      AddMaterialName(db, vellum_core::DescribeAccessoryModel(db, *accessory).materialId, kWhite, names);
    }
  }
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  // Holding the shared pointer keeps the record and its part lists alive while the loops below
  // read them.
  const std::shared_ptr<const ModelRecord> modelRecord = generator ? generator->GetModelRecord(op) : nullptr;
  if (modelRecord && modelRecord->valid) {
    for (const auto* parts : {&modelRecord->bodyParts, &modelRecord->lensParts}) {
      for (const MeshPart& part : *parts) {
        AddMaterialName(db, part.offMaterialId, kWhite, names);
        AddMaterialName(db, part.onMaterialId, kWhite, names);
      }
    }
  }
}

}  // namespace

// Skipping equal values spares needless update messages: a stored 0.5 against 0.5000001 counts as
// unchanged. A failed SetParameter also returns false.
Bool SetFloatIfChanged(BaseList2D* material, Int32 id, Float value) {
  if (!material) return false;
  GeData stored;
  material->GetParameter(DescID(id), stored);
  if (std::abs(stored.GetFloat() - value) < 1e-6) return false;
  return material->SetParameter(DescID(id), GeData(value));
}

void ReapplyMaterialPreferences(BaseDocument* document) {
  if (!document || !GeIsMainThread()) return;
  const Float textured = GetPrefTexturedMaterialStrength();
  const Float plain = GetPrefPlainMaterialStrength();
  for (BaseMaterial* mat = document->GetFirstMaterial(); mat; mat = mat->GetNext()) {
    const Int32 kind = GetPluginMaterialKind(mat);
    bool wrote = false;
    if (kind == static_cast<Int32>(PluginMaterialKind::Part)) {
      wrote = SetFloatIfChanged(mat, MATERIAL_LUMINANCE_BRIGHTNESS, plain);
    } else if (kind == static_cast<Int32>(PluginMaterialKind::Body)) {
      wrote = SetFloatIfChanged(mat, MATERIAL_LUMINANCE_BRIGHTNESS, 0.0);
      GeData mixing;
      mat->GetParameter(DescID(MATERIAL_LUMINANCE_TEXTUREMIXING), mixing);
      if (mixing.GetInt32() != 1) {
        mat->SetParameter(DescID(MATERIAL_LUMINANCE_TEXTUREMIXING), GeData(Int32(1)));
        wrote = true;
      }
      // The call stands before the || on purpose: with `wrote` first, an earlier change would
      // short-circuit it and the texture strength would not be written.
      wrote = SetFloatIfChanged(mat, MATERIAL_LUMINANCE_TEXTURESTRENGTH, textured) || wrote;
    }
    if (wrote) mat->Message(MSG_UPDATE);
  }
}

void CollectModelSlotMaterialNames(const vellum_core::ProjectorDatabase& catalogue, const std::string& model3DName,
                                   std::set<String>& names) {
  if (model3DName.empty()) return;
  for (const vellum_core::Model3DMaterialSlot* slot : catalogue.GetMaterialSlots(model3DName)) {
    AddMaterialName(catalogue, slot->IdPbrMaterial, kWhite, names);
    AddMaterialName(catalogue, slot->IdPbrMaterialOn, kWhite, names);
  }
}

// Siblings are walked in a loop and children by recursion, so the stack grows with the depth of
// the tree, not with its width.
void CollectNeededMaterialNames(BaseObject* first, const vellum_core::ProjectorDatabase* catalogue,
                                std::set<String>& names) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->IsInstanceOf(kProjectorBuilderObjectId)) {
      String name;
      if (GetBuilderCasingName(op, name)) names.insert(name);
    } else if (op->IsInstanceOf(kProjectorId)) {
      const BaseContainer* data = ProjectorData(op);
      // A casing name comes from the projector's own parameters, so custom projectors are covered
      // without a catalogue. Catalogue projectors then add no names and their materials depend on
      // the tag check alone.
      if (data && IsCustomProjector(data)) {
        names.insert(CasingName(GetCasingKey(data)));
      } else if (data && catalogue) {
        CollectCatalogueProjectorNames(op, *data, *catalogue, names);
      }
    }
    CollectNeededMaterialNames(op->GetDown(), catalogue, names);
  }
}

// Shares the walk of the name collection but also descends into caches, since a material may be
// used only by generated geometry.
void CollectTextureTagMaterials(BaseObject* first, std::set<const BaseMaterial*>& materials) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) {
      if (!tag->IsInstanceOf(Ttexture)) continue;
      if (const BaseMaterial* mat = tag->GetMaterial()) materials.insert(mat);
    }
    CollectTextureTagMaterials(op->GetDown(), materials);
    // The deformed copy and what a generator built carry tags of their own.
    CollectTextureTagMaterials(op->GetDeformCache(), materials);
    CollectTextureTagMaterials(op->GetCache(), materials);
  }
}

void PurgePluginMaterials(BaseDocument* document) {
  if (!document || !GeIsMainThread()) return;
  const std::shared_ptr<const vellum_core::ProjectorDatabase> catalogue = vellum_core::GetDatabase();
  std::set<String> needed;
  CollectNeededMaterialNames(document->GetFirstObject(), catalogue.get(), needed);
  // Slot materials of the whole catalogue count as needed, even for models that no projector in
  // this document uses.
  if (catalogue) {
    for (const vellum_core::Model3DMaterialSlot& slot : catalogue->GetModel3DMaterials()) {
      AddMaterialName(*catalogue, slot.IdPbrMaterial, kWhite, needed);
      AddMaterialName(*catalogue, slot.IdPbrMaterialOn, kWhite, needed);
    }
  }

  // Materials are only noted here and freed later, because removing one during the walk would
  // break the GetNext chain.
  std::vector<BaseMaterial*> candidates;
  for (BaseMaterial* mat = document->GetFirstMaterial(); mat; mat = mat->GetNext()) {
    const Int32 kind = GetPluginMaterialKind(mat);
    if (kind == static_cast<Int32>(PluginMaterialKind::Body) || kind == static_cast<Int32>(PluginMaterialKind::Part)) {
      if (!needed.count(mat->GetName())) candidates.push_back(mat);
    } else if (kind == static_cast<Int32>(PluginMaterialKind::LensOn)) {
      // A lens-on copy is judged by its owner link instead of its name: it stays while the link
      // still resolves in this document.
      const BaseContainer* data = mat->GetDataInstance();
      if (!data || !data->GetLink(kLensOnOwnerLinkId, document)) candidates.push_back(mat);
    }
  }
  // Walking all tags and caches is the costly part, so it is left out when there is nothing to
  // remove.
  if (candidates.empty()) return;

  std::set<const BaseMaterial*> used;
  CollectTextureTagMaterials(document->GetFirstObject(), used);
  for (BaseMaterial* mat : candidates) {
    if (used.count(mat)) continue;
    // Unlinking comes before freeing, so the document's material list does not keep a dangling
    // pointer.
    mat->Remove();
    BaseMaterial::Free(mat);
  }
}

}  // namespace cinema
