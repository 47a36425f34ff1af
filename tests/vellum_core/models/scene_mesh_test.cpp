// The procedural body's atlas mesh and the conversion of model geometry into the scene's mesh triple.
#include "models/scene_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "models/body_atlas.h"
#include "mesh_checker.h"

namespace {

using namespace vellum_core;
using models_test::CheckMesh;

// Checks the atlas sizes, the margin of 2 around the border and the gap of 2 between islands, all
// in the hundredfold units passed to ComputeBodyAtlas.
TEST(BodyAtlas, IslandsLieApartInsideTheAtlas) {
  const struct {
    double w, h, d;
    double atlasWidth, atlasHeight;
  } cases[] = {{0.8, 0.4, 1.1, 196, 198}, {1, 0.5, 0.2, 206, 128}, {0.1, 0.05, 0.1, 26, 28}};
  for (const auto& c : cases) {
    const BodyAtlas atlas = ComputeBodyAtlas(100 * c.w, 100 * c.h, 100 * c.d);
    EXPECT_NEAR(atlas.width, c.atlasWidth, 1e-9);
    EXPECT_NEAR(atlas.height, c.atlasHeight, 1e-9);
    for (int i = 0; i < kBodyFaceCount; ++i) {
      const AtlasIsland& a = atlas.islands[i];
      EXPECT_GE(a.x0, 2 - 1e-9);
      EXPECT_GE(a.y0, 2 - 1e-9);
      EXPECT_LE(a.x0 + a.width, atlas.width - 2 + 1e-9);
      EXPECT_LE(a.y0 + a.height, atlas.height - 2 + 1e-9);
      for (int j = i + 1; j < kBodyFaceCount; ++j) {
        const AtlasIsland& b = atlas.islands[j];
        // A gap along one axis is enough, so islands may overlap in x as long as they are
        // separated in y. The 1e-9 absorbs rounding where the gap is exactly 2.
        const bool apart = a.x0 + a.width + 2 <= b.x0 + 1e-9 || b.x0 + b.width + 2 <= a.x0 + 1e-9 ||
                           a.y0 + a.height + 2 <= b.y0 + 1e-9 || b.y0 + b.height + 2 <= a.y0 + 1e-9;
        EXPECT_TRUE(apart) << "islands " << i << " and " << j;
      }
    }
  }
}

TEST(BodyAtlas, BodyMeshIsABoxWithItsAtlasUvs) {
  const Model3DGeometry body = BuildProceduralBodyMesh(0.8, 0.4, 1.1);
  // Six faces with four points of their own: a box corner belongs to three faces and needs a
  // different UV on each, so points cannot be shared.
  ASSERT_EQ(body.points.size(), 24u);
  ASSERT_EQ(body.uvs.size(), 24u);
  ASSERT_EQ(body.polygons.size(), 6u);
  for (int face = 0; face < 6; ++face) {
    EXPECT_EQ(body.polygons[face], (std::array<int32_t, 4>{4 * face, 4 * face + 1, 4 * face + 2, 4 * face + 3}));
  }
  // Front island: u from 2/196 to 82/196, v from 2/198 to 42/198; corners (left, top) first.
  EXPECT_EQ(body.points[0], (std::array<double, 3>{-0.4, 0.2, 0}));
  // v grows downwards: point 0 is the top left corner and has the smaller v, while point 2 is
  // diagonally opposite, 80 further in u and 40 further in v.
  EXPECT_DOUBLE_EQ(body.uvs[0][0], 2.0 / 196);
  EXPECT_DOUBLE_EQ(body.uvs[0][1], 2.0 / 198);
  EXPECT_DOUBLE_EQ(body.uvs[2][0], 82.0 / 196);
  EXPECT_DOUBLE_EQ(body.uvs[2][1], 42.0 / 198);
  // The bounds are strict because the atlas margin keeps even the outermost corners off the
  // border.
  for (const auto& uv : body.uvs) {
    EXPECT_GT(uv[0], 0);
    EXPECT_LT(uv[0], 1);
    EXPECT_GT(uv[1], 0);
    EXPECT_LT(uv[1], 1);
  }
  // Faces look outwards (their corners are not shared, so only the volume tells) and span the box.
  const auto report = CheckMesh(body.points, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15},
                                               {16, 17, 18, 19}, {20, 21, 22, 23}});
  EXPECT_NEAR(report.signedVolume, 0.8 * 0.4 * 1.1, 1e-12);
  EXPECT_TRUE(models_test::HasBoundingBox(report, {-0.4, -0.2, -1.1}, {0.4, 0.2, 0}, 1e-12));
  // Nothing else of the geometry is filled.
  EXPECT_FALSE(body.isProcedural);
  EXPECT_TRUE(body.faceMaterials.empty());
  EXPECT_FALSE(body.hasBoxOrigin);
}

