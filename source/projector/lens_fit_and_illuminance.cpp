// Host side of lens fitting and the illuminance solve: custom and locked projectors keep their width,
// candidates come from the shared catalogue, the loss profile from the record and the preference.
#include "projector/lens_fit_and_illuminance.h"

#include <algorithm>

#include "core/projector_prefs.h"
#include "projector/datasheet_texts.h"
#include "projector/lens_ranges.h"
#include "projector/projector_params.h"

namespace cinema {

// Turns a projector's record and parameters into inputs for the pure lens code and hands back its
// answers. The profile built here feeds both the loss lookup and the illuminance solve, so the two
// agree on when a loss applies; a null record leaves the default profile. Counting lenses and
// fitting a width work from candidate lists instead, which depend on the image width and the panel
// resolution.
vellum_core::LensLossProfile LensLossProfileOf(const ModelRecord* modelRecord) {
  vellum_core::LensLossProfile profile;
  if (!modelRecord) return profile;
  profile.applies = modelRecord->valid && GetPrefLensLuminosityLoss();
  profile.lossWide = modelRecord->lossWide;
  profile.lossTele = modelRecord->lossTele;
  profile.throwRatioMin = modelRecord->throwRatioMin;
  profile.throwRatioMax = modelRecord->throwRatioMax;
  return profile;
}

Float LensLossAtThrowRatio(const ModelRecord* modelRecord, Float throwRatio) {
  return vellum_core::LensLossAtThrowRatio(LensLossProfileOf(modelRecord), throwRatio);
}

Int32 CountUsableLenses(const BaseObject* object, Float widthCm, Int32 resolutionH, Int32 resolutionV, Float throwRatio) {
  std::vector<vellum_core::LensThrowRange> candidates;
  if (!CollectLensCandidates(object, widthCm, resolutionH, resolutionV, candidates)) return -1;
  return vellum_core::CountUsableLenses(candidates, throwRatio);
}

Float FitWidthToLenses(const BaseObject* object, const ModelRecord* modelRecord, Float widthCm, Float distanceCm) {
  const BaseContainer* data = ProjectorData(object);
  if (!data || IsCustomProjector(data) || ReadBool(*data, PROJECTOR_LENS_LOCKED)) return widthCm;
  // Written as negated comparisons so that a NaN width or distance is turned away too, along with
  // zero and negative ones.
  if (!(widthCm > 0.001) || !(distanceCm > 0.001)) return widthCm;
  ModelRecord filled;
  if (!modelRecord) {
    FillSpecFromCatalogue(object, filled);
    modelRecord = &filled;
  }
  if (!modelRecord->valid) return widthCm;
  // A valid record from FillSpecEssentials carries no resolution of its own, so the floor of 1
  // keeps a zero out of the lens formulas.
  const Int32 h = std::max(modelRecord->resolutionH, 1);
  const Int32 v = std::max(modelRecord->resolutionV, 1);
  const Int32 current = ReadInt32(*data, PROJECTOR_LENS_ID);
  // The callback lets the pure code ask for candidates at widths of its own choosing, because a
  // lens's range can change with the width.
  return vellum_core::FitWidthToLenses(widthCm, distanceCm, current,
                                       [&](double width, std::vector<vellum_core::LensThrowRange>& out) {
                                         return CollectLensCandidates(object, width, h, v, out);
                                       });
}

Float SolveWidthForIlluminance(const IlluminanceSolveInputs& inputs, Float targetLux) {
  vellum_core::IlluminanceSolveInputs pure;
  pure.totalLumens = inputs.totalLumens;
  pure.aspect = inputs.aspect;
  pure.aimDistanceCm = inputs.aimDistanceCm;
  pure.throwRatio = inputs.throwRatio;
  pure.loss = LensLossProfileOf(inputs.modelRecord);
  return vellum_core::SolveWidthForIlluminance(pure, targetLux);
}

}  // namespace cinema
