// Map cameras: adoption, creation, removal and the copy of the unit camera's matrix and lens.
#include "scenehook/map_cameras.h"

#include <cmath>
#include <map>

#include "scene/cache_lookups.h"

namespace cinema {
namespace {

// Lens values a map camera copies, in the order they are compared: sensor size, focal length,
// film offsets.
constexpr Int32 kCopiedLensParams[] = {CAMERAOBJECT_APERTURE, CAMERA_FOCUS, CAMERAOBJECT_FILM_OFFSET_X,
                                       CAMERAOBJECT_FILM_OFFSET_Y};

Bool HasMarker(const BaseObject* object) {
  const BaseContainer* data = object->GetDataInstance();
  return data && data->GetInt32(kMapCameraMarkerId) == 1;
}

// A camera without a stored key reads as key 0, so a map camera recognised by name alone is
// matched to the unit with key 0.
Int32 UnitKeyOf(const BaseObject* camera) {
  const BaseContainer* data = camera->GetDataInstance();
  return data ? data->GetInt32(kMapCameraKeyId) : 0;
}

Float ReadFloat(BaseObject* object, Int32 id) {
  GeData value;
  object->GetParameter(DescID(id), value);
  return value.GetFloat();
}

}  // namespace

// The name is a fallback for cameras that lack the marker; once such a camera is adopted,
// SetupMapCamera writes the marker and later runs no longer depend on the name.
Bool IsMapCamera(BaseObject* object) {
  if (!object || !object->IsInstanceOf(Ocamera)) return false;
  return HasMarker(object) || object->GetName().ToUtf8() == kMapCameraName;
}

void RemoveMapCamera(BaseObject*& camera) {
  if (!camera) return;
  // Whatever a user put under the camera takes its place, in order and where it stood in the world.
  while (BaseObject* child = camera->GetDown()) {
    const Matrix mg = child->GetMg();
    child->Remove();
    child->InsertBefore(camera);
    child->SetMg(mg);
  }
  camera->Remove();
  BaseObject::Free(camera);
}

// Works in two passes: the first adopts or removes existing map cameras by unit key, the second
// creates what is missing and syncs every pair. Removal comes first so that a stale or duplicate
// camera is gone before new ones are inserted.
void SyncMapCameras(BaseObject* projector, const std::vector<std::pair<Int32, BaseObject*>>& unitCameras,
                    std::vector<std::pair<BaseObject*, BaseObject*>>& pairs, Bool& changed) {
  pairs.clear();
  if (!projector) return;
  auto hasUnit = [&unitCameras](Int32 key) {
    for (const auto& unit : unitCameras) {
      if (unit.first == key) return true;
    }
    return false;
  };
  std::map<Int32, BaseObject*> known;
  BaseObject* next = nullptr;
  for (BaseObject* child = projector->GetDown(); child; child = next) {
    // The sibling is fetched before the child may be freed. Objects that RemoveMapCamera hands up
    // land before the removed camera, thus behind this walk, and are not visited.
    next = child->GetNext();
    if (!IsMapCamera(child)) continue;
    const Int32 key = UnitKeyOf(child);
    if (hasUnit(key) && !known.count(key)) {
      known[key] = child;
      continue;
    }
    RemoveMapCamera(child);
    changed = true;
  }
  for (const auto& [key, unitCamera] : unitCameras) {
    // The lookup inserts a null entry for an unknown key, and the reference stores the new camera
    // in the map, so a key listed twice in `unitCameras` shares one map camera.
    BaseObject*& mapCamera = known[key];
    if (!mapCamera) {
      mapCamera = BaseObject::Alloc(Ocamera);
      if (!mapCamera) continue;
      mapCamera->SetName(key != 0 ? kMapCameraUnitName : kMapCameraName);
      // The key must be stored on creation: the next run matches the camera by it, and a nonzero
      // unit's camera without it would read as key 0.
      mapCamera->SetParameter(DescID(kMapCameraKeyId), GeData(key));
      mapCamera->InsertUnder(projector);
      changed = true;
    }
    SetupMapCamera(mapCamera, unitCamera, changed);
    pairs.emplace_back(mapCamera, unitCamera);
  }
}

void SetupMapCamera(BaseObject* mapCamera, BaseObject* unitCamera, Bool& changed) {
  if (!mapCamera || !unitCamera) return;
  if (!HasMarker(mapCamera) || !mapCamera->GetNBit(NBIT_EHIDE) || !mapCamera->GetNBit(NBIT_OHIDE)) {
    mapCamera->SetParameter(DescID(kMapCameraMarkerId), GeData(Int32(1)));
    if (!mapCamera->GetNBit(NBIT_EHIDE)) mapCamera->ChangeNBit(NBIT_EHIDE, true);
    if (!mapCamera->GetNBit(NBIT_OHIDE)) mapCamera->ChangeNBit(NBIT_OHIDE, true);
    changed = true;
  }
  const Matrix want = unitCamera->GetMg();
  const Matrix have = mapCamera->GetMg();
  // The tolerances keep rounding noise from reporting a change on each run: an offset of 0.00005
  // is left alone, one of 0.001 is copied. The whole matrix is written even if only one part
  // differs.
  if ((want.off - have.off).GetLength() > 1e-4 || (want.v3 - have.v3).GetLength() > 1e-7 ||
      (want.v1 - have.v1).GetLength() > 1e-7) {
    mapCamera->SetMg(want);
    changed = true;
  }
  for (Int32 id : kCopiedLensParams) {
    const Float value = ReadFloat(unitCamera, id);
    const Float current = ReadFloat(mapCamera, id);
    // Lens values are compared exactly, without a tolerance, because the map camera holds a plain
    // copy of the unit camera's value.
    if (value == current && !std::isnan(value)) continue;
    mapCamera->SetParameter(DescID(id), GeData(value));
    changed = true;
  }
}

}  // namespace cinema
