// The one mesh checker of the model tests: topology (closed 2-manifold, opposite edge directions,
// unused points, malformed polygons), counts, signed volume and bounding box of any mesh form.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "models/polygon_mesh.h"
#include "models/scene_mesh.h"

namespace models_test {

struct MeshReport {
  size_t points = 0;
  size_t polygons = 0;
  size_t triangles = 0;
  size_t quads = 0;
  size_t malformedPolygons = 0;   // out-of-range index, or repeated indices other than a triangle's
  size_t unusedPoints = 0;
  size_t sameDirectionEdges = 0;  // a directed edge used more than once: faces disagree or a fin
  size_t boundaryEdges = 0;       // a directed edge whose reverse no polygon uses
  size_t pinchedVertices = 0;     // a vertex whose faces do not form one fan around it
  double signedVolume = 0;        // positive when the faces look outwards
  std::array<double, 3> min{0, 0, 0};
  std::array<double, 3> max{0, 0, 0};
};

// Polygons as index lists: four indices with the third repeated, or -1 as the fourth, is a triangle.
MeshReport CheckMesh(const std::vector<std::array<double, 3>>& points, const std::vector<std::vector<int32_t>>& polygons);
MeshReport CheckMesh(const vellum_core::SceneMesh& mesh);
MeshReport CheckMesh(const vellum_core::PolygonMesh& mesh);

// Every edge shared by exactly two faces in opposite directions, one fan per vertex, every point used,
// no malformed polygon, and a positive volume.
::testing::AssertionResult IsClosedOutwardManifold(const MeshReport& report);

// An open surface whose faces agree: no malformed polygon, no directed edge used twice.
::testing::AssertionResult IsConsistentlyOriented(const MeshReport& report);

// The bounding box equals [min, max] within `tolerance` on every axis.
::testing::AssertionResult HasBoundingBox(const MeshReport& report, const std::array<double, 3>& min,
                                          const std::array<double, 3>& max, double tolerance = 1e-9);

}  // namespace models_test
