// The cone of a projector's light that holds its whole shifted image: the orientation towards the
// image centre and the horizontal and vertical half-extent tangents. Host-free, pure; any thread.
#pragma once

#include "common/matrix4x4.h"

namespace vellum_core {

struct ProjectionCone {
  Matrix4x4 orientation = Matrix4x4::Identity();  // Z towards the image centre, offset zero
  double tanX = 0;
  double tanY = 0;
};

// Image plane at z = throw ratio, the image 1 wide and aspect high, centred at (shiftX, shiftY).
// A throw ratio or aspect at or below 0, or not finite, reads as 1; a non-finite shift as 0. The
// tangents get a 2 % margin and are at most 11.43.
ProjectionCone ComputeProjectionCone(double throwRatio, double aspect, double shiftX, double shiftY);

}  // namespace vellum_core
