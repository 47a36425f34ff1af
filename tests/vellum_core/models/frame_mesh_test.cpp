// The Frame's cage: counts for open and closed axes, a closed outward surface in every case, and
// outer faces exactly on the requested box.
#include "models/frame_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mesh_checker.h"

namespace {

using namespace vellum_core;
using models_test::CheckMesh;

TEST(FrameMesh, CountsFollowTheAxesTooShortForBars) {
  const struct {
    FrameParameters parameters;
    size_t points;
    size_t polygons;
  } cases[] = {
      {{200, 200, 200, 9}, 336, 352},  // defaults: bars on every axis
      {{200, 40, 110, 9}, 304, 320},   // 20 - 31.5 <= 0: no vertical bars
      {{20, 20, 20, 9}, 240, 256},     // eight corner pieces fused at the three middle planes
      {{63, 200, 200, 9}, 304, 320},   // a half size of exactly 3.5 thicknesses counts as closed
      {{64, 200, 200, 9}, 336, 352},
  };
  for (const auto& c : cases) {
    SceneMesh mesh;
    ASSERT_TRUE(BuildFrameMesh(c.parameters, mesh));
    const auto report = CheckMesh(mesh);
    const double w = c.parameters.width / 2, h = c.parameters.height / 2, d = c.parameters.depth / 2;
    EXPECT_EQ(report.points, c.points) << c.parameters.width << " " << c.parameters.height;
    EXPECT_EQ(report.polygons, c.polygons);
    EXPECT_EQ(report.triangles, 16u);  // two per corner piece
    EXPECT_TRUE(models_test::IsClosedOutwardManifold(report)) << c.parameters.width << " " << c.parameters.height;
    EXPECT_TRUE(models_test::HasBoundingBox(report, {-w, -h, -d}, {w, h, d}));
  }
}

TEST(FrameMesh, ThicknessOutsideItsRangeIsAQuarterOfTheSmallestSize) {
  for (const double thickness : {0.0, -5.0, 55.0, 100.0}) {
    const FrameParameters parameters{200, 110, 300, thickness};
    EXPECT_DOUBLE_EQ(FrameBarThickness(parameters), 27.5) << thickness;
    SceneMesh mesh;
    ASSERT_TRUE(BuildFrameMesh(parameters, mesh));
    const auto report = CheckMesh(mesh);
    EXPECT_TRUE(models_test::IsClosedOutwardManifold(report)) << thickness;
    EXPECT_TRUE(models_test::HasBoundingBox(report, {-100, -55, -150}, {100, 55, 150}));
  }
  EXPECT_DOUBLE_EQ(FrameBarThickness({200, 110, 300, 54.9}), 54.9);
}

TEST(FrameMesh, BarsAreTheChosenThickness) {
  // Points 0 .. 7 are the X end ring of the first corner piece: the section of the bar along the top
  // front edge, 3.5 thicknesses in from the side, one thickness square.
  SceneMesh mesh;
  ASSERT_TRUE(BuildFrameMesh({200, 200, 200, 9}, mesh));
  double lowY = 1e9, lowZ = 1e9, highY = -1e9, highZ = -1e9;
  for (int k = 0; k < 8; ++k) {
    EXPECT_DOUBLE_EQ(mesh.points[k][0], 100 - 3.5 * 9);
    lowY = std::min(lowY, mesh.points[k][1]);
    highY = std::max(highY, mesh.points[k][1]);
    lowZ = std::min(lowZ, mesh.points[k][2]);
    highZ = std::max(highZ, mesh.points[k][2]);
  }
  EXPECT_DOUBLE_EQ(lowY, 91);
  EXPECT_DOUBLE_EQ(highY, 100);
  EXPECT_DOUBLE_EQ(lowZ, 91);
  EXPECT_DOUBLE_EQ(highZ, 100);
}

TEST(FrameMesh, SizesThatAreNotPositiveBuildNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (const FrameParameters& parameters : {FrameParameters{0, 200, 200, 9}, FrameParameters{200, -1, 200, 9},
                                            FrameParameters{200, 200, nan, 9}, FrameParameters{infinity, 200, 200, 9}}) {
    SceneMesh mesh;
    mesh.points.push_back({1, 2, 3});
    EXPECT_FALSE(BuildFrameMesh(parameters, mesh));
    EXPECT_TRUE(mesh.points.empty());
    EXPECT_TRUE(mesh.polygons.empty());
  }
}

}  // namespace
