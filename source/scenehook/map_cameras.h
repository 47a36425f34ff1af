// Map cameras of camera-mapped projection: camera children of a projector that copy its unit
// cameras and that the mapping's texture tags project through. Created, marked, updated and removed
// here during a camera-mapping run. Main thread only; no lock, no undo.
#pragma once

#include <utility>
#include <vector>

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kMapCameraKeyId = 9030;  // Int32: unit key of the copied camera
inline constexpr const char* kMapCameraName = "QV_MapCamera";
inline constexpr const char* kMapCameraUnitName = "QV_MapCamera_Unit";

// True for a camera (5103) with the marker 1067157 = 1, or without the marker named "QV_MapCamera".
Bool IsMapCamera(BaseObject* object);

// Makes the projector's map cameras match `unitCameras` ((unit key, unit camera) pairs) and fills
// `pairs` (emptied first) with one (map camera, unit camera) per unit camera, in their order. Known
// map cameras are adopted; those whose key has no unit, and the second of one key, are removed
// (their children stay, handed to the projector) and freed; a missing one is allocated as the first
// child (a failed allocation leaves that unit out). Other children are never touched. Sets `changed`
// when it created, removed, marked or updated anything; never clears it.
void SyncMapCameras(BaseObject* projector, const std::vector<std::pair<Int32, BaseObject*>>& unitCameras,
                    std::vector<std::pair<BaseObject*, BaseObject*>>& pairs, Bool& changed);

// Marks the map camera (1067157 = 1, node bits 78 and 63) and copies the unit camera's global matrix
// (only past 1e-4 in position or 1e-7 in an axis) and 1006, 500, 1118, 1119 (when unequal) onto it.
// Sets `changed` when it wrote anything; null cameras do nothing.
void SetupMapCamera(BaseObject* mapCamera, BaseObject* unitCamera, Bool& changed);

// Removes a map camera from the scene and frees it; its children (objects a user put under it) are
// first moved to its parent in its place, keeping their global matrices and order. Nulls `camera`.
void RemoveMapCamera(BaseObject*& camera);

}  // namespace cinema
