// The plain mesh of the projection-volume and probe builders, in the beam's mesh frame
// (d distance along the beam, h horizontal, v vertical), and its conversion into the scene frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "models/scene_mesh.h"

namespace vellum_core {

// Points (d, h, v) and polygons as lists of point indices (four, or three for a triangle of the
// OpenBox's corner form; the probe stores triangles as four indices with the third repeated).
struct PolygonMesh {
  std::vector<std::array<double, 3>> points;
  std::vector<std::vector<int32_t>> polygons;
};

// The mesh as the host object gets it: a point (d, h, v) becomes (X, Y, Z) = (-h, v, -d) (a proper
// rotation, so windings keep their meaning); a three-index polygon (a, b, c) becomes (a, b, c, c).
// Polygons with fewer than three indices are dropped; a polygon's indices beyond the fourth are
// ignored. No UVWs.
SceneMesh PolygonMeshToScene(const PolygonMesh& mesh);

}  // namespace vellum_core
