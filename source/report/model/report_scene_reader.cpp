// The host edge of the report's scene snapshot.
#include "report/model/report_scene_reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "catalogue/catalogue_handle.h"
#include "catalogue/database_manifest.h"
#include "catalogue/projector_database.h"
#include "core/rotation_angles.h"
#include "scenehook/map_cameras.h"
#include "projector/projector_access.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "projector/projector_state.h"
#include "projector/rig_record.h"

namespace cinema {
namespace {

// Builds the report's value snapshot from a live host document. ReadSceneData makes one entry per
// projector in list order, then the camera choices, because the "proj:" choices are copied from
// finished projector entries. ReadProjector fills an entry in layers: catalogue or custom values
// first, then effective pixels, rig, image size, placement and state. The order matters where a
// later step reads or replaces what an earlier one wrote. A step that finds no data leaves the
// struct's defaults, which stand for "no figure" or "none".
constexpr double kRadiansToDegrees = 57.29577951308232;

// The manifest is looked for in the database file's own folder. If either the database or the
// manifest cannot be found or read, the stamp stays empty.
std::string ReadCatalogueStamp() {
  std::filesystem::path catalogue;
  if (!vellum_core::FindDatabasePath(catalogue)) return {};
  vellum_core::DatabaseManifest manifest;
  if (!vellum_core::ReadManifest(catalogue.parent_path() / "projectors.manifest", manifest, nullptr)) return {};
  return manifest.version;
}

// The brand is reached through the model record, so an unknown model id leaves brand, model,
// lumens, power and pixels at their defaults. The lens has its own id and is filled even when the
// model is not found.
void ReadCatalogueValues(const vellum_core::ProjectorDatabase& catalogue, const BaseContainer& data,
                         RbSceneProjector& projector) {
  if (const vellum_core::ProjectorRecord* model = catalogue.FindProjector(data.GetInt32(PROJECTOR_CATALOGUE_ID))) {
    if (const vellum_core::LookupItem* brand = catalogue.FindBrand(model->IdBrand)) projector.brandName = brand->Label;
    projector.modelName = model->Label.empty() ? model->Ref : model->Label;
    // A negative ISO figure gives way to the ANSI one: ISO -1 with ANSI 5000 yields 5000, while an
    // ISO figure of 0 is kept.
    projector.lumens = model->LumensNormalISO < 0 ? model->LumensNormalANSI : model->LumensNormalISO;
    projector.power = model->PowerNormal220;
    projector.resolutionWidth = model->MatrixH;
    projector.resolutionHeight = model->MatrixV;
  }
  if (const vellum_core::LensRecord* lens = catalogue.FindLens(data.GetInt32(PROJECTOR_LENS_ID))) {
    projector.lensName = lens->Label.empty() ? lens->Ref : lens->Label;
  }
}

void CopyRig(const ProjectorRigInfo& rig, RbSceneProjector& projector) {
  // The snapshot promises at least one row and one column, so smaller counts are raised to 1.
  projector.rows = std::max(rig.rows, 1);
  projector.columns = std::max(rig.columns, 1);
  projector.shiftH = rig.shiftPercentX;
  projector.shiftV = rig.shiftPercentY;
  projector.sharedShiftFits = rig.shiftFeasible;
  projector.imageCircleKnown = rig.envelopeUsable;
  projector.machines.reserve(rig.slots.size());
  for (const RigSlot& slot : rig.slots) {
    RbRigMachine machine;
    // Taken before the push_back, so the indices run 0, 1, 2 in the order of the rig's slots.
    machine.index = static_cast<int>(projector.machines.size());
    machine.row = slot.row;
    machine.column = slot.column;
    machine.slotOffsetH = slot.slotOffset[0];
    machine.slotOffsetV = slot.slotOffset[1];
    machine.x = slot.worldPosition[0];
    machine.y = slot.worldPosition[1];
    machine.z = slot.worldPosition[2];
    machine.shiftH = slot.shiftPercentX;
    machine.shiftV = slot.shiftPercentY;
    machine.runsOut = slot.needsCorrection;
    machine.residualDistance = slot.residualLength;
    machine.heading = slot.angleH;
    machine.pitch = slot.angleP;
    machine.bank = slot.angleB;
    machine.outOfReachH = slot.correctX;
    machine.outOfReachV = slot.correctY;
    projector.machines.push_back(machine);
  }
}

// Position from the light record's lens matrix when the projector throws light, else from the
// lens point the generated scene keeps (or the object's own position), with a direction only
// towards a set aim target.
void ReadPlacement(BaseObject* object, const BaseContainer& data, RbSceneProjector& projector) {
  Vector position;
  Vector direction;
  ProjectorLightRecord light;
  if (GetProjectorLightRecord(object, light)) {
    position = light.position;
    direction = -light.axisZ;
  } else {
    position = data.GetVector(PROJECTOR_BODY_ORIGIN_WORLD);
    // A zero vector counts as no stored lens point, and the object's own world position takes its
    // place. This has to happen before the next line, which measures the direction from that
    // position.
    if (position.GetLength() == 0) position = object->GetMg().off;
    if (data.GetBool(PROJECTOR_TARGET_WORLD_VALID)) direction = data.GetVector(PROJECTOR_TARGET_WORLD) - position;
  }
  projector.x = position.x;
  projector.y = position.y;
  projector.z = position.z;
  const Float length = direction.GetLength();
  // Keeps the division below away from zero. A shorter direction leaves hasDirection false and the
  // tilt at 0.
  if (length > 1e-6) {
    projector.hasDirection = true;
    // The tilt is the arcsine of the direction's vertical share: (0, -100, 100) has length 141.42,
    // the ratio is -0.7071 and the tilt -45 degrees. The clamp matters because rounding can push
    // the ratio just past 1, where asin gives NaN.
    projector.tilt = std::asin(std::clamp(direction.y / length, -1.0, 1.0)) * 180 / 3.141592653589793;
  }
  // The angles come from the object's matrix and not from the direction above, so they are filled
  // even when hasDirection is false.
  const Vector angles = RotationAnglesFromMatrix(object->GetMg(), kRotationOrderHpb, true);
  projector.heading = AngleDegreesHalfOpen(angles.x);
  projector.pitch = AngleDegreesHalfOpen(angles.y);
  projector.bank = AngleDegreesHalfOpen(angles.z);
}

RbSceneProjector ReadProjector(BaseObject* object, int place, const vellum_core::ProjectorDatabase* catalogue) {
  RbSceneProjector projector;
  projector.label = "P" + std::to_string(place + 1);
  projector.objectName = ToUtf8String(object->GetName());
  projector.cameraId = "proj:" + ObjectHexId(HashObjectUniqueId(object));
  const BaseContainer* data = object->GetDataInstance();
  // Without a data container the entry carries only label, name and camera id. It still joins the
  // snapshot, so later projectors keep their numbers.
  if (!data) return projector;

  // A projector switched to custom keeps the catalogue model and lens it had, unused.
  projector.custom = IsCustomProjector(data);
  if (projector.custom) {
    projector.modelName = "Custom projector";
    projector.lumens = data->GetFloat(PROJECTOR_CUSTOM_LUMENS);
    projector.resolutionWidth = ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_H);
    projector.resolutionHeight = ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_V);
  } else if (catalogue) {
    ReadCatalogueValues(*catalogue, *data, projector);
  }
  // The effective size replaces the catalogue or custom one only when both sides are positive, so
  // width and height never come from different sources. It must be settled before the image height
  // below, which uses the pixel ratio.
  const Int32 effectiveWidth = data->GetInt32(PROJECTOR_EFFECTIVE_PIXELS_H);
  const Int32 effectiveHeight = data->GetInt32(PROJECTOR_EFFECTIVE_PIXELS_V);
  if (effectiveWidth > 0 && effectiveHeight > 0) {
    projector.resolutionWidth = effectiveWidth;
    projector.resolutionHeight = effectiveHeight;
  }

