// The projector's pivot: which handle is active, the body anchored while the pivot sits on the aim
// target (2) or the axis centre (6), the copy of that state in `PivotStateContainer` (1068537), and
// the picking helpers of a body drag. Main thread (handle calls, operations for other subsystems,
// message handling), except the reader of the stored state, which only reads. Lengths in cm.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

class BaseDraw;

// The sub-container of the projector's data that mirrors its pivot state.
inline constexpr Int32 kPivotStateContainerId = 1068537;
enum PivotStateEntry : Int32 {
  PIVOT_STATE_BODY_ORIGIN = 1000,  // Vector: anchor while anchored, else the object's world position
  PIVOT_STATE_TARGET = 1001,       // Vector: the aim target, while one is set
  PIVOT_STATE_HANDLE = 1002,       // Int32: the active handle
  PIVOT_STATE_ANCHOR = 1003,       // Vector: the anchor, only while anchored
};

// The stored pivot state as readers take it: a vector of (0, 0, 0) or with a non-finite component
// reads as absent, a handle outside 0..9 as 0.
struct StoredPivotState {
  Bool hasBodyOrigin = false;
  Vector bodyOrigin;
  Bool hasTarget = false;
  Vector target;
  Int32 handle = 0;
  Bool hasAnchor = false;
  Vector anchor;
};
// False without a container or without the sub-container.
Bool ReadPivotState(const BaseContainer* data, StoredPivotState& out);

// Makes a handle active and moves the pivot: 2 onto the aim target, 6 onto the axis centre (both
// anchoring the body where it is, creating the target at the image centre first when there is none),
// 0 back to the body; 3 to 5 and 7 to 9 reset an anchored pivot and prepare their drags. The
// generated objects keep their world places. Stores the pivot state. Nothing for a null object or
// one without projector node data.
void SetActiveHandle(BaseObject* object, Int32 id);
// Puts an anchored pivot back on the body (the object moves to the anchor); nothing otherwise.
void ResetPivotToBody(BaseObject* object);
// Writes `PivotStateContainer` into `data` (normally the object's own container). Nothing without
// object, node data or container.
void StorePivotState(BaseObject* object, BaseContainer* data);
// The midpoint of the body origin and the target; false without a target, in free orientation or
// when they lie within 0.001 of each other.
Bool GetAxisCentre(BaseObject* object, const BaseContainer* data, Vector& centre, Vector& bodyOrigin);

// The pivot onto the aim target (handle 2) or the axis centre (handle 6; used after a catalogue
// insert). Nothing for an object that is not a projector with node data.
void ActivateTargetHandle(BaseObject* object);
void ActivateAxisCentreHandle(BaseObject* object);

// True when the view pixel lies in the screen rectangle of one of the projector's generated body
// objects (every object whose name contains "Body"); false without object, view or generated objects.
Bool PickProjectorBody(BaseObject* object, BaseDraw* view, Float x, Float y);
// The axis (unit, world) to constrain a body drag to: of the object's and the world's axes, the one
// whose screen direction from the origin the pixel lies along, 22 to 150 px out and at most 9 px
// beside it (the nearest beside wins, a later one on a tie). False when none qualifies, without
// object or view, or when the origin is not in front of the camera.
Bool PickMoveAxis(BaseObject* object, BaseDraw* view, Float x, Float y, Vector& axis);

// Scope guard: while the object's origin moves, its generated objects (and its marked map cameras)
// keep their world placement; applied when the guard closes. A null object does nothing.
class KeepGeneratedObjectsInPlace {
 public:
  explicit KeepGeneratedObjectsInPlace(BaseObject* object);
  ~KeepGeneratedObjectsInPlace();
  KeepGeneratedObjectsInPlace(const KeepGeneratedObjectsInPlace&) = delete;
  KeepGeneratedObjectsInPlace& operator=(const KeepGeneratedObjectsInPlace&) = delete;

 private:
  BaseObject* object_;
  Matrix before_;
};

}  // namespace cinema
