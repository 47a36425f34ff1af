// Automatic lens and target distance: the aim toggle, the width fitted to the target, the stored
// target distance and the lens chosen for the throw ratio.
#include "projector/auto_lens.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "optics/lens_fitting.h"
#include "projector/derived_values.h"
#include "projector/lens_fit_and_illuminance.h"
#include "projector/lens_ranges.h"
#include "projector/orientation.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/stacking_and_envelope.h"

namespace cinema {

namespace {

// Keeps a projector's aim, image width, throw ratio and lens in step, with distance = width x
// ratio as the common relation. The functions that take the object read its container, combine it
// with the target point held by the generator and write the results back to the same container.
// The target point is stored when free orientation ends, and both distance functions do nothing
// while there is none. The lens choice is split: ChooseAutoLens gathers the facts, Chosen decides,
// and AutoPickLens stores the outcome.
constexpr Float kPi = 3.14159265358979323846;
// Input mode in which the distance leads: UpdateTargetDistance derives the width from it, and
// FitToTargetDistance leaves the values alone.
constexpr Int32 kDistanceMode = 2;

// How far a lens that does not make the ratio misses it.
Float MissDistance(const vellum_core::LensThrowRange& lens, Float t) {
  const Float lo = lens.throwRatioMin;
  const Float hi = lens.throwRatioMax;
  // A lens from 1.2 to 1.5 misses a ratio of 1.0 by 0.2 and one of 1.8 by 0.3.
  if (lo > 0 && hi > 0) return t < lo ? lo - t : t > hi ? t - hi : 0;
  if (lo > 0) return std::fabs(t - lo);
  if (hi > 0) return std::fabs(t - hi);
  // A lens without limits gets the largest finite miss, which still beats the infinite start value
  // in ChooseAutoLens, so it can be the nearest when nothing better is listed.
  return std::numeric_limits<Float>::max();
}

}  // namespace

// A listed current lens stays even when it misses, as long as no other lens fits. An answer equal
// to current means no change.
Int32 AutoLensChoice::Chosen(Int32 current) const {
  if (fitting == 0) return nearest > 0 && !currentListed ? nearest : current;
  return currentFits ? current : firstFitting;
}

// Example: lenses 5 (1.0 to 1.2), 7 (1.4 to 1.8) and 9 (1.5 to 2.0) at ratio 1.6 with lens 9
// current give fitting 2, firstFitting 7, nearest 5 and currentFits true, so Chosen keeps 9.
AutoLensChoice ChooseAutoLens(const std::vector<vellum_core::LensThrowRange>& candidates, Float t, Int32 current) {
  AutoLensChoice choice;
  Float nearestMiss = std::numeric_limits<Float>::infinity();
  for (const vellum_core::LensThrowRange& lens : candidates) {
    if (lens.lensId == current) choice.currentListed = true;
    if (vellum_core::LensMakesThrowRatio(lens, t)) {
      if (choice.fitting++ == 0) choice.firstFitting = lens.lensId;
      if (lens.lensId == current) choice.currentFits = true;
    } else {
      const Float miss = MissDistance(lens, t);
      if (miss < nearestMiss) {
        nearestMiss = miss;
        choice.nearest = lens.lensId;
      }
    }
  }
  return choice;
}

void ReorientOnAimToggle(BaseObject* object, Bool freeOrientation) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!generator || !data) return;
  // The pivot goes back before any matrix is read, since the rotation and body origin used below
  // depend on the object's placement.
  ResetPivotToBody(object);
  generator->StoreActiveHandle(0);

  // A lens frame throws along its own -Z, so its Z axis must point to the object's -Z for a throw
  // along +Z. LookAtMatrix(-u, up) below follows the same convention.
  const Matrix level = LookAtMatrix(Vector(0, 0, -1), Vector(0, 1, 0));
  const Matrix rotation = RotationPart(ComputeGlobalMatrix(object));
  const BaseObject* parent = object->GetUp();
  const Matrix parentRotation = parent ? RotationPart(ComputeGlobalMatrix(parent)) : Matrix();
  // Before the first build the lens is taken to throw along the object's +Z, where the target and
  // the handles put the image: the level frame.
  const Matrix lensFrame = generator->HasLensFrame() ? generator->GetLensFrame() : level;
  const Matrix lens = rotation * lensFrame;

  // The object's angles are relative to its parent, so the wanted world rotation is multiplied by
  // the inverse parent rotation first.
  if (freeOrientation) {
    // The lens keeps pointing where it points: world rotation x level frame = the lens rotation.
    SetMatrixUnprotected(object, MatrixToHPB(RotationPart(~parentRotation * lens * ~level)));
  } else {
    // Directions through the lens rotation only: the lens frame's offset is a point of the body.
    Vector u = lens.sqmat() * Vector(0, 0, -1);
    // An axis shorter than 1e-6 (1e-12 squared) has no usable direction and is replaced by world
    // +Z.
    u = u.GetSquaredLength() < 1e-12 ? Vector(0, 0, 1) : u.GetNormalized();
    const Float width = std::max(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001);
    const Float ratio = std::max(data->GetFloat(PROJECTOR_THROW_RATIO), 0.001);
    // With width 200 and ratio 1.5 the target lands 300 along the lens axis, so the image keeps
    // its size.
    generator->StoreTargetPoint(ProjectorBodyOrigin(object) + u * (width * ratio), true);
    vellum_core::AimReference reference;
    const Vector up = ComputeAimSideAxis(u, reference);
    // The banking below is an angle against this same reference, so the two have to be stored
    // together.
    WriteAimReference(data, reference);
    const Matrix aim = LookAtMatrix(-u, up);
    // The lens's X axis as seen from the unbanked aim frame: (1, 0, 0) means no roll, (0, 1, 0) a
    // quarter turn.
    const Vector q = (~aim).sqmat() * (lens.sqmat() * Vector(1, 0, 0));
    Float banking = std::atan2(q.y, q.x);
    banking -= 2 * kPi * std::round(banking / (2 * kPi));
    data->SetFloat(PROJECTOR_BANKING, banking);
  }
  object->SetDirty(DIRTYFLAGS_DATA);
  StorePivotState(object, data);
}

