// Projector operations for the scene hook, manager, report and illuminance tools.
#include "projector/projector_access.h"

#include <algorithm>
#include <cmath>

#include "projector/datasheet_texts.h"
#include "projector/derived_values.h"
#include "projector/lens_fit_and_illuminance.h"
#include "projector/parameter_sanitising.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "projector/stacking_and_envelope.h"

namespace cinema {

namespace {

// Gives other subsystems a projector's shift, width, target and light output without exposing its
// node data. The writing operations share an order: fetch the model record, change the container,
// sanitise, derive where needed, then mark the data dirty; ResetLensShift skips the middle steps.
// On the reading side, GetProjectorLightRecord gathers parameters, pivot, lens frame and catalogue
// record into one record in centimetres, which MakeLuxSource turns into metres. Generator() guards
// most entries, so the code after it can use the container without a further test.
Bool IsFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The projector's node data when the object is a projector with a container; else null.
ProjectorGenerator* Generator(BaseObject* object) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  // The generator is tested first, so the object is dereferenced only once it is known to be a
  // projector.
  return generator && object->GetDataInstance() ? generator : nullptr;
}

vellum_core::Vec3 ToVec3(const Vector& v) { return {v.x, v.y, v.z}; }

}  // namespace

void CollectGenerators(BaseObject* first, std::vector<BaseObject*>& out) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->IsInstanceOf(kProjectorId)) out.push_back(op);
    // Runs for projectors as well, so one nested below another is also found.
    CollectGenerators(op->GetDown(), out);
  }
}

Bool GetLensShift(const BaseObject* object, Float& x, Float& y) {
  const BaseContainer* data = ProjectorData(object);
  if (!data) return false;
  x = ReadFiniteFloat(*data, PROJECTOR_SHIFT_X);
  y = ReadFiniteFloat(*data, PROJECTOR_SHIFT_Y);
  return true;
}

void SetLensShiftClamped(BaseObject* object, Float x, Float y, Bool markChanged) {
  ProjectorGenerator* generator = Generator(object);
  if (!generator || !std::isfinite(x) || !std::isfinite(y)) return;
  const std::shared_ptr<const ModelRecord> modelData = generator->GetModelRecord(object);
  // The slot offsets are brought up to date before the clamp, because the shift has to fit for
  // every stacked machine and not just one.
  generator->UpdateStackSlotOffsets(object);
  const vellum_core::Point2 shift = generator->ClampShiftToEnvelope(x, y);
  BaseContainer* data = object->GetDataInstance();
  data->SetFloat(PROJECTOR_SHIFT_X, shift.x);
  data->SetFloat(PROJECTOR_SHIFT_Y, shift.y);
  SanitizeProjectorParams(object, modelData.get());
  if (markChanged) object->SetDirty(DIRTYFLAGS_DATA);
}

Bool ResetLensShift(BaseObject* object) {
  if (!Generator(object)) return false;
  BaseContainer* data = object->GetDataInstance();
  data->SetFloat(PROJECTOR_SHIFT_X, 0);
  data->SetFloat(PROJECTOR_SHIFT_Y, 0);
  object->SetDirty(DIRTYFLAGS_DATA);
  return true;
}

void BeginShiftDrag(BaseObject* object) {
  ProjectorGenerator* generator = Generator(object);
  if (!generator) return;
  const BaseContainer* data = object->GetDataInstance();
  generator->SetShiftDragStarted(true);
  generator->SetDragStartShift({ReadFiniteFloat(*data, PROJECTOR_SHIFT_X), ReadFiniteFloat(*data, PROJECTOR_SHIFT_Y)});
}

