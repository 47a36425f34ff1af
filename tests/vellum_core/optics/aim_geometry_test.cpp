// Aim geometry: frames from a direction, the remembered side axis through the vertical, the
// stored reference's validity and the placement after a lens change.
#include "optics/aim_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vellum_core {
namespace {

// Checks the frames built from a direction and the placement of a body after its lens is swapped,
// with expected axes worked out by hand. The frame tests are independent of one another. The
// side-axis tests pass an AimReference by reference into ComputeAimSideAxis, which reads and
// updates it, so in the sweep the order of the calls is part of what is tested. The lens tests
// build a LensScene, hand its input to PlaceAfterLensChange and compare the returned body origin
// with the scene's own.
constexpr double kPi = 3.14159265358979323846;

// The tolerance is absolute and applies to each component. A tolerance of 0 demands equal values,
// and a NaN component fails because no comparison with it holds.
void ExpectVec(const Vec3& actual, const Vec3& expected, double tolerance = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }

// A turned orthonormal frame, translation zero.
Matrix4x4 Turned() { return MatrixFromDirection({0.4, -0.3, 0.8}, {0, 1, 0}, 0.35); }

// Clearing the fourth column of a copy removes the translation, so TransformPoint turns v without
// moving it. Directions need this: with a translation left in, a unit axis would come back as a
// position.
Vec3 RotateOnly(const Matrix4x4& m, const Vec3& v) {
  Matrix4x4 r = m;
  r.m[0][3] = r.m[1][3] = r.m[2][3] = 0;
  return r.TransformPoint(v);
}

TEST(AimGeometry, FrameLookingDownMinusZ) {
  // Here z is the direction itself and x is up × z: (0, 1, 0) × (0, 0, -1) = (-1, 0, 0). Then z ×
  // x gives y = (0, 1, 0).
  const Matrix4x4 m = MatrixFromDirection({0, 0, -1}, {0, 1, 0}, 0);
  ExpectVec(m.GetAxisX(), {-1, 0, 0});
  ExpectVec(m.GetAxisY(), {0, 1, 0});
  ExpectVec(m.GetAxisZ(), {0, 0, -1});
  ExpectVec(m.GetTranslation(), {0, 0, 0});
}

TEST(AimGeometry, DegenerateDirectionsAndFallbackAxes) {
  struct Case {
    Vec3 direction, up, x;
  };
  // When up is parallel to the direction, up × z is zero and a fallback axis takes its place. In
  // the first case z = (0, 1, 0) and (1, 0, 0) × z = (0, 0, 1). The non-unit inputs also show that
  // lengths do not matter.
  const Case cases[] = {
      {{0, 3, 0}, {0, 1, 0}, {0, 0, 1}},     // parallel to up, |z.x| < 0.9: fallback (1, 0, 0)
      {{2, 0, 0}, {1, 0, 0}, {0, 0, -1}},    // |z.x| >= 0.9: fallback (0, 1, 0)
      {{0, -1, 0}, {0, 2, 0}, {0, 0, -1}},   // anti-parallel
  };
  for (const Case& c : cases) {
    const Matrix4x4 m = MatrixFromDirection(c.direction, c.up, 0);
    ExpectVec(m.GetAxisX(), c.x);
    EXPECT_NEAR(Dot(m.GetAxisX(), m.GetAxisY()), 0, 1e-12);
  }
  // A direction as short as 1e-11 counts as none: the axes are those of the identity, and the roll
  // of 0.3 is not applied either.
  const Matrix4x4 id = MatrixFromDirection({0, 0, 1e-11}, {0, 1, 0}, 0.3);
  ExpectVec(id.GetAxisX(), {1, 0, 0});
  ExpectVec(id.GetAxisZ(), {0, 0, 1});
}

TEST(AimGeometry, RollTurnsXTowardsY) {
  // Without roll x is (-1, 0, 0) and y is (0, 1, 0). A quarter turn puts x on the old y and y on
  // the negated old x, which is (1, 0, 0).
  const Matrix4x4 m = MatrixFromDirection({0, 0, -1}, {0, 1, 0}, kPi / 2);
  ExpectVec(m.GetAxisX(), {0, 1, 0});
  ExpectVec(m.GetAxisY(), {1, 0, 0});
}

TEST(AimGeometry, AimFramesThrowAlongMinusZWithVerticalFallback) {
  // Unlike MatrixFromDirection, the aim frame's z is the negated direction: aiming along +z gives
  // z = (0, 0, -1), so local -z points at the aim.
  const Matrix4x4 level = AimFrameFromDirection({0, 0, 5});
  ExpectVec(level.GetAxisZ(), {0, 0, -1});
  ExpectVec(level.GetAxisY(), {0, 1, 0});
  const Matrix4x4 down = AimFrameFromDirection({0, -2, 0});
  ExpectVec(down.GetAxisZ(), {0, 1, 0});
  // Straight down, the up vector has to lie along world z. The absolute value leaves its sign
  // open.
  EXPECT_NEAR(std::fabs(down.GetAxisY().z), 1, 1e-12);
}

TEST(AimGeometry, StoredReferenceValidity) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // An axis of length exactly 0.5 is refused and 0.51 is accepted. It is the length that counts,
  // not a component: (0.3, 0, 0.3) measures about 0.42. A NaN angle spoils a reference whose axis
  // is good.
  EXPECT_FALSE(MakeAimReference({0.5, 0, 0}, false, 0).valid);
  EXPECT_FALSE(MakeAimReference({0.3, 0, 0.3}, false, 0).valid);
  EXPECT_TRUE(MakeAimReference({0.51, 0, 0}, true, 1).valid);
  EXPECT_FALSE(MakeAimReference({1, 0, 0}, false, nan).valid);
  EXPECT_FALSE(MakeAimReference({nan, 0, 1}, false, 0).valid);
  EXPECT_FALSE(MakeAimReference({std::numeric_limits<double>::infinity(), 0, 0}, false, 0).valid);
}

