// The cameras of a projector's generated hierarchy: the "ProjectorCamera" under the root, carried
// from one cache into the next, and one "StackMapCamera" per stacked machine in camera-mapped mode.
// Each sees what its projector (or machine) throws. Built inside the projector's scene build, on
// the evaluation thread that builds it.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kCameraNearClipOn = 1123;
inline constexpr Int32 kCameraNearClip = 1122;
inline constexpr Int32 kCameraSensorWidth = 1006;
inline constexpr Int32 kCameraFocalLength = 500;
inline constexpr Int32 kCameraFilmOffsetX = 1118;
inline constexpr Int32 kCameraFilmOffsetY = 1119;

// A camera's local matrix for a lens axis direction: its Z axis along the direction (a host camera
// looks along +Z), up (0, 1, 0), or (0, 0, +-1) by the sign of y for a near-vertical axis; offset 0.
// A zero direction reads as (0, 0, -1).
Matrix CameraMatrixFromLensAxis(const Vector& lensAxis);

// Takes the "ProjectorCamera" out of the projector's current cache (unlinking it there, so the host
// frees the old cache without it) or makes a new one with its protection tag (1000, 1002, 1001 = 1,
// hidden in the managers), sets it from the lens axis, 2008, 60010, 60011, 60027 and the shifts
// (2009 + 60012, 2010 + 60013), and inserts it as the first child of `root`. Non-finite parameters
// read as their defaults. Null, nothing inserted, when a new camera cannot be allocated.
BaseObject* PlaceProjectorCamera(BaseObject* projector, BaseObject* root, const Vector& lensAxis);

// A "StackMapCamera" as the first child of the unit Null: 1006 = 36, 500 = throw ratio x 36, 1118 =
// the horizontal shift, 1119 = -(vertical shift) / aspect (aspect taken as 1 when not above 0), 9030 =
// the unit key, hidden in the viewport. Nothing when it cannot be allocated or `unit` is null.
void BuildStackMapCamera(BaseObject* unit, const Vector& lensAxis, Float throwRatio, Float aspect, Float shiftX,
                         Float shiftY, Int32 unitKey);

}  // namespace cinema
