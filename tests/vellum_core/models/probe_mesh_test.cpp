// The probe mesh: 257 points and 264 polygons with 18 triangles, a closed outward surface, mirror
// symmetry in h, and the bounding box of the probe at any size.
#include "models/probe_mesh.h"

#include <gtest/gtest.h>

#include <set>

#include "mesh_checker.h"

namespace {

using namespace vellum_core;
using models_test::CheckMesh;

TEST(ProbeMesh, ClosedSymmetricProbeOfTheStatedCounts) {
  const PolygonMesh probe = BuildProbeMesh(1);
  const auto report = CheckMesh(probe);
  EXPECT_EQ(report.points, 257u);
  EXPECT_EQ(report.polygons, 264u);
  EXPECT_EQ(report.triangles, 18u);
  EXPECT_EQ(report.quads, 246u);
  EXPECT_TRUE(models_test::IsClosedOutwardManifold(report));
  EXPECT_TRUE(models_test::HasBoundingBox(report, {-0.136806942, -0.25154562, -0.745197825},
                                          {0.102514152, 0.25154562, 0.25157457}, 1e-12));
  // Four indices per polygon; a triangle repeats its third.
  for (const auto& polygon : probe.polygons) {
    ASSERT_EQ(polygon.size(), 4u);
    const std::set<int32_t> distinct(polygon.begin(), polygon.end());
    if (distinct.size() == 3) {
      EXPECT_EQ(polygon[2], polygon[3]);
    }
  }
  // Every point has its mirror partner (d, -h, v).
  std::set<std::array<double, 3>> points(probe.points.begin(), probe.points.end());
  for (const auto& p : probe.points) EXPECT_TRUE(points.count({p[0], -p[1], p[2]})) << p[0] << " " << p[1] << " " << p[2];
  // Point 256 is the top of the head, on the mirror plane; the head is widest around v = 0.
  EXPECT_EQ(probe.points[256][1], 0);
  EXPECT_EQ(probe.points[256][2], 0.25157457);
  for (const auto& p : probe.points) {
    if (std::abs(p[1]) > 0.2515) {
      EXPECT_LT(std::abs(p[2]), 0.05);
    }
  }
}

TEST(ProbeMesh, SizeScalesEveryCoordinate) {
  const PolygonMesh unit = BuildProbeMesh(1);
  const PolygonMesh probe = BuildProbeMesh(15);
  const auto report = CheckMesh(probe);
  // About 15 units along v (-11.18 to 3.77), 7.55 along h and 3.59 along d.
  EXPECT_TRUE(models_test::HasBoundingBox(report, {-2.05210413, -3.7731843, -11.177967375},
                                          {1.53771228, 3.7731843, 3.77361855}, 1e-9));
  EXPECT_EQ(probe.polygons, unit.polygons);

  const PolygonMesh flat = BuildProbeMesh(0);
  EXPECT_EQ(flat.points.size(), 257u);
  for (const auto& p : flat.points) EXPECT_EQ(p, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(flat.polygons, unit.polygons);

  const PolygonMesh mirrored = BuildProbeMesh(-1);
  for (size_t i = 0; i < unit.points.size(); ++i) {
    EXPECT_EQ(mirrored.points[i], (std::array<double, 3>{-unit.points[i][0], -unit.points[i][1], -unit.points[i][2]}));
  }
}

TEST(ProbeMesh, SceneFrameKeepsTheSurfaceOutward) {
  // The probe object writes (d, h, v) as (-h, v, -d), a rotation: the surface still looks outwards.
  const SceneMesh scene = PolygonMeshToScene(BuildProbeMesh(15));
  const auto report = CheckMesh(scene);
  EXPECT_TRUE(models_test::IsClosedOutwardManifold(report));
  EXPECT_TRUE(models_test::HasBoundingBox(report, {-3.7731843, -11.177967375, -1.53771228},
                                          {3.7731843, 3.77361855, 2.05210413}, 1e-9));
}

}  // namespace