TEST(AimGeometry, ZeroAndNonFiniteDirections) {
  // Neither bad direction may disturb the remembered state, so the same reference serves both
  // calls and is compared afterwards. The results differ: a zero direction gives a zero vector, a
  // NaN one gives world up.
  AimReference ref = MakeAimReference({1, 0, 0}, false, 0.25);
  ExpectVec(ComputeAimSideAxis({0, 0, 0}, ref), {0, 0, 0});
  ExpectVec(ComputeAimSideAxis({std::numeric_limits<double>::quiet_NaN(), 0, 1}, ref), {0, 1, 0});
  EXPECT_DOUBLE_EQ(ref.angle, 0.25);
  ExpectVec(ref.axis, {1, 0, 0});
}

TEST(AimGeometry, FarFromVerticalFollowsTheNaturalAxis) {
  // A default reference is filled by the first call. The stored axis is the same up × direction as
  // a frame's x, here (-1, 0, 0), and no correction angle is needed this far from the vertical.
  AimReference ref;
  const Vec3 up = ComputeAimSideAxis({0, 0, -1}, ref);
  ExpectVec(up, {0, 1, 0});
  EXPECT_TRUE(ref.valid);
  ExpectVec(ref.axis, {-1, 0, 0});
  EXPECT_EQ(ref.angle, 0);
}

// A sweep from level, straight down through the vertical and up the other side: the up vector
// never turns by more than the step would explain, the reference is stored above 40 degrees, frozen
// within 20 and its angle never jumps by a turn.
TEST(AimGeometry, SweepThroughTheVerticalKeepsUpContinuous) {
  // Zero passes through the vertical itself, the other two pass just beside it. At 0.004 aside the
  // horizontal part of the direction swings by about 47 degrees between the middle step and its
  // neighbour, so an up vector taken from the direction alone would jump.
  for (const double sideways : {0.0, 0.004, -0.004}) {
    AimReference ref;
    Vec3 previousUp{0, 0, 0};
    double previousAngle = 0;
    Vec3 frozenAxis;
    bool sawFrozen = false;
    const int steps = 720;
    for (int i = 0; i <= steps; ++i) {
      const double pitch = kPi * i / steps;  // 0: level towards -z; pi/2: down; pi: towards +z
      const Vec3 d{sideways, -std::sin(pitch), -std::cos(pitch)};
      // The absolute value of y measures the angle from the nearer vertical, so the limits below
      // hold on both sides of the pass.
      const double fromVertical = std::atan2(std::sqrt(d.x * d.x + d.z * d.z), std::fabs(d.y));
      const Vec3 up = ComputeAimSideAxis(d, ref);
      EXPECT_NEAR(Length(up), 1, 1e-9);
      if (i > 0) {
        // A step is 180 / 720 = 0.25 degrees, so the 3 degree limit leaves room for the correction
        // to unwind between the two zones but not for a flip. The first step has no predecessor to
        // compare with.
        EXPECT_GT(Dot(up, previousUp), std::cos(3 * kPi / 180)) << "step " << i << " sideways " << sideways;
        EXPECT_LT(std::fabs(ref.angle - previousAngle), kPi) << "step " << i;
      }
      // The limits are 40 and 20 degrees in radians. Between them the angle is free to change, and
      // only the continuity checks above apply.
      if (fromVertical >= 0.6981317007977318) {
        EXPECT_EQ(ref.angle, 0);
      } else if (fromVertical <= 0.3490658503988659) {
        // The axis seen on entering the inner zone is the yardstick for the remaining steps there,
        // compared with tolerance 0 because a frozen axis must not drift at all.
        if (!sawFrozen) frozenAxis = ref.axis;
        sawFrozen = true;
        ExpectVec(ref.axis, frozenAxis, 0);
      }
      previousUp = up;
      previousAngle = ref.angle;
    }
    EXPECT_TRUE(sawFrozen);
  }
}

