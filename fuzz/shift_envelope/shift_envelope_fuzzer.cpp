// Fuzz target: an image-circle polygon of any length (finite points only, as the catalogue loader
// keeps them) becomes a projector's lens-shift envelope, and a shift request with up to four stack
// offsets is clamped into it, edited on one axis and drawn as a region. The envelope holds at most
// kMaxImageCirclePoints points; a refused or too short polygon gives no envelope and leaves the
// request as it is. Input: aspect, request x and y (doubles), the offset count (one byte, modulo 5),
// the offsets (pairs of doubles), then the polygon's points (pairs of doubles) to the end.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_field_reader.h"
#include "optics/projector_shift_envelope.h"
#include "optics/stack_geometry.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr size_t kHeaderBytes = 3 * sizeof(double) + 1;
constexpr size_t kPointBytes = 2 * sizeof(double);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellum_core;
  FieldReader in(data, size);
  const double aspect = in.Take<double>();
  const double qx = in.Take<double>();
  const double qy = in.Take<double>();
  const size_t offsetCount = in.Take<uint8_t>() % 5;
  std::vector<Point2> offsets;
  for (size_t i = 0; i < offsetCount; ++i) {
    const double x = in.Take<double>();
    const double y = in.Take<double>();
    if (std::isfinite(x) && std::isfinite(y)) offsets.push_back({x, y});
  }
  const size_t used = kHeaderBytes + offsetCount * kPointBytes;
  const size_t pointCount = size > used ? (size - used) / kPointBytes : 0;
  std::vector<std::array<double, 2>> circle;
  for (size_t i = 0; i < pointCount; ++i) {
    const double x = in.Take<double>();
    const double y = in.Take<double>();
    if (std::isfinite(x) && std::isfinite(y)) circle.push_back({x, y});
  }

  const ShiftEnvelope envelope = ShiftEnvelopeFromImageCircle(circle, aspect);
  Check(envelope.points.size() <= kMaxImageCirclePoints);
  Check(envelope.points.empty() == (circle.size() < 3 || ImageCircleTooLong(circle)));
  Check(envelope.edges.size() == envelope.points.size());
  if (!std::isfinite(qx) || !std::isfinite(qy)) return 0;

  const Point2 clamped = ClampShiftToEnvelope(qx, qy, envelope, &offsets, {0, 0});
  if (envelope.points.empty()) {
    Check(std::memcmp(&clamped.x, &qx, sizeof qx) == 0 && std::memcmp(&clamped.y, &qy, sizeof qy) == 0);
    return 0;
  }
  const double hw = ShiftEnvelope::HalfWidth(envelope);
  const double hh = ShiftEnvelope::HalfHeight(envelope);
  double x = 0, y = 0;
  volatile bool found = FindReachableShiftOnAxis(true, qx, qy, hw, hh, envelope.points, 1e-6, &offsets, x, y);
  (void)found;
  const std::vector<Point2> region = FeasibleShiftRegion(envelope, &offsets);
  Check(region.empty() || region.size() >= 3);
  return 0;
}
