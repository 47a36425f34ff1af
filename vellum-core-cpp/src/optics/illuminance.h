// Illuminance at a point: each projector reduced to a light source (a lens matrix and the size,
// shift and flux of its image, in metres) and the lux each source gives a world point.
// Pure functions of their arguments; any thread, several at once. Occlusion is the caller's filter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/matrix4x4.h"

namespace vellum_core {

// One projector as a light source. Lengths in metres.
struct LuxSource {
  std::string name;                          // copied into its contributions
  Matrix4x4 matrix = Matrix4x4::Identity();  // lens frame to world; the source looks along local -z
  double width = 0;                          // image width at referenceDistance
  double aspect = 1;                         // image height / width
  double throwDistance = 0;                  // distance at which the lens shifts apply in full
  double referenceDistance = 0;              // distance at which the image is `width` wide
  double shiftH = 0;                         // image widths; positive moves the image toward local -x
  double shiftV = 0;                         // image widths (heights with verticalShiftInHeights); toward +y
  double referenceWidth = 1;                 // the shifts are divided by it
  double lumens = 0;                         // flux that reaches the screen
  double aperture = 0;                       // size of the light exit at the lens
  bool verticalShiftInHeights = false;
};

// One source's share at a point.
struct LuxContribution {
  uint64_t sourceIndex = 0;  // index in the list passed in
  std::string name;
  double lux = 0;
  double distance = 0;  // metres from the lens (the matrix's translation) to the point
};

struct LuxResult {
  double total = 0;                            // sum of the listed contributions, in source order
  std::vector<LuxContribution> contributions;  // largest lux first; equal lux in no fixed order
};

// Returns true to leave a source out (the caller's occlusion test).
using LuxFilter = std::function<bool(uint64_t sourceIndex, const LuxSource& source, const Vec3& point)>;

// A source made ready for many points: the inverse lens matrix and the per-source constants of the
// image pyramid, computed once (per rendered frame, per overlay build, per measurement) instead of on
// every point. Results equal the per-call form within 1e-9 relative on lux; coverage is decided
// alike except within 1e-9 relative of an image border.
struct PreparedLuxSource {
  bool valid = false;           // false: lights nothing (bad size, a non-numeric field, a singular matrix)
  Matrix4x4 inverse;            // world to lens frame
  Vec3 lens;                    // the matrix's translation, for distances
  double centreXPerDepth = 0;   // image centre offset along local x per metre of depth (the shift)
  double centreYPerDepth = 0;   // the same along local y
  double widthPerDepth = 0;     // image width growth per metre of depth, (width - aperture) / referenceDistance
  double heightPerDepth = 0;    // the same for the height
  double aperture = 0;          // max(aperture, 0): image size at the lens
  double lumens = 0;            // 0 when not above 0
  // The same numbers laid out for the per-point arithmetic, local x and y side by side: column c of
  // the inverse's first two rows, the third row, and the size and centre growth per metre of depth.
  alignas(16) double xyColumns[4][2] = {};
  double zRow[4] = {};
  alignas(16) double sizePerDepth[2] = {};
  alignas(16) double centrePerDepth[2] = {};
};

// Prepares one source; never throws (a singular matrix gives an invalid source).
PreparedLuxSource PrepareLuxSource(const LuxSource& source);
// Prepares every source, in order (same indices as the input).
std::vector<PreparedLuxSource> PrepareLuxSources(const std::vector<LuxSource>& sources);

// True when the point lies inside the prepared source's image pyramid (borders included); then `lux`
// is filled (0 for a source without lumens), else it is 0.
bool LuxAtPoint(const PreparedLuxSource& source, const Vec3& point, double& lux);
// The same, with `distance` from the lens to the point (0 when not lit).
bool LuxAtPoint(const PreparedLuxSource& source, const Vec3& point, double& lux, double& distance);
// Sum of the lux of every source that lights the point, in source order; no occlusion.
double TotalLuxAtPoint(const std::vector<PreparedLuxSource>& sources, const Vec3& point);
// Sum like TotalLuxAtPoint over the sources whose bit is set in `mask` (bit i for source i; sources
// from index 64 on are always counted). Equals TotalLuxAtPoint exactly when every source left out
// gives the point no light.
double TotalLuxAtPoint(const std::vector<PreparedLuxSource>& sources, uint64_t mask, const Vec3& point);
// False when no point of the convex hull of `corners` can lie in the source's image pyramid: every
// corner lies beyond the same side plane, or not in front of the lens, by more than a small
// tolerance that keeps the source (rounding at the points sampled later never tips the answer).
// False for an invalid source; true for an empty list or non-numeric corners.
bool MayLightHull(const PreparedLuxSource& source, const Vec3* corners, size_t count);
// Image width (metres) of the source at the point's depth: aperture + widthPerDepth x depth, depth
// being minus the point's local z; 0 for an invalid source. Not clamped: may be 0 or less behind
// the lens.
double ImageWidthAtPoint(const PreparedLuxSource& source, const Vec3& point);

// True when the point lies inside the source's image pyramid (borders included); then `lux` (0 for
// a source without lumens) and `distance` are filled. Both are set to 0 first. A source with a
// non-positive or non-numeric width, aspect or reference distance, or whose matrix cannot be
// inverted, lights nothing.
bool LuxAtPoint(const LuxSource& source, const Vec3& point, double& lux, double& distance);

// Every source that lights the point and passes the filter (which may be empty), sorted by lux,
// largest first, with their total. Never throws for a singular source matrix: that source is skipped.
LuxResult CollectLuxContributions(const std::vector<LuxSource>& sources, const Vec3& point,
                                  const LuxFilter& filter = {});
// The same on sources prepared from `sources` (same length and order; the filter and the names read
// `sources`). Lets a caller prepare once and collect at many points.
LuxResult CollectLuxContributions(const std::vector<LuxSource>& sources,
                                  const std::vector<PreparedLuxSource>& prepared, const Vec3& point,
                                  const LuxFilter& filter = {});

}  // namespace vellum_core
