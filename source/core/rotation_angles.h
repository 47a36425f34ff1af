// Rotation angles of a matrix's axes for a rotation order, and the rotation matrix of angles in a
// rotation order (the inverse of each other).
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// Rotation orders: 0 XYZ, 1 XZY, 2 YXZ, 3 YZX, 4 ZXY, 5 ZYX, 6 HPB. For orders 0 to 5 the rotation is
// the product, in that order, of the host's rotations about each axis by the returned angles (x, y,
// z of the result follow the order's axes); order 6 returns heading, pitch and bank as
// HPBToMatrix takes them.
inline constexpr Int32 kRotationOrderHpb = 6;

// Angles in radians. With normaliseAxes each axis is first divided by its length (an axis of length
// 0 is multiplied by 0 instead); without it the axes are taken as they are. Near the gimbal pole
// (|cos| of the middle angle at most 1e-7) the last angle is 0 and the first carries the turn; arcsine
// arguments are clamped to [-1, 1]. An order outside 0 to 6 reads as 6.
Vector RotationAnglesFromMatrix(const Matrix& matrix, Int32 order, Bool normaliseAxes);

// The rotation of the angles (radians; x, y, z of `angles` follow the order's axes as above) as a
// matrix with zero offset; order 6 takes heading, pitch and bank as HPBToMatrix does, so (0, -pi/2,
// 0) gives the axes X (1, 0, 0), Y (0, 0, 1), Z (0, -1, 0): looking straight down. An order outside
// 0 to 6 reads as 6. Pure; any thread.
Matrix RotationMatrixFromAngles(const Vector& angles, Int32 order);

}  // namespace cinema
