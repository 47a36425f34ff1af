// Aim frames, the remembered side axis and the placement after a lens change.
#include "optics/aim_geometry.h"

#include <cmath>
#include <limits>

namespace vellum_core {

namespace {

// Computes which way an aiming projector faces and where its body goes when the lens changes.
// Frames are built from a direction and an up vector, with the projector throwing along its own
// -Z. ComputeAimSideAxis supplies the up vector and keeps its memory in the caller's AimReference,
// so its result depends on earlier calls and their order. PlaceAfterLensChange combines both: it
// swaps the old lens axis for the new one, slides the body along the old throw and, for an aiming
// projector, repeats aim and position until they agree.
constexpr double kPi = 3.14159265358979323846;
constexpr double kFollowAngle = 0.6981317007977318;  // 40 degrees: the natural side axis from here
constexpr double kFreezeAngle = 0.3490658503988659;  // 20 degrees: the remembered axis within this

Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The rotation part of a matrix (translation zero).
Matrix4x4 WithoutTranslation(Matrix4x4 m) {
  m.m[0][3] = m.m[1][3] = m.m[2][3] = 0;
  return m;
}

// The inverse of an orthonormal frame: its transpose.
Matrix4x4 TransposedRotation(const Matrix4x4& m) {
  Matrix4x4 r = Matrix4x4::Identity();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = m.m[j][i];
  }
  return r;
}

Vec3 Rotate(const Matrix4x4& m, const Vec3& v) { return WithoutTranslation(m).TransformPoint(v); }

// The signed angle about Y from the horizontal axis r to n.
double AngleFromTo(const Vec3& r, const Vec3& n) { return std::atan2(n.z * r.x - r.z * n.x, n.x * r.x + n.z * r.z); }

}  // namespace

AimReference MakeAimReference(const Vec3& axis, bool flipped, double angle) {
  AimReference ref{axis, flipped, angle, false};
  // The axis is stored without normalising it. That is enough, because later uses take only its
  // direction: atan2, the sign of a dot product and a cross product that is scaled at the end.
  ref.valid = IsFinite(axis) && std::isfinite(angle) && Dot(axis, axis) > 0.25;
  return ref;
}

