// Look-ups in a projector's generated hierarchy and its protection tag: the tag (type 5629) that
// leaves position and rotation free and locks the scale, hiding the projection lights in the
// viewport, and finding the generated cameras. Null objects and nodes give nothing.
#pragma once

#include <utility>
#include <vector>

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kProtectionTagId = 5629;
inline constexpr Int32 kCameraObjectId = 5103;
// Container id of a map camera's marker (the projector's plugin id, value 1) and of a unit key.
inline constexpr Int32 kMapCameraMarkerId = 1067157;
inline constexpr Int32 kCameraUnitKeyId = 9030;

// Gives the object a protection tag (1000 = 0, 1002 = 0, 1001 = 1, hidden in the managers); an
// object that has one only gets its rotation lock 1002 cleared. Main thread.
void EnsureProtectionTag(BaseObject* object);
// Clears 1002 of the object's first protection tag when it is not 0 or cannot be read.
void RelaxProtectionTag(BaseObject* object);

// Sets node bit 78 (hidden in the viewport) on every object named "...ProjectionLight..." of the
// node, its children and its following siblings; objects that carry it are not touched.
void HideProjectionLights(BaseObject* first);

// The first object whose name contains "ProjectorCamera", pre-order over the node, its children and
// its following siblings; null when none.
BaseObject* FindProjectorCamera(BaseObject* first);
// The first OpenBox (type 1067570), pre-order over the node, its children and its following
// siblings, so the root's box comes before one inside a later stack unit; null when none.
BaseObject* FindOpenBox(BaseObject* first);
// Appends (unit key 9030, camera) for every camera with a key above 0, in visiting order.
void CollectKeyedCameras(BaseObject* first, std::vector<std::pair<Int32, BaseObject*>>& out);
// The cameras of a projector's cache as the camera mapping uses them: cleared first; the keyed
// cameras, or the one entry (0, "ProjectorCamera") when none is keyed; empty without a
// "ProjectorCamera".
void CollectProjectorCameras(BaseObject* cacheRoot, std::vector<std::pair<Int32, BaseObject*>>& out);

// The projector's map cameras (direct camera children marked 1067157 = 1) follow the cache camera
// with the same key: the global matrix when a position moved by more than 1e-4 or an axis by more
// than 1e-7, then 1006, 500, 1118 and 1119 when they differ. Nothing without a cache camera.
void FollowCacheCameras(BaseObject* projector);

}  // namespace cinema