void UpdateTargetDistance(BaseObject* object) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!generator || !data || !generator->HasTargetPoint()) return;
  const Float d = (generator->GetStoredTargetPoint() - ProjectorBodyOrigin(object)).GetLength();
  // Written as a negated comparison so that NaN is rejected too.
  if (!(d >= 0.001) || !std::isfinite(d)) return;
  data->SetFloat(PROJECTOR_TARGET_DISTANCE, d);
  if (data->GetInt32(PROJECTOR_INPUT_MODE) == kDistanceMode) {
    data->SetFloat(PROJECTOR_THROW_DISTANCE, d);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, d / std::max(data->GetFloat(PROJECTOR_THROW_RATIO), 0.001));
  } else {
    // The width stays and the ratio absorbs the move: at width 200, going from 300 to 400 changes
    // the ratio from 1.5 to 2.
    data->SetFloat(PROJECTOR_THROW_RATIO, d / std::max(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001));
  }
}

void FitToTargetDistance(BaseObject* object, const ModelRecord* model) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!generator || !data || !generator->HasTargetPoint() || data->GetBool(PROJECTOR_FREE_ORIENTATION)) return;
  const Int32 mode = data->GetInt32(PROJECTOR_INPUT_MODE);
  if (mode == kDistanceMode) return;
  const Float e = (generator->GetStoredTargetPoint() - ProjectorBodyOrigin(object)).GetLength();
  if (!(e >= 0.001) || !std::isfinite(e)) return;

  const Float requested = data->GetFloat(PROJECTOR_REQUESTED_WIDTH);
  // Mode 1 starts from the width asked for, not the last fitted one, so a width reduced at a short
  // distance comes back once the target is far enough.
  Float w = std::max(mode == 1 && requested > 0.001 ? requested : data->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001);
  Float lo = 0.01, hi = 100;
  if (ThrowRatioRangeAtWidth(object, model, w, lo, hi)) {
    // At distance 300 with ratios 2 to 3 the width may be 100 to 150, so a wanted 200 becomes 150.
    // The range itself depends on the width, which is why it is looked up again at the fitted
    // width.
    Float fitted = std::max(std::min(w, e / lo), e / hi);
    lo = 0.01;
    hi = 100;
    if (ThrowRatioRangeAtWidth(object, model, fitted, lo, hi)) fitted = std::max(std::min(w, e / lo), e / hi);
    w = FitWidthToLenses(object, model, fitted, e);
  }
  const Float width = std::max(w, 0.001);
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, width);
  data->SetFloat(PROJECTOR_THROW_RATIO, e / width);
  data->SetFloat(PROJECTOR_THROW_DISTANCE, e);

  if (!model || !model->valid) return;
  const Float h = model->resolutionH < 2 ? 1 : model->resolutionH;
  const Float v = model->resolutionV < 2 ? 1 : model->resolutionV;
  if (mode == 3) {
    // Centimetres to millimetres, then per pixel: width 192 over 1920 pixels at factor 1 gives 1
    // mm.
    data->SetFloat(PROJECTOR_PIXEL_SIZE, width * 10 / (h * XprFactor(data, model)));
  } else if (mode == 4 && model->ratedLumens > 0) {
    Float lumens = model->ratedLumens * ResolveStacking(object, model).machineCount;
    if (!(lumens > 0)) lumens = 0;
    const Float loss = LensLossAtThrowRatio(model, e / width);
    if (loss > 0) lumens *= 1 - std::min(loss, 100.0) / 100;
    // Lumens over the image area in square metres: width 200 at 1920 x 1080 is 2 x 2 x 0.5625 =
    // 2.25, so 9000 lumens give 4000 lux.
    data->SetFloat(PROJECTOR_ILLUMINANCE, lumens / ((v / h) * (width / 100) * (width / 100)));
  }
}

