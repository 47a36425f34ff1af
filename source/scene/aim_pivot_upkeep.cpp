// Aim and pivot upkeep of the scene build over the projector's node data, its orientation helpers
// (projector/orientation.h) and the automatic lens (projector/auto_lens.h).
#include "scene/aim_pivot_upkeep.h"

#include <algorithm>
#include <cmath>

#include "projector/auto_lens.h"
#include "projector/orientation.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scene/cache_lookups.h"

namespace cinema {

namespace {

// Keeps three things consistent between builds: the object's placement, its target point and its
// pivot anchor. AimUpkeepBeforeModel carries the user's moves and turns over to the points, and
// AimUpkeepTarget then works the other way, turning the object towards them. KeepImageOnLensSwitch
// compares the current lens with the one RecordBuiltLens stored earlier, so it must run before
// RecordBuiltLens overwrites that record. The state lives in the generator, with the settings read
// from the object's container, and the entry points do nothing if either is not available.
constexpr Int32 kBodyHandle = 0;
constexpr Int32 kBodyCentreHandle = 1;
constexpr Int32 kTargetHandle = 2;
constexpr Int32 kAxisCentreHandle = 6;

Bool IsFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Float FiniteOrZero(Float value) { return std::isfinite(value) ? value : 0; }

// Aiming is the default: it is off only while the free orientation flag is set.
Bool AimMode(const BaseContainer* data) { return !data->GetBool(PROJECTOR_FREE_ORIENTATION); }

void StoreSnapshot(PivotUpkeepState& state, const Matrix& global) {
  state.snapshotX = global.v1;
  state.snapshotY = global.v2;
  state.snapshotZ = global.v3;
  state.rotationSnapshotValid = true;
}

// Turns the object so that its Z axis runs along `direction` (scene), relative to its parent's
// rotation. The program's own turn is not a user's turn: a valid rotation snapshot takes the new
// axes, so the next build does not turn the target by it.
void TurnObjectTowards(BaseObject* object, ProjectorGenerator& generator, const Vector& direction, const Vector& up) {
  Matrix look = LookAtMatrix(direction, up);
  // LookAtMatrix works in scene space but the object stores a rotation relative to its parent, so
  // the parent's rotation is taken out first.
  if (const BaseObject* parent = object->GetUp()) look = ~RotationPart(ComputeGlobalMatrix(parent)) * look;
  SetMatrixUnprotected(object, MatrixToHPB(RotationPart(look)));
  PivotUpkeepState& state = generator.PivotUpkeep();
  if (state.rotationSnapshotValid) StoreSnapshot(state, ComputeGlobalMatrix(object));
}

// The first build of a projector instance takes its pivot back from its container.
void RestorePivot(BaseObject* object, ProjectorGenerator& generator, BaseContainer* data) {
  PivotUpkeepState& state = generator.PivotUpkeep();
  // Set even when nothing is stored to restore, so later builds go to FollowMove.
  state.firstBuildDone = true;
  if (data->GetInt32(PROJECTOR_KEEP_IMAGE_ON_LENS) != 1) data->SetInt32(PROJECTOR_KEEP_IMAGE_ON_LENS, 1);
  StoredPivotState stored;
  if (ReadPivotState(data, stored) && stored.hasBodyOrigin) {
    generator.StoreActiveHandle(stored.handle);
    state.bodyOrigin = stored.bodyOrigin;
    state.bodyOriginNonZero = true;
    if (stored.hasTarget) generator.StoreTargetPoint(stored.target, true);
    if (stored.hasAnchor) {
      // Throw distance is image width times throw ratio, each held at 0.001 or more so that bad
      // input cannot give a zero or non-finite product. A width of 400 and a ratio of 1.5 give
      // 600, or 300 for the axis centre handle, which sits halfway.
      const Float throwDistance = std::max(FiniteOrZero(data->GetFloat(PROJECTOR_IMAGE_WIDTH)), 0.001) *
                                  std::max(FiniteOrZero(data->GetFloat(PROJECTOR_THROW_RATIO)), 0.001);
      const Float share = stored.handle == kAxisCentreHandle ? 0.5 : 1.0;
      generator.StorePivot(stored.anchor, true, Vector(0, 0, throwDistance * share));
    }
  }
  // The next build measures a user's move from this position.
  generator.StoreLastBodyOrigin(ComputeGlobalMatrix(object).off, true);
}

// The target and anchor follow a move of the object by the user.
void FollowMove(BaseObject* object, ProjectorGenerator& generator, const BaseContainer* data) {
  const Vector position = ComputeGlobalMatrix(object).off;
  // With no earlier position there is no difference to follow, so this build only records one.
  if (!generator.IsBodyOriginKnown()) {
    generator.StoreLastBodyOrigin(position, true);
    return;
  }
  ProjectorAimState& aim = generator.AimState();
  const Vector d = position - generator.GetLastBodyOrigin();
  // The limit is on the squared length, so shifts up to 0.0001 units count as standing still.
  const Bool moved = d.GetSquaredLength() > 1e-8;
  if (aim.selfMoved && moved) {
    aim.selfMoved = false;
    return;
  }
  // A flag left over without a move is dropped here, or it would swallow the user's next real
  // move.
  aim.selfMoved = false;
  generator.StoreLastBodyOrigin(position, true);
  if (!moved) return;

  const Int32 handle = generator.GetActiveHandle();
  const Bool aiming = AimMode(data);
  const Bool target = generator.HasTargetPoint();
  const Bool anchored = generator.IsPivotAnchored();
  // With the target handle active, the target travels with the object while the anchor stays, so
  // the object has to turn to face the anchor again.
  if (handle == kTargetHandle && aiming && target && anchored) {
    const Vector shifted = generator.GetStoredTargetPoint() + d;
    generator.StoreTargetPoint(shifted, true);
    const Vector toAnchor = generator.GetAnchorPoint() - shifted;
    if (toAnchor.GetSquaredLength() > 1e-6) TurnObjectTowards(object, generator, toAnchor, Vector(0, 1, 0));
    UpdateTargetDistance(object);
    AutoPickLens(object, false);
    return;
  }
  if (!aiming) return;
  if ((handle == kBodyHandle || handle == kBodyCentreHandle) && target) {
    // Without shift the target stays put and only its distance changes. With shift it moves by the
    // same difference as the object.
    if (generator.HandleDrag().shiftHeld) generator.StoreTargetPoint(generator.GetStoredTargetPoint() + d, true);
    UpdateTargetDistance(object);
    AutoPickLens(object, false);
  } else if (handle == kAxisCentreHandle && target && anchored) {
    // Anchor and target both take the object's shift, so their distances from it stay the same and
    // neither the distance nor the lens needs an update.
    generator.StorePivot(generator.GetAnchorPoint() + d, true, generator.GetStoredPivotOffset());
    generator.StoreTargetPoint(generator.GetStoredTargetPoint() + d, true);
  }
}

// A turn of the object turns the target (and the anchor) about the object's position.
void TurnTargetWithObject(BaseObject* object, ProjectorGenerator& generator, const BaseContainer* data) {
  PivotUpkeepState& state = generator.PivotUpkeep();
  if (!AimMode(data) || !generator.HasTargetPoint()) {
    // Dropping the snapshot means that turns made while not aiming are not applied to the target
    // once aiming resumes.
    state.rotationSnapshotValid = false;
    return;
  }
  const Matrix global = ComputeGlobalMatrix(object);
  if (!state.rotationSnapshotValid) {
    StoreSnapshot(state, global);
    return;
  }
  const Bool turned = (global.v1 - state.snapshotX).GetSquaredLength() > 1e-12 ||
                      (global.v2 - state.snapshotY).GetSquaredLength() > 1e-12 ||
                      (global.v3 - state.snapshotZ).GetSquaredLength() > 1e-12;
  if (!turned) return;
  Matrix before;
  before.v1 = state.snapshotX;
  before.v2 = state.snapshotY;
  before.v3 = state.snapshotZ;
  // This rotation carries the old axes onto the new ones. For an object at the origin with its
  // target at (0, 0, 300), a turn that brings Z onto X moves the target to (300, 0, 0).
  const Matrix turn = RotationPart(global) * ~before;
  const Vector centre = global.off;
  const Vector target = centre + turn.sqmat() * (generator.GetStoredTargetPoint() - centre);
  // A non-finite result is discarded and the stored point kept.
  if (IsFinite(target)) generator.StoreTargetPoint(target, true);
  if (generator.IsPivotAnchored()) {
    const Vector anchor = centre + turn.sqmat() * (generator.GetAnchorPoint() - centre);
    if (IsFinite(anchor)) generator.StorePivot(anchor, true, generator.GetStoredPivotOffset());
  }
  // Without the new snapshot the next build would apply the same turn again.
  StoreSnapshot(state, global);
}

}  // namespace

// The move is followed before the turn is read, because the turn rotates the points about the
// object's current position, and a rotation made by FollowMove has by then refreshed a valid
// snapshot and does not count as the user's.
void AimUpkeepBeforeModel(BaseObject* object) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!generator || !data) return;
  if (!generator->PivotUpkeep().firstBuildDone) {
    RestorePivot(object, *generator, data);
  } else {
    FollowMove(object, *generator, data);
  }
  if (!generator->PivotUpkeep().protectionRelaxed) {
    generator->PivotUpkeep().protectionRelaxed = true;
    RelaxProtectionTag(object);
  }
  TurnTargetWithObject(object, *generator, data);
}