  ProjectorRigInfo rig;
  // When no rig information is given, the entry keeps its default 1 x 1 rig and an empty machine
  // list.
  if (FillRigInfo(object, rig)) CopyRig(rig, projector);

  projector.imageWidth = data->GetFloat(PROJECTOR_IMAGE_WIDTH);
  projector.imageHeight = data->GetFloat(PROJECTOR_RESULT_HEIGHT);
  // Without a stored height, the height follows from the pixel ratio: 400 cm at 1920 x 1200 gives
  // 400 * 1200 / 1920 = 250 cm. The floating-point width comes first in the product, so no integer
  // division takes place.
  if (projector.imageHeight <= 0 && projector.resolutionWidth > 0) {
    projector.imageHeight = projector.imageWidth * projector.resolutionHeight / projector.resolutionWidth;
  }
  // Throw ratio is distance over image width: 300 to 600 cm at a width of 400 cm gives 0.75 to
  // 1.5. With no width both stay 0, meaning no range.
  if (projector.imageWidth > 0) {
    projector.throwRatioMin = data->GetFloat(PROJECTOR_THROW_DISTANCE_MIN) / projector.imageWidth;
    projector.throwRatioMax = data->GetFloat(PROJECTOR_THROW_DISTANCE_MAX) / projector.imageWidth;
  }
  projector.throwDistance = data->GetFloat(PROJECTOR_THROW_DISTANCE);
  projector.lux = data->GetFloat(PROJECTOR_ILLUMINANCE);

