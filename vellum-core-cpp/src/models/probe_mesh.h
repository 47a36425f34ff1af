// The hand-held light-meter probe shown by the probe object: a closed, mirror-symmetric mesh of a
// round sensor head on a handle, 257 points and 264 polygons (18 of them triangles) at unit size.
#pragma once

#include "models/polygon_mesh.h"

namespace vellum_core {

constexpr int32_t kProbePointCount = 257;
constexpr int32_t kProbePolygonCount = 264;

// The probe at `size` (every coordinate of the unit shape multiplied by it) in the mesh frame
// (d, h, v): v is the handle's axis (top of the head at v = 0.25157457 x size, handle end at
// v = -0.745197825 x size), the head is widest around v = 0 with |h| up to 0.25154562 x size, and d
// spans -0.136806942 .. 0.102514152 x size. Every point (d, h, v) has its partner (d, -h, v). Four
// indices per polygon; a triangle repeats its third index. Point 256 is the top of the head. Pure;
// any thread.
PolygonMesh BuildProbeMesh(double size);

}  // namespace vellum_core
