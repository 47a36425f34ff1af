// The eleven numbers of a procedural casing (a box body) and its lens (straight, bent by 90 or by
// 180 degrees), their clamping in scene units, and where the lens sits and its light leaves.
#pragma once

#include <array>
#include <cstdint>

namespace vellum_core {

constexpr int32_t kLensTypeStraight = 0;
constexpr int32_t kLensTypeBent90 = 1;
constexpr int32_t kLensTypeBent180 = 2;

// Metres in files and catalogue geometry, centimetres in the scene. Defaults are the file-space
// values of a model that nothing has filled.
struct ProceduralModel {
  double width = 0.8;
  double height = 0.4;
  double depth = 1.1;
  double mountX = 0;
  double mountY = 0;
  int32_t lensType = kLensTypeStraight;
  double diameter = 0.1;
  double l1 = 0.05;
  double l2 = 0.2;
  double l3 = 0.15;
  double rotationDeg = 0;
};

// Where a procedural lens sits, in the units of its input (body space: X right, Y up, front face at
// z = 0, the body over 0 <= z <= depth).
struct LensPlacement {
  double mountX = 0;
  double mountY = 0;
  double angle = 0;  // radians, direction in the face plane in which a bent lens leaves the mount
  double baseLength = 0;
  std::array<double, 3> exitPoint{0, 0, 0};
  std::array<double, 3> exitDirection{0, 0, -1};
};

// Reduces degrees into [0, 360).
double WrapDegrees(double degrees);

// Clamps a scene-space (centimetre) model in place: sizes at least 1, lens type 0..2, diameter within
// [1, max(1, min(width, height))], lens lengths at least 0.1 (l1 may be 0 for bent90; l2 at least
// diameter + 0.1 for bent180), rotation into [0, 360). Mount offsets are left alone.
void NormaliseProceduralModel(ProceduralModel& model);

// Lens placement of a normalised model: the mount clamped so the lens disc stays on the front face,
// the bend angle, the first lens length and the exit point and direction of the light.
LensPlacement ComputeLensPlacement(const ProceduralModel& model);

}  // namespace vellum_core
