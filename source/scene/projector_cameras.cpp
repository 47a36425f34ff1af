// The projector and stack cameras: their frame from the lens axis, the near clipping distance from
// the projection cone, and the "ProjectorCamera" carried over from the previous cache.
#include "scene/projector_cameras.h"

#include <algorithm>
#include <cmath>

#include "optics/aim_geometry.h"
#include "optics/projection_cone.h"
#include "projector/orientation.h"
#include "projector/projector_params.h"
#include "scene/cache_lookups.h"

namespace cinema {

namespace {

// Both camera kinds share one frame calculation and one lens model, in which a focal length of
// throw ratio times the sensor width gives the picture the projector's own opening angle. The
// projector camera is moved out of the old cache into the new root, so it must be placed while
// that cache still exists, whereas a stack camera is made afresh on each call. Only the projector
// camera gets a near clipping distance, worked out from the image corner that lies closest along
// the cone's axis.
constexpr Int32 kPositionLock = 1000;
constexpr Int32 kScaleLock = 1001;
constexpr Int32 kRotationLock = 1002;
constexpr Float kSensorWidth = 36;

// Zero then leads to the fallbacks further on, for example a throw ratio of 1.
Float Finite(Float value) { return std::isfinite(value) ? value : 0; }

void SetLocks(BaseTag* tag, Int32 value) {
  for (Int32 id : {kPositionLock, kRotationLock, kScaleLock}) tag->SetParameter(DescID(id), GeData(value));
}

void SetFloat(BaseObject* op, Int32 id, Float value) { op->SetParameter(DescID(id), GeData(value)); }

BaseObject* NewProjectorCamera() {
  BaseObject* camera = BaseObject::Alloc(kCameraObjectId);
  if (!camera) return nullptr;
  camera->SetName(String("ProjectorCamera"));
  // A camera whose tag cannot be made is still returned; PlaceProjectorCamera copes with a missing
  // tag.
  if (BaseTag* tag = camera->MakeTag(kProtectionTagId)) {
    SetLocks(tag, 1);
    tag->ChangeNBit(NBIT_OHIDE, true);
  }
  return camera;
}

// The nearest depth of the image corners along the cone's viewing axis, capped at 1e30.
Float NearestCornerDepth(Float throwRatio, Float aspect, Float shiftX, Float shiftY) {
  const vellum_core::ProjectionCone cone = vellum_core::ComputeProjectionCone(throwRatio, aspect, shiftX, shiftY);
  const vellum_core::Vec3 z = cone.orientation.GetAxisZ();
  Float nearest = 1e30;
  for (Float cx : {-0.5, 0.5}) {
    for (Float cy : {-aspect / 2, aspect / 2}) {
      // In units of the image width, the corner sits at the shifted half width and half height on
      // a plane at distance throwRatio; the dot product with z is its depth along the viewing
      // axis.
      const Float depth = (shiftX + cx) * z.x + (shiftY + cy) * z.y + throwRatio * z.z;
      nearest = std::min(nearest, depth);
    }
  }
  return nearest;
}

}  // namespace

Matrix CameraMatrixFromLensAxis(const Vector& lensAxis) {
  // The squared length is tested, so lengths below 1e-10 count as zero. NaN and overflow fail
  // isfinite and take the same default.
  Vector d = lensAxis.GetSquaredLength() < 1e-20 || !std::isfinite(lensAxis.GetSquaredLength())
                 ? Vector(0, 0, -1)
                 : lensAxis.GetNormalized();
  Vector up(0, 1, 0);
  // Within about a millionth of a radian of vertical, (0, 1, 0) is practically parallel to the
  // axis and could not fix the roll, so a horizontal up vector is used.
  if (d.x * d.x + d.z * d.z <= 1e-12 * d.GetSquaredLength()) up = Vector(0, 0, d.y >= 0 ? 1 : -1);
  return LookAtMatrix(d, up);
}

BaseObject* PlaceProjectorCamera(BaseObject* projector, BaseObject* root, const Vector& lensAxis) {
  if (!projector || !root) return nullptr;
  BaseObject* camera = FindProjectorCamera(projector->GetCache());
  if (camera) {
    // A node can hang in only one hierarchy, so it leaves the old cache before being inserted
    // under the root. No return lies between the two steps, so the unlinked camera cannot be lost.
    camera->Remove();
  } else {
    camera = NewProjectorCamera();
    if (!camera) return nullptr;
  }
  const BaseContainer* data = ProjectorData(projector);
  const BaseContainer empty;
  const BaseContainer& p = data ? *data : empty;
  const Float ratioParam = Finite(p.GetFloat(PROJECTOR_THROW_RATIO));
  const Float ratio = ratioParam > 0 ? ratioParam : 1;
  const Int32 width = p.GetInt32(PROJECTOR_EFFECTIVE_PIXELS_H);
  const Int32 height = p.GetInt32(PROJECTOR_EFFECTIVE_PIXELS_V);
  const Bool pixels = width >= 1 && height >= 1;
  // The cast avoids integer division: 1920 x 1080 gives 0.5625, not 0.
  const Float aspect = pixels ? static_cast<Float>(height) / width : 1;
  const Float sceneScale = Finite(p.GetFloat(PROJECTOR_DISPLAY_SCALE));
  const Float sx = Finite(p.GetFloat(PROJECTOR_SHIFT_X)) + Finite(p.GetFloat(PROJECTOR_LENS_CENTRE_X));
  const Float sy = Finite(p.GetFloat(PROJECTOR_SHIFT_Y)) + Finite(p.GetFloat(PROJECTOR_LENS_CENTRE_Y));
  const Float depth = NearestCornerDepth(ratio, aspect, sx, sy);

  const Matrix local = CameraMatrixFromLensAxis(lensAxis);
  if (BaseTag* tag = camera->GetTag(kProtectionTagId)) {
    // The locks are open only while the matrix is written.
    SetLocks(tag, 0);
    camera->SetMl(local);
    SetLocks(tag, 1);
  } else {
    camera->SetMl(local);
  }
  camera->SetParameter(DescID(kCameraNearClipOn), GeData(Int32(1)));
  // Scale is held to 2..25 and depth to at least 0.05, so a zero or negative depth cannot spoil
  // the quotient. Ratio 2, scale 10 and depth 2 give 2 * 10 / 2 + 0.01 = 10.01.
  SetFloat(camera, kCameraNearClip, ratio * std::max(2.0, std::min(25.0, sceneScale)) / std::max(0.05, depth) + 0.01);
  SetFloat(camera, kCameraSensorWidth, kSensorWidth);
  SetFloat(camera, kCameraFocalLength, ratioParam > 0 ? ratio * kSensorWidth : kSensorWidth);
  SetFloat(camera, kCameraFilmOffsetX, sx);
  // The shift is in image widths but this offset is in image heights, with the sign reversed: 0.1
  // at 1920 x 1080 becomes about -0.178.
  SetFloat(camera, kCameraFilmOffsetY, -sy * (pixels ? static_cast<Float>(width) / height : 1));
  camera->InsertUnder(root);
  return camera;
}

void BuildStackMapCamera(BaseObject* unit, const Vector& lensAxis, Float throwRatio, Float aspect, Float shiftX,
                         Float shiftY, Int32 unitKey) {
  if (!unit) return;
  BaseObject* camera = BaseObject::Alloc(kCameraObjectId);
  if (!camera) return;
  camera->SetName(String("StackMapCamera"));
  camera->SetMl(CameraMatrixFromLensAxis(lensAxis));
  SetFloat(camera, kCameraSensorWidth, kSensorWidth);
  // The ratio is used unfiltered here, so it has to arrive finite and above 0.
  SetFloat(camera, kCameraFocalLength, throwRatio * kSensorWidth);
  SetFloat(camera, kCameraFilmOffsetX, shiftX);
  SetFloat(camera, kCameraFilmOffsetY, -shiftY / (aspect > 0 ? aspect : 1));
  camera->GetDataInstance()->SetInt32(kCameraUnitKeyId, unitKey);
  camera->ChangeNBit(NBIT_EHIDE, true);
  camera->InsertUnder(unit);
}

}  // namespace cinema
