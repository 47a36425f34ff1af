// Sanitising rules for a projector's parameters and the migration of shift limits stored by older
// versions: a custom projector's throw range is ordered, its lens fits on its body and its lens
// shift stays within its largest shifts; a catalogue projector's values stay in its lens's limits.
// Pure functions over plain values (lengths in cm, shifts in image widths); any thread.
#pragma once

#include <array>
#include <cstdint>

#include "optics/stack_geometry.h"

namespace vellum_core {

// A custom largest shift stored in the old form, in the new form: negative reads 0, above 2 is a
// percentage, then doubled (0.5 -> 1, 25 -> 0.5).
double MigrateLegacyShiftLimit(double stored);

// A custom projector's vertical shift stored in the old form, in image widths: shift x V / H (each
// count below 2 read as 1).
double MigrateLegacyVerticalShift(double shift, int32_t pixelsH, int32_t pixelsV);

// Clamps a custom projector's shift into its largest shifts (as stored; 1 = half the image width or
// height), then keeps it inside the diamond they span: when the two axes' shares of their limits
// add up to more than 1, both shifts are divided by that sum. A NaN shift reads 0.
Point2 ClampShiftToCustomLimits(double shiftX, double shiftY, double up, double down, double left, double right,
                                int32_t pixelsH, int32_t pixelsV);

// The parameters of a custom projector that sanitising reads and writes (ids in brackets).
struct CustomProjectorParams {
  double throwRatioMin = 0;  // 5004
  double throwRatioMax = 0;  // 5005
  double throwRatio = 0;     // 2008
  double bodyWidth = 0;      // 5102
  double bodyHeight = 0;     // 5103
  int32_t lensType = 0;      // 5201: 0 straight, 1 bent90, 2 bent180
  double lensDiameter = 0;   // 5202
  double lensLengthL1 = 0;   // 5203
  double mountX = 0;         // 5204
  double mountY = 0;         // 5205
  double lensLengthL2 = 0;   // 5211
  double shiftUp = 0;        // 5206 to 5209, as stored
  double shiftDown = 0;
  double shiftLeft = 0;
  double shiftRight = 0;
  int32_t pixelsH = 0;  // 5001
  int32_t pixelsV = 0;  // 5002
  double shiftX = 0;    // 2009
  double shiftY = 0;    // 2010
  // Set by SanitizeCustomProjector when a bent180 lens's l2 had to grow; only then is 5211 written.
  bool lensLengthL2Raised = false;
};

// Orders the throw range (0.01 and 1.5 where not above 0), clamps the throw ratio into it, keeps the
// lens diameter within the body (default body 80 x 40, diameter 10), the mount offsets so the lens
// stays on the body, the lens lengths of bent lenses sensible, and the shift in the diamond of its
// largest shifts. The caller writes back 5004, 5005, 2008, 5202, 5204, 5205, 2009, 2010, 5203 for
// a bent90 lens, and 5211 when lensLengthL2Raised is set.
void SanitizeCustomProjector(CustomProjectorParams& params);

// The throw ratio (or the minimum when it is not above 0) clamped into [minimum, maximum].
double ClampThrowRatioIntoRange(double throwRatio, double minimum, double maximum);

// A catalogue projector's shift clamped into its record's limits (smallest and largest horizontal,
// smallest and largest vertical). A NaN shift reads 0.
Point2 ClampShiftToModelLimits(double shiftX, double shiftY, const std::array<double, 4>& limits);

}  // namespace vellum_core
