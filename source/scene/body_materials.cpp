// Making a projector's body materials ahead of its build, on the main thread.
#include "scene/body_materials.h"

#include "catalogue/catalogue_handle.h"
#include "catalogue/model_asset_info.h"
#include "projector/casing_settle.h"
#include "projector/pass_snapshot.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scene/active_view_redraw.h"
#include "scene/casing_settle_timer.h"

namespace cinema {

namespace {

const Vector kWhite(1, 1, 1);

// The serial of the document's first material (0 for none). Materials are only ever made here at the
// head of the list, so the count of materials changed exactly when this changed; it is read in
// place of counting the list twice per projector and evaluation.
UInt64 HeadMaterialSerial(const BaseDocument* document) {
  const BaseMaterial* head = document->GetFirstMaterial();
  return head ? head->GetSerial() : 0;
}

// The lens materials of a custom projector's procedural lens: its body, its dark glass and the
// projector's own lit copy.
void EnsureCustomLensMaterials(BaseObject* generator, BaseDocument* document) {
  const std::shared_ptr<const vellum_core::ProjectorDatabase> database = CurrentSnapshot();
  if (!database) return;
  for (Int32 id : {vellum_core::FindLensBodyMaterial(*database), vellum_core::FindLensOffMaterial(*database)}) {
    if (id > 0) GetOrCreateCatalogueMaterial(document, id, false, kWhite);
  }
  const Int32 lensOn = vellum_core::FindLensOnMaterial(*database);
  if (lensOn > 0) EnsureLensOnMaterial(generator, document, lensOn);
}

void EnsureCustomMaterials(ProjectorGenerator& projector, BaseObject* generator, BaseContainer& data,
                           BaseDocument* document) {
  const CasingKey current = WantedCasingKey(data);
  CasingKey casing = current;
  if (HasSettledCasing(data)) {
    casing = GetCasingKey(&data);
  } else {
    StoreSettledCasing(data, current);
  }
  GetOrCreateCasingMaterial(document, casing);
  // The current casing's own material follows once the user has stopped editing.
  if (!SameCasing(current, casing)) projector.ScheduleCasingSettle(generator);
  EnsureCustomLensMaterials(generator, document);
  if (FitCustomFrameToBody(&data)) generator->SetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_DESCRIPTION);
}

void EnsureCatalogueMaterials(ProjectorGenerator& projector, BaseObject* generator, BaseDocument* document) {
  const std::shared_ptr<const ModelRecord> model = projector.GetModelRecord(generator);
  if (!model || !model->valid) return;
  GetOrCreateCatalogueMaterial(document, model->projectorMaterialId, true, model->colour);
  GetOrCreateCatalogueMaterial(document, model->lensMaterialId, false, kWhite);
  for (const auto* parts : {&model->bodyParts, &model->lensParts}) {
    for (const MeshPart& part : *parts) {
      GetOrCreateCatalogueMaterial(document, part.offMaterialId, false, kWhite);
      GetOrCreateCatalogueMaterial(document, part.onMaterialId, false, kWhite);
    }
  }
  for (const MeshPart& part : model->lensParts) {
    if (part.onMaterialId > 0) {
      EnsureLensOnMaterial(generator, document, part.onMaterialId);
      break;
    }
  }
}

}  // namespace

Bool HasSettledCasing(const BaseContainer& data) {
  const Vector body = data.GetVector(PROJECTOR_CASING_BODY);
  return data.GetBool(PROJECTOR_CASING_ASSIGNED) && body.x > 0 && body.y > 0 && body.z > 0;
}

void StoreSettledCasing(BaseContainer& data, const CasingKey& casing) {
  data.SetBool(PROJECTOR_CASING_ASSIGNED, true);
  data.SetVector(PROJECTOR_CASING_BODY, Vector(casing.width, casing.height, casing.depth));
  data.SetVector(PROJECTOR_CASING_LENS, Vector(casing.lensX, casing.lensY, casing.lensDiameter));
  data.SetVector(PROJECTOR_CASING_COLOUR, casing.colour);
}

ProjectorGenerator* ProjectorGenerator::EnsureBodyMaterials(BaseObject* generator, BaseDocument* document) {
  ProjectorGenerator* projector = From(generator);
  BaseContainer* data = generator ? generator->GetDataInstance() : nullptr;
  if (!projector || !data) return nullptr;
  // Materials are made on the main thread only; the execution pass never calls this elsewhere.
  if (!document || !GeIsMainThread()) return projector;
  // Every material lookup below reads the catalogue; one snapshot serves them all.
  const PassSnapshot pin;
  const UInt64 before = HeadMaterialSerial(document);
  if (!data->GetLink(PROJECTOR_SLIDE_MATERIAL, document)) projector->SyncTestPattern(generator, nullptr);
  if (IsCustomProjector(data)) {
    EnsureCustomMaterials(*projector, generator, *data, document);
  } else {
    EnsureCatalogueMaterials(*projector, generator, document);
  }
  if (HeadMaterialSerial(document) != before) {
    generator->SetDirty(DIRTYFLAGS_DATA);
    RequestActiveViewRedraw();
  }
  projector->SetBodyMaterialsReady(true);
  return projector;
}

}  // namespace cinema
