// A projector's lens-shift envelope and the clamping of a requested shift into it.
#include "optics/projector_shift_envelope.h"

namespace vellum_core {

namespace {

// Builds the polygon that a projector's images have to stay within and brings requested shifts
// back into it. CustomShiftOctagon and ShiftEnvelopeFromImageCircle supply the points, then
// AddClosingEdges links each point to the next and the last to the first by index, so it has to
// run once the points are final. ClampShiftToEnvelope tests a shift against the result, searches
// for a reachable one if it does not fit, and rounds the outcome.
void AddClosingEdges(ShiftEnvelope& envelope) {
  envelope.edges.clear();
  const int32_t n = static_cast<int32_t>(envelope.points.size());
  for (int32_t i = 0; i < n; ++i) envelope.edges.push_back({i, (i + 1) % n});
}

}  // namespace

double ShiftLimitFromParameter(double stored) {
  // Written as a negation so that NaN also reads as no shift.
  if (!(stored > 0)) return 0;
  // Exactly 10 is still taken as a share; 50 becomes 0.5.
  return stored > 10 ? stored / 100.0 : stored;
}

double CustomAspect(int32_t pixelsH, int32_t pixelsV) {
  const double h = pixelsH < 2 ? 1.0 : static_cast<double>(pixelsH);
  const double v = pixelsV < 2 ? 1.0 : static_cast<double>(pixelsV);
  return v / h;
}

ShiftEnvelope CustomShiftOctagon(int32_t pixelsH, int32_t pixelsV, double up, double down, double left, double right) {
  const double aspect = CustomAspect(pixelsH, pixelsV);
  const double h = aspect / 2;
  // At 1920 x 1080 with an up limit of 0.5, h is 0.28125 and the top edge lies at 0.421875, plus
  // the tolerance.
  const double top = h + ShiftLimitFromParameter(up) * h + 1e-7;
  const double bottom = -h - ShiftLimitFromParameter(down) * h - 1e-7;
  const double rightEdge = 0.5 + 0.5 * ShiftLimitFromParameter(right) + 1e-7;
  const double leftEdge = -0.5 - 0.5 * ShiftLimitFromParameter(left) - 1e-7;
  ShiftEnvelope envelope;
  // Runs from the bottom left through the right side and back. The slanted edges stop full
  // horizontal and full vertical shift from combining: an image corner stays inside while the two
  // shares of the limits add up to at most 1, matching the diamond in ClampShiftToCustomLimits
  // apart from the tolerance.
  envelope.points = {{-0.5, bottom}, {0.5, bottom}, {rightEdge, -h}, {rightEdge, h},
                     {0.5, top},     {-0.5, top},   {leftEdge, h},   {leftEdge, -h}};
  AddClosingEdges(envelope);
  envelope.referenceWidth = 1;
  envelope.aspect = aspect;
  return envelope;
}

bool ImageCircleTooLong(const std::vector<std::array<double, 2>>& imageCircle) {
  return imageCircle.size() > kMaxImageCirclePoints;
}

ShiftEnvelope ShiftEnvelopeFromImageCircle(const std::vector<std::array<double, 2>>& imageCircle, double aspect) {
  ShiftEnvelope envelope;
  if (imageCircle.size() < 3 || ImageCircleTooLong(imageCircle)) return envelope;
  envelope.points.reserve(imageCircle.size());
  for (const auto& p : imageCircle) envelope.points.push_back({p[0], p[1]});
  AddClosingEdges(envelope);
  envelope.aspect = aspect > 1e-6 ? aspect : 1.0;
  return envelope;
}

Point2 RoundShiftToSteps(double x, double y, double aspect) {
  // Scaling by the aspect makes one step the same share of the image height as the horizontal step
  // is of its width: aspect 0.5625 gives 2.8125e-5.
  const double verticalStep = aspect > 1e-6 ? aspect * 5e-5 : 5e-5;
  return {RoundToStep(x, 5e-5), RoundToStep(y, verticalStep)};
}

Point2 ClampShiftToEnvelope(double x, double y, const ShiftEnvelope& envelope, const std::vector<Point2>* slotOffsets,
                            Point2 fallback) {
  if (envelope.points.empty() || !(envelope.referenceWidth > 1e-6)) return {x, y};
  const double hw = envelope.referenceWidth / 2;
  const double hh = envelope.aspect > 1e-6 ? envelope.referenceWidth * envelope.aspect / 2 : hw;
  Point2 shift{x, y};
  // The search runs only when the shift does not fit, and writes its find into shift. If it fails
  // too, the fallback replaces both components, whatever the search left there.
  if (!ShiftFitsEnvelope(x, y, hw, hh, envelope.points, 0, slotOffsets) &&
      !FindReachableShift(x, y, hw, hh, envelope.points, 0, slotOffsets, shift.x, shift.y)) {
    shift = fallback;
  }
  return RoundShiftToSteps(shift.x, shift.y, envelope.aspect);
}

}  // namespace vellum_core
