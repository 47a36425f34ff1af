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

}  // namespace cinema
