// The mesh checker itself: it accepts a closed outward tetrahedron and names each kind of fault.
#include "mesh_checker.h"

#include <gtest/gtest.h>

namespace {

using models_test::CheckMesh;
using Points = std::vector<std::array<double, 3>>;
using Polygons = std::vector<std::vector<int32_t>>;

// The tests below depend on this order: corner 0 is the origin, and the other three lie one unit
// along each axis.
const Points kTetrahedron{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Mixes three spellings of a triangle: repeated third index, -1 as the fourth, and a plain list of
// three.
const Polygons kOutward{{0, 2, 1, 1}, {0, 1, 3, -1}, {0, 3, 2}, {1, 2, 3, 3}};

TEST(MeshChecker, AcceptsAClosedOutwardSurface) {
  const auto report = CheckMesh(kTetrahedron, kOutward);
  EXPECT_TRUE(models_test::IsClosedOutwardManifold(report));
  EXPECT_EQ(report.triangles, 4u);
  EXPECT_NEAR(report.signedVolume, 1.0 / 6, 1e-15);
  EXPECT_TRUE(models_test::HasBoundingBox(report, {0, 0, 0}, {1, 1, 1}));
}

TEST(MeshChecker, NamesEachFault) {
  Polygons flipped = kOutward;
  // Reversed, this face walks 3-1, 1-0 and 0-3, each already walked that way by a neighbour.
  flipped[1] = {3, 1, 0};
  EXPECT_GT(CheckMesh(kTetrahedron, flipped).sameDirectionEdges, 0u);

  // Dropping face 1-2-3 leaves its three edges without a reverse.
  Polygons open(kOutward.begin(), kOutward.end() - 1);
  const auto openReport = CheckMesh(kTetrahedron, open);
  EXPECT_EQ(openReport.boundaryEdges, 3u);
  EXPECT_TRUE(models_test::IsConsistentlyOriented(openReport));
  EXPECT_FALSE(models_test::IsClosedOutwardManifold(openReport));

  Polygons inward;
  for (const auto& polygon : kOutward) inward.push_back({polygon[0], polygon[2], polygon[1]});
  EXPECT_LT(CheckMesh(kTetrahedron, inward).signedVolume, 0);

  // The first polygon repeats its second index, not its third; the second uses index 9 of only
  // four points.
  EXPECT_EQ(CheckMesh(kTetrahedron, Polygons{{0, 1, 1, 2}, {0, 9, 2}}).malformedPolygons, 2u);

  Points withSpare = kTetrahedron;
  withSpare.push_back({5, 5, 5});
  EXPECT_EQ(CheckMesh(withSpare, kOutward).unusedPoints, 1u);

  // Two tetrahedra touching at one point: closed edges, but no single fan around that point.
  Points twin = kTetrahedron;
  for (int i = 1; i < 4; ++i) twin.push_back({-kTetrahedron[i][0], -kTetrahedron[i][1], -kTetrahedron[i][2]});
  Polygons both = kOutward;
  for (const auto& polygon : kOutward) {
    std::vector<int32_t> copy;
    // Index 0 stays shared and -1 stays a marker; 1 to 3 become 4 to 6, the negated points.
    for (int32_t index : polygon) copy.push_back(index <= 0 ? index : index + 3);
    both.push_back(copy);
  }
  const auto pinched = CheckMesh(twin, both);
  EXPECT_EQ(pinched.boundaryEdges, 0u);
  EXPECT_EQ(pinched.pinchedVertices, 1u);
}

}  // namespace