void AimUpkeepTarget(BaseObject* object) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!generator || !data || !AimMode(data)) return;
  // A missing target is placed straight ahead at the throw distance, corrected by the pivot
  // offset: width 400, ratio 1.5 and no offset give (0, 0, 600) in object space. If width or ratio
  // is too small, no target is made and the object keeps its rotation.
  if (!generator->HasTargetPoint()) {
    const Float width = FiniteOrZero(data->GetFloat(PROJECTOR_IMAGE_WIDTH));
    const Float ratio = FiniteOrZero(data->GetFloat(PROJECTOR_THROW_RATIO));
    if (width > 0.001 && ratio > 0.001) {
      const Vector p = generator->GetStoredPivotOffset();
      const Vector target = ComputeGlobalMatrix(object) * Vector(-p.x, -p.y, ratio * width - p.z);
      if (IsFinite(target)) generator->StoreTargetPoint(target, true);
    }
  }
  StoreTargetDistance(object, false);
  if (!generator->HasTargetPoint()) return;
  const Bool anchored = generator->IsPivotAnchored();
  // An anchored axis centre keeps the object's rotation as it is.
  if (generator->GetActiveHandle() == kAxisCentreHandle && anchored) return;
  const Matrix global = ComputeGlobalMatrix(object);
  // An anchor takes precedence over the target as the point to face.
  const Vector v = (anchored ? generator->GetAnchorPoint() : generator->GetStoredTargetPoint()) - global.off;
  if (v.GetSquaredLength() <= 1e-6) return;
  const Vector z = global.v3.GetNormalized();
  // A cosine of 0.99999 is about 0.26 degrees; smaller errors are left alone, so the rotation is
  // not rewritten on every build.
  if (Dot(v.GetNormalized(), z) >= 0.99999) return;
  Vector up(0, 1, 0);
  if (!anchored) {
    vellum_core::AimReference reference = ReadAimReference(data);
    up = ComputeAimSideAxis(v, reference);
  }
  TurnObjectTowards(object, *generator, v, up);
}

