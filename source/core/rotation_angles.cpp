// Tait-Bryan angle extraction shared by every rotation order.
#include "core/rotation_angles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cinema {
namespace {

struct AxisSequence {
  int first, middle, last;
  Float parity;  // +1 for the cyclic orders XYZ, YZX, ZXY
};

constexpr std::array<AxisSequence, 7> kSequences{{
    {0, 1, 2, 1}, {0, 2, 1, -1}, {1, 0, 2, -1}, {1, 2, 0, 1}, {2, 0, 1, 1}, {2, 1, 0, -1}, {1, 0, 2, -1}}};

Vector UnitOrZero(const Vector& axis) {
  const Float length = axis.GetLength();
  return length > 0 ? axis / length : axis * 0.0;
}

Float Component(const Vector& v, int index) { return index == 0 ? v.x : (index == 1 ? v.y : v.z); }

// The right-handed rotation by `angle` about axis 0 (X), 1 (Y) or 2 (Z).
Matrix AxisRotation(int axis, Float angle) {
  const Float c = std::cos(angle), s = std::sin(angle);
  Matrix m;
  if (axis == 0) {
    m.v2 = Vector(0, c, s);
    m.v3 = Vector(0, -s, c);
  } else if (axis == 1) {
    m.v1 = Vector(c, 0, -s);
    m.v3 = Vector(s, 0, c);
  } else {
    m.v1 = Vector(c, s, 0);
    m.v2 = Vector(-s, c, 0);
  }
  return m;
}

}  // namespace

Vector RotationAnglesFromMatrix(const Matrix& matrix, Int32 order, Bool normaliseAxes) {
  if (order < 0 || order > kRotationOrderHpb) order = kRotationOrderHpb;
  std::array<Vector, 3> columns{matrix.v1, matrix.v2, matrix.v3};
  if (normaliseAxes) {
    for (Vector& column : columns) column = UnitOrZero(column);
  }
  // The host's rotations are left-handed: its rotation by t is the right-handed one by -t, so the
  // right-handed angles are extracted and negated.
  const auto r = [&columns](int row, int column) { return Component(columns[column], row); };
  const AxisSequence s = kSequences[order];
  const Float e = s.parity;
  const Float middle = std::asin(std::clamp(e * r(s.first, s.last), -1.0, 1.0));
  Float first = 0, last = 0;
  if (std::fabs(std::cos(middle)) <= 1e-7) {
    first = std::atan2(e * r(s.last, s.middle), r(s.middle, s.middle));
  } else {
    first = std::atan2(-e * r(s.middle, s.last), r(s.last, s.last));
    last = std::atan2(-e * r(s.first, s.middle), r(s.first, s.first));
  }
  return Vector(0.0 - first, 0.0 - middle, 0.0 - last);  // never -0
}

Matrix RotationMatrixFromAngles(const Vector& angles, Int32 order) {
  if (order < 0 || order > kRotationOrderHpb) order = kRotationOrderHpb;
  // The host's rotation by t is the right-handed one by -t (see above).
  const AxisSequence s = kSequences[order];
  return AxisRotation(s.first, -angles.x) * AxisRotation(s.middle, -angles.y) * AxisRotation(s.last, -angles.z);
}

}  // namespace cinema
