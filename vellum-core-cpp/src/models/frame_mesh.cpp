// Frame cage: a fixed corner piece (42 points, 32 polygons) placed by multipliers of the bar
// thickness, mirrored into the eight octants, point rings merged where bars are missing, and eight
// quads per bar between the end rings of two neighbouring corner pieces.
#include "models/frame_mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vellum_core {
namespace {

// Multipliers (mx, my, mz) of the corner piece's points in the octant of positive X, Y and Z: the
// point lies at (W/2 - mx s, H/2 - my s, D/2 - mz s). 0.108 and 0.892 cut the bar edges; 3.5 marks
// the end rings.
constexpr double kRing = 3.5;
constexpr double kCornerMultipliers[kFrameCornerPoints][3] = {
    {3.5, 0.892, 0},     {3.5, 1, 0.108},     {3.5, 0, 0.108},     {3.5, 0.108, 0},     {3.5, 0.108, 1},
    {3.5, 0, 0.892},     {3.5, 1, 0.892},     {3.5, 0.892, 1},     {0.108, 1, 3.5},     {0, 0.892, 3.5},
    {0, 0.108, 3.5},     {0.108, 0, 3.5},     {1, 0.892, 3.5},     {0.892, 1, 3.5},     {0.892, 0, 3.5},
    {1, 0.108, 3.5},     {0, 0.108, 0.108},   {0.108, 0.108, 0},   {0.108, 0, 0.108},   {0, 0.892, 0.108},
    {0.892, 1, 1},       {1, 1, 0.892},       {1, 0.892, 1},       {0, 3.5, 0.108},     {0.108, 3.5, 0},
    {0, 0.108, 0.892},   {0.108, 0, 0.892},   {0.892, 3.5, 0},     {1, 3.5, 0.108},     {0.108, 1, 1},
    {0.892, 0.108, 0},   {0, 0.892, 0.892},   {0.108, 0.892, 0},   {1, 3.5, 0.892},     {0.892, 3.5, 1},
    {0.892, 0, 0.108},   {0.892, 0, 0.892},   {0.892, 0.892, 0},   {1, 0.108, 1},       {0.108, 3.5, 1},
    {0, 3.5, 0.892},     {1, 1, 0.108},
};

// Rows with equal last two indices are triangles.
constexpr int32_t kCornerPolygons[kFrameCornerPolygons][4] = {
    {32, 37, 27, 24}, {41, 21, 33, 28}, {20, 29, 39, 34}, {31, 19, 23, 40}, {37, 32, 17, 30}, {26, 36, 35, 18},
    {35, 36, 5, 2},   {22, 12, 13, 20}, {21, 41, 1, 6},   {22, 38, 15, 12}, {19, 31, 25, 16}, {25, 31, 9, 10},
    {29, 20, 13, 8},  {11, 14, 36, 26}, {37, 30, 3, 0},   {15, 38, 36, 14}, {38, 22, 7, 4},   {21, 6, 7, 22},
    {20, 21, 22, 22}, {9, 31, 29, 8},   {16, 25, 26, 18}, {25, 10, 11, 26}, {18, 17, 16, 16}, {27, 37, 41, 28},
    {32, 24, 23, 19}, {33, 21, 20, 34}, {39, 29, 31, 40}, {30, 17, 18, 35}, {5, 36, 38, 4},   {35, 2, 3, 30},
    {17, 32, 19, 16}, {1, 41, 37, 0},
};

// End rings in joining order, one per bar axis (X, Y, Z).
constexpr int32_t kEndRings[3][8] = {
    {5, 2, 3, 0, 1, 6, 7, 4},
    {27, 24, 23, 40, 39, 34, 33, 28},
    {12, 13, 8, 9, 10, 11, 14, 15},
};

constexpr int kOctants = 8;
constexpr int kAllPoints = kOctants * kFrameCornerPoints;

bool EvenBits(int octant) { return std::popcount(static_cast<unsigned>(octant)) % 2 == 0; }

}  // namespace

