// Orientation and aim of a projector object: host matrices over vellum_core's aim geometry, the
// stored aim reference, the protected turn, moves by a world offset, the target distance and the
// placement after a lens change.
#include "projector/orientation.h"

#include <cmath>

#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"

namespace cinema {

namespace {

constexpr Int32 kProtectionTag = 5629;
constexpr Int32 kProtectionRotationLock = 1002;
// The axis-centre handle: an anchored projector with it active still keeps its image.
constexpr Int32 kAxisCentreHandle = 6;

Bool IsFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Sets the object's position so that it lies at `world`, keeping rotation and scale.
void SetWorldPosition(BaseObject* object, const Vector& world) {
  // The relative position is measured in the parent's space, so the world point goes through the
  // inverse of the parent's global matrix. With an unrotated, unscaled parent at (100, 0, 0),
  // world (130, 0, 0) becomes (30, 0, 0). Without a parent both spaces are the same.
  const BaseObject* parent = object->GetUp();
  object->SetRelPos(parent ? ~ComputeGlobalMatrix(parent) * world : world);
}

}  // namespace

vellum_core::Vec3 ToVec3(const Vector& v) { return {v.x, v.y, v.z}; }

Vector ToVector(const vellum_core::Vec3& v) { return {v.x, v.y, v.z}; }

vellum_core::Matrix4x4 ToMatrix4x4(const Matrix& m) {
  return vellum_core::Matrix4x4::FromAxes(ToVec3(m.off), ToVec3(m.v1), ToVec3(m.v2), ToVec3(m.v3));
}

Matrix ToHostMatrix(const vellum_core::Matrix4x4& m) {
  Matrix r;
  r.off = ToVector(m.GetTranslation());
  r.v1 = ToVector(m.GetAxisX());
  r.v2 = ToVector(m.GetAxisY());
  r.v3 = ToVector(m.GetAxisZ());
  return r;
}

Matrix RotationPart(const Matrix& m) {
  Matrix r = m;
  // Only the offset is cleared; the axes are copied as they are, so a scale in them stays.
  r.off = Vector();
  return r;
}

Matrix LookAtMatrix(const Vector& direction, const Vector& up) {
  return RotationPart(ToHostMatrix(vellum_core::MatrixFromDirection(ToVec3(direction), ToVec3(up), 0)));
}

Matrix AimMatrixWithRoll(const Vector& direction, const Vector& up, Float roll) {
  return RotationPart(ToHostMatrix(vellum_core::AimFrameWithRoll(ToVec3(direction), ToVec3(up), roll)));
}

Matrix AimMatrixFromDirection(const Vector& direction) {
  return RotationPart(ToHostMatrix(vellum_core::AimFrameFromDirection(ToVec3(direction))));
}

Vector ComputeAimSideAxis(const Vector& direction, vellum_core::AimReference& reference) {
  // Changes only the caller's copy of the reference. The parameters keep the old one until it is
  // passed to WriteAimReference.
  return ToVector(vellum_core::ComputeAimSideAxis(ToVec3(direction), reference));
}

vellum_core::AimReference ReadAimReference(const BaseContainer* data) {
  if (!data) return {};
  return vellum_core::MakeAimReference(ToVec3(data->GetVector(PROJECTOR_AIM_AXIS)), data->GetBool(PROJECTOR_AIM_FLIPPED),
                                       data->GetFloat(PROJECTOR_AIM_ANGLE));
}

void WriteAimReference(BaseContainer* data, const vellum_core::AimReference& reference) {
  // An invalid reference leaves all three parameters untouched, so the last usable one stays
  // stored.
  if (!data || !reference.valid) return;
  data->SetVector(PROJECTOR_AIM_AXIS, ToVector(reference.axis));
  data->SetBool(PROJECTOR_AIM_FLIPPED, reference.flipped);
  data->SetFloat(PROJECTOR_AIM_ANGLE, reference.angle);
}

Float ReadBanking(const BaseContainer* data) {
  const Float banking = data ? data->GetFloat(PROJECTOR_BANKING) : 0;
  // A NaN or infinity would spread through the roll into the whole frame computed from it.
  return std::isfinite(banking) ? banking : 0;
}

Vector ProjectorBodyOrigin(const BaseObject* object) {
  if (!object) return Vector();
  const Matrix global = ComputeGlobalMatrix(object);
  // The const_cast only serves the lookup; the generator is just read here.
  ProjectorGenerator* generator = ProjectorGenerator::From(const_cast<BaseObject*>(object));
  if (!generator) return global.off;
  if (generator->IsPivotAnchored()) return generator->GetAnchorPoint();
  // The object's position is the body origin plus the turned pivot offset, so the negated offset
  // leads back to the body. For an unrotated object at (0, 300, 0) with offset (0, 50, 0) the
  // origin is (0, 250, 0).
  return global * -generator->GetStoredPivotOffset();
}

void SetMatrixUnprotected(BaseObject* object, const Vector& hpb) {
  if (!object || !IsFinite(hpb)) return;
  BaseTag* tag = nullptr;
  for (BaseTag* t = object->GetFirstTag(); t; t = t->GetNext()) {
    if (t->IsInstanceOf(kProtectionTag)) {
      tag = t;
      break;
    }
  }
  GeData locked;
  // True only if the lock could be read and is on, so `locked` then holds the value to restore.
  const Bool relaxed = tag && tag->GetParameter(DescID(kProtectionRotationLock), locked) && locked.GetInt32() != 0;
  if (relaxed) tag->SetParameter(DescID(kProtectionRotationLock), GeData(Int32(0)));
  object->SetRelRot(hpb);
  // Puts back the value that was read, not a plain 1, so a setting other than 0 or 1 survives the
  // turn.
  if (relaxed) tag->SetParameter(DescID(kProtectionRotationLock), locked);
  if (ProjectorGenerator* generator = ProjectorGenerator::From(object)) {
    // Must follow SetRelRot to pick up the new angles. The cache holds the global rotation,
    // parents included, while `hpb` is local.
    generator->AimState().cachedRotation = RotationPart(ComputeGlobalMatrix(object));
    generator->AimState().orientationCached = true;
  }
}

void MoveByWorldOffset(BaseObject* object, const Vector& offset) {
  // The limit is compared with the squared length, hence 1e-12 for 1e-6. The finite test is needed
  // as well, because a comparison with NaN is false and would let it through.
  if (!object || !IsFinite(offset) || offset.GetSquaredLength() < 1e-12) return;
  const Vector position = ComputeGlobalMatrix(object).off + offset;
  SetWorldPosition(object, position);
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  if (!generator) return;
  if (generator->IsPivotAnchored()) {
    // A pure translation does not change where the pivot lies relative to the body, so the offset
    // is handed back unchanged and only the anchor moves.
    generator->StorePivot(generator->GetAnchorPoint() + offset, true, generator->GetStoredPivotOffset());
  }
  // Target and body move by the same vector, so aim direction and target distance stay as they
  // were.
  if (generator->HasTargetPoint()) generator->StoreTargetPoint(generator->GetStoredTargetPoint() + offset, true);
  ProjectorAimState& aim = generator->AimState();
  if (aim.worldLensPointValid) aim.worldLensPoint += offset;
  // This takes the object's position, pivot offset included, not the result of
  // ProjectorBodyOrigin. KeepImageOnLensChange stores the same kind of point.
  generator->StoreLastBodyOrigin(position, true);
  aim.selfMoved = true;
  // Comes last, once the generator holds the moved anchor and target.
  StorePivotState(object, object->GetDataInstance());
}

void StoreTargetDistance(BaseObject* object, Bool skip) {
  if (skip || !object) return;
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!generator || !data || !generator->HasTargetPoint()) return;
  // Measured from the body origin rather than the object's position, so a pivot offset does not
  // falsify the distance.
  const Float distance = (generator->GetStoredTargetPoint() - ProjectorBodyOrigin(object)).GetLength();
  if (distance > 0.001) data->SetFloat(PROJECTOR_TARGET_DISTANCE, distance);
}

