// Conversion of a beam-frame PolygonMesh into the scene's mesh triple.
#include "models/polygon_mesh.h"

namespace vellum_core {

SceneMesh PolygonMeshToScene(const PolygonMesh& mesh) {
  SceneMesh scene;
  scene.points.reserve(mesh.points.size());
  for (const auto& p : mesh.points) scene.points.push_back({-p[1], p[2], -p[0]});
  scene.polygons.reserve(mesh.polygons.size());
  for (const auto& polygon : mesh.polygons) {
    if (polygon.size() < 3) continue;
    const int32_t last = polygon.size() >= 4 ? polygon[3] : polygon[2];
    scene.polygons.push_back({polygon[0], polygon[1], polygon[2], last});
  }
  return scene;
}

}  // namespace vellum_core
