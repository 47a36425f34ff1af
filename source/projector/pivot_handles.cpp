// Pivot, aim and target handles: the active handle and the pivot it moves, the stored pivot state,
// the axis centre, and the body and axis picking of a body drag.
#include "projector/pivot_handles.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "projector/projector_generator.h"
#include "projector/projector_params.h"

namespace cinema {

namespace {

// Keeps the projector's body fixed in the world while the object's own origin, the pivot, travels
// between the body and points on the aim line. SetActiveHandle drives this: it opens a
// KeepGeneratedObjectsInPlace guard, clears the last drag's flags, moves the pivot where the
// handle needs it and mirrors the result through StorePivotState for ReadPivotState to read. The
// generator's pivot offset ties it together: it runs from body to pivot in object space, so the
// global matrix times the negated offset gives the body origin. The two picking functions only
// read the scene.
enum : Int32 {
  kBodyHandle = 0,
  kTargetHandle = 2,
  kWidthHandle = 3,
  kShiftMapHandle = 4,
  kAxisCentreHandle = 6,
  kLastHandle = 9,
};
constexpr Int32 kCameraType = 5103;

Bool IsFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// SetRelPos works in the parent's space, so the world point first goes through the inverse (~) of
// the parent's matrix. Under an unrotated parent at x = 100, world x = 130 becomes relative x =
// 30.
void SetWorldPosition(BaseObject* object, const Vector& world) {
  const BaseObject* parent = object->GetUp();
  object->SetRelPos(parent ? ~ComputeGlobalMatrix(parent) * world : world);
}

// A stored vector as readers take it: absent when missing, zero or not finite.
Bool ReadStoredVector(const BaseContainer& state, Int32 id, Vector& out) {
  if (state.GetType(id) != DA_VECTOR) return false;
  out = state.GetVector(id);
  return IsFinite(out) && !(out == Vector());
}

// Every generated object whose name contains "Body", depth first; a listed object's children are
// not searched.
void CollectBodyObjects(BaseObject* first, std::vector<BaseObject*>& out) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->GetName().ToUtf8().find("Body") != std::string::npos) {
      out.push_back(op);
    } else {
      CollectBodyObjects(op->GetDown(), out);
    }
  }
}

}  // namespace

Bool ReadPivotState(const BaseContainer* data, StoredPivotState& out) {
  // Cleared before any early return, so a caller that reuses the struct cannot see values of an
  // earlier read.
  out = StoredPivotState();
  const BaseContainer* state = data ? data->GetContainerInstance(kPivotStateContainerId) : nullptr;
  if (!state) return false;
  out.hasBodyOrigin = ReadStoredVector(*state, PIVOT_STATE_BODY_ORIGIN, out.bodyOrigin);
  out.hasTarget = ReadStoredVector(*state, PIVOT_STATE_TARGET, out.target);
  out.hasAnchor = ReadStoredVector(*state, PIVOT_STATE_ANCHOR, out.anchor);
  const Int32 handle = state->GetInt32(PIVOT_STATE_HANDLE);
  out.handle = handle >= 0 && handle <= kLastHandle ? handle : 0;
  return true;
}

void ResetPivotToBody(BaseObject* object) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  if (!generator || !generator->IsPivotAnchored()) return;
  // The object takes the anchor's place and the offset returns to zero, so pivot and body coincide
  // again. The anchor's value is kept; only its flag is dropped.
  SetWorldPosition(object, generator->GetAnchorPoint());
  generator->StorePivot(generator->GetAnchorPoint(), false, Vector());
  generator->AimState().orientationCached = false;
}

void StorePivotState(BaseObject* object, BaseContainer* data) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  if (!generator || !data) return;
  // GetContainer returns a copy: entries not written here survive, and nothing reaches the data
  // before SetContainer at the end.
  BaseContainer state = data->GetContainer(kPivotStateContainerId);
  const Bool anchored = generator->IsPivotAnchored();
  state.SetVector(PIVOT_STATE_BODY_ORIGIN, anchored ? generator->GetAnchorPoint() : ComputeGlobalMatrix(object).off);
  if (generator->HasTargetPoint()) state.SetVector(PIVOT_STATE_TARGET, generator->GetStoredTargetPoint());
  state.SetInt32(PIVOT_STATE_HANDLE, generator->GetActiveHandle());
  if (anchored) {
    state.SetVector(PIVOT_STATE_ANCHOR, generator->GetAnchorPoint());
  } else {
    // Removing the entry makes readers see no anchor instead of the one from an earlier target or
    // axis-centre handle.
    state.RemoveData(PIVOT_STATE_ANCHOR);
  }
  data->SetContainer(kPivotStateContainerId, state);
}

