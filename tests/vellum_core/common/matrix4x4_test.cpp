// Matrix4x4: inverse times matrix is the identity, pivoting, the singular case and affine mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "common/matrix4x4.h"

using vellum_core::Matrix4x4;
using vellum_core::Vec3;

namespace {

// EXPECT_NEAR passes when the difference equals the tolerance, so a tolerance of 0 demands exact
// entries. A NaN entry fails at any tolerance.
void ExpectIdentity(const Matrix4x4& m, double tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], r == c ? 1.0 : 0.0, tolerance) << r << "," << c;
}

// A turn about Z plus an offset: the first argument is the translation, the next three are the X,
// Y and Z axes.
Matrix4x4 Rotation(double angle) {
  return Matrix4x4::FromAxes({0.5, -2, 7}, {std::cos(angle), std::sin(angle), 0}, {-std::sin(angle), std::cos(angle), 0},
                             {0, 0, 1});
}

}  // namespace

TEST(Matrix4x4, InverseTimesMatrixIsIdentity) {
  const Matrix4x4 cases[] = {
      Matrix4x4::Identity(),
      Matrix4x4::FromAxes({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}),
      Rotation(0.7),
      Matrix4x4::FromAxes({-4, 0.25, 9}, {0.001, 0, 0}, {0, 250, 0}, {0.3, 0.2, 17}),
      // X and Y exchanged: found only by row swaps.
      Matrix4x4::FromAxes({3, 1, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}),
      Matrix4x4::FromAxes({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}),
  };
  // Both orders are checked because rounding errors differ between them, most of all for the case
  // whose axes range from 0.001 to 250 in length.
  for (const auto& m : cases) {
    ExpectIdentity(m.Inverse() * m, 1e-12);
    ExpectIdentity(m * m.Inverse(), 1e-12);
  }
}

TEST(Matrix4x4, InverseOfTranslationNegatesIt) {
  const Matrix4x4 inv = Matrix4x4::FromAxes({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}).Inverse();
  EXPECT_EQ(inv.GetTranslation(), (Vec3{-1, -2, -3}));
  EXPECT_EQ(inv.GetAxisX(), (Vec3{1, 0, 0}));
}

TEST(Matrix4x4, SingularMatrixThrowsWithItsText) {
  // The zero Y axis leaves a column of zeros, so no row swap can find a pivot for it.
  const Matrix4x4 flat = Matrix4x4::FromAxes({1, 1, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1});
  try {
    (void)flat.Inverse();
    // Without this line an Inverse() that returns normally would let the test pass.
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Matrix4x4: singular matrix, cannot invert");
  }
}

TEST(Matrix4x4, PivotOfExactlyTheThresholdIsAccepted) {
  // The X axis has a single nonzero entry, which is therefore its column's pivot: 1e-12 must pass
  // and 0.9e-12 must throw.
  const Matrix4x4 tiny = Matrix4x4::FromAxes({0, 0, 0}, {1e-12, 0, 0}, {0, 1, 0}, {0, 0, 1});
  EXPECT_NO_THROW((void)tiny.Inverse());
  const Matrix4x4 tooSmall = Matrix4x4::FromAxes({0, 0, 0}, {0.9e-12, 0, 0}, {0, 1, 0}, {0, 0, 1});
  EXPECT_THROW((void)tooSmall.Inverse(), std::runtime_error);
}

TEST(Matrix4x4, TransformPointIgnoresTheLastRow) {
  Matrix4x4 m = Matrix4x4::FromAxes({10, 20, 30}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4});
  // A divide by the last row would use w = 5*1 + 9 = 14. The expected x is plain 2*1 + 10 = 12.
  m.m[3][0] = 5;
  m.m[3][3] = 9;
  EXPECT_EQ(m.TransformPoint({1, 1, 1}), (Vec3{12, 23, 34}));
}

TEST(Matrix4x4, FromAxesOfHostIdentityIsIdentity) {
  const Matrix4x4 m = Matrix4x4::FromAxes({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  ExpectIdentity(m, 0);
  EXPECT_EQ(Rotation(0.3).GetAxisY(), (Vec3{-std::sin(0.3), std::cos(0.3), 0}));
}
