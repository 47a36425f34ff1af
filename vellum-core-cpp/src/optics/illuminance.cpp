// Illuminance at a point: the point carried into each source's lens frame, tested against the
// image pyramid (growing from the aperture at the lens to the full image) and lit by lumens / area.
#include "optics/illuminance.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vellum_core {

PreparedLuxSource PrepareLuxSource(const LuxSource& source) {
  PreparedLuxSource p;
  // Written as negated tests so that a NaN field also lights nothing.
  if (!(source.width > 0) || !(source.aspect > 0) || !(source.referenceDistance > 0)) return p;
  try {
    p.inverse = source.matrix.Inverse();
  } catch (const std::runtime_error&) {
    // A degenerate lens frame has no image pyramid.
    return p;
  }
  p.lens = source.matrix.GetTranslation();
  if (source.throwDistance > 1e-6) {
    const double verticalUnit = source.verticalShiftInHeights ? source.width * source.aspect : source.width;
    // A positive horizontal shift moves the image toward local -x, a vertical one toward +y.
    p.centreXPerDepth = -(source.shiftH * source.width / source.referenceWidth) / source.throwDistance;
    p.centreYPerDepth = (source.shiftV * verticalUnit / source.referenceWidth) / source.throwDistance;
  }
  p.aperture = std::max(source.aperture, 0.0);
  // The image grows linearly from the aperture at the lens to its full size at the reference distance.
  p.widthPerDepth = (source.width - p.aperture) / source.referenceDistance;
  p.heightPerDepth = (source.width * source.aspect - p.aperture) / source.referenceDistance;
  p.lumens = source.lumens > 0 ? source.lumens : 0;
  p.valid = true;
  return p;
}

std::vector<PreparedLuxSource> PrepareLuxSources(const std::vector<LuxSource>& sources) {
  std::vector<PreparedLuxSource> prepared;
  prepared.reserve(sources.size());
  for (const LuxSource& source : sources) prepared.push_back(PrepareLuxSource(source));
  return prepared;
}

bool LuxAtPoint(const PreparedLuxSource& source, const Vec3& point, double& lux) {
  lux = 0;
  if (!source.valid) return false;
  const Matrix4x4& m = source.inverse;
  const double z = m.m[2][0] * point.x + m.m[2][1] * point.y + m.m[2][2] * point.z + m.m[2][3];
  if (!(z < -1e-6)) return false;
  const double depth = -z;
  const double w = source.widthPerDepth * depth + source.aperture;
  const double h = source.heightPerDepth * depth + source.aperture;
  if (!(w > 0) || !(h > 0)) return false;
  const double x = m.m[0][0] * point.x + m.m[0][1] * point.y + m.m[0][2] * point.z + m.m[0][3];
  const double y = m.m[1][0] * point.x + m.m[1][1] * point.y + m.m[1][2] * point.z + m.m[1][3];
  if (!(std::fabs(x - source.centreXPerDepth * depth) <= w / 2) ||
      !(std::fabs(y - source.centreYPerDepth * depth) <= h / 2))
    return false;
  if (source.lumens > 0) lux = source.lumens / (w * h);
  return true;
}

bool LuxAtPoint(const PreparedLuxSource& source, const Vec3& point, double& lux, double& distance) {
  distance = 0;
  if (!LuxAtPoint(source, point, lux)) return false;
  const Vec3& lens = source.lens;
  distance = std::sqrt((point.x - lens.x) * (point.x - lens.x) + (point.y - lens.y) * (point.y - lens.y) +
                       (point.z - lens.z) * (point.z - lens.z));
  return true;
}

double TotalLuxAtPoint(const std::vector<PreparedLuxSource>& sources, const Vec3& point) {
  double total = 0;
  for (const PreparedLuxSource& source : sources) {
    double lux = 0;
    if (LuxAtPoint(source, point, lux)) total += lux;
  }
  return total;
}

double ImageWidthAtPoint(const PreparedLuxSource& source, const Vec3& point) {
  if (!source.valid) return 0;
  const Matrix4x4& m = source.inverse;
  const double z = m.m[2][0] * point.x + m.m[2][1] * point.y + m.m[2][2] * point.z + m.m[2][3];
  return source.widthPerDepth * -z + source.aperture;
}

bool LuxAtPoint(const LuxSource& source, const Vec3& point, double& lux, double& distance) {
  return LuxAtPoint(PrepareLuxSource(source), point, lux, distance);
}

LuxResult CollectLuxContributions(const std::vector<LuxSource>& sources, const Vec3& point, const LuxFilter& filter) {
  return CollectLuxContributions(sources, PrepareLuxSources(sources), point, filter);
}

LuxResult CollectLuxContributions(const std::vector<LuxSource>& sources,
                                  const std::vector<PreparedLuxSource>& prepared, const Vec3& point,
                                  const LuxFilter& filter) {
  LuxResult result;
  const size_t count = std::min(sources.size(), prepared.size());
  for (size_t i = 0; i < count; ++i) {
    double lux = 0, distance = 0;
    if (!LuxAtPoint(prepared[i], point, lux, distance)) continue;
    if (filter && filter(i, sources[i], point)) continue;
    result.contributions.push_back({i, sources[i].name, lux, distance});
    result.total += lux;
  }
  std::sort(result.contributions.begin(), result.contributions.end(),
            [](const LuxContribution& a, const LuxContribution& b) { return a.lux > b.lux; });
  return result;
}

}  // namespace vellum_core
