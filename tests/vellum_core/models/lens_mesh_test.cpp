// The Lens Generator's mesh: closed and outward for every shape, the counts and the "Glass" polygons,
// the front face where the light leaves, and the validity rules with their coupling.
#include "models/lens_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mesh_checker.h"

namespace {

using namespace vellum_core;
using models_test::CheckMesh;

TEST(LensMesh, DefaultsGiveTheStraightLensWithItsGlass) {
  SceneMesh mesh;
  int32_t glassStart = -1;
  ASSERT_TRUE(BuildLensGeneratorMesh(LensGeneratorParameters{}, mesh, glassStart));
  const auto report = CheckMesh(mesh);
  EXPECT_EQ(report.points, 194u);
  EXPECT_EQ(report.polygons, 216u);
  EXPECT_EQ(report.triangles, 48u);  // back cap and glass apex fans
  EXPECT_EQ(glassStart, 168);
  EXPECT_TRUE(models_test::IsClosedOutwardManifold(report));
  // Front face at z = 20, the stepped lip 1.1 r wide, the dome's apex 0.2 behind the face.
  EXPECT_TRUE(models_test::HasBoundingBox(report, {-5.5, -5.5, 0}, {5.5, 5.5, 20}, 1e-9));
  EXPECT_NEAR(mesh.points.back()[2], 19.8, 1e-12);
  // Every glass polygon lies in front of the recess plane z = 19.
  for (size_t i = static_cast<size_t>(glassStart); i < mesh.polygons.size(); ++i) {
    for (int32_t index : mesh.polygons[i]) EXPECT_GE(mesh.points[index][2], 19 - 1e-12);
  }
}

TEST(LensMesh, EveryShapeIsClosedWithTheGlassLast) {
  // Where the light leaves in the generator's frame: the front face's centre and direction.
  for (int32_t type : {0, 1, 2}) {
    for (int32_t steps : {1, 2, 5}) {
      for (int32_t segments : {3, 8, 24}) {
        const LensGeneratorParameters p{type, 10, 12, 25, 15, segments, steps};
        SceneMesh mesh;
        int32_t glassStart = -1;
        ASSERT_TRUE(BuildLensGeneratorMesh(p, mesh, glassStart)) << type << " " << steps;
        const auto report = CheckMesh(mesh);
        SCOPED_TRACE(::testing::Message() << "type " << type << " steps " << steps << " segments " << segments);
        EXPECT_TRUE(models_test::IsClosedOutwardManifold(report));
        // N points per ring and two centres; one band of N polygons per ring join plus two fans.
        EXPECT_EQ((report.points - 2) % segments, 0u);
        EXPECT_EQ(report.polygons, report.points - 2 + segments);
        EXPECT_EQ(report.triangles, 2u * segments);
        EXPECT_EQ(glassStart, static_cast<int32_t>(report.polygons) - 2 * segments);
        if (type == 0) {               // face at z = L1
          EXPECT_NEAR(report.max[2], 12, 1e-9);
        }
        if (type == 1) {          // face at x = D + L2
          EXPECT_NEAR(report.max[0], 10 + 25, 1e-9);
        }
        if (type == 2) {          // face at z = L1 - L3
          EXPECT_NEAR(report.min[2], 12 - 15, 1e-9);
        }
      }
    }
  }
}

TEST(LensMesh, RingCountsOfBendsAndLip) {
  SceneMesh mesh;
  int32_t glassStart;
  // Rounded 90-degree bend with S = 2: ring 0, three arc rings, seven front rings.
  ASSERT_TRUE(BuildLensMesh(1, 10, 20, 20, 15, 24, 2, mesh, glassStart));
  EXPECT_EQ(mesh.points.size(), 11u * 24 + 2);
  // Mitred 180-degree lens with L3 = r: front length 0, so no lip (five front rings) and e = 0.001.
  ASSERT_TRUE(BuildLensMesh(2, 10, 20, 20, 5, 24, 1, mesh, glassStart));
  EXPECT_EQ(mesh.points.size(), 8u * 24 + 2);
  EXPECT_NEAR(mesh.points.back()[2], 20 - 5 + 0.0002, 1e-12);
  // Segments below 3 and bend steps below 1 build as 3 and as mitred.
  SceneMesh few, three;
  ASSERT_TRUE(BuildLensMesh(1, 10, 20, 20, 15, 1, 0, few, glassStart));
  ASSERT_TRUE(BuildLensMesh(1, 10, 20, 20, 15, 3, 1, three, glassStart));
  EXPECT_EQ(few.points, three.points);
  EXPECT_EQ(few.polygons, three.polygons);
  // Counts above their bounds build as the bounds.
  SceneMesh many, bounded;
  ASSERT_TRUE(BuildLensMesh(2, 10, 20, 20, 15, 50000000, 1000000, many, glassStart));
  ASSERT_TRUE(BuildLensMesh(2, 10, 20, 20, 15, kMaxLensSegments, kMaxLensBendSteps, bounded, glassStart));
  EXPECT_EQ(many.points.size(), (1u + 2 * (kMaxLensBendSteps + 1) + 7) * kMaxLensSegments + 2);
  EXPECT_EQ(many.points, bounded.points);
  EXPECT_EQ(many.polygons, bounded.polygons);
}

TEST(LensMesh, ValidityRules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    LensGeneratorParameters parameters;
    bool valid;
  } cases[] = {
      {{0, 10, 20, 20, 15, 24, 1}, true},
      {{0, 0, 20, 20, 15, 24, 1}, false},   // D <= 0
      {{0, 10, 0, 20, 15, 24, 1}, false},   // straight without length
      {{1, 10, 5, 20, 15, 24, 1}, true},    // L1 = D / 2
      {{1, 10, 4.999, 20, 15, 24, 1}, false},
      {{1, 10, 5, 0, 15, 24, 1}, false},    // L2 <= 0
      {{2, 10, 20, 10, 15, 24, 1}, false},  // L2 = D
      {{2, 10, 20, 11, 0, 24, 1}, false},   // L3 <= 0
      {{2, 10, 20, 11, 15, 24, 1}, true},
      {{0, nan, 20, 20, 15, 24, 1}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LensParametersValid(c.parameters), c.valid) << c.parameters.type << " " << c.parameters.l1;
    SceneMesh mesh;
    int32_t glassStart = 0;
    EXPECT_EQ(BuildLensGeneratorMesh(c.parameters, mesh, glassStart), c.valid);
    if (!c.valid) {
      EXPECT_TRUE(mesh.points.empty());
    }
  }
  // A type the rules do not name passes them and is refused by the builder.
  const LensGeneratorParameters unknown{3, 10, 20, 20, 15, 24, 1};
  EXPECT_TRUE(LensParametersValid(unknown));
  SceneMesh mesh;
  int32_t glassStart = 0;
  EXPECT_FALSE(BuildLensGeneratorMesh(unknown, mesh, glassStart));
  EXPECT_EQ(glassStart, -1);
}

TEST(LensMesh, CouplingMakesAnEditedLensBuildAgain) {
  LensGeneratorParameters bent90{1, 10, 2, 20, 15, 24, 1};
  EXPECT_TRUE(CoupleLensParameters(bent90));
  EXPECT_DOUBLE_EQ(bent90.l1, 5);
  EXPECT_TRUE(LensParametersValid(bent90));

  LensGeneratorParameters bent180{2, 10, 20, 10, 15, 24, 1};
  EXPECT_TRUE(CoupleLensParameters(bent180));
  EXPECT_DOUBLE_EQ(bent180.l2, 11);
  EXPECT_TRUE(LensParametersValid(bent180));

  LensGeneratorParameters straight{0, 10, 2, 1, 15, 24, 1};
  EXPECT_FALSE(CoupleLensParameters(straight));
  EXPECT_DOUBLE_EQ(straight.l1, 2);
  EXPECT_DOUBLE_EQ(straight.l2, 1);
}

}  // namespace
