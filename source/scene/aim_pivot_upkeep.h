// The aim and pivot upkeep of the projector's scene build: what the user's last move or turn of the
// object means for the target point and the anchor, the target made in front of the body, the turn
// towards the target, and the body kept in place along the lens axis when the lens changed. Run by
// the build (generated_hierarchy.cpp) at fixed points; the owner's evaluation thread, writing only
// the projector itself, its node data and its container. Lengths in cm, points in the scene.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// Upkeep state kept in the projector's node data besides its pivot (target, anchor, pivot offset,
// active handle), its last position and skip-next-move flag and its lens record, which the node data
// holds already. Not saved with the scene.
struct PivotUpkeepState {
  Bool firstBuildDone = false;    // the restore (first build) has run for this instance
  Vector bodyOrigin;              // 1000 of the pivot state container, as restored
  Bool bodyOriginNonZero = false;
  Bool rotationSnapshotValid = false;  // the axes below are the object's global axes at the last build
  Vector snapshotX, snapshotY, snapshotZ;
  Bool protectionRelaxed = false;  // the protection tag's rotation lock was cleared once
  Bool lensDragMoved = false;      // a handle drag has already moved the lens point; every build clears it
  Int32 pendingLensId = 0;         // set where the lens changed (1003); consumed by the next build
};

// Before the model: the restore from the pivot state container on the first build (sets 1010 to 1),
// following a move of the object, the protection tag relaxed once, and the target (and anchor)
// turned with the object. Nothing for an object without projector node data or container.
void AimUpkeepBeforeModel(BaseObject* object);

// After the derived values, in aim mode only: the target made at the throw distance in front of the
// body when there is none (2002 and 2008 above 0.001), the target distance stored (60014), and the
// object turned towards the anchor or the target unless the axis-centre handle holds an anchor.
void AimUpkeepTarget(BaseObject* object);

// After the root was oriented: `bodyFrame` (B) and `volumeFrame` (V) of the build and the new lens
// (axis, reference point in the root's frame, whether the point is known). Keeps the image when the
// same pending lens moved its exit (anchored, aim mode, not the axis-centre handle, 1010 = 1): the
// anchor moves along the lens axis and 60016 is written. Consumes the pending lens id.
void KeepImageOnLensSwitch(BaseObject* object, const Matrix& bodyFrame, const Matrix& volumeFrame,
                           const Vector& lensAxis, const Vector& lensPoint, Bool lensPointKnown);

// Records the new lens (point and axis in the root's frame, and its point in the scene) and clears
// the lens drag flag.
void RecordBuiltLens(BaseObject* object, const Matrix& bodyFrame, const Matrix& volumeFrame, const Vector& lensAxis,
                     const Vector& lensPoint, Bool lensPointKnown);

}  // namespace cinema
