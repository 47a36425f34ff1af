// Map-camera view volume: plane layout, the side tangents with their film-offset margin, the box
// test's edge cases, corner accumulation (oriented single box, axis-aligned union) and the hash step.
#include "optics/mapping_frustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vellum_core {
namespace {

// A camera at the origin looking along +Z, with a 36 sensor and the given focal length.
MappingCameraValues ForwardCamera(double focal = 36) {
  MappingCameraValues c;
  c.axisX = {1, 0, 0};
  c.axisY = {0, 1, 0};
  c.axisZ = {0, 0, 1};
  c.sensorSize = 36;
  c.focalLength = focal;
  return c;
}

CornerSet PointBox(const Vec3& p) {
  CornerSet corners;
  corners.fill(p);
  return corners;
}

CornerSet AxisBox(const Vec3& lo, const Vec3& hi) {
  CornerSet out;
  for (int k = 0; k < 8; ++k) out[k] = {(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
  return out;
}

TEST(MappingFrustum, TangentsFollowSensorFocalAndAspect) {
  const MappingFrustumBuild b = BuildMappingFrustum(ForwardCamera(18), 2.0);
  EXPECT_DOUBLE_EQ(b.tanW, 2.0);
  EXPECT_DOUBLE_EQ(b.tanH, 1.0);
  // Near plane: the view axis, 1e-6 in front of the camera.
  EXPECT_EQ(b.frustum.planes[kNearPlane].normal, (Vec3{0, 0, 1}));
  EXPECT_DOUBLE_EQ(b.frustum.planes[kNearPlane].d, -1e-6);
  for (const FrustumPlane& plane : b.frustum.planes) {
    EXPECT_NEAR(std::sqrt(plane.normal.x * plane.normal.x + plane.normal.y * plane.normal.y +
                          plane.normal.z * plane.normal.z), 1.0, 1e-12);
  }
}

TEST(MappingFrustum, SidesReachHalfTheImagePlusMarginAndFilmOffset) {
  // Focal = sensor: the side planes stand at x = +-0.52 z (half image plus 0.02 margin), and with a
  // film offset of -0.25 at +-0.77 z on both sides.
  struct Case {
    double filmOffsetX;
    double x;
    bool inside;
  } cases[] = {{0, 0.51, true}, {0, 0.53, false}, {0, -0.51, true}, {0, -0.53, false},
               {-0.25, 0.76, true}, {-0.25, -0.76, true}, {-0.25, 0.78, false}, {-0.25, -0.78, false}};
  for (const Case& c : cases) {
    MappingCameraValues camera = ForwardCamera();
    camera.filmOffsetX = c.filmOffsetX;
    const MappingFrustum f = BuildMappingFrustum(camera, 1.0).frustum;
    EXPECT_EQ(BoxTouchesFrustum(f, PointBox({c.x * 10, 0, 10})), c.inside) << c.filmOffsetX << " " << c.x;
  }
}

TEST(MappingFrustum, PlacedCameraUsesItsPositionAndNormalisedAxes) {
  MappingCameraValues camera = ForwardCamera();
  // At (100, 0, 0) looking along -X, axes scaled by 3.
  camera.position = {100, 0, 0};
  camera.axisX = {0, 0, 3};
  camera.axisY = {0, 3, 0};
  camera.axisZ = {-3, 0, 0};
  const MappingFrustum f = BuildMappingFrustum(camera, 16.0 / 9.0).frustum;
  EXPECT_TRUE(BoxTouchesFrustum(f, PointBox({0, 0, 0})));
  EXPECT_FALSE(BoxTouchesFrustum(f, PointBox({200, 0, 0})));
  EXPECT_FALSE(BoxTouchesFrustum(f, PointBox({0, 0, 80})));
}

TEST(MappingFrustum, BoxTestEdgeCases) {
  const MappingFrustum f = BuildMappingFrustum(ForwardCamera(), 1.0).frustum;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    CornerSet corners;
    bool touches;
  } cases[] = {
      {"point ahead", PointBox({0, 0, 5}), true},
      {"point behind", PointBox({0, 0, -5}), false},
      {"the camera's position only", PointBox({0, 0, 0}), false},
      {"point 2e-6 in front", PointBox({0, 0, 2e-6}), true},
      {"box straddling the left plane", AxisBox({-20, -1, 9}, {-5, 1, 11}), true},
      {"box surrounding the whole volume", AxisBox({-1e6, -1e6, -1e6}, {1e6, 1e6, 1e6}), true},
      {"box beside the volume", AxisBox({20, -1, 9}, {30, 1, 11}), false},
      {"not-a-number corners", PointBox({nan, nan, nan}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(BoxTouchesFrustum(f, c.corners), c.touches) << c.what;
}

TEST(MappingFrustum, ZeroFocalLengthGivesANearlyFlatWideVolume) {
  const MappingFrustumBuild b = BuildMappingFrustum(ForwardCamera(0), 1.0);
  EXPECT_DOUBLE_EQ(b.tanW, 36 / 1e-6);
  EXPECT_TRUE(BoxTouchesFrustum(b.frustum, PointBox({1000, -1000, 0.001})));
  EXPECT_FALSE(BoxTouchesFrustum(b.frustum, PointBox({1000, 0, -0.001})));
}

TEST(MappingFrustum, ZeroAxesGiveZeroNormalsNotNaN) {
  MappingCameraValues camera;
  camera.sensorSize = 36;
  camera.focalLength = 36;
  const MappingFrustum f = BuildMappingFrustum(camera, 1.0).frustum;
  for (const FrustumPlane& plane : f.planes) EXPECT_EQ(plane.normal, (Vec3{0, 0, 0}));
  // Only the near plane's -1e-6 offset rejects: everything is outside it.
  EXPECT_FALSE(BoxTouchesFrustum(f, PointBox({0, 0, 5})));
}

TEST(MappingCorners, NothingCountedGivesThePositionEverywhere) {
  CornerAccumulator acc;
  AccumulateBox(acc, Matrix4x4::Identity(), {1, 1, 1}, {0, 0, 0});
  AccumulateBox(acc, Matrix4x4::Identity(), {1, 1, 1}, {-1, 0, -2});
  EXPECT_EQ(acc.count, 0);
  const CornerSet corners = FinishCorners(acc, {3, 4, 5});
  for (const Vec3& c : corners) EXPECT_EQ(c, (Vec3{3, 4, 5}));
}

TEST(MappingCorners, OneRotatedBoxKeepsItsOrientedCornersInCornerOrder) {
  // Rotated 90 degrees about Z (X -> Y), moved to (10, 0, 0); a flat box counts when one half size
  // is above 0.
  const Matrix4x4 m = Matrix4x4::FromAxes({10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  CornerAccumulator acc;
  AccumulateBox(acc, m, {0, 0, 0}, {2, 1, 0});
  ASSERT_EQ(acc.count, 1);
  const CornerSet corners = FinishCorners(acc, {});
  EXPECT_EQ(corners[0], m.TransformPoint({-2, -1, 0}));
  EXPECT_EQ(corners[1], m.TransformPoint({2, -1, 0}));
  EXPECT_EQ(corners[2], m.TransformPoint({-2, 1, 0}));
  EXPECT_EQ(corners[7], m.TransformPoint({2, 1, 0}));
  EXPECT_EQ(corners[1], (Vec3{11, 2, 0}));
}

TEST(MappingCorners, TwoBoxesGiveTheWorldAxisAlignedUnion) {
  const Matrix4x4 rotated = Matrix4x4::FromAxes({0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  CornerAccumulator acc;
  AccumulateBox(acc, rotated, {0, 0, 0}, {2, 1, 1});
  AccumulateBox(acc, Matrix4x4::Identity(), {5, 0, 0}, {1, 1, 1});
  ASSERT_EQ(acc.count, 2);
  const CornerSet corners = FinishCorners(acc, {});
  EXPECT_EQ(corners[0], (Vec3{-1, -2, -1}));
  EXPECT_EQ(corners[7], (Vec3{6, 2, 1}));
  EXPECT_EQ(corners[1], (Vec3{6, -2, -1}));
  EXPECT_EQ(corners[6], (Vec3{-1, 2, 1}));
}

TEST(MappingHash, StepAndBitPatterns) {
  EXPECT_EQ(MappingHashStep(0, 0), 0x9e3779b97f4a7c15ULL);
  EXPECT_EQ(MappingHashStep(kMappingHashSeed, 1), 0xe2f4a48df31771fbULL);
  EXPECT_EQ(MappingHashStep(MappingHashStep(kMappingHashSeed, 1), 2), 0x5b5d0fed90212630ULL);
  EXPECT_EQ(DoubleBits(1.0), 0x3ff0000000000000ULL);
  EXPECT_NE(DoubleBits(0.0), DoubleBits(-0.0));
}

}  // namespace
}  // namespace vellum_core