// After a lens switch, moves the anchor along the optical axis by the distance the lens point has
// shifted. Nothing happens unless the projector aims, is anchored on a handle other than the axis
// centre, and has a known lens point.
void KeepImageOnLensSwitch(BaseObject* object, const Matrix& bodyFrame, const Matrix& volumeFrame,
                           const Vector& lensAxis, const Vector& lensPoint, Bool lensPointKnown) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!generator || !data) return;
  ProjectorAimState& aim = generator->AimState();
  const Vector point = lensPointKnown ? lensPoint : Vector();
  const Bool lensMoved = aim.lastLensValid && ((point - aim.lastLensPoint).GetSquaredLength() > 1e-6 ||
                                               (lensAxis - aim.lastLensAxis).GetSquaredLength() > 1e-10);
  PivotUpkeepState& state = generator->PivotUpkeep();
  const Bool sameLens = state.pendingLensId != 0 && state.pendingLensId == data->GetInt32(PROJECTOR_LENS_ID);
  // The pending switch is used up whatever follows, so it can affect this call only.
  state.pendingLensId = 0;
  if (!lensMoved || !sameLens || !AimMode(data) || !generator->IsPivotAnchored() ||
      generator->GetActiveHandle() == kAxisCentreHandle || !lensPointKnown ||
      data->GetInt32(PROJECTOR_KEEP_IMAGE_ON_LENS) != 1) {
    return;
  }
  const Matrix rotation = RotationPart(ComputeGlobalMatrix(object));
  const Matrix lensToObject = RotationPart(bodyFrame * ~volumeFrame);
  Vector n = rotation.sqmat() * (lensToObject.sqmat() * lensAxis);
  if (n.GetSquaredLength() <= 1e-20) return;
  n = n.GetNormalized();
  // Only the old lens's axis and point were recorded, so its frame is rebuilt from the axis before
  // its point can be compared with the new one in object space.
  const Matrix previous = RotationPart(bodyFrame * ~AimMatrixFromDirection(aim.lastLensAxis));
  const Vector q = previous.sqmat() * aim.lastLensPoint;
  const Vector p = lensToObject.sqmat() * point;
  const Vector u = rotation.sqmat() * (q - p);
  // Only the part of the shift along the axis counts: with u = (3, 0, 10) and n = (0, 0, 1) the
  // anchor moves by 10 along Z and the sideways 3 is ignored.
  const Vector anchor = generator->GetAnchorPoint() + n * Dot(n, u);
  if (!IsFinite(anchor)) return;
  generator->StorePivot(anchor, true, generator->GetStoredPivotOffset());
  data->SetVector(PROJECTOR_BODY_ORIGIN_WORLD, anchor);
}

