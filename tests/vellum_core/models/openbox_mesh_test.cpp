// The projection volume: counts and sizes of the standard form, the slide with its UVs, faces that
// agree and look out of the volume (in with the camera inside), and the corner form.
#include "models/openbox_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mesh_checker.h"

namespace {

using namespace vellum_core;
using models_test::CheckMesh;
using Vec = std::array<double, 3>;
using Uvws = std::array<Vec, 4>;

const Uvws kSlideUvws{Vec{0, 1, 0}, Vec{1, 1, 0}, Vec{1, 0, 0}, Vec{0, 0, 0}};
const Uvws kTurnedSlideUvws{Vec{0, 1, 0}, Vec{0, 0, 0}, Vec{1, 0, 0}, Vec{1, 1, 0}};

// t of a scene-frame polygon as the orientation rule measures it in the mesh frame (the map between
// the frames is a rotation, so the value is the same).
double OutwardMeasure(const SceneMesh& mesh, const std::array<int32_t, 4>& polygon, const Vec& from) {
  Vec a = mesh.points[polygon[0]], b = mesh.points[polygon[1]], c = mesh.points[polygon[2]];
  for (int i = 0; i < 3; ++i) {
    a[i] -= from[i];
    b[i] -= from[i];
    c[i] -= from[i];
  }
  const Vec u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const Vec n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  return (a[0] + b[0] + c[0]) * n[0] + (a[1] + b[1] + c[1]) * n[1] + (a[2] + b[2] + c[2]) * n[2];
}

TEST(OpenBoxMesh, StandardFormCountsAndSizes) {
  const struct {
    OpenBoxParameters parameters;
    size_t points;
    size_t polygons;
    Vec min;  // scene frame: X = -h, Y = v, Z = -d
    Vec max;
  } cases[] = {
      // Image inside the enclosure: no beam; enclosure from d = -50 to 100, hole = the image.
      {{}, 16, 10, {-100, -100, -100}, {100, 100, 50}},
      // Image beyond: the hole at d = 100 is 10 x 5 and the beam reaches the 100 x 50 image.
      {{100, 50, 1000}, 20, 14, {-100, -50, -1000}, {100, 50, 50}},
      // An offset widens the enclosure: ew = max(80 + 30, 100).
      {{100, 100, 100, 30, 0}, 16, 10, {-110, -100, -100}, {110, 100, 55}},
      {{100, 50, 1000, 0, 0, false}, 16, 13, {-100, -50, -1000}, {100, 50, 50}},
  };
  for (const auto& c : cases) {
    OpenBoxMesh result;
    ASSERT_TRUE(BuildOpenBoxMesh(c.parameters, result));
    const auto report = CheckMesh(result.mesh);
    SCOPED_TRACE(::testing::Message() << c.parameters.width << " x " << c.parameters.height << " at "
                                      << c.parameters.distance);
    EXPECT_EQ(report.points, c.points);
    EXPECT_EQ(report.polygons, c.polygons);
    EXPECT_EQ(report.quads, c.polygons);
    EXPECT_TRUE(models_test::IsConsistentlyOriented(report));
    EXPECT_TRUE(models_test::HasBoundingBox(report, c.min, c.max));
    EXPECT_EQ(result.hasSlide, c.parameters.slide);
  }
}

TEST(OpenBoxMesh, SlideIsTheLastPolygonWithTheImageUvs) {
  OpenBoxParameters parameters{100, 50, 1000, 20, -10};
  OpenBoxMesh result;
  ASSERT_TRUE(BuildOpenBoxMesh(parameters, result));
  ASSERT_TRUE(result.hasSlide);
  EXPECT_EQ(result.slideUvws, kSlideUvws);
  // The slide's corners are the image's corners at the image distance: h = sx -+ W/2, v = sv -+ H/2.
  const auto& slide = result.mesh.polygons.back();
  const Vec expected[4] = {{-(20 - 50), -10 - 25, -1000}, {-(20 + 50), -10 - 25, -1000},
                           {-(20 + 50), -10 + 25, -1000}, {-(20 - 50), -10 + 25, -1000}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(result.mesh.points[slide[i]], expected[i]) << i;
  // Every corner keeps its UV when the camera is inside and the slide turns.
  parameters.cameraInside = true;
  OpenBoxMesh inside;
  ASSERT_TRUE(BuildOpenBoxMesh(parameters, inside));
  EXPECT_EQ(inside.slideUvws, kTurnedSlideUvws);
  const auto& turned = inside.mesh.polygons.back();
  for (int i = 0; i < 4; ++i) {
    const int32_t point = slide[i];
    const int position = static_cast<int>(std::find(turned.begin(), turned.end(), point) - turned.begin());
    ASSERT_LT(position, 4);
    EXPECT_EQ(inside.slideUvws[position], kSlideUvws[i]) << i;
  }
}

TEST(OpenBoxMesh, FacesLookOutOfTheVolumeOrIntoItWithTheCameraInside) {
  // The beam's walls run along rays from the lens, so their planes hold the origin; they must still
  // agree with the enclosure's front face and with each other.
  for (const OpenBoxParameters& base : {OpenBoxParameters{100, 50, 1000}, OpenBoxParameters{300, 120, 2500, 140, -35},
                                        OpenBoxParameters{16, 9, 333.3, 0.1, 0.7}}) {
    OpenBoxParameters parameters = base;
    OpenBoxMesh outside, inside;
    ASSERT_TRUE(BuildOpenBoxMesh(parameters, outside));
    parameters.cameraInside = true;
    ASSERT_TRUE(BuildOpenBoxMesh(parameters, inside));
    EXPECT_TRUE(models_test::IsConsistentlyOriented(CheckMesh(outside.mesh)));
    EXPECT_TRUE(models_test::IsConsistentlyOriented(CheckMesh(inside.mesh)));
    ASSERT_EQ(outside.mesh.polygons.size(), inside.mesh.polygons.size());
    for (size_t i = 0; i < outside.mesh.polygons.size(); ++i) {
      const auto& a = outside.mesh.polygons[i];
      const auto& b = inside.mesh.polygons[i];
      EXPECT_EQ(b, (std::array<int32_t, 4>{a[0], a[3], a[2], a[1]})) << "polygon " << i;
      // Faces not through the lens look away from it.
      const double t = OutwardMeasure(outside.mesh, a, {0, 0, 0});
      const double scale = 1e-6 * parameters.distance * parameters.distance * parameters.distance;
      if (std::abs(t) > scale) {
        EXPECT_GT(t, 0) << "polygon " << i;
      }
    }
    // The beam walls look away from the beam's axis: seen from a point on the axis they face out.
    const Vec onAxis{-base.offsetH / 2, base.offsetV / 2, -base.distance / 2};
    for (size_t i = 9; i + 1 < outside.mesh.polygons.size(); ++i) {
      EXPECT_GT(OutwardMeasure(outside.mesh, outside.mesh.polygons[i], onAxis), 0) << "wall " << i;
    }
  }
}

TEST(OpenBoxMesh, CornerFormSpansBetweenTheScaledImageAndTheCorners) {
  OpenBoxParameters parameters{100, 50, 100};
  // Corners along the rays through the image corners, three times as far: the walls hold the origin.
  parameters.corners = {Vec{300, -150, -75}, Vec{300, 150, -75}, Vec{300, 150, 75}, Vec{300, -150, 75}};
  parameters.cornerScale = 0.5;
  OpenBoxMesh result;
  ASSERT_TRUE(BuildOpenBoxMesh(parameters, result));
  const auto report = CheckMesh(result.mesh);
  EXPECT_EQ(report.points, 12u);
  EXPECT_EQ(report.polygons, 9u);
  EXPECT_EQ(report.triangles, 8u);
  EXPECT_TRUE(models_test::IsConsistentlyOriented(report));
  // Open only at the band's two rims and around the separate slide.
  EXPECT_EQ(report.boundaryEdges, 4u + 4u + 4u);
  EXPECT_EQ(result.mesh.points[0], (Vec{25, -12.5, -50}));  // (-k (sx - W/2), k (sv - H/2), -Dd k)
  EXPECT_EQ(result.mesh.points[4], (Vec{150, -75, -300}));
  // The band looks away from its own axis.
  const Vec onAxis{0, 0, -200};
  for (size_t i = 0; i + 1 < result.mesh.polygons.size(); ++i) {
    EXPECT_GT(OutwardMeasure(result.mesh, result.mesh.polygons[i], onAxis), 0) << i;
  }
}

TEST(OpenBoxMesh, CornerFormScaleIsClampedAndBadCornersFallBackToQuads) {
  const Vec corners[4] = {{300, -150, -75}, {300, 150, -75}, {300, 150, 75}, {300, -150, 75}};
  for (const auto& [scale, used] : {std::pair{0.0, 0.001}, std::pair{5000.0, 1000.0}}) {
    OpenBoxParameters parameters{100, 50, 100};
    std::copy(std::begin(corners), std::end(corners), parameters.corners.begin());
    parameters.cornerScale = scale;
    OpenBoxMesh result;
    ASSERT_TRUE(BuildOpenBoxMesh(parameters, result));
    EXPECT_NEAR(result.mesh.points[0][2], -100 * used, 1e-9) << scale;
  }
  // A corner behind the lens: the walls are four quads.
  OpenBoxParameters behind{100, 50, 100};
  std::copy(std::begin(corners), std::end(corners), behind.corners.begin());
  behind.corners[2] = {-300, 150, 75};
  behind.slide = false;
  OpenBoxMesh result;
  ASSERT_TRUE(BuildOpenBoxMesh(behind, result));
  const auto report = CheckMesh(result.mesh);
  EXPECT_EQ(report.polygons, 4u);
  EXPECT_EQ(report.quads, 4u);
  EXPECT_FALSE(result.hasSlide);
  // A corner at the origin selects the standard form.
  OpenBoxParameters atOrigin{100, 50, 100};
  std::copy(std::begin(corners), std::end(corners), atOrigin.corners.begin());
  atOrigin.corners[1] = {0, 0, 0};
  ASSERT_TRUE(BuildOpenBoxMesh(atOrigin, result));
  EXPECT_EQ(result.mesh.points.size(), 16u);
}

TEST(OpenBoxMesh, SizesThatAreNotPositiveBuildNothing) {
  for (const OpenBoxParameters& parameters :
       {OpenBoxParameters{0, 100, 100}, OpenBoxParameters{100, -1, 100}, OpenBoxParameters{100, 100, 0}}) {
    OpenBoxMesh result;
    EXPECT_FALSE(BuildOpenBoxMesh(parameters, result));
    EXPECT_TRUE(result.mesh.points.empty());
    EXPECT_FALSE(result.hasSlide);
  }
}

TEST(OpenBoxMesh, BuildersKeepTheirDocumentedLayout) {
  const PolygonMesh rectangle = BuildRectangleMesh(4, 2, 10, 1, -1);
  ASSERT_EQ(rectangle.points.size(), 4u);
  EXPECT_EQ(rectangle.points[0], (Vec{10, -1, -2}));
  EXPECT_EQ(rectangle.points[2], (Vec{10, 3, 0}));
  EXPECT_EQ(rectangle.polygons, (std::vector<std::vector<int32_t>>{{0, 1, 2, 3}}));
  // As built, the frustum already looks outwards (the orientation step only has to handle the beam).
  const PolygonMesh beam = BuildBeamFrustumMesh(100, 50, 1000, 0, 0, true);
  EXPECT_EQ(beam.polygons.back(), (std::vector<int32_t>{16, 17, 18, 19}));
  EXPECT_TRUE(models_test::IsConsistentlyOriented(CheckMesh(beam)));
  EXPECT_GT(CheckMesh(beam).signedVolume, 0);
}

}  // namespace