Matrix4x4 MatrixFromDirection(const Vec3& d, const Vec3& up, double roll) {
  const double length = Length(d);
  // Written as a negated comparison so that a NaN length also ends here.
  if (!(length >= 1e-10)) return Matrix4x4::Identity();
  const Vec3 z = Scale(d, 1.0 / length);
  Vec3 s = Cross(up, z);
  if (!(Length(s) >= 1e-6)) {
    // The fallback is chosen to stay well away from z, so the cross product cannot vanish. For d =
    // (0, 5, 0) and up = (0, 1, 0), z is (0, 1, 0), the fallback (1, 0, 0) and s becomes (0, 0,
    // 1).
    const Vec3 fallback = std::fabs(z.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    s = Cross(fallback, z);
  }
  Vec3 x = Scale(s, 1.0 / Length(s));
  Vec3 y = Cross(z, x);
  y = Scale(y, 1.0 / Length(y));
  if (roll != 0 || std::isnan(roll)) {
    const double c = std::cos(roll);
    const double sn = std::sin(roll);
    // Both new axes need the old x and y, hence the temporaries. A roll of 90 degrees moves x to
    // the old y and y to the old -x.
    const Vec3 rx = Add(Scale(x, c), Scale(y, sn));
    const Vec3 ry = Sub(Scale(y, c), Scale(x, sn));
    x = rx;
    y = ry;
  }
  return Matrix4x4::FromAxes({0, 0, 0}, x, y, z);
}

Matrix4x4 AimFrameWithRoll(const Vec3& direction, const Vec3& up, double roll) {
  return MatrixFromDirection(Scale(direction, -1), up, roll);
}

Matrix4x4 AimFrameFromDirection(const Vec3& direction) {
  Vec3 up{0, 1, 0};
  const double horizontal = direction.x * direction.x + direction.z * direction.z;
  // Measured against the squared length, so the test does not depend on scale. The two signs give
  // straight up and straight down the same X axis, (1, 0, 0).
  if (horizontal <= 1e-12 * Dot(direction, direction)) up = direction.y >= 0 ? Vec3{0, 0, 1} : Vec3{0, 0, -1};
  return AimFrameWithRoll(direction, up, 0);
}

Vec3 ComputeAimSideAxis(const Vec3& direction, AimReference& ref) {
  const double length = Length(direction);
  if (!std::isfinite(length)) return {0, 1, 0};
  if (length == 0) return {0, 0, 0};
  const Vec3 d = Scale(direction, 1.0 / length);
  const double h = std::sqrt(d.x * d.x + d.z * d.z);
  // Angle from the vertical, 0 to 90 degrees, the same for throws up and down.
  const double t = std::atan2(h, std::fabs(d.y));
  const bool vertical = h <= 1e-9;
  Vec3 n = vertical ? Vec3{0, 0, 0} : Vec3{d.z / h, 0, -d.x / h};

  Vec3 a;
  if (t >= kFollowAngle) {
    // A flip picked up near the vertical is kept out here, so a throw that passed over the pole
    // stays upside down instead of snapping round by 180 degrees.
    if (ref.flipped) n = Scale(n, -1);
    ref.axis = n;
    ref.angle = 0;
    ref.valid = true;
    a = n;
  } else {
    if (!ref.valid) {
      if (!vertical) {
        ref.axis = n;
      } else {
        // A vertical throw has no natural side axis, so one is taken from the default frame's Y
        // axis; straight down gives (0, 0, -1).
        const Vec3 y = MatrixFromDirection(Scale(d, -1), {0, 1, 0}, 0).GetAxisY();
        const Vec3 c = Cross(y, d);
        const double cc = c.x * c.x + c.z * c.z;
        ref.axis = cc > 1e-12 ? Vec3{c.x / std::sqrt(cc), 0, c.z / std::sqrt(cc)} : Vec3{1, 0, 0};
      }
      ref.flipped = false;
      ref.angle = 0;
      ref.valid = true;
    }
    const Vec3 r = ref.axis;
    if (t > kFreezeAngle) {
      if (ref.flipped) n = Scale(n, -1);
      double phi = AngleFromTo(r, n);
      // Unwrapped by whole turns towards the stored angle, so it never jumps by a turn.
      const double k = std::round((ref.angle - phi) / (2 * kPi));
      // With a stored angle of 3.1 and a fresh phi of -3.1, k is 1 and phi becomes about 3.18.
      // Without this the blend below, which scales phi, would jump.
      phi += k * 2 * kPi;
      ref.angle = phi;
      // Dividing by kFreezeAngle works because the blend is as wide as the freeze zone, 20
      // degrees; changing either constant means changing this divisor. At 30 degrees u and s are
      // both 0.5, so the axis has turned half of phi.
      const double u = (t - kFreezeAngle) / kFreezeAngle;
      const double s = u * u * (3 - 2 * u);
      const double omega = std::atan2(r.z, r.x) + s * phi;
      a = {std::cos(omega), 0, std::sin(omega)};
    } else {
      a = r;
      if (!vertical) {
        // Picks the sign of n that lies within 90 degrees of the remembered axis. An exactly
        // vertical throw has no n and leaves flag and angle alone.
        ref.flipped = Dot(n, r) < 0;
        if (ref.flipped) n = Scale(n, -1);
        ref.angle = AngleFromTo(r, n);
      }
    }
  }
  const Vec3 up = Cross(direction, a);
  const double upSquared = Dot(up, up);
  if (!(upSquared > 1e-12)) return {0, 1, 0};
  return Scale(up, 1.0 / std::sqrt(upSquared));
}

LensChangePlacement PlaceAfterLensChange(const LensChangeInput& in) {
  const Matrix4x4 g = WithoutTranslation(in.rotation);
  const Matrix4x4 gf = g * in.lensFrame;
  // Both frames are rotations: the lens frame's offset is a point of the body, not of the frame.
  const Matrix4x4 oldFrame = WithoutTranslation(gf * TransposedRotation(AimFrameFromDirection(in.oldLensAxis)));
  const Matrix4x4 newModelToLens = TransposedRotation(AimFrameFromDirection(in.newLensAxis));
  Matrix4x4 frame = WithoutTranslation(gf * newModelToLens);

  Vec3 s = Rotate(oldFrame, in.oldLensAxis);
  const double sLength = Length(s);
  s = sLength * sLength < 1e-20 ? Vec3{0, 0, 1} : Scale(s, 1.0 / sLength);
  // World position of the body origin before the change.
  const Vec3 r = Sub(in.worldLensPoint, Rotate(oldFrame, in.oldLensPoint));
  const auto originFor = [&](const Matrix4x4& m) {
    // The move that would put the new lens point exactly on the old one; only its part along s is
    // kept. If it is (-3, 0, 4) and s is (0, 0, -1), the body moves by (0, 0, 4) and the sideways
    // 3 remains.
    const Vec3 wanted = Sub(Sub(in.worldLensPoint, Rotate(m, in.newLensPoint)), r);
    return Add(r, Scale(s, Dot(wanted, s)));
  };

  if (in.aims) {
    AimReference reference = in.reference;
    // The origin depends on the frame and the frame on the origin, so both are refined in turn. A
    // target within 0.001 of the origin gives no usable direction and keeps the last frame.
    for (int round = 0; round < 8; ++round) {
      const Vec3 origin = originFor(frame);
      const Vec3 toTarget = Sub(in.target, origin);
      const double squared = Dot(toTarget, toTarget);
      if (squared < 1e-6 || !std::isfinite(squared)) break;
      const Vec3 u = Scale(toTarget, 1.0 / std::sqrt(squared));
      const Vec3 up = ComputeAimSideAxis(u, reference);
      frame = WithoutTranslation(AimFrameWithRoll(u, up, in.banking) * newModelToLens);
    }
  }
  LensChangePlacement out;
  out.frame = frame;
  // Computed again because the last round changed the frame after its origin was taken.
  out.bodyOrigin = originFor(frame);
  out.worldLensPoint = Add(Rotate(frame, in.newLensPoint), out.bodyOrigin);
  return out;
}

}  // namespace vellum_core