void ModelLensReference(const ModelRecord& model, Vector& point, Vector& axis) {
  point = ModelOriginOffset(model);
  // The record names no separate mount point: the lens sits under the body centre, at its bottom.
  if (model.hasBodyCentre) {
    point += Vector(model.bodyCentre.x, model.bodyCentre.y - model.bodyHeight / 2, model.bodyCentre.z);
  } else {
    // Without a body centre the point is half the height down and half the depth towards +Z:
    // height 20 and depth 40 add (0, -10, 20).
    point += Vector(0, -model.bodyHeight / 2, model.bodyDepth / 2);
  }
  axis = model.hasLensDirection ? model.lensDirection : Vector(0, 0, -1);
}

void KeepImageOnLensChange(BaseObject* object, const ModelRecord* model) {
  if (!object || !model || !model->valid) return;
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!generator || !data) return;
  if (data->GetInt32(PROJECTOR_KEEP_IMAGE_ON_LENS) != 1 || IsCustomProjector(data)) return;
  if (generator->IsPivotAnchored() && generator->GetActiveHandle() != kAxisCentreHandle) return;
  ProjectorAimState& aim = generator->AimState();
  // The slide needs the old lens as its starting point; without a recorded one there is nothing to
  // hold the image against.
  if (!aim.worldLensPointValid || !aim.lastLensValid) return;

  Vector point, axis;
  ModelLensReference(*model, point, axis);
  const Matrix global = ComputeGlobalMatrix(object);
  const Matrix rotation = RotationPart(global);

  vellum_core::LensChangeInput input;
  input.rotation = ToMatrix4x4(rotation);
  // Without a lens frame the identity is passed, which adds no turn between lens and body.
  input.lensFrame = generator->HasLensFrame() ? ToMatrix4x4(generator->GetLensFrame()) : vellum_core::Matrix4x4::Identity();
  input.worldLensPoint = ToVec3(aim.worldLensPoint);
  // The old lens comes from the aim state, which is overwritten only at the end, after the
  // placement has used it.
  input.oldLensPoint = ToVec3(aim.lastLensPoint);
  input.oldLensAxis = ToVec3(aim.lastLensAxis);
  input.newLensPoint = ToVec3(point);
  input.newLensAxis = ToVec3(axis);
  input.aims = !data->GetBool(PROJECTOR_FREE_ORIENTATION) && generator->HasTargetPoint();
  input.target = ToVec3(generator->GetStoredTargetPoint());
  input.banking = ReadBanking(data);
  input.reference = ReadAimReference(data);
  const vellum_core::LensChangePlacement placement = vellum_core::PlaceAfterLensChange(input);

  const Vector origin = ToVector(placement.bodyOrigin);
  // Leaves before anything is stored, so the old position and lens reference stay matched for the
  // next call.
  if (!IsFinite(origin)) return;
  // The reverse of ProjectorBodyOrigin: origin (0, 250, 0) with an unrotated offset (0, 50, 0)
  // gives the position (0, 300, 0).
  const Vector position = origin + rotation * generator->GetStoredPivotOffset();
  // While anchored, the anchor is the body origin, so it has to follow the slide.
  if (generator->IsPivotAnchored()) generator->StorePivot(origin, true, generator->GetStoredPivotOffset());
  // A squared length again: shifts up to 0.001 cm are not written and do not raise the self-move
  // flag.
  if ((position - global.off).GetSquaredLength() > 1e-6) {
    SetWorldPosition(object, position);
    generator->StoreLastBodyOrigin(position, true);
    aim.selfMoved = true;
  }
  // Recorded even if the object did not move, since the lens itself may differ; the next lens
  // change starts from these values.
  aim.worldLensPoint = ToVector(placement.worldLensPoint);
  aim.worldLensPointValid = true;
  aim.lastLensPoint = point;
  aim.lastLensAxis = axis;
  aim.lastLensValid = true;
}

}  // namespace cinema
