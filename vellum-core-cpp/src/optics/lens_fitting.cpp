// Lens fitting and the illuminance solve.
#include "optics/lens_fitting.h"

#include <algorithm>
#include <cmath>

namespace vellum_core {

bool LensMakesThrowRatio(const LensThrowRange& lens, double t) {
  const double lo = lens.throwRatioMin;
  const double hi = lens.throwRatioMax;
  // A true zoom range is matched exactly, ends included. With a single known end, or two that
  // coincide, the lens counts as fixed and gets 2 % of tolerance: at 1.5 it makes 1.52 but not
  // 1.54.
  if (lo > 0 && hi > 0 && hi - lo > 1e-9) return lo <= t && t <= hi;
  if (lo > 0) return std::fabs(t - lo) / lo <= 0.02;
  if (hi > 0) return std::fabs(t - hi) / hi <= 0.02;
  return false;
}

int32_t CountUsableLenses(const std::vector<LensThrowRange>& candidates, double throwRatio) {
  // -1 tells "no candidates known" apart from 0, "none of them fits".
  if (candidates.empty()) return -1;
  int32_t count = 0;
  for (const LensThrowRange& c : candidates) {
    if (LensMakesThrowRatio(c, throwRatio)) ++count;
  }
  return count;
}

double LensLossAtThrowRatio(const LensLossProfile& profile, double throwRatio) {
  if (!profile.applies) return 0;
  const double w = profile.lossWide;
  const double t = profile.lossTele;
  // A negative loss counts as not given; with just one end given, that loss holds at every ratio.
  if (w >= 0 && t >= 0) {
    const double wide = profile.throwRatioMin;
    const double tele = profile.throwRatioMax;
    // Also keeps the division below from meeting a zero or negative span.
    if (tele <= wide || throwRatio <= wide) return w;
    if (throwRatio >= tele) return t;
    // Linear between the ends: losses of 10 at ratio 1.0 and 20 at 2.0 give 12.5 at 1.25.
    return w + (throwRatio - wide) / (tele - wide) * (t - w);
  }
  if (w >= 0) return w;
  if (t >= 0) return t;
  return 0;
}

namespace {

// Falls back to the other end, so a lens with one known end acts as a single point in
// FitWidthToLenses.
double LowEnd(const LensThrowRange& c) { return c.throwRatioMin > 0 ? c.throwRatioMin : c.throwRatioMax; }

double HighEnd(const LensThrowRange& c) { return c.throwRatioMax > 0 ? c.throwRatioMax : c.throwRatioMin; }

const LensThrowRange* FindLens(const std::vector<LensThrowRange>& candidates, int32_t lensId) {
  for (const LensThrowRange& c : candidates) {
    if (c.lensId == lensId) return &c;
  }
  return nullptr;
}

}  // namespace

// Moves the width just far enough for a lens to make the throw ratio at the fixed distance. The
// given width comes back unchanged when some candidate, not just the current lens, already fits,
// or when the inputs or candidates give nothing to work with.
double FitWidthToLenses(double widthCm, double distanceCm, int32_t currentLensId,
                        const LensCandidateSource& candidatesAt) {
  if (!(widthCm > 0.001) || !(distanceCm > 0.001) || !candidatesAt) return widthCm;
  std::vector<LensThrowRange> candidates;
  if (!candidatesAt(widthCm, candidates) || candidates.empty()) return widthCm;
  const double needed = distanceCm / widthCm;
  for (const LensThrowRange& c : candidates) {
    if (LensMakesThrowRatio(c, needed)) return widthCm;
  }

  // The lenses that fall short of the needed ratio (below) and those that overshoot it (above).
  const LensThrowRange* below = nullptr;
  const LensThrowRange* above = nullptr;
  bool currentBelow = false, currentAbove = false;
  double currentHigh = 0, currentLow = 0;
  for (const LensThrowRange& c : candidates) {
    const double low = LowEnd(c);
    const double high = HighEnd(c);
    if (!(low > 0) || !(high > 0)) continue;
    if (needed > high) {
      // The strict comparison keeps the earlier candidate when two ends are equal.
      if (below == nullptr || high > HighEnd(*below)) below = &c;
      if (c.lensId == currentLensId) {
        currentBelow = true;
        currentHigh = high;
      }
    } else if (needed < low) {
      if (above == nullptr || low < LowEnd(*above)) above = &c;
      if (c.lensId == currentLensId) {
        currentAbove = true;
        currentLow = low;
      }
    }
  }

  // Kept as an id because the loop below refills `candidates`, after which `below` and `above`
  // must not be used.
  int32_t chosenLens = 0;
  bool atHighEnd = false;
  // The current lens wins if no other lens on its side is nearer, even when one on the other side
  // is. With 2.5 needed, a current lens ending at 2.0 is kept over one starting at 2.6.
  if (currentBelow && below != nullptr && currentHigh >= HighEnd(*below)) {
    chosenLens = currentLensId;
    atHighEnd = true;
  } else if (currentAbove && above != nullptr && currentLow <= LowEnd(*above)) {
    chosenLens = currentLensId;
  } else if (below == nullptr) {
    if (above == nullptr) return widthCm;
    chosenLens = above->lensId;
  } else if (above == nullptr || LowEnd(*above) - needed >= needed - HighEnd(*below)) {
    // A tie goes to the lens below.
    chosenLens = below->lensId;
    atHighEnd = true;
  } else {
    chosenLens = above->lensId;
  }

  // Formula ranges move with the width, so the width is refined with the same lens and end.
  double current = widthCm;
  for (int iteration = 1;; ++iteration) {
    const LensThrowRange* lens = FindLens(candidates, chosenLens);
    if (lens == nullptr) return widthCm;
    // Aims slightly inside the range so that rounding does not push the ratio past an inclusive
    // end. For a high end of 2.0 at 400 cm the width becomes about 200.0002 cm.
    const double ratio = atHighEnd ? HighEnd(*lens) * 0.999999 : LowEnd(*lens) * 1.000001;
    if (!(ratio > 0.001)) return widthCm;
    const double next = distanceCm / ratio;
    // A range that does not depend on the width settles on the second pass; the cap of six ends a
    // refinement that keeps moving.
    if (std::fabs(next - current) <= 1e-9 * current || iteration >= 6) return next;
    current = next;
    // Losing the candidates midway gives back the original width, not a half-refined one.
    if (!candidatesAt(current, candidates) || candidates.empty()) return widthCm;
  }
}

namespace {

// Width in cm at which `lumens` give the target, at least 0.01.
double WidthForLumens(double lumens, double targetLux, double aspect) {
  // Solves lux = lumens / (width² × aspect) in metres, then converts to cm: 4000 lumens at 500 lux
  // and aspect 0.5 give 4 m, so 400.
  const double width = 100.0 * std::sqrt(lumens / (targetLux * aspect));
  return width > 0.01 ? width : 0.01;  // also catches NaN from missing lumens or aspect
}

}  // namespace

// Width sets the throw ratio, the ratio sets the lens loss, and the loss sets the width, so it
// iterates from the loss-free width. In the 400 cm case, a constant loss of 19 leaves 3240 lumens
// and settles at 360 cm.
double SolveWidthForIlluminance(const IlluminanceSolveInputs& inputs, double targetLux) {
  double width = WidthForLumens(inputs.totalLumens, targetLux, inputs.aspect);
  double result = width;
  for (int iteration = 0; iteration < 8; ++iteration) {
    // Dividing by `width` is possible because WidthForLumens never returns less than 0.01.
    const double throwRatio = inputs.aimDistanceCm > 0.001 ? inputs.aimDistanceCm / width : inputs.throwRatio;
    const double loss = LensLossAtThrowRatio(inputs.loss, throwRatio);
    double onScreen = 0;
    if (inputs.totalLumens > 0) {
      onScreen = inputs.totalLumens;
      // The cap keeps the factor from going negative; a full loss leaves 0 lumens and the minimum
      // width.
      if (loss > 0) onScreen *= 1.0 - std::min(loss, 100.0) / 100.0;
    }
    result = WidthForLumens(onScreen, targetLux, inputs.aspect);
    if (std::fabs(result - width) < 1e-4) break;
    width = result;
  }
  return result;
}

}  // namespace vellum_core