TEST(AimGeometry, InvalidReferenceNearTheVerticalIsRebuilt) {
  // The axis is about 0.28 long, so the reference is invalid. Its flipped flag and angle of 3 must
  // be dropped with it instead of leaking into the rebuilt one, whose axis is a unit vector lying
  // exactly in the horizontal plane.
  AimReference ref = MakeAimReference({0.2, 0, 0.2}, true, 3);
  ASSERT_FALSE(ref.valid);
  ComputeAimSideAxis({0, -1, 0}, ref);
  EXPECT_TRUE(ref.valid);
  EXPECT_FALSE(ref.flipped);
  EXPECT_EQ(ref.angle, 0);
  EXPECT_NEAR(Length(ref.axis), 1, 1e-12);
  EXPECT_EQ(ref.axis.y, 0);
}

struct LensScene {
  LensChangeInput input;
  Vec3 origin;
};

// A turned projector whose lens frame sits away from the body origin, with its lens at oldPoint.
LensScene TurnedProjector(const Vec3& oldPoint, const Vec3& newPoint) {
  // The world lens point is the origin plus the turned old lens point, without lensFrame's
  // translation. Body origin and lens point must agree in this way, because the tests measure the
  // body's movement from s.origin.
  LensScene s;
  s.origin = {100, 50, -20};
  s.input.rotation = Turned();
  s.input.lensFrame = Matrix4x4::FromAxes({5, -3, 40}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  s.input.oldLensPoint = oldPoint;
  s.input.oldLensAxis = {0, 0, -1};
  s.input.newLensPoint = newPoint;
  s.input.newLensAxis = {0, 0, -1};
  s.input.worldLensPoint = Add(s.origin, RotateOnly(s.input.rotation, oldPoint));
  return s;
}

TEST(AimGeometry, LensChangeAlongTheAxisKeepsTheWorldLensPoint) {
  const LensScene s = TurnedProjector({0, -10, -50}, {0, -10, -62});
  const LensChangePlacement p = PlaceAfterLensChange(s.input);
  ExpectVec(p.worldLensPoint, s.input.worldLensPoint, 1e-6);
  // The lens grew 12 longer: the body moved 12 back against the throw direction.
  const Vec3 moved = Sub(p.bodyOrigin, s.origin);
  EXPECT_NEAR(Length(moved), 12, 1e-9);
  const Vec3 axis = RotateOnly(s.input.rotation, {0, 0, -1});
  EXPECT_NEAR(Dot(moved, axis), -12, 1e-9);
}

TEST(AimGeometry, LensChangeSidewaysMovesOnlyAlongTheOldAxis) {
  // The new point differs by (7, 14, -5). The part along the throw is 5, so the body moves back by
  // 5; the 7 and 14 across it are not compensated. Equal length and absolute projection prove that
  // the movement has no sideways part.
  const LensScene s = TurnedProjector({0, -10, -50}, {7, 4, -55});
  const LensChangePlacement p = PlaceAfterLensChange(s.input);
  const Vec3 axis = RotateOnly(s.input.rotation, {0, 0, -1});
  const Vec3 moved = Sub(p.bodyOrigin, s.origin);
  EXPECT_NEAR(Length(moved), std::fabs(Dot(moved, axis)), 1e-9);
  EXPECT_NEAR(Dot(moved, axis), -5, 1e-9);
}

TEST(AimGeometry, LensChangeOfAnAimingProjectorFacesTheTarget) {
  // Both lens points lie on the local z axis, so the throw line runs through the body origin and
  // the direction to the target can be taken from there. Banking turns the frame about that line
  // and does not affect the cosine. A tolerance of 1e-6 on the cosine allows about 0.08 degrees.
  LensScene s = TurnedProjector({0, 0, -50}, {0, 0, -60});
  s.input.aims = true;
  s.input.target = {400, -200, 300};
  s.input.banking = 0.2;
  const LensChangePlacement p = PlaceAfterLensChange(s.input);
  const Vec3 toTarget = Sub(s.input.target, p.bodyOrigin);
  const Vec3 throwDirection = RotateOnly(p.frame, {0, 0, -1});
  EXPECT_NEAR(Dot(throwDirection, toTarget) / Length(toTarget), 1, 1e-6);
}

}  // namespace
}  // namespace vellum_core