double FrameBarThickness(const FrameParameters& parameters) {
  const double smallest = std::min({parameters.width, parameters.height, parameters.depth});
  const double t = parameters.thickness;
  return t > 0 && t < smallest / 2 ? t : smallest / 4;
}

bool BuildFrameMesh(const FrameParameters& parameters, SceneMesh& mesh) {
  mesh = SceneMesh{};
  const double half[3] = {parameters.width / 2, parameters.height / 2, parameters.depth / 2};
  for (double h : half) {
    if (!(h > 0) || !std::isfinite(h)) return false;
  }
  if (!std::isfinite(parameters.thickness)) return false;
  const double s = FrameBarThickness(parameters);

  bool closed[3];
  for (int axis = 0; axis < 3; ++axis) closed[axis] = half[axis] - kRing * s <= 0;

  // Map every point to the point it merges with: on a closed axis the rings of the two corner
  // pieces that face each other coincide (their shared coordinate is 0).
  int32_t target[kAllPoints];
  for (int32_t i = 0; i < kAllPoints; ++i) target[i] = i;
  for (int axis = 0; axis < 3; ++axis) {
    if (!closed[axis]) continue;
    const int bit = 1 << axis;
    for (int octant = 0; octant < kOctants; ++octant) {
      if (!(octant & bit)) continue;
      for (int32_t k : kEndRings[axis]) {
        target[octant * kFrameCornerPoints + k] = (octant & ~bit) * kFrameCornerPoints + k;
      }
    }
  }
  // Compaction: kept points in index order; merged points take the index of their partner, which
  // always lies in a lower octant and is therefore numbered first.
  int32_t output[kAllPoints];
  int32_t kept = 0;
  for (int32_t i = 0; i < kAllPoints; ++i) output[i] = target[i] == i ? kept++ : output[target[i]];

  mesh.points.reserve(kept);
  for (int octant = 0; octant < kOctants; ++octant) {
    for (int32_t k = 0; k < kFrameCornerPoints; ++k) {
      const int32_t index = octant * kFrameCornerPoints + k;
      if (target[index] != index) continue;
      std::array<double, 3> p;
      for (int axis = 0; axis < 3; ++axis) {
        const double multiplier = kCornerMultipliers[k][axis];
        double value = half[axis] - multiplier * s;
        if (multiplier == kRing) value = std::max(value, 0.0);
        p[axis] = (octant >> axis) & 1 ? -value : value;
      }
      mesh.points.push_back(p);
    }
  }

  const auto at = [&](int octant, int32_t k) { return output[octant * kFrameCornerPoints + k]; };
  int openAxes = 0;
  for (bool c : closed) openAxes += c ? 0 : 1;
  mesh.polygons.reserve(kOctants * kFrameCornerPolygons + 32 * openAxes);

  // Mirrored pieces (an odd number of negated axes) are reversed so that every face faces outwards.
  for (int octant = 0; octant < kOctants; ++octant) {
    for (const auto& row : kCornerPolygons) {
      const int32_t a = at(octant, row[0]), b = at(octant, row[1]), c = at(octant, row[2]), d = at(octant, row[3]);
      if (EvenBits(octant)) {
        mesh.polygons.push_back({a, b, c, d});
      } else if (row[2] == row[3]) {
        mesh.polygons.push_back({c, b, a, a});  // a reversed triangle keeps its third index repeated
      } else {
        mesh.polygons.push_back({d, c, b, a});
      }
    }
  }

  for (int axis = 0; axis < 3; ++axis) {
    if (closed[axis]) continue;
    const int bit = 1 << axis;
    const int32_t* ring = kEndRings[axis];
    for (int f = 0; f < kOctants; ++f) {
      if (f & bit) continue;
      const int g = f | bit;
      for (int i = 0; i < 8; ++i) {
        const int32_t a = ring[i], b = ring[(i + 1) % 8];
        mesh.polygons.push_back(EvenBits(f) ? std::array<int32_t, 4>{at(f, b), at(f, a), at(g, a), at(g, b)}
                                            : std::array<int32_t, 4>{at(g, b), at(g, a), at(f, a), at(f, b)});
      }
    }
  }
  return true;
}

}  // namespace vellum_core
