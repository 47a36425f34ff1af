// Clamping of a procedural casing and the placement of its lens.
#include "catalogue/procedural_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellum_core {
namespace {

// Lower bound that also replaces a value that is not a number.
double AtLeast(double value, double low) { return value >= low ? value : low; }

// A NaN fails the first comparison and becomes the lower bound, whereas std::clamp would hand it
// through.
double Within(double value, double low, double high) { return value >= low ? (value <= high ? value : high) : low; }

}  // namespace

double WrapDegrees(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  // A tiny negative remainder rounds up to exactly 360 when 360 is added.
  if (wrapped >= 360.0) wrapped = 0;
  return wrapped;
}

// The order matters: the diameter limit reads the corrected sizes, the l1 minimum reads the
// clamped lens type, and the bent180 minimum of l2 reads the final diameter.
void NormaliseProceduralModel(ProceduralModel& model) {
  model.width = AtLeast(model.width, 1.0);
  model.height = AtLeast(model.height, 1.0);
  model.depth = AtLeast(model.depth, 1.0);
  model.lensType = std::clamp(model.lensType, kLensTypeStraight, kLensTypeBent180);
  const double largest = std::max(1.0, std::min(model.width, model.height));
  model.diameter = Within(model.diameter, 1.0, largest);
  model.l1 = AtLeast(model.l1, model.lensType == kLensTypeBent90 ? 0.0 : 0.1);
  model.l2 = AtLeast(model.l2, 0.1);
  // The bent180 exit lies l2 from the mount, so this keeps two discs of the lens diameter 0.1
  // apart: with diameter 10, an l2 of 4 becomes 10.1.
  if (model.lensType == kLensTypeBent180) model.l2 = AtLeast(model.l2, model.diameter + 0.1);
  model.l3 = AtLeast(model.l3, 0.1);
  model.rotationDeg = WrapDegrees(model.rotationDeg);
}

LensPlacement ComputeLensPlacement(const ProceduralModel& model) {
  LensPlacement placement;
  const double d = model.diameter;
  const double hx = std::max((model.width - d) / 2.0, 0.0);
  const double hy = std::max((model.height - d) / 2.0, 0.0);
  placement.mountX = Within(model.mountX, -hx, hx);
  placement.mountY = Within(model.mountY, -hy, hy);
  // Rotation 0 gives -pi/2, which points up once the sine is negated below; 90 gives -pi, which
  // points towards negative X.
  placement.angle = -Within(model.rotationDeg, 0.0, 360.0) * std::numbers::pi / 180.0 - std::numbers::pi / 2.0;
  placement.baseLength = model.lensType == kLensTypeBent90 ? d / 2.0 + model.l1 : model.l1;

  const double c = std::cos(placement.angle);
  const double s = std::sin(placement.angle);
  switch (model.lensType) {
    case kLensTypeBent90:
      // With the mount at 0, d 10, l1 2, l2 20 and rotation 0, the exit is (0, 30, -7) and the
      // light leaves along +Y.
      placement.exitPoint = {placement.mountX + c * (d + model.l2), placement.mountY - s * (d + model.l2),
                             -(d / 2.0 + model.l1)};
      placement.exitDirection = {c, -s, 0};
      break;
    case kLensTypeBent180:
      // The lens runs l1 forward and l3 back, so l1 5 and l3 15 put the exit at z = 10, beside the
      // body.
      placement.exitPoint = {placement.mountX + c * model.l2, placement.mountY - s * model.l2, model.l3 - model.l1};
      placement.exitDirection = {0, 0, 1};
      break;
    default:
      placement.exitPoint = {placement.mountX, placement.mountY, -model.l1};
      placement.exitDirection = {0, 0, -1};
      break;
  }
  return placement;
}

}  // namespace vellum_core
