// Rotation angles from a matrix for every rotation order: the angles rebuild the rotation, scaled
// axes are normalised on request, and the gimbal pole puts the whole turn into the first angle.
#include "core/rotation_angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace cinema;

constexpr Float kPi = 3.141592653589793;

// The host's rotation about one axis (0 x, 1 y, 2 z) by `angle`.
Matrix AxisRotation(int axis, Float angle) {
  if (axis == 0) return HPBToMatrix(Vector(0, angle, 0));
  if (axis == 1) return HPBToMatrix(Vector(angle, 0, 0));
  return HPBToMatrix(Vector(0, 0, angle));
}

constexpr int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

Matrix Compose(int order, const Vector& angles) {
  return AxisRotation(kAxes[order][0], angles.x) * AxisRotation(kAxes[order][1], angles.y) *
         AxisRotation(kAxes[order][2], angles.z);
}

void ExpectSameAxes(const Matrix& a, const Matrix& b, const char* what) {
  for (const auto& [u, v] : {std::pair{a.v1, b.v1}, {a.v2, b.v2}, {a.v3, b.v3}}) {
    EXPECT_NEAR(u.x, v.x, 1e-9) << what;
    EXPECT_NEAR(u.y, v.y, 1e-9) << what;
    EXPECT_NEAR(u.z, v.z, 1e-9) << what;
  }
}

TEST(RotationAngles, EveryOrderRebuildsTheRotation) {
  std::mt19937 random(7);
  std::uniform_real_distribution<Float> angle(-kPi, kPi), middle(-1.5, 1.5);
  for (int order = 0; order < 6; ++order) {
    for (int i = 0; i < 50; ++i) {
      const Vector angles(angle(random), middle(random), angle(random));
      const Matrix m = Compose(order, angles);
      const Vector back = RotationAnglesFromMatrix(m, order, false);
      EXPECT_NEAR(back.x, angles.x, 1e-9) << order;
      EXPECT_NEAR(back.y, angles.y, 1e-9) << order;
      EXPECT_NEAR(back.z, angles.z, 1e-9) << order;
    }
  }
}

TEST(RotationAngles, HeadingPitchBankInvertsTheHostsConversion) {
  const Vector cases[] = {{0.3, -0.4, 1.2}, {-2.9, 1.1, -0.2}, {3.0, 0, 0}, {0, 0, 0}};
  for (const Vector& hpb : cases) {
    const Vector back = RotationAnglesFromMatrix(HPBToMatrix(hpb), kRotationOrderHpb, false);
    EXPECT_NEAR(back.x, hpb.x, 1e-12);
    EXPECT_NEAR(back.y, hpb.y, 1e-12);
    EXPECT_NEAR(back.z, hpb.z, 1e-12);
    EXPECT_FALSE(std::signbit(RotationAnglesFromMatrix(Matrix(), kRotationOrderHpb, false).x));  // never -0
  }
  // An order outside 0 to 6 reads as heading, pitch, bank.
  const Vector hpb(0.5, 0.25, -0.75);
  const Vector back = RotationAnglesFromMatrix(HPBToMatrix(hpb), 99, false);
  EXPECT_NEAR(back.x, 0.5, 1e-12);
  EXPECT_NEAR(back.z, -0.75, 1e-12);
}

TEST(RotationAngles, ScaledAxesNeedNormalising) {
  const Vector hpb(1.0, 0.6, -0.3);
  Matrix m = HPBToMatrix(hpb);
  m.v1 *= 2;
  m.v2 *= 3;
  m.v3 *= 0.5;
  const Vector normalised = RotationAnglesFromMatrix(m, kRotationOrderHpb, true);
  EXPECT_NEAR(normalised.x, hpb.x, 1e-12);
  EXPECT_NEAR(normalised.y, hpb.y, 1e-12);
  EXPECT_NEAR(normalised.z, hpb.z, 1e-12);
  // Taken as they are, the scaled axes give other angles.
  const Vector raw = RotationAnglesFromMatrix(m, kRotationOrderHpb, false);
  EXPECT_GT(std::fabs(raw.y - hpb.y), 1e-3);

  // A zero axis is multiplied by 0, never divided: the result stays finite.
  m.v1 = Vector();
  const Vector zero = RotationAnglesFromMatrix(m, kRotationOrderHpb, true);
  EXPECT_TRUE(std::isfinite(zero.x) && std::isfinite(zero.y) && std::isfinite(zero.z));
}

TEST(RotationAngles, AtTheGimbalPoleTheFirstAngleCarriesTheTurn) {
  for (Float pitch : {kPi / 2, -kPi / 2}) {
    const Matrix m = HPBToMatrix(Vector(0.4, pitch, 0.3));
    const Vector back = RotationAnglesFromMatrix(m, kRotationOrderHpb, false);
    EXPECT_NEAR(back.y, pitch, 1e-7);
    EXPECT_EQ(back.z, 0);
    ExpectSameAxes(HPBToMatrix(back), m, "gimbal");
  }
}

}  // namespace

TEST(RotationAngles, AnglesBuildTheRotationOfEveryOrder) {
  std::mt19937 random(11);
  std::uniform_real_distribution<Float> angle(-kPi, kPi);
  for (int i = 0; i < 20; ++i) {
    const Vector angles(angle(random), angle(random), angle(random));
    for (int order = 0; order < 6; ++order) ExpectSameAxes(RotationMatrixFromAngles(angles, order), Compose(order, angles), "order");
    ExpectSameAxes(RotationMatrixFromAngles(angles, kRotationOrderHpb), HPBToMatrix(angles), "hpb");
    ExpectSameAxes(RotationMatrixFromAngles(angles, -1), HPBToMatrix(angles), "outside");
  }
  // Pitch -90 degrees looks straight down; the offset stays zero.
  const Matrix down = RotationMatrixFromAngles(Vector(0, -kPi / 2, 0), kRotationOrderHpb);
  Matrix expected;
  expected.v2 = Vector(0, 0, 1);
  expected.v3 = Vector(0, -1, 0);
  ExpectSameAxes(down, expected, "down");
  EXPECT_EQ(down.off, Vector(0, 0, 0));
}
