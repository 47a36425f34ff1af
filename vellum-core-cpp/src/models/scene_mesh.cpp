// Model geometry into the scene's mesh triple: centimetres, z mirrored, polygons re-wound.
#include "models/scene_mesh.h"

#include "models/body_atlas.h"

namespace vellum_core {

void ConvertModel3DMesh(const Model3DGeometry& geometry, SceneMesh& mesh) {
  mesh.points.clear();
  mesh.polygons.clear();
  mesh.uvws.clear();

  mesh.points.reserve(geometry.points.size());
  for (const auto& p : geometry.points) mesh.points.push_back({100 * p[0], 100 * p[1], -100 * p[2]});

  if (geometry.uvs.size() == geometry.points.size()) {
    mesh.uvws.reserve(geometry.uvs.size());
    for (const auto& uv : geometry.uvs) mesh.uvws.push_back({uv[0], uv[1], 0});
  }

  // Mirroring z reverses every winding; the first corner stays first. A fourth index equal to the
  // third also marks a triangle (documents may write triangles that way), so that the result keeps
  // the repeated index last instead of in the middle.
  mesh.polygons.reserve(geometry.polygons.size());
  for (const auto& q : geometry.polygons) {
    if (q[3] < 0 || q[3] == q[2]) {
      mesh.polygons.push_back({q[0], q[2], q[1], q[1]});
    } else {
      mesh.polygons.push_back({q[0], q[3], q[2], q[1]});
    }
  }
}

std::vector<std::array<std::array<double, 3>, 4>> PolygonCornerUvws(const SceneMesh& mesh) {
  std::vector<std::array<std::array<double, 3>, 4>> corners;
  if (mesh.uvws.empty() || mesh.uvws.size() != mesh.points.size()) return corners;
  const auto count = static_cast<int64_t>(mesh.uvws.size());
  corners.reserve(mesh.polygons.size());
  for (const auto& polygon : mesh.polygons) {
    std::array<std::array<double, 3>, 4> uvw{};
    for (int corner = 0; corner < 4; ++corner) {
      const int64_t index = polygon[corner];
      if (index >= 0 && index < count) uvw[corner] = mesh.uvws[index];
    }
    corners.push_back(uvw);
  }
  return corners;
}

bool BuildProceduralBodySceneMesh(const ProceduralModel& sceneModel, SceneMesh& mesh) {
  const Model3DGeometry geometry =
      BuildProceduralBodyMesh(sceneModel.width * 0.01, sceneModel.height * 0.01, sceneModel.depth * 0.01);
  ConvertModel3DMesh(geometry, mesh);
  return !mesh.points.empty();
}

}  // namespace vellum_core
