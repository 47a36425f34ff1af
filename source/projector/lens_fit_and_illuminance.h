// Lens fitting, lens counts, the lens light loss and the illuminance solve of a projector: its
// parameters, model record and candidate lenses handed to the pure lens-fitting code. Lengths in cm;
// caller's thread.
#pragma once

#include "cinema/cinema.h"
#include "optics/lens_fitting.h"
#include "projector/model_record.h"

namespace cinema {

// The light-loss data of a record: applies only to a valid record while the lens-loss preference
// (1170) is on.
vellum_core::LensLossProfile LensLossProfileOf(const ModelRecord* modelRecord);

// The lens light loss in percent at a throw ratio; 0 without a valid record or with the preference off.
Float LensLossAtThrowRatio(const ModelRecord* modelRecord, Float throwRatio);

// Number of the projector's candidates at the width that make the throw ratio; -1 when no
// candidate list can be had or it is empty.
Int32 CountUsableLenses(const BaseObject* object, Float widthCm, Int32 resolutionH, Int32 resolutionV, Float throwRatio);

// The image width to use at the throw distance so that some catalogue lens makes the throw ratio;
// the given width for a custom projector, a locked lens, an invalid record or when nothing can be
// done. `modelRecord` may be null (then filled from the catalogue).
Float FitWidthToLenses(const BaseObject* object, const ModelRecord* modelRecord, Float widthCm, Float distanceCm);

// What the illuminance solve reads of the derived-values pass.
struct IlluminanceSolveInputs {
  Float totalLumens = 0;    // rated lumens x machine count
  Float aspect = 0;         // image height / width
  Float aimDistanceCm = 0;  // 0 or less when there is none
  Float throwRatio = 0;     // the current throw ratio
  const ModelRecord* modelRecord = nullptr;  // the pass's record, or null
};

// The image width in cm (at least 0.01) at which the projector reaches the target illuminance, with
// the lens loss at the resulting throw ratio.
Float SolveWidthForIlluminance(const IlluminanceSolveInputs& inputs, Float targetLux);

}  // namespace cinema
