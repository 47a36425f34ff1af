// Matrix4x4: construction from axes, point transform, product and the Gauss-Jordan inverse.
#include "common/matrix4x4.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace vellum_core {

Matrix4x4 Matrix4x4::Identity() {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
  return r;
}

Matrix4x4 Matrix4x4::FromAxes(const Vec3& offset, const Vec3& axisX, const Vec3& axisY, const Vec3& axisZ) {
  Matrix4x4 r;
  // The offset comes first in the arguments but last here, since column 3 holds the translation.
  // The loop fills rows 0 to 2 only; the rest of row 3 keeps the zeros of a new matrix.
  const Vec3* columns[4] = {&axisX, &axisY, &axisZ, &offset};
  for (int c = 0; c < 4; ++c) {
    r.m[0][c] = columns[c]->x;
    r.m[1][c] = columns[c]->y;
    r.m[2][c] = columns[c]->z;
  }
  r.m[3][3] = 1;
  return r;
}

Vec3 Matrix4x4::TransformPoint(const Vec3& p) const {
  return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
  return r;
}

Matrix4x4 Matrix4x4::Inverse() const {
  // Left half the matrix, right half the identity. Every row step acts on all 8 columns, so once
  // the left half has become the identity, the right half is the inverse.
  double a[4][8];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[r][c];
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    // NaN entries fail this test too, so they never pass as a pivot.
    if (!(std::fabs(a[pivot][c]) >= 1e-12)) throw std::runtime_error("Matrix4x4: singular matrix, cannot invert");
    if (pivot != c)
      for (int k = 0; k < 8; ++k) std::swap(a[pivot][k], a[c][k]);
    // Copied first because the loop overwrites a[c][c]. With a pivot of 2, dividing by the element
    // itself would make it 1 at k == c and leave the later columns undivided.
    const double p = a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] /= p;
    // Clears the column above the pivot as well as below it, so no back-substitution is needed.
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  Matrix4x4 inv;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) inv.m[r][c] = a[r][c + 4];
  return inv;
}

}  // namespace vellum_core
