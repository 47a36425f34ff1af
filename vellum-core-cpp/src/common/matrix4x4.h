// 4 x 4 matrix of doubles, row-major, for the illuminance code: light sources as matrices in
// metres, points carried into a source's frame with the inverse. Host-free; any thread.
#pragma once

namespace vellum_core {

struct Vec3 {
  double x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

class Matrix4x4 {
 public:
  // m[r][c]; columns 0..2 of rows 0..2 are the X, Y and Z axes, column 3 the translation.
  double m[4][4] = {};

  static Matrix4x4 Identity();
  // Arguments in the host's matrix order (offset first); last row 0, 0, 0, 1.
  static Matrix4x4 FromAxes(const Vec3& offset, const Vec3& axisX, const Vec3& axisY, const Vec3& axisZ);

  Vec3 GetTranslation() const { return {m[0][3], m[1][3], m[2][3]}; }
  Vec3 GetAxisX() const { return {m[0][0], m[1][0], m[2][0]}; }
  Vec3 GetAxisY() const { return {m[0][1], m[1][1], m[2][1]}; }
  Vec3 GetAxisZ() const { return {m[0][2], m[1][2], m[2][2]}; }
  // Affine map of a point with the first three rows; the last row is not used, nothing is divided.
  Vec3 TransformPoint(const Vec3& p) const;
  // Gauss-Jordan with partial pivoting (ties keep the upper row). Throws std::runtime_error
  // "Matrix4x4: singular matrix, cannot invert" when a pivot's magnitude is below 1e-12.
  Matrix4x4 Inverse() const;
  Matrix4x4 operator*(const Matrix4x4& o) const;
};

}  // namespace vellum_core
