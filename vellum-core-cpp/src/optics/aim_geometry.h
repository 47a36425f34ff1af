// Orientation arithmetic of an aiming projector over `Matrix4x4`: frames from a direction, an up
// vector and a roll; the remembered side axis that keeps the up vector continuous near the vertical;
// where a projector must stand after its lens changed so that the image stays. Host-free, pure
// functions of their arguments; any thread. Lengths in the caller's units, angles in radians.
#pragma once

#include "common/matrix4x4.h"

namespace vellum_core {

// The remembered horizontal side axis of an aim. `valid` is not stored: a stored reference is valid
// when its axis is longer than 0.5 and its axis and angle are finite (MakeAimReference).
struct AimReference {
  Vec3 axis;
  bool flipped = false;
  double angle = 0;  // radians, unwrapped: never jumps by a whole turn
  bool valid = false;
};

// A reference read back from its stored parts; not valid when the axis is not longer than 0.5 or
// any part is not finite (it is then rebuilt by its next use).
AimReference MakeAimReference(const Vec3& axis, bool flipped, double angle);

// An orthonormal frame looking along `direction` (its Z axis), the X axis up x Z, rolled by `roll`
// about Z; translation zero. A direction shorter than 1e-10 gives the identity; an up vector
// parallel to the direction takes the fallback (1, 0, 0), or (0, 1, 0) when |z.x| >= 0.9. A roll of
// 0 leaves the axes as built; any other value, NaN included, rotates them.
Matrix4x4 MatrixFromDirection(const Vec3& direction, const Vec3& up, double roll);

// The frame of a projector throwing along `direction` (its -Z axis): MatrixFromDirection(-direction,
// up, roll), translation zero.
Matrix4x4 AimFrameWithRoll(const Vec3& direction, const Vec3& up, double roll);

// AimFrameWithRoll with roll 0 and up (0, 1, 0); for a vertical direction (horizontal part squared
// not above 1e-12 of its squared length) up is (0, 0, 1) when y >= 0, else (0, 0, -1).
Matrix4x4 AimFrameFromDirection(const Vec3& direction);

// The up vector to aim along `direction` with, updating `reference` in place: the natural
// horizontal side axis from 40 degrees off the vertical, the remembered axis within 20 degrees, a
// smooth blend between. A zero direction gives the zero vector; a vanishing result gives (0, 1, 0).
// A non-finite direction gives (0, 1, 0) and leaves the reference as it was.
Vec3 ComputeAimSideAxis(const Vec3& direction, AimReference& reference);

// Everything the re-placement after a lens change reads. `rotation` is the rotation part of the
// object's global matrix, `lensFrame` the lens matrix of the last build relative to the body origin.
struct LensChangeInput {
  Matrix4x4 rotation = Matrix4x4::Identity();
  Matrix4x4 lensFrame = Matrix4x4::Identity();
  Vec3 worldLensPoint;
  Vec3 oldLensPoint;  // model coordinates
  Vec3 oldLensAxis{0, 0, -1};
  Vec3 newLensPoint;
  Vec3 newLensAxis{0, 0, -1};
  // An aiming projector re-aims at `target` with `banking` and a copy of its reference.
  bool aims = false;
  Vec3 target;
  double banking = 0;
  AimReference reference;
};

// Where the projector's body origin goes: on the old lens axis, so that the new lens point sits as
// near the old world lens point as the axis allows; `frame` is the rotation used (offset zero) and
// `worldLensPoint` where the new lens point then lies.
struct LensChangePlacement {
  Vec3 bodyOrigin;
  Matrix4x4 frame = Matrix4x4::Identity();
  Vec3 worldLensPoint;
};
LensChangePlacement PlaceAfterLensChange(const LensChangeInput& input);

}  // namespace vellum_core
