// The scene's mesh triple (points in centimetres, four-index polygons, optional UVWs) and the
// conversion of model geometry (metres, front at z = 0, body towards -z) into it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "catalogue/model3d_geometry.h"
#include "catalogue/procedural_model.h"

namespace vellum_core {

// What a host polygon object is built from. A triangle repeats its third index as its fourth.
// `uvws` is empty or holds one (u, v, 0) per point.
struct SceneMesh {
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<int32_t, 4>> polygons;
  std::vector<std::array<double, 3>> uvws;
};

// Fills `mesh` (emptied first) from file-space geometry: points x 100 with z negated; UVs only when
// there is exactly one per point; every polygon re-wound for the mirror: a quad (a, b, c, d) becomes
// (a, d, c, b), a triangle (a, b, c, -1) or (a, b, c, c) becomes (a, c, b, b).
void ConvertModel3DMesh(const Model3DGeometry& geometry, SceneMesh& mesh);

// The four corner UVWs of every polygon, looked up by the polygon's point indices (the host's UVW
// tag stores them per polygon). Empty when the mesh has no UVWs; an index outside the point list
// gives (0, 0, 0) for that corner.
std::vector<std::array<std::array<double, 3>, 4>> PolygonCornerUvws(const SceneMesh& mesh);

// The polygon body of a procedural casing with its atlas UVs, from a scene-space (centimetre) model:
// its size x 0.01 through BuildProceduralBodyMesh, then ConvertModel3DMesh. Returns false (and an
// empty mesh) when a size is not a positive finite number; the caller then falls back to a cube.
bool BuildProceduralBodySceneMesh(const ProceduralModel& sceneModel, SceneMesh& mesh);

}  // namespace vellum_core