// One bad value per row: zero, negative, infinite and NaN. The last two need more than a "not
// above zero" test, since infinity is above zero and every ordered comparison with NaN is false.
TEST(BodyAtlas, SizesThatAreNotPositiveGiveNoMesh) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  for (const auto& size : {std::array<double, 3>{0, 0.4, 1.1}, {0.8, -0.4, 1.1}, {0.8, 0.4, infinity}, {nan, 0.4, 1.1}}) {
    const Model3DGeometry body = BuildProceduralBodyMesh(size[0], size[1], size[2]);
    EXPECT_TRUE(body.points.empty());
    EXPECT_TRUE(body.uvs.empty());
    EXPECT_TRUE(body.polygons.empty());
    SceneMesh mesh;
    ProceduralModel model;
    // Multiplying by 100 keeps each bad value bad, so the scene builder must refuse the same four
    // sizes, here by returning false.
    model.width = 100 * size[0];
    model.height = 100 * size[1];
    model.depth = 100 * size[2];
    EXPECT_FALSE(BuildProceduralBodySceneMesh(model, mesh));
  }
}

// Coordinates are multiplied by 100 and z changes sign, so z = -0.5 becomes 50. Negating one axis
// mirrors the surface, and the winding is reversed to keep the faces looking the same way.
TEST(SceneMesh, ConversionScalesMirrorsAndRewinds) {
  Model3DGeometry geometry;
  geometry.points = {{0.01, 0.02, -0.5}, {1, 2, 3}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {2, 2, 2},
                     {3, 3, 3}, {4, 4, 4}, {5, 5, 5}};
  geometry.uvs.assign(geometry.points.size(), {0.25, 0.75});
  geometry.polygons = {{0, 1, 2, 3}, {4, 7, 9, -1}, {4, 7, 9, 9}};
  SceneMesh mesh;
  mesh.points.push_back({9, 9, 9});  // emptied first
  ConvertModel3DMesh(geometry, mesh);
  ASSERT_EQ(mesh.points.size(), 10u);
  EXPECT_EQ(mesh.points[0], (std::array<double, 3>{1, 2, 50}));
  // The first corner stays in place and the others run backwards.
  EXPECT_EQ(mesh.polygons[0], (std::array<int32_t, 4>{0, 3, 2, 1}));
  // Both triangle spellings, -1 and a repeated index, come out in one form: the reversed triangle
  // with its third index repeated.
  EXPECT_EQ(mesh.polygons[1], (std::array<int32_t, 4>{4, 9, 7, 7}));
  EXPECT_EQ(mesh.polygons[2], (std::array<int32_t, 4>{4, 9, 7, 7}));
  ASSERT_EQ(mesh.uvws.size(), 10u);
  EXPECT_EQ(mesh.uvws[3], (std::array<double, 3>{0.25, 0.75, 0}));

  geometry.uvs.pop_back();  // one UV short: no UVWs at all
  // The mesh still holds ten UVWs from the first conversion, so this also shows that stale ones
  // are cleared.
  ConvertModel3DMesh(geometry, mesh);
  EXPECT_TRUE(mesh.uvws.empty());
  EXPECT_TRUE(PolygonCornerUvws(mesh).empty());
}

TEST(SceneMesh, CornerUvwsNeverReadOutsideTheList) {
  SceneMesh mesh;
  mesh.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  mesh.uvws = {{0.1, 0.2, 0}, {0.3, 0.4, 0}, {0.5, 0.6, 0}};
  // The first polygon is a valid triangle; the second has one index past the end and one negative.
  mesh.polygons = {{0, 1, 2, 2}, {0, 7, -3, 1}};
  const auto corners = PolygonCornerUvws(mesh);
  ASSERT_EQ(corners.size(), 2u);
  EXPECT_EQ(corners[0][3], mesh.uvws[2]);
  // A bad index zeroes only its own corner; the valid corners of the same polygon keep their UVWs.
  EXPECT_EQ(corners[1][0], mesh.uvws[0]);
  EXPECT_EQ(corners[1][1], (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(corners[1][2], (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(corners[1][3], mesh.uvws[1]);
}

TEST(SceneMesh, ProceduralBodyIsAnOutwardBoxInCentimetres) {
  ProceduralModel model;
  model.width = 80;
  model.height = 40;
  model.depth = 110;
  SceneMesh mesh;
  ASSERT_TRUE(BuildProceduralBodySceneMesh(model, mesh));
  EXPECT_EQ(mesh.points.size(), 24u);
  EXPECT_EQ(mesh.polygons.size(), 6u);
  EXPECT_EQ(mesh.uvws.size(), 24u);
  const auto report = CheckMesh(mesh);
  EXPECT_EQ(report.quads, 6u);
  // A positive 352000 shows that the z mirror and the reversed winding cancel out; with just one
  // of them the sign would be negative.
  EXPECT_NEAR(report.signedVolume, 80 * 40 * 110, 1e-6);
  // The body runs from z = 0 back to -1.1 in its own frame, so after the mirror it extends from 0
  // to 110.
  EXPECT_TRUE(models_test::HasBoundingBox(report, {-40, -20, 0}, {40, 20, 110}, 1e-9));
}

}  // namespace