Bool GetAxisCentre(BaseObject* object, const BaseContainer* data, Vector& centre, Vector& bodyOrigin) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  if (!generator || !data || !generator->HasTargetPoint()) return false;
  if (data->GetBool(PROJECTOR_FREE_ORIENTATION)) return false;
  // bodyOrigin is already written when the distance test below fails; centre is set only on
  // success.
  bodyOrigin = ComputeGlobalMatrix(object) * -generator->GetPivotOffset(object);
  const Vector target = generator->GetStoredTargetPoint();
  if ((target - bodyOrigin).GetSquaredLength() < 1e-6) return false;
  centre = (bodyOrigin + target) * 0.5;
  return true;
}

void SetActiveHandle(BaseObject* object, Int32 id) {
  if (!object) return;
  // Must stand before anything moves the object, because it records the matrix to hold. Its
  // destructor runs on every return below, so the early branches are covered too.
  KeepGeneratedObjectsInPlace guard(object);
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!generator || !data) return;
  ProjectorHandleDragState& drag = generator->HandleDrag();
  drag.bodyDragInitialised = false;
  drag.duplicateOnDrag = false;
  drag.hasAxisConstraint = false;
  generator->SetShiftDragStarted(false);
  generator->AimState().orientationCached = false;

  if (id == kWidthHandle) {
    generator->StoreActiveHandle(id);
    drag.startWidth = std::max(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001);
    // The drag starts from a distance rather than a ratio: width 400 and ratio 1.5 give 600. The
    // floors keep both factors positive when a parameter is zero or negative.
    drag.startDistance = std::max(data->GetFloat(PROJECTOR_THROW_RATIO), 0.001) * drag.startWidth;
    drag.pointerStartTaken = false;
    return;
  }
  if (id == kShiftMapHandle || id == 5 || (id >= 7 && id <= kLastHandle)) {
    ResetPivotToBody(object);
    generator->StoreActiveHandle(id);
    if (id == kShiftMapHandle) {
      drag.shiftMapDragStarted = false;
      generator->SetDragStartShift({data->GetFloat(PROJECTOR_SHIFT_X), data->GetFloat(PROJECTOR_SHIFT_Y)});
    } else if (id >= 7) {
      drag.scaleDragArmed = false;
    }
    return;
  }

  // Body (0), target (2), axis centre (6) and any other value.
  if (id == kTargetHandle || id == kAxisCentreHandle) ResetPivotToBody(object);
  const Float width = data->GetFloat(PROJECTOR_IMAGE_WIDTH);
  const Float ratio = data->GetFloat(PROJECTOR_THROW_RATIO);
  // Builds a missing target at the image centre, for the body handle as well. In object space the
  // body lies at minus the offset, so width 400, ratio 1.5 and an offset of z = 300 put the target
  // at z = 300, which is 600 from the body.
  if (!generator->HasTargetPoint() && width > 0.001 && ratio > 0.001) {
    const Vector offset = generator->GetStoredPivotOffset();
    const Vector target = ComputeGlobalMatrix(object) * Vector(-offset.x, -offset.y, width * ratio - offset.z);
    if (IsFinite(target)) generator->StoreTargetPoint(target, true);
  }
  if (id == kBodyHandle && generator->IsPivotAnchored()) {
    const Vector anchor = generator->GetAnchorPoint();
    ResetPivotToBody(object);
    // The handle is stored before StorePivotState, which copies the active handle. The reset has
    // already cleared the anchor, so the body origin it writes is the object's new position.
    generator->StoreActiveHandle(kBodyHandle);
    StorePivotState(object, data);
    generator->StoreLastBodyOrigin(anchor, true);
    return;
  }

  // Read only now, since ResetPivotToBody above may have moved the object.
  const Matrix global = ComputeGlobalMatrix(object);
  // Stays zero when there is no target or axis centre, which leaves the pivot where it is.
  Vector move;
  if (id == kTargetHandle && generator->HasTargetPoint()) {
    move = ~global * generator->GetStoredTargetPoint();
  } else if (id == kAxisCentreHandle) {
    Vector centre, bodyOrigin;
    if (GetAxisCentre(object, data, centre, bodyOrigin)) move = ~global * centre;
  }
  // Taken from the matrix before the move; this is the world point that becomes the anchor.
  const Vector body = generator->IsPivotAnchored() ? generator->GetAnchorPoint() : global * -generator->GetStoredPivotOffset();
  const Vector origin = global * move;
  SetWorldPosition(object, origin);
  // Adding is valid because only the position changes, not the rotation. With the body at the
  // pivot and a target 600 ahead, move and new offset are both (0, 0, 600), and the negated offset
  // still leads back to the body.
  const Vector offset = generator->GetStoredPivotOffset() + move;
  generator->StoreActiveHandle(id);
  if (id == kTargetHandle || id == kAxisCentreHandle) {
    generator->StorePivot(body, true, offset);
    generator->AimState().orientationCached = false;
  } else {
    generator->StorePivot(generator->GetAnchorPoint(), false, offset);
  }
  StorePivotState(object, data);
  generator->StoreLastBodyOrigin(origin, true);
}