  ReadPlacement(object, *data, projector);

  projector.groupName = ReadProjectorState(object).group;
  projector.projecting = IsProjectorProjecting(object);
  projector.active = IsProjectorActive(object);
  return projector;
}

}  // namespace

void CollectReportCameras(BaseObject* first, std::vector<BaseObject*>& cameras) {
  // Siblings are walked by the loop and only children by recursion, so the call depth follows the
  // nesting of the tree and not the number of objects.
  for (BaseObject* object = first; object; object = object->GetNext()) {
    // Map cameras are the module's own hidden helpers, made and removed with camera-mapped
    // projection; a projector's view is its own "proj:" choice.
    if (object->GetType() == Ocamera && !IsMapCamera(object)) cameras.push_back(object);
    CollectReportCameras(object->GetDown(), cameras);
  }
}

RbSceneData ReadSceneData(BaseDocument* document) {
  RbSceneData scene;
  if (!document) return scene;
  scene.documentName = ToUtf8String(document->GetDocumentName().GetString());
  scene.catalogueStamp = ReadCatalogueStamp();

  // This shared pointer keeps the database alive while ReadProjector works through the raw
  // pointer. When it is null, projectors that are not custom go without catalogue values.
  const std::shared_ptr<const vellum_core::ProjectorDatabase> catalogue = vellum_core::GetDatabase();
  const std::vector<BaseObject*> objects = ListDocumentProjectors(document);
  scene.projectors.reserve(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    scene.projectors.push_back(ReadProjector(objects[i], static_cast<int>(i), catalogue.get()));
  }

  scene.cameras.push_back({"top", "Camera: top view", "Top view", 0, 0});
  scene.cameras.push_back({"view", "Camera: current viewport", "Viewport", 0, 0});
  std::vector<BaseObject*> cameras;
  CollectReportCameras(document->GetFirstObject(), cameras);
  for (BaseObject* camera : cameras) {
    const std::string name = ToUtf8String(camera->GetName());
    // The prefix is part of the id that FindCamera compares, so a camera and a projector with the
    // same hexadecimal key remain separate choices.
    scene.cameras.push_back({"cam:" + ObjectHexId(camera->GetGUID()), "Camera: " + name, name, 0, 0});
  }
  // Runs after the projector list is complete, since the picture size offered here is the
  // resolution ReadProjector settled on.
  for (const RbSceneProjector& projector : scene.projectors) {
    scene.cameras.push_back({projector.cameraId, "Camera: from " + projector.label + " \u00b7 " + projector.objectName,
                             "From " + projector.label, projector.resolutionWidth, projector.resolutionHeight});
  }
  return scene;
}

}  // namespace cinema