void RecordBuiltLens(BaseObject* object, const Matrix& bodyFrame, const Matrix& volumeFrame, const Vector& lensAxis,
                     const Vector& lensPoint, Bool lensPointKnown) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  const BaseContainer* data = ProjectorData(object);
  if (!generator || !data) return;
  const Matrix global = ComputeGlobalMatrix(object);
  const Vector point = lensPointKnown ? lensPoint : Vector();
  // The body's place in object space comes from the scene anchor when one is in use, otherwise
  // from the negated pivot offset.
  const Vector body = AimMode(data) && generator->IsPivotAnchored() ? ~global * generator->GetAnchorPoint()
                                                                    : -generator->GetStoredPivotOffset();
  const Matrix lensToObject = RotationPart(bodyFrame * ~volumeFrame);
  ProjectorAimState& aim = generator->AimState();
  aim.worldLensPoint = global * (body + lensToObject.sqmat() * point);
  // The point above is computed even for an unknown lens point, from zero, so readers must check
  // this flag first.
  aim.worldLensPointValid = lensPointKnown;
  aim.lastLensPoint = point;
  aim.lastLensAxis = lensAxis;
  // From here on KeepImageOnLensSwitch has a lens to compare with; before the first record it sees
  // no lens change.
  aim.lastLensValid = true;
  generator->PivotUpkeep().lensDragMoved = false;
}

}  // namespace cinema
