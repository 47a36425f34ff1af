// The projection cone: the frame towards the shifted image centre from MatrixFromDirection, and the
// tangents of the four image corners seen in that frame.
#include "optics/projection_cone.h"

#include <algorithm>
#include <cmath>

#include "optics/aim_geometry.h"

namespace vellum_core {
namespace {

// ComputeProjectionCone points a frame's Z axis at the shifted image centre, measures the four
// image corners in that frame and keeps the largest tangent per axis. The cone is therefore
// symmetric around its axis even where a shifted image is not. Unusable inputs are replaced first,
// so the later divisions by the throw ratio are defined.
constexpr double kConeMargin = 1.02;
constexpr double kMaxTangent = 11.43;  // about 85 degrees of half angle

double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

ProjectionCone ComputeProjectionCone(double throwRatio, double aspect, double shiftX, double shiftY) {
  const double tr = std::isfinite(throwRatio) && throwRatio > 0 ? throwRatio : 1.0;
  const double ratio = std::isfinite(aspect) && aspect > 0 ? aspect : 1.0;
  const double sx = std::isfinite(shiftX) ? shiftX : 0.0;
  const double sy = std::isfinite(shiftY) ? shiftY : 0.0;

  const Vec3 towardsCentre{sx / tr, sy / tr, 1.0};
  ProjectionCone cone;
  cone.orientation = MatrixFromDirection(towardsCentre, Vec3{0, 1, 0}, 0);
  const Vec3 axisX = cone.orientation.GetAxisX();
  const Vec3 axisY = cone.orientation.GetAxisY();
  const Vec3 axisZ = cone.orientation.GetAxisZ();

  for (double cornerX : {sx - 0.5, sx + 0.5}) {
    for (double cornerY : {sy - ratio / 2, sy + ratio / 2}) {
      const Vec3 corner{cornerX, cornerY, tr};
      const double depth = Dot(corner, axisZ);
      // A corner level with or behind the origin along the tilted axis has no usable tangent, so
      // it is left out.
      if (depth <= 1e-9) continue;
      cone.tanX = std::max(cone.tanX, std::fabs(Dot(corner, axisX)) / depth);
      cone.tanY = std::max(cone.tanY, std::fabs(Dot(corner, axisY)) / depth);
    }
  }
  // When the corners leave a tangent at 0, the half extents of the unshifted image stand in: throw
  // ratio 2 and aspect 0.5 give 0.25 and 0.125.
  if (cone.tanX <= 0 || cone.tanY <= 0) {
    cone.tanX = 1 / (2 * tr);
    cone.tanY = ratio / (2 * tr);
  }
  // The margin comes before the cap, so the cap also bounds the widened value.
  cone.tanX = std::min(cone.tanX * kConeMargin, kMaxTangent);
  cone.tanY = std::min(cone.tanY * kConeMargin, kMaxTangent);
  return cone;
}

}  // namespace vellum_core
