// The unfolded texture atlas of the procedural body (six islands at one common scale, 1 unit = 1 cm)
// and the six-quad body mesh that uses it. The chassis painter draws on exactly this layout.
#pragma once

#include <array>

#include "catalogue/model3d_geometry.h"

namespace vellum_core {

// Island order, also the face order of the body mesh and the painting order of the chassis.
enum BodyFace { kBodyFront = 0, kBodyBack, kBodyRight, kBodyLeft, kBodyTop, kBodyBottom, kBodyFaceCount };

struct AtlasIsland {
  double x0 = 0;  // top-left corner, from the atlas's top-left, atlas units
  double y0 = 0;
  double width = 0;
  double height = 0;
};

struct BodyAtlas {
  double width = 0;   // W + max(D, W) + 6
  double height = 0;  // 2 H + D + 8
  std::array<AtlasIsland, kBodyFaceCount> islands;
};

// Layout for a body of W x H x D centimetres: front and back stacked on the left, the right and left
// sides beside them, top and bottom below, 2 units of gap around and between the islands.
BodyAtlas ComputeBodyAtlas(double widthCm, double heightCm, double depthCm);

// Six quads (24 points, one UV per point, v = 0 at the picture's top row) of a W x H x D metre box in
// file space: front face at z = 0, the body over -D <= z <= 0, centred on X and Y; face k uses
// points 4k .. 4k + 3. Empty lists when a size is not a positive finite number. Everything else
// keeps the defaults of a new geometry.
Model3DGeometry BuildProceduralBodyMesh(double width, double height, double depth);

}  // namespace vellum_core
