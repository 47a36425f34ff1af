// Geometry of camera-mapped projection: the view volume of a map camera as five planes, the test
// whether eight corners touch it, the accumulation of boxes into a corner set and the 64-bit hash
// step the mapping uses for its stamps. Host-free and pure; any thread.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "common/matrix4x4.h"

namespace vellum_core {

// A point p is on the inner side when Dot(normal, p) + d is 0 or more.
struct FrustumPlane {
  Vec3 normal;
  double d = 0;
};

// Index of each plane in MappingFrustum::planes. There is no far plane.
enum MappingFrustumPlane : int { kNearPlane = 0, kLeftPlane, kRightPlane, kBottomPlane, kTopPlane };

struct MappingFrustum {
  std::array<FrustumPlane, 5> planes{};
};

// Corner k takes the larger x when bit 0 of k is set, the larger y for bit 1, the larger z for bit 2.
using CornerSet = std::array<Vec3, 8>;

// What the volume is built from: a camera's global matrix (position and axes, any length) and its
// sensor size, focal length and film offsets.
struct MappingCameraValues {
  Vec3 position, axisX, axisY, axisZ;
  double sensorSize = 0;
  double focalLength = 0;
  double filmOffsetX = 0;
  double filmOffsetY = 0;
};

// The volume and its horizontal and vertical tangent factors (tanW, tanH = tanW / aspect).
struct MappingFrustumBuild {
  MappingFrustum frustum;
  double tanW = 0;
  double tanH = 0;
};

// Near plane 1e-6 in front of the camera, side planes symmetric around its axis, wide enough for
// any film offset up to its absolute value plus a margin of 0.02 of the image on each side. A focal
// length below 1e-6 counts as 1e-6; zero-length axes and normals stay zero (never NaN from them).
MappingFrustumBuild BuildMappingFrustum(const MappingCameraValues& camera, double aspect);

// False when one plane has all eight corners on its outer side (NaN counts as outer), else true:
// a box that straddles a plane or surrounds the volume touches it.
bool BoxTouchesFrustum(const MappingFrustum& frustum, const CornerSet& corners);

// Collects boxes into a corner set: the first box's eight (oriented) corners and the axis-aligned
// extent over every accumulated point.
struct CornerAccumulator {
  CornerSet corners{};
  Vec3 min{1e300, 1e300, 1e300};
  Vec3 max{-1e300, -1e300, -1e300};
  int count = 0;
};

// Adds the box with local centre `centre` and half size `radius` under the global `matrix`. A radius
// whose three components are all 0 or less adds nothing and is not counted.
void AccumulateBox(CornerAccumulator& accumulator, const Matrix4x4& matrix, const Vec3& centre,
                   const Vec3& radius);

// The corners after accumulation: every corner at `position` when nothing was counted, the single
// box's oriented corners for one box, the axis-aligned box from min to max for two or more.
CornerSet FinishCorners(const CornerAccumulator& accumulator, const Vec3& position);

// Seed of the mapping's change stamp and frustum hash.
inline constexpr std::uint64_t kMappingHashSeed = 0x14650fb0739d0383ULL;

// h = (h XOR v) * 1099511628211 + 0x9e3779b97f4a7c15, modulo 2^64. Inline: the change stamp takes
// fifteen steps per mapping candidate and run.
inline std::uint64_t MappingHashStep(std::uint64_t h, std::uint64_t v) {
  return (h ^ v) * 1099511628211ULL + 0x9e3779b97f4a7c15ULL;
}
// The bit pattern of a double, as the hash steps take it.
inline std::uint64_t DoubleBits(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace vellum_core
