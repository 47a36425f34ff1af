// Map-camera view volume, box test, corner accumulation and hash step of camera-mapped projection.
#include "optics/mapping_frustum.h"

#include <algorithm>
#include <cmath>

namespace vellum_core {
namespace {

// Turns a map camera into five inward-facing planes through or just ahead of its position, and
// tests sets of eight corners against them. Boxes go one at a time through AccumulateBox into a
// CornerAccumulator, FinishCorners reduces that to one CornerSet, and BoxTouchesFrustum takes such
// a set. Nothing is kept here between calls: the accumulator belongs to the caller and has to
// start from its defaults, because min and max only widen from there.
Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Scale(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }

// Divided by its length when that is above 0; a zero vector stays zero.
Vec3 Normalised(const Vec3& a) {
  double len = Length(a);
  return len > 0 ? Scale(a, 1.0 / len) : a;
}

// The offset is taken with the normalised normal, so the plane equation yields a true distance for
// a normal of any non-zero length.
FrustumPlane PlaneThrough(const Vec3& normal, const Vec3& point) {
  Vec3 n = Normalised(normal);
  return {n, -Dot(n, point)};
}

}  // namespace

MappingFrustumBuild BuildMappingFrustum(const MappingCameraValues& camera, double aspect) {
  MappingFrustumBuild out;
  // Full image width at depth 1: a sensor size of 36 with a focal length of 36 gives 1, so the
  // half angle has a tangent of 0.5.
  out.tanW = camera.sensorSize / std::max(camera.focalLength, 1e-6);
  out.tanH = out.tanW / aspect;
  // Half extents as shares of the image. The absolute offset widens both sides alike: an offset of
  // -0.1 gives 0.62, which covers the shifted image whichever way the sign points.
  double cx = std::fabs(camera.filmOffsetX) + 0.5 + 0.02;
  double cy = std::fabs(camera.filmOffsetY) + 0.5 + 0.02;
  Vec3 x = Normalised(camera.axisX);
  Vec3 y = Normalised(camera.axisY);
  Vec3 z = Normalised(camera.axisZ);
  const Vec3& p = camera.position;

  FrustumPlane nearPlane = PlaneThrough(z, p);
  // Lowering d moves the plane forward along z, so a point exactly at the camera position is
  // outside.
  nearPlane.d -= 1e-6;
  out.frustum.planes[kNearPlane] = nearPlane;
  // For a point at sideways offset u and depth w from the camera, this normal makes the inner side
  // u >= -tanW * cx * w; the other three side planes follow the same pattern.
  out.frustum.planes[kLeftPlane] = PlaneThrough(Add(x, Scale(z, out.tanW * cx)), p);
  out.frustum.planes[kRightPlane] = PlaneThrough(Add(Scale(x, -1), Scale(z, out.tanW * cx)), p);
  out.frustum.planes[kBottomPlane] = PlaneThrough(Add(y, Scale(z, out.tanH * cy)), p);
  out.frustum.planes[kTopPlane] = PlaneThrough(Add(Scale(y, -1), Scale(z, out.tanH * cy)), p);
  return out;
}

bool BoxTouchesFrustum(const MappingFrustum& frustum, const CornerSet& corners) {
  for (const FrustumPlane& plane : frustum.planes) {
    bool allOutside = true;
    for (const Vec3& c : corners) {
      // Written so that NaN counts as outside.
      if (Dot(plane.normal, c) + plane.d >= 0) {
        allOutside = false;
        break;
      }
    }
    // One separating plane is enough to reject. The test is conservative: a box past an edge of
    // the volume may have a corner inside each plane without meeting the volume, and still counts
    // as touching.
    if (allOutside) return false;
  }
  return true;
}

void AccumulateBox(CornerAccumulator& accumulator, const Matrix4x4& matrix, const Vec3& centre,
                   const Vec3& radius) {
  if (radius.x <= 0 && radius.y <= 0 && radius.z <= 0) return;
  for (int k = 0; k < 8; ++k) {
    Vec3 local{centre.x + ((k & 1) ? radius.x : -radius.x), centre.y + ((k & 2) ? radius.y : -radius.y),
               centre.z + ((k & 4) ? radius.z : -radius.z)};
    Vec3 world = matrix.TransformPoint(local);
    // The count rises only after the loop, so all eight corners of the first counted box are
    // stored and later boxes only widen the extent.
    if (accumulator.count == 0) accumulator.corners[k] = world;
    accumulator.min = {std::min(accumulator.min.x, world.x), std::min(accumulator.min.y, world.y),
                       std::min(accumulator.min.z, world.z)};
    accumulator.max = {std::max(accumulator.max.x, world.x), std::max(accumulator.max.y, world.y),
                       std::max(accumulator.max.z, world.z)};
  }
  ++accumulator.count;
}

CornerSet FinishCorners(const CornerAccumulator& accumulator, const Vec3& position) {
  CornerSet out;
  if (accumulator.count == 0) {
    out.fill(position);
  } else if (accumulator.count == 1) {
    out = accumulator.corners;
  } else {
    const Vec3& lo = accumulator.min;
    const Vec3& hi = accumulator.max;
    // Same bit order as AccumulateBox: k = 5 takes hi.x, lo.y and hi.z.
    for (int k = 0; k < 8; ++k) out[k] = {(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
  }
  return out;
}

}  // namespace vellum_core
