// A projector's lens-shift envelope: built from the catalogue's image-circle polygon, or for a
// custom projector as an octagon from its four largest shifts; and a requested lens shift brought
// back inside it and snapped to the shift steps. Pure functions over plain values; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "optics/stack_geometry.h"

namespace vellum_core {

// A custom largest shift as stored (1 = half the image height or width): a negative value reads 0,
// a value above 10 is a percentage (divided by 100).
double ShiftLimitFromParameter(double stored);

// V / H of a custom resolution, each count below 2 read as 1.
double CustomAspect(int32_t pixelsH, int32_t pixelsV);

// The custom octagon: the image rectangle moved by the largest shifts up, down, left and right (as
// stored; read with ShiftLimitFromParameter), widened by 1e-7 on every side so that an image exactly
// at a limit still counts as inside. Eight points with their closing edges, reference width 1,
// aspect V / H.
ShiftEnvelope CustomShiftOctagon(int32_t pixelsH, int32_t pixelsV, double up, double down, double left, double right);

// The most image-circle points an envelope is built from. 64 points follow a circle to within 0.12 %
// of its radius, finer than a lens datasheet gives it (the sample catalogue's outlines have 8); the
// reach search on a concave outline intersects every pair of edge copies, so its time grows with
// the square of the count and more (one search took 16 s at 4096 points), and it runs per drag step
// and per draw. A longer outline is refused.
constexpr size_t kMaxImageCirclePoints = 64;

// True when the image circle has more points than an envelope is built from.
bool ImageCircleTooLong(const std::vector<std::array<double, 2>>& imageCircle);

// A catalogue projector's envelope: the image-circle points with their closing edges when there are
// at least three and at most kMaxImageCirclePoints (aspect as given when above 1e-6, else 1);
// otherwise no points, which every reader takes as no limit. Reference width 1.
ShiftEnvelope ShiftEnvelopeFromImageCircle(const std::vector<std::array<double, 2>>& imageCircle, double aspect);

// Snaps a shift to the stored steps: x to 5e-5, y to aspect x 5e-5 (5e-5 when the aspect is not
// above 1e-6), with RoundToStep.
Point2 RoundShiftToSteps(double x, double y, double aspect);

// The shift to use for a requested one: unchanged without points or with a reference width of at
// most 1e-6; otherwise, when some machine's image (slot offsets may be null) does not fit, the
// nearest shift at which all fit, or `fallback` (the shift at the start of the drag) when there is
// none; then snapped with RoundShiftToSteps.
Point2 ClampShiftToEnvelope(double x, double y, const ShiftEnvelope& envelope, const std::vector<Point2>* slotOffsets,
                            Point2 fallback);

}  // namespace vellum_core
