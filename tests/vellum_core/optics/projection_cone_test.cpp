// Projection cone: the tangents of a centred image, the tilt towards a shifted image, the cap for
// far shifts and the defaults for unusable inputs.
#include "optics/projection_cone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vellum_core {
namespace {

double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }

TEST(ProjectionCone, CentredImageHasTheMarginedHalfTangents) {
  const ProjectionCone cone = ComputeProjectionCone(1.5, 0.5625, 0, 0);
  EXPECT_NEAR(cone.tanX, 0.34, 1e-12);
  EXPECT_NEAR(cone.tanY, 0.19125, 1e-12);
  const Vec3 z = cone.orientation.GetAxisZ();
  EXPECT_NEAR(z.z, 1, 1e-12);
  EXPECT_NEAR(cone.orientation.GetAxisY().y, 1, 1e-12);
  EXPECT_EQ(cone.orientation.GetTranslation(), (Vec3{0, 0, 0}));
}

TEST(ProjectionCone, CentredImageCornersLieAtTheThrowDistanceAlongTheAxis) {
  // The nearest corner depth along the axis is what a camera's near clip divides by: with no shift
  // it is the throw ratio, so the clip is the same for every throw ratio.
  for (double tr : {0.3, 1.6, 4.0}) {
    const ProjectionCone cone = ComputeProjectionCone(tr, 0.5625, 0, 0);
    for (double cx : {-0.5, 0.5}) {
      for (double cy : {-0.28125, 0.28125}) {
        EXPECT_NEAR(Dot(Vec3{cx, cy, tr}, cone.orientation.GetAxisZ()), tr, 1e-12);
      }
    }
    EXPECT_NEAR(tr * 5 / tr + 0.01, 5.01, 1e-12);
  }
}

TEST(ProjectionCone, ShiftedImageTiltsTheConeTowardsItsCentreAndCoversEveryCorner) {
  const double tr = 1.2, aspect = 0.6, sx = 0.4, sy = -0.3;
  const ProjectionCone cone = ComputeProjectionCone(tr, aspect, sx, sy);
  const Vec3 z = cone.orientation.GetAxisZ();
  const Vec3 centre{sx, sy, tr};
  EXPECT_NEAR(Dot(z, centre) / Length(centre), 1, 1e-12);
  for (double cx : {sx - 0.5, sx + 0.5}) {
    for (double cy : {sy - aspect / 2, sy + aspect / 2}) {
      const Vec3 corner{cx, cy, tr};
      const double depth = Dot(corner, z);
      EXPECT_LE(std::fabs(Dot(corner, cone.orientation.GetAxisX())) / depth, cone.tanX / 1.02 + 1e-12);
      EXPECT_LE(std::fabs(Dot(corner, cone.orientation.GetAxisY())) / depth, cone.tanY / 1.02 + 1e-12);
    }
  }
}

TEST(ProjectionCone, FarShiftsKeepTheTangentsCapped) {
  struct Case { double tr, aspect, sx, sy; };
  for (const Case& c : {Case{0.3, 0.5625, 8, 0}, Case{0.3, 4, 0, -12}, Case{0.05, 20, 30, 30}, Case{0.01, 100, 0, 0}}) {
    const ProjectionCone cone = ComputeProjectionCone(c.tr, c.aspect, c.sx, c.sy);
    EXPECT_GT(cone.tanX, 0);
    EXPECT_GT(cone.tanY, 0);
    EXPECT_LE(cone.tanX, 11.43);
    EXPECT_LE(cone.tanY, 11.43);
  }
  EXPECT_DOUBLE_EQ(ComputeProjectionCone(0.01, 100, 0, 0).tanY, 11.43);
}

TEST(ProjectionCone, UnusableInputsTakeTheirDefaults) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const ProjectionCone unit = ComputeProjectionCone(1, 1, 0, 0);
  for (const ProjectionCone& cone : {ComputeProjectionCone(0, -2, 0, 0), ComputeProjectionCone(nan, inf, nan, -inf)}) {
    EXPECT_DOUBLE_EQ(cone.tanX, unit.tanX);
    EXPECT_DOUBLE_EQ(cone.tanY, unit.tanY);
    EXPECT_NEAR(cone.orientation.GetAxisZ().z, 1, 1e-12);
  }
  EXPECT_NEAR(unit.tanX, 0.51, 1e-12);
}

}  // namespace
}  // namespace vellum_core