Bool SetProjectorImageWidth(BaseObject* object, Float width) {
  ProjectorGenerator* generator = Generator(object);
  if (!generator) return false;
  // A snapshot of target, anchor and pivot offset for the width change, which gets it by pointer
  // along with the container.
  AimPoints aim;
  aim.targetSet = generator->HasTargetPoint();
  aim.targetPoint = generator->GetStoredTargetPoint();
  aim.anchored = generator->IsPivotAnchored();
  aim.anchorPoint = generator->GetAnchorPoint();
  aim.pivotOffset = generator->GetStoredPivotOffset();
  // A refused width returns before sanitising, deriving and marking, so no update is triggered.
  if (!SetImageWidthKeepDistance(object->GetDataInstance(), width, object, &aim)) return false;
  const std::shared_ptr<const ModelRecord> modelData = generator->GetModelRecord(object);
  // Sanitising comes before the derived pass so that derived values rest on corrected parameters.
  SanitizeProjectorParams(object, modelData.get());
  UpdateDerivedValues(object, modelData.get(), false);
  object->SetDirty(DIRTYFLAGS_DATA);
  return true;
}

Bool GetTargetPoint(BaseObject* object, Vector& point) {
  ProjectorGenerator* generator = Generator(object);
  if (!generator) return false;
  if (generator->HasTargetPoint()) {
    point = generator->GetStoredTargetPoint();
    return true;
  }
  const BaseContainer* data = object->GetDataInstance();
  const Vector pivot = generator->GetStoredPivotOffset();
  // Distance from the body, not from the pivot. Width 300 and ratio 2 reach 600; with the pivot
  // 200 ahead of the body, the local z is 400.
  const Float reach = std::max(ReadFiniteFloat(*data, PROJECTOR_IMAGE_WIDTH), 0.001) *
                      std::max(ReadFiniteFloat(*data, PROJECTOR_THROW_RATIO), 0.001);
  point = ComputeGlobalMatrix(object) * Vector(-pivot.x, -pivot.y, reach - pivot.z);
  return true;
}