Bool AutoPickLens(BaseObject* object, Bool keepImage) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!generator || !data || IsCustomProjector(data) || data->GetBool(PROJECTOR_LENS_LOCKED)) return false;
  const Float t = data->GetFloat(PROJECTOR_THROW_RATIO);
  if (!(t > 0.001) || data->GetInt32(PROJECTOR_CATALOGUE_ID) <= 0) return false;

  Int32 h = 1920, v = 1080;
  if (const auto model = generator->CachedModelRecord(); model && model->valid) {
    h = model->resolutionH < 2 ? 1 : model->resolutionH;
    v = model->resolutionV < 2 ? 1 : model->resolutionV;
  }
  std::vector<vellum_core::LensThrowRange> candidates;
  if (!CollectLensCandidates(object, std::max(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001), h, v, candidates)) return false;

  const Int32 current = data->GetInt32(PROJECTOR_LENS_ID);
  const AutoLensChoice choice = ChooseAutoLens(candidates, t, current);
  // The count is written even when the lens stays the same.
  data->SetString(PROJECTOR_LENS_COUNT, String::IntToString(choice.fitting));
  const Int32 chosen = choice.Chosen(current);
  if (chosen == current) return false;
  data->SetInt32(PROJECTOR_LENS_ID, chosen);
  // The next scene build sees the lens change as its own and keeps the aim anchor in place.
  generator->SetPendingLensId(chosen);
  // The record is dropped after the new id is stored, so the next call resolves it with the chosen
  // lens and KeepImageOnLensChange works from that.
  generator->InvalidateModelRecord();
  const auto model = generator->GetModelRecord(object);
  if (keepImage) KeepImageOnLensChange(object, model.get());
  return true;
}

}  // namespace cinema
