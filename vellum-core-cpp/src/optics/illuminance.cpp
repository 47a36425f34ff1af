// Illuminance at a point: the point carried into each source's lens frame, tested against the
// image pyramid (growing from the aperture at the lens to the full image) and lit by lumens / area.
#include "optics/illuminance.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vellum_core {

bool LuxAtPoint(const LuxSource& source, const Vec3& point, double& lux, double& distance) {
  lux = 0;
  distance = 0;
  // Written as negated tests so that a NaN field also lights nothing.
  if (!(source.width > 0) || !(source.aspect > 0) || !(source.referenceDistance > 0)) return false;
  Matrix4x4 inverse;
  try {
    inverse = source.matrix.Inverse();
  } catch (const std::runtime_error&) {
    // A degenerate lens frame has no image pyramid.
    return false;
  }
  const Vec3 local = inverse.TransformPoint(point);
  if (!(local.z < -1e-6)) return false;
  const double depth = -local.z;

  double cx = 0, cy = 0;
  if (source.throwDistance > 1e-6) {
    const double along = depth / source.throwDistance;
    const double verticalUnit = source.verticalShiftInHeights ? source.width * source.aspect : source.width;
    cx = -along * source.shiftH * source.width / source.referenceWidth;
    cy = along * source.shiftV * verticalUnit / source.referenceWidth;
  }
  const double t = depth / source.referenceDistance;
  const double a = std::max(source.aperture, 0.0);
  const double w = (source.width - a) * t + a;
  const double h = (source.width * source.aspect - a) * t + a;
  if (!(w > 0) || !(h > 0)) return false;
  if (!(std::fabs(local.x - cx) <= w / 2) || !(std::fabs(local.y - cy) <= h / 2)) return false;

  if (source.lumens > 0) lux = source.lumens / (w * h);
  const Vec3 lens = source.matrix.GetTranslation();
  distance = std::sqrt((point.x - lens.x) * (point.x - lens.x) + (point.y - lens.y) * (point.y - lens.y) +
                       (point.z - lens.z) * (point.z - lens.z));
  return true;
}

LuxResult CollectLuxContributions(const std::vector<LuxSource>& sources, const Vec3& point, const LuxFilter& filter) {
  LuxResult result;
  for (size_t i = 0; i < sources.size(); ++i) {
    double lux = 0, distance = 0;
    if (!LuxAtPoint(sources[i], point, lux, distance)) continue;
    if (filter && filter(i, sources[i], point)) continue;
    result.contributions.push_back({i, sources[i].name, lux, distance});
    result.total += lux;
  }
  std::sort(result.contributions.begin(), result.contributions.end(),
            [](const LuxContribution& a, const LuxContribution& b) { return a.lux > b.lux; });
  return result;
}

}  // namespace vellum_core
