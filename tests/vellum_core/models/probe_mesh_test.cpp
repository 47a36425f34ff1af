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

TEST(ProbeMesh, TellingRowsAreTheDrawingsOwn) {
  const PolygonMesh probe = BuildProbeMesh(1);
  ASSERT_EQ(probe.points.size(), 257u);
  ASSERT_EQ(probe.polygons.size(), 264u);
  const struct {
    size_t index;
    std::array<double, 3> point;
  } points[] = {
      {0, {0.00419190827, 0, -0.664684314}},
      {1, {-0.136806942, 0.0502201354, -0.496023768}},
      {2, {0.066880357, -0.106432242, 0.186490854}},
      {256, {0.00426837613, 0, 0.25157457}},
  };
  for (const auto& row : points) EXPECT_EQ(probe.points[row.index], row.point) << "point " << row.index;
  const struct {
    size_t index;
    std::vector<int32_t> polygon;
  } polygons[] = {
      {0, {32, 137, 116, 116}},
      {1, {32, 116, 123, 123}},
      {2, {32, 123, 131, 131}},
  };
  for (const auto& row : polygons) EXPECT_EQ(probe.polygons[row.index], row.polygon) << "polygon " << row.index;
  // Rows 0 to 5 are a fan around point 32; the triangles are exactly the listed rows.
  const std::set<size_t> triangleRows{0, 1, 2, 3, 4, 5, 44, 70, 100, 132, 133, 134, 135, 136, 137, 176, 202, 232};
  for (size_t i = 0; i < probe.polygons.size(); ++i) {
    const auto& polygon = probe.polygons[i];
    const bool triangle = std::set<int32_t>(polygon.begin(), polygon.end()).size() == 3;
    EXPECT_EQ(triangle, triangleRows.count(i) == 1) << "row " << i;
    if (i < 6) {
      EXPECT_EQ(polygon[0], 32) << "row " << i;
      if (i > 0) {
        EXPECT_EQ(polygon[1], probe.polygons[i - 1][2]) << "row " << i;
      }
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
