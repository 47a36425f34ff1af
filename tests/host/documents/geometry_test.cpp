// Matrices and rotation angles: the host's singular-inverse rule, HPB conventions and round trips,
// and the gradient's documented evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "host_control.h"

using namespace cinema;

namespace {
// Compares one component at a time, so a failure names the axis that is off. The 1e-12 tolerance
// only leaves room for rounding in sines, cosines and products.
void ExpectVector(const Vector& a, const Vector& b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}
}  // namespace

// Pins the sign of pitch, in radians: at minus a quarter turn v3 points along -Y and v2 along +Z,
// while v1, the axis of the turn, stays put. With the opposite sign v2 and v3 would both come out
// negated.
TEST(Geometry, PitchDownMatchesTheHostConvention) {
  const Matrix m = HPBToMatrix(Vector(0, -M_PI / 2, 0));
  ExpectVector(m.v1, Vector(1, 0, 0));
  ExpectVector(m.v2, Vector(0, 0, 1));
  ExpectVector(m.v3, Vector(0, -1, 0));
}

TEST(Geometry, HpbRoundTripsAwayFromThePoles) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> angle(-M_PI + 1e-3, M_PI - 1e-3);
  // At a pitch of plus or minus a quarter turn, heading and bank turn about the same axis and
  // cannot be told apart, so pitch stays 0.05 short of it. The other angles stop just before pi,
  // where the same rotation could come back with the opposite sign.
  std::uniform_real_distribution<double> pitch(-M_PI / 2 + 0.05, M_PI / 2 - 0.05);
  for (int i = 0; i < 500; ++i) {
    const Vector hpb(angle(rng), pitch(rng), angle(rng));
    const Vector back = MatrixToHPB(HPBToMatrix(hpb));
    EXPECT_NEAR(back.x, hpb.x, 1e-9);
    EXPECT_NEAR(back.y, hpb.y, 1e-9);
    EXPECT_NEAR(back.z, hpb.z, 1e-9);
  }
}

TEST(Geometry, InverseUndoesAndSingularGivesIdentity) {
  Matrix m = HPBToMatrix(Vector(0.3, 0.2, -0.1));
  m.off = Vector(10, -5, 2);
  // Stretching one axis means a transposed rotation no longer serves as the inverse; the scale has
  // to be divided out too.
  m.v2 = m.v2 * 3;
  const Vector p(1, 2, 3);
  ExpectVector(~m * (m * p), p);
  ExpectVector((m * ~m).off, Vector());
  // A zero v3 leaves the matrix without volume, so no inverse exists and ~ answers with the
  // identity.
  Matrix flat;
  flat.v3 = Vector();
  EXPECT_EQ(~flat, Matrix());
  EXPECT_EQ(Vector().GetNormalized(), Vector());
}

TEST(Geometry, GradientFollowsItsDocumentedRule) {
  cinema_test::Host::Reset();
  Gradient g;
  GradientKnot a;
  a.pos = 0;
  a.brightness = 1;
  a.bias = 0.25;
  a.interpolation = 1;
  GradientKnot b;
  b.pos = 1;
  b.brightness = 0;
  // The knot at 1 goes in before the knot at 0, so the results below depend on position and not on
  // the order of insertion.
  g.InsertKnot(b);
  g.InsertKnot(a);
  EXPECT_EQ(g.CalcGradientPixel(0.5), Vector());  // not prepared
  ASSERT_TRUE(g.InitRender(InitRenderStruct()));
  EXPECT_NEAR(g.CalcGradientPixel(0.25).x, 0.5, 1e-12);   // the bias lands on the middle
  // With the bias at 0.25, position 0.125 is half of the first stretch, a quarter of the blend, so
  // 1 falls to 0.75. Position 0.625 is half of the remaining 0.75, three quarters of the blend,
  // which gives 0.25.
  EXPECT_NEAR(g.CalcGradientPixel(0.125).x, 0.75, 1e-12);
  EXPECT_NEAR(g.CalcGradientPixel(0.625).x, 0.25, 1e-12);
  EXPECT_EQ(g.CalcGradientPixel(-1).x, 1);
  EXPECT_EQ(g.CalcGradientPixel(2).x, 0);
  cinema_test::Faults::Arm("Gradient.InitRender");
  EXPECT_FALSE(g.InitRender(InitRenderStruct()));
}
