// Lens fitting and the illuminance solve: which candidate lenses make a throw ratio, at which image
// width a lens can make a throw distance that no lens reaches at the asked width, the lens light loss
// at a throw ratio, and the image width at which a projector reaches a target illuminance.
// Pure functions over plain values (widths and distances in cm); any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "optics/lens_candidates.h"

namespace vellum_core {

// The lens-fit rule: a zoom lens (both ends above 0, more than 1e-9 apart) makes a throw ratio
// inside its range, ends included; a fixed lens makes one within 2 % of its ratio; a candidate with
// neither end above 0 makes none.
bool LensMakesThrowRatio(const LensThrowRange& lens, double throwRatio);

// Number of candidates that make the throw ratio; -1 for an empty list (the caller also answers -1
// when it could not collect candidates).
int32_t CountUsableLenses(const std::vector<LensThrowRange>& candidates, double throwRatio);

// The light-loss data of a model record's lens.
struct LensLossProfile {
  bool applies = false;        // the record is valid and the lens-loss preference is on
  double lossWide = -1;        // percent at the wide end; negative where the catalogue gives none
  double lossTele = -1;        // percent at the tele end
  double throwRatioMin = 0.8;  // the wide end
  double throwRatioMax = 1.5;  // the tele end
};

// Loss in percent at a throw ratio: 0 unless it applies; linear between the two ends when both are
// known (the wide value at or below the wide end, the tele value at or beyond the tele end); the
// known one when only one is; 0 when neither.
double LensLossAtThrowRatio(const LensLossProfile& profile, double throwRatio);

// Collects the candidates at an image width (cm) into the list; false when none can be had.
using LensCandidateSource = std::function<bool(double widthCm, std::vector<LensThrowRange>& out)>;

// For a catalogue projector with an automatic lens and a valid record (the caller checks those and
// passes the width unchanged otherwise): when no candidate at `widthCm` makes distance / width, the
// width at which the nearest lens's nearer zoom end (just inside its range) makes the distance,
// refined at most six times because formula ranges move with the width. The given width when
// nothing needs to change or nothing can be done (width or distance not above 0.001, no
// candidates, the chosen lens missing at a later width).
double FitWidthToLenses(double widthCm, double distanceCm, int32_t currentLensId,
                        const LensCandidateSource& candidatesAt);

// What the illuminance solve reads of the derived-values pass.
struct IlluminanceSolveInputs {
  double totalLumens = 0;    // rated lumens x machine count
  double aspect = 0;         // image height / width
  double aimDistanceCm = 0;  // 0 or less when there is none
  double throwRatio = 0;     // the current throw ratio, used without an aim distance
  LensLossProfile loss;
};

// The image width in cm at which lumens / (width_m x width_m x aspect) equals the target, with the
// lens loss at the resulting throw ratio; at least 0.01 (0.01 without lumens). At most eight rounds,
// stopping when a round moves the width by less than 1e-4.
double SolveWidthForIlluminance(const IlluminanceSolveInputs& inputs, double targetLux);

}  // namespace vellum_core
