// Sanitising rules and legacy shift migration.
#include "optics/projector_sanitising.h"

#include <algorithm>
#include <cmath>

#include "optics/projector_shift_envelope.h"

namespace vellum_core {

namespace {

// Clamps into [lo, hi]; a NaN value reads 0 first.
double ClampNumber(double value, double lo, double hi) {
  // std::clamp would return a NaN unchanged. The 0 is clamped as well, so a range that excludes 0
  // yields its nearer end. lo must not be above hi.
  if (std::isnan(value)) value = 0;
  return std::clamp(value, lo, hi);
}

// |shift| as a share of the limit on its side; 0 when that limit is at most 1e-12.
double ShareOfLimit(double shift, double negativeLimit, double positiveLimit) {
  const double limit = shift < 0 ? negativeLimit : positiveLimit;
  // An axis without room has already been clamped to practically 0; counting it as 0 avoids
  // dividing by a zero limit.
  return limit <= 1e-12 ? 0.0 : std::fabs(shift) / limit;
}

}  // namespace

double MigrateLegacyShiftLimit(double stored) {
  // The comparison is false for NaN too, so that also reads 0.
  double v = stored > 0 ? stored : 0.0;
  if (v > 2) v /= 100.0;
  return 2 * v;
}

double MigrateLegacyVerticalShift(double shift, int32_t pixelsH, int32_t pixelsV) {
  return shift * CustomAspect(pixelsH, pixelsV);
}

Point2 ClampShiftToCustomLimits(double shiftX, double shiftY, double up, double down, double left, double right,
                                int32_t pixelsH, int32_t pixelsV) {
  // Vertical shifts are in image widths, so half the image height is aspect / 2: 1920 x 1080 gives
  // 0.28125, and a stored up limit of 0.5 then allows 0.140625.
  const double h = CustomAspect(pixelsH, pixelsV) / 2;
  const double leftLimit = 0.5 * ShiftLimitFromParameter(left);
  const double rightLimit = 0.5 * ShiftLimitFromParameter(right);
  const double downLimit = h * ShiftLimitFromParameter(down);
  const double upLimit = h * ShiftLimitFromParameter(up);
  double x = ClampNumber(shiftX, -leftLimit, rightLimit);
  double y = ClampNumber(shiftY, -downLimit, upLimit);
  const double sum = ShareOfLimit(x, leftLimit, rightLimit) + ShareOfLimit(y, downLimit, upLimit);
  // With both limits at 0.5, a shift of (0.4, 0.3) has shares 0.8 + 0.6 = 1.4 and becomes about
  // (0.286, 0.214), keeping its direction. The slack stops rounding error from shrinking a shift
  // already on the edge.
  if (sum > 1.000000001) {
    x /= sum;
    y /= sum;
  }
  return {x, y};
}

void SanitizeCustomProjector(CustomProjectorParams& p) {
  // Defaults are filled in before ordering, so a missing minimum with a maximum of 0.005 gives the
  // range 0.005 to 0.01. The throw ratio is clamped last because it needs the ordered range.
  const double a = p.throwRatioMin > 0 ? p.throwRatioMin : 0.01;
  const double b = p.throwRatioMax > 0 ? p.throwRatioMax : 1.5;
  p.throwRatioMin = std::min(a, b);
  p.throwRatioMax = std::max(a, b);
  p.throwRatio = ClampThrowRatioIntoRange(p.throwRatio, p.throwRatioMin, p.throwRatioMax);

  // The default body sizes serve only this calculation; bodyWidth and bodyHeight are not changed.
  const double width = p.bodyWidth > 0 ? p.bodyWidth : 80.0;
  const double height = p.bodyHeight > 0 ? p.bodyHeight : 40.0;
  const double smaller = std::max(std::min(width, height), 1.0);
  double diameter = p.lensDiameter > 0 ? p.lensDiameter : 10.0;
  // The floor of 1 wins over a smaller body; the mount reach below then becomes 0 and centres the
  // lens.
  diameter = std::max(std::min(diameter, smaller), 1.0);
  p.lensDiameter = diameter;

  // A body 80 wide with a lens of 10 lets the mount move 35 to either side.
  const double reachX = std::max((width - diameter) / 2, 0.0);
  const double reachY = std::max((height - diameter) / 2, 0.0);
  p.mountX = ClampNumber(p.mountX, -reachX, reachX);
  p.mountY = ClampNumber(p.mountY, -reachY, reachY);

  p.lensLengthL2Raised = false;
  if (p.lensType == 2) {
    // Uses the diameter and mount offset already limited above: diameter 10 with mountY -5 needs
    // more than 15, so a shorter l2 becomes 15.1. The negated test also catches NaN.
    const double needed = diameter + std::fabs(p.mountY);
    if (!(p.lensLengthL2 > needed)) {
      p.lensLengthL2 = needed + 0.1;
      p.lensLengthL2Raised = true;
    }
  } else if (p.lensType == 1) {
    p.lensLengthL1 = std::max(p.lensLengthL1, 0.001);
    // std::max returns its first argument when that is NaN, so the line above does not remove it.
    if (std::isnan(p.lensLengthL1)) p.lensLengthL1 = 0.001;
  }

  const Point2 shift = ClampShiftToCustomLimits(p.shiftX, p.shiftY, p.shiftUp, p.shiftDown, p.shiftLeft, p.shiftRight,
                                                p.pixelsH, p.pixelsV);
  p.shiftX = shift.x;
  p.shiftY = shift.y;
}

double ClampThrowRatioIntoRange(double throwRatio, double minimum, double maximum) {
  const double t = throwRatio > 0 ? throwRatio : minimum;
  // Raising the maximum to at least the minimum keeps the bounds in the order std::clamp requires.
  return std::clamp(t, minimum, std::max(minimum, maximum));
}

Point2 ClampShiftToModelLimits(double shiftX, double shiftY, const std::array<double, 4>& limits) {
  // A reversed pair of limits collapses to its first value, again to give std::clamp ordered
  // bounds.
  return {ClampNumber(shiftX, limits[0], std::max(limits[0], limits[1])),
          ClampNumber(shiftY, limits[2], std::max(limits[2], limits[3]))};
}

}  // namespace vellum_core