Bool GetProjectorLightRecord(BaseObject* object, ProjectorLightRecord& record) {
  ProjectorGenerator* generator = Generator(object);
  if (!generator || !IsProjectorProjecting(object)) return false;
  const BaseContainer* data = object->GetDataInstance();
  const Bool custom = IsCustomProjector(data);
  // A locked lens or a custom projector is accepted without looking at the lens count.
  if (!custom && !data->GetBool(PROJECTOR_LENS_LOCKED) && ReadLensCount(data) == 0) return false;

  const std::shared_ptr<const ModelRecord> cached = custom ? nullptr : generator->GetModelRecord(object);
  // A raw pointer into cached, which must stay in scope for the whole function. It is null for
  // custom projectors and invalid records, and the code below falls back on that.
  const ModelRecord* modelData = cached && cached->valid ? cached.get() : nullptr;

  // Filled locally and copied out at the end, so the caller's record is untouched on false.
  ProjectorLightRecord out;
  const Matrix global = ComputeGlobalMatrix(object);
  out.position = global * (-generator->GetPivotOffset(object));
  // Stays the identity without a lens frame, so the axes are then the object's own.
  Matrix lens;
  if (generator->HasLensFrame()) lens = generator->GetLensFrame();
  // The part of the matrix without translation: axes are directions and must not pick up the
  // object's position.
  const Matrix::SqMat rotation = global.sqmat();
  out.axisX = rotation * lens.v1;
  out.axisY = rotation * lens.v2;
  out.axisZ = rotation * lens.v3;
  out.width = std::max(ReadFiniteFloat(*data, PROJECTOR_IMAGE_WIDTH), 0.001);
  Int32 pixelsH = 1920, pixelsV = 1080;
  if (custom) {
    pixelsH = ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_H);
    pixelsV = ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_V);
  } else if (modelData) {
    pixelsH = modelData->resolutionH;
    pixelsV = modelData->resolutionV;
  }
  // Pixel counts below 2 count as 1, which rules out a division by zero. 1920 by 1080 gives
  // 0.5625.
  out.aspect = static_cast<Float>(pixelsV < 2 ? 1 : pixelsV) / (pixelsH < 2 ? 1 : pixelsH);
  const Float ratio = std::max(ReadFiniteFloat(*data, PROJECTOR_THROW_RATIO), 0.001);
  out.throwDistance = out.width * ratio;
  // The throw distance serves until a finite target more than 0.001 from the body replaces it.
  out.targetDistance = out.throwDistance;
  if (generator->HasTargetPoint() && IsFinite(generator->GetStoredTargetPoint())) {
    const Float toTarget = (generator->GetStoredTargetPoint() - out.position).GetLength();
    if (std::isfinite(toTarget) && toTarget > 0.001) out.targetDistance = toTarget;
  }
  out.targetDistance = std::max(out.targetDistance, 0.001);
  out.shiftH = ReadFiniteFloat(*data, PROJECTOR_SHIFT_X) + ReadFiniteFloat(*data, PROJECTOR_LENS_CENTRE_X);
  out.shiftV = ReadFiniteFloat(*data, PROJECTOR_SHIFT_Y) + ReadFiniteFloat(*data, PROJECTOR_LENS_CENTRE_Y);
  const Float referenceWidth = generator->GetShiftEnvelope().referenceWidth;
  // Falls back to 1 so that the reference width handed on is finite and positive.
  out.referenceWidth = std::isfinite(referenceWidth) && referenceWidth > 1e-6 ? referenceWidth : 1;

  // A negative or non-finite brightness lights nothing rather than darkening other sources.
  Float lumens = modelData ? FiniteOr(modelData->ratedLumens, 0) : ReadFiniteFloat(*data, PROJECTOR_CUSTOM_LUMENS);
  // The floor applies to one machine before multiplying by the machine count.
  lumens = std::max(lumens, 0.0) * ResolveStacking(object, modelData).machineCount;
  if (!custom) {
    const Float loss = LensLossAtThrowRatio(modelData, ratio);
    // The loss is in percent: two machines of 10000 lumens at a loss of 10 give 18000. Capping it
    // at 100 keeps the factor from going negative.
    if (loss > 0) lumens *= 1 - std::min(loss, 100.0) / 100;
  }
  out.lumens = lumens;
  if (custom) {
    const Float diameter = ReadFiniteFloat(*data, PROJECTOR_CUSTOM_LENS_DIAMETER);
    out.aperture = diameter > 0 ? diameter : 10;
  } else {
    out.aperture = modelData && modelData->hasLensSize && std::isfinite(modelData->lensDiameter) ? modelData->lensDiameter : 10;
  }
  // One bad axis or position rejects the whole record, so such values do not reach the illuminance
  // sums.
  if (!IsFinite(out.position) || !IsFinite(out.axisX) || !IsFinite(out.axisY) || !IsFinite(out.axisZ)) return false;
  record = out;
  return true;
}

vellum_core::LuxSource MakeLuxSource(const ProjectorLightRecord& record) {
  vellum_core::LuxSource source;
  // Only lengths are scaled by 0.01. The axes are directions, and aspect, shifts, reference width
  // and lumens pass through unchanged.
  source.matrix = vellum_core::Matrix4x4::FromAxes(ToVec3(record.position * 0.01), ToVec3(record.axisX),
                                                   ToVec3(record.axisY), ToVec3(record.axisZ));
  source.width = record.width * 0.01;
  source.aspect = record.aspect;
  source.throwDistance = record.throwDistance * 0.01;
  source.referenceDistance = record.targetDistance * 0.01;
  source.shiftH = record.shiftH;
  source.shiftV = record.shiftV;
  source.referenceWidth = record.referenceWidth;
  source.lumens = record.lumens;
  source.aperture = record.aperture * 0.01;
  // shiftV is in image widths, like shiftH, and not in image heights.
  source.verticalShiftInHeights = false;
  return source;
}

}  // namespace cinema