void ActivateTargetHandle(BaseObject* object) {
  if (ProjectorGenerator::From(object) && ProjectorData(object)) SetActiveHandle(object, kTargetHandle);
}

void ActivateAxisCentreHandle(BaseObject* object) {
  if (ProjectorGenerator::From(object) && ProjectorData(object)) SetActiveHandle(object, kAxisCentreHandle);
}

Bool PickProjectorBody(BaseObject* object, BaseDraw* view, Float x, Float y) {
  if (!object || !view || !object->GetCache()) return false;
  std::vector<BaseObject*> bodies;
  CollectBodyObjects(object->GetCache(), bodies);
  for (BaseObject* body : bodies) {
    const Vector c = body->GetMp();
    const Vector r = body->GetRad();
    // Objects without extent, such as plain groups, would give a rectangle of a single point.
    if (r.GetSquaredLength() < 1e-12) continue;
    const Matrix global = body->GetMg();
    Float left = 0, right = 0, top = 0, bottom = 0;
    for (int corner = 0; corner < 8; ++corner) {
      // The three bits of corner choose the signs: 5 (binary 101) is +x, -y, +z.
      const Vector local(c.x + ((corner & 1) ? r.x : -r.x), c.y + ((corner & 2) ? r.y : -r.y),
                         c.z + ((corner & 4) ? r.z : -r.z));
      const Vector screen = view->WS(global * local);
      // The first corner seeds the rectangle; starting from zeros would stretch it to the view's
      // top left.
      if (corner == 0) {
        left = right = screen.x;
        top = bottom = screen.y;
      } else {
        left = std::min(left, screen.x);
        right = std::max(right, screen.x);
        top = std::min(top, screen.y);
        bottom = std::max(bottom, screen.y);
      }
    }
    if (x >= left && x <= right && y >= top && y <= bottom) return true;
  }
  return false;
}

Bool PickMoveAxis(BaseObject* object, BaseDraw* view, Float x, Float y, Vector& axis) {
  if (!object || !view) return false;
  const Matrix global = ComputeGlobalMatrix(object);
  const Vector origin = global.off;
  const Float depth = view->WC(origin).z;
  // Written as a negation so that a depth that is not a number is refused too.
  if (!(depth > 0)) return false;
  // A step of 5 percent of the depth (50 at depth 1000) keeps the projected direction measurable
  // both near and far.
  const Float probe = std::max(0.05 * depth, 0.001);
  const Vector s = view->WS(origin);
  const Vector candidates[] = {global.v1.GetNormalized(), global.v2.GetNormalized(), global.v3.GetNormalized(),
                               Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
  Float best = 9;
  Bool found = false;
  for (const Vector& candidate : candidates) {
    const Vector tip = view->WS(origin + candidate * probe);
    Float ux = tip.x - s.x, uy = tip.y - s.y;
    const Float length = std::sqrt(ux * ux + uy * uy);
    // An axis pointing along the line of sight has almost no screen direction and could not be
    // normalised.
    if (!(length >= 1e-6)) continue;
    ux /= length;
    uy /= length;
    const Float px = x - s.x, py = y - s.y;
    // Dot and cross product with the unit screen direction. For an axis to the right, a pixel at
    // (60, -4) from the origin gives along 60 and beside 4. Pixels on the negative side give a
    // negative along and never match.
    const Float along = px * ux + py * uy;
    const Float beside = std::fabs(px * uy - py * ux);
    // best starts at the 9 px limit, so one test covers limit and ranking. With <=, a world axis
    // listed later replaces an equal object axis.
    if (along >= 22 && along <= 150 && beside <= best) {
      best = beside;
      axis = candidate;
      found = true;
    }
  }
  return found;
}

KeepGeneratedObjectsInPlace::KeepGeneratedObjectsInPlace(BaseObject* object)
    : object_(object), before_(object ? ComputeGlobalMatrix(object) : Matrix()) {}

KeepGeneratedObjectsInPlace::~KeepGeneratedObjectsInPlace() {
  if (!object_) return;
  const Matrix after = ComputeGlobalMatrix(object_);
  // Only a change of position counts; a pure rotation leaves the generated objects turning with
  // the object.
  if ((after.off - before_.off).GetSquaredLength() < 1e-12) return;
  // Solves after * correction = before, so each local matrix multiplied by it lands at its former
  // world place. A pivot moved 600 along z gives a correction of -600.
  const Matrix correction = ~after * before_;
  // Top-level cache objects are enough, as their children follow them.
  for (BaseObject* op = object_->GetCache(); op; op = op->GetNext()) op->SetMl(correction * op->GetMl());
  for (BaseObject* child = object_->GetDown(); child; child = child->GetNext()) {
    const BaseContainer* data = child->GetDataInstance();
    // Only cameras carrying the mark 1 are held; other children move with the object.
    if (data && child->IsInstanceOf(kCameraType) && data->GetInt32(kProjectorId) == 1) {
      child->SetMl(correction * child->GetMl());
    }
  }
}

}  // namespace cinema
