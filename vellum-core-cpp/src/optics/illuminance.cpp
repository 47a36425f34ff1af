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
  for (int c = 0; c < 4; ++c) {
    p.xyColumns[c][0] = p.inverse.m[0][c];
    p.xyColumns[c][1] = p.inverse.m[1][c];
    p.zRow[c] = p.inverse.m[2][c];
  }
  p.sizePerDepth[0] = p.widthPerDepth;
  p.sizePerDepth[1] = p.heightPerDepth;
  p.centrePerDepth[0] = p.centreXPerDepth;
  p.centrePerDepth[1] = p.centreYPerDepth;
  p.valid = true;
  return p;
}

std::vector<PreparedLuxSource> PrepareLuxSources(const std::vector<LuxSource>& sources) {
  std::vector<PreparedLuxSource> prepared;
  prepared.reserve(sources.size());
  for (const LuxSource& source : sources) prepared.push_back(PrepareLuxSource(source));
  return prepared;
}

namespace {

// Two lanes, local x and y (image width and height) side by side.
typedef double Pair __attribute__((vector_size(16)));
typedef long long PairMask __attribute__((vector_size(16)));

inline Pair Load(const double* two) {
  Pair v;
  __builtin_memcpy(&v, two, sizeof v);
  return v;
}

// The lux of one prepared source at a point, without branches: every test is evaluated and the
// results combined, so a point costs the same whichever sources light it (the lit set changes from
// point to point, and mispredicted tests would cost more than the arithmetic they skip). Each lane
// does the arithmetic of the tests one by one in the same order; the division of an unlit point is
// computed and dropped.
inline bool LitLux(const PreparedLuxSource& source, const Vec3& point, double& lux) {
  const double* z4 = source.zRow;
  const double z = z4[0] * point.x + z4[1] * point.y + z4[2] * point.z + z4[3];
  const Pair xy = Load(source.xyColumns[0]) * point.x + Load(source.xyColumns[1]) * point.y +
                  Load(source.xyColumns[2]) * point.z + Load(source.xyColumns[3]);
  const double depth = -z;
  const Pair size = Load(source.sizePerDepth) * depth + source.aperture;
  const Pair offset = xy - Load(source.centrePerDepth) * depth;
  const Pair magnitude = offset < 0 ? -offset : offset;
  const PairMask inside = (size > 0) & (magnitude <= size / 2);
  const bool lit = source.valid & (z < -1e-6) & ((inside[0] & inside[1]) != 0);
  // lumens is 0 for a source without flux: 0 / (w * h) is 0 where lit.
  const double value = source.lumens / (size[0] * size[1]);
  uint64_t bits;
  __builtin_memcpy(&bits, &value, sizeof bits);
  bits &= 0 - static_cast<uint64_t>(lit);
  __builtin_memcpy(&lux, &bits, sizeof lux);
  return lit;
}

}  // namespace

bool LuxAtPoint(const PreparedLuxSource& source, const Vec3& point, double& lux) {
  return LitLux(source, point, lux);
}

bool LuxAtPoint(const PreparedLuxSource& source, const Vec3& point, double& lux, double& distance) {
  distance = 0;
  if (!LuxAtPoint(source, point, lux)) return false;
  const Vec3& lens = source.lens;
  // hypot: a point 1e300 m away is that far, not infinitely far (the squares would overflow).
  distance = std::hypot(point.x - lens.x, point.y - lens.y, point.z - lens.z);
  return true;
}

double TotalLuxAtPoint(const std::vector<PreparedLuxSource>& sources, const Vec3& point) {
  double total = 0;
  for (const PreparedLuxSource& source : sources) {
    double lux = 0;
    LitLux(source, point, lux);
    total += lux;  // + 0 for an unlit source leaves the sum as it is
  }
  return total;
}

double TotalLuxAtPoint(const std::vector<PreparedLuxSource>& sources, uint64_t mask, const Vec3& point) {
  double total = 0;
  const size_t count = sources.size();
  for (size_t i = 0; i < count; ++i) {
    if (i < 64 && !((mask >> i) & 1)) continue;
    double lux = 0;
    LitLux(sources[i], point, lux);
    total += lux;
  }
  return total;
}

bool MayLightHull(const PreparedLuxSource& source, const Vec3* corners, size_t count) {
  if (!source.valid) return false;
  if (count == 0) return true;
  // Per plane, the smallest margin by which a corner lies outside it (positive: outside). The
  // planes are linear in the point, so a plane every corner is outside of holds the whole hull.
  // Planes: in front of the lens, then right, left, top, bottom of the image pyramid.
  double least[5];
  for (double& l : least) l = INFINITY;
  double scale = 1;
  const Matrix4x4& m = source.inverse;
  for (size_t k = 0; k < count; ++k) {
    const Vec3& p = corners[k];
    double local[3];
    for (int r = 0; r < 3; ++r) {
      local[r] = m.m[r][0] * p.x + m.m[r][1] * p.y + m.m[r][2] * p.z + m.m[r][3];
      // The size of the terms bounds the rounding of the same arithmetic at any sample.
      scale = std::max(scale, std::fabs(m.m[r][0] * p.x) + std::fabs(m.m[r][1] * p.y) +
                                  std::fabs(m.m[r][2] * p.z) + std::fabs(m.m[r][3]));
    }
    const double depth = -local[2];
    const double halfWidth = (source.widthPerDepth * depth + source.aperture) / 2;
    const double halfHeight = (source.heightPerDepth * depth + source.aperture) / 2;
    const double x = local[0] - source.centreXPerDepth * depth;
    const double y = local[1] - source.centreYPerDepth * depth;
    const double outside[5] = {local[2] + 1e-6, x - halfWidth, -x - halfWidth, y - halfHeight, -y - halfHeight};
    for (int i = 0; i < 5; ++i) least[i] = std::min(least[i], outside[i]);
    for (const double v : outside) {
      if (!std::isfinite(v)) return true;
    }
  }
  const double growth = 1 + std::fabs(source.centreXPerDepth) + std::fabs(source.centreYPerDepth) +
                        std::fabs(source.widthPerDepth) + std::fabs(source.heightPerDepth);
  const double tolerance = 1e-7 * (scale * growth + source.aperture);
  for (const double l : least) {
    if (l > tolerance) return false;
  }
  return true;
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
