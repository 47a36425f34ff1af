// The probe is generated as a lathe-like surface along v: a pole at the handle's end, a ring of 6, 27
// rings of 9, a ring of 6 and a pole at the top of the head. Ring points lie at angles 2 pi k / M in
// the (d, h) plane, so the shape is symmetric in h. The counts follow from that structure:
// points 2 + 6 + 27 x 9 + 6 = 257; polygons 6 + (6 + 3) + 26 x 9 + (6 + 3) + 6 = 264, of which the
// two fans and the 3 + 3 triangles where a ring of 6 meets a ring of 9 are the 18 triangles. The unit
// shape is fitted exactly into the probe's bounding box, three ring points (with their mirror
// partners) are set to the probe drawing's own values, and points and polygons are then numbered as
// in the drawing's tables: the handle-end pole is point 32 with its fan in rows 0 to 5, the top fan
// fills rows 132 to 137, and the six lone triangles sit in rows 44, 70, 100, 176, 202 and 232.
#include "models/probe_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellum_core {
namespace {

// One cross-section: height along the handle, half width across (h), half depth towards the front
// (+d) and the back (-d), and the number of points around it.
struct Section {
  double v;
  double halfWidth;
  double front;
  double back;
  int32_t count;
};

// Bounding box of the unit probe (mesh frame d, h, v).
constexpr double kMinD = -0.136806942, kMaxD = 0.102514152;
constexpr double kMaxH = 0.25154562;
constexpr double kMinV = -0.745197825, kMaxV = 0.25157457;

constexpr double kHeadRadius = 0.25;
constexpr double kHeadFlattening = 0.5;  // depth of the head relative to its width
constexpr double kHeadFrontShare = 0.42;  // the sensor face is flatter than the back of the head

std::vector<Section> ProbeSections() {
  std::vector<Section> sections;
  const double pi = std::numbers::pi;
  // Handle end, rounded: one ring of 6, then rings of 9 growing into the grip.
  sections.push_back({-0.738, 0.022, 0.02, 0.02, 6});
  sections.push_back({-0.726, 0.040, 0.036, 0.036, 9});
  sections.push_back({-0.708, 0.052, 0.046, 0.046, 9});
  // The grip: nine rings with a shallow waist.
  for (int i = 0; i < 9; ++i) {
    const double f = i / 8.0;
    const double v = -0.68 + f * 0.34;
    const double r = 0.058 - 0.006 * std::sin(pi * f);
    sections.push_back({v, r, 0.9 * r, 0.9 * r, 9});
  }
  // The neck flaring into the head.
  sections.push_back({-0.30, 0.066, 0.05, 0.06, 9});
  sections.push_back({-0.265, 0.085, 0.052, 0.068, 9});
  // The head: fourteen rings on a flattened sphere, from below its equator to near its top.
  for (int i = 0; i < 14; ++i) {
    const double latitude = (-62.0 + i * (140.0 / 13.0)) * pi / 180;
    const double r = kHeadRadius * std::cos(latitude);
    const double depth = 2 * kHeadFlattening * r;
    sections.push_back({kHeadRadius * std::sin(latitude), r, kHeadFrontShare * depth, (1 - kHeadFrontShare) * depth, 9});
  }
  const double capLatitude = 84.0 * pi / 180;
  const double capR = kHeadRadius * std::cos(capLatitude);
  sections.push_back({kHeadRadius * std::sin(capLatitude), capR, kHeadFrontShare * 2 * kHeadFlattening * capR,
                      (1 - kHeadFrontShare) * 2 * kHeadFlattening * capR, 6});
  return sections;
}

// Joins a lower ring (a points from `lower`) to an upper one (b points from `upper`): one quad per
// edge of the smaller ring, a triangle for each edge the larger ring has in excess. Every ring runs
// counter-clockwise about +v, so lower edges are used forwards and upper edges backwards: the faces
// look outwards.
void JoinRings(std::vector<std::vector<int32_t>>& polygons, int32_t lower, int32_t a, int32_t upper, int32_t b) {
  const bool lowerSmall = a <= b;
  const int32_t small = lowerSmall ? a : b, large = lowerSmall ? b : a;
  // Small-ring point j sits beside large-ring point match(j); every large-ring edge between two
  // matches that is not used by the quad gets a triangle.
  const auto match = [&](int32_t j) { return static_cast<int32_t>(std::lround(static_cast<double>(j) * large / small)) % large; };
  for (int32_t j = 0; j < small; ++j) {
    const int32_t s0 = j, s1 = (j + 1) % small;
    const int32_t l0 = match(j);
    const int32_t l1 = (l0 + 1) % large;
    const int32_t end = match(j + 1);
    if (lowerSmall) {
      polygons.push_back({lower + s0, lower + s1, upper + l1, upper + l0});
      for (int32_t t = l1; t != end; t = (t + 1) % large) {
        polygons.push_back({lower + s1, upper + (t + 1) % large, upper + t, upper + t});
      }
    } else {
      polygons.push_back({lower + l0, lower + l1, upper + s1, upper + s0});
      for (int32_t t = l1; t != end; t = (t + 1) % large) {
        polygons.push_back({lower + t, lower + (t + 1) % large, upper + s1, upper + s1});
      }
    }
  }
}

PolygonMesh BuildUnitProbe() {
  const std::vector<Section> sections = ProbeSections();
  PolygonMesh mesh;
  mesh.points.reserve(kProbePointCount);
  mesh.polygons.reserve(kProbePolygonCount);

  const double bottomV = sections.front().v - 0.01;
  mesh.points.push_back({0, 0, bottomV});  // point 0: end of the handle
  std::vector<int32_t> starts;
  for (const Section& section : sections) {
    starts.push_back(static_cast<int32_t>(mesh.points.size()));
    for (int32_t k = 0; k < section.count; ++k) {
      // Point k and point M - k are computed from the same angle, so the mirror partners are exact.
      const int32_t mirrored = std::min(k, section.count - k);
      const double t = 2 * std::numbers::pi * mirrored / section.count;
      const double c = std::cos(t);
      const double h = 2 * mirrored == section.count ? 0.0 : section.halfWidth * std::sin(t);
      mesh.points.push_back({c * (c >= 0 ? section.front : section.back), k > mirrored ? -h : h, section.v});
    }
  }
  const auto top = static_cast<int32_t>(mesh.points.size());
  mesh.points.push_back({0, 0, kHeadRadius});  // the top of the head

  const int32_t first = sections.front().count;
  for (int32_t k = 0; k < first; ++k) mesh.polygons.push_back({0, starts[0] + (k + 1) % first, starts[0] + k, starts[0] + k});
  for (size_t i = 0; i + 1 < sections.size(); ++i) {
    JoinRings(mesh.polygons, starts[i], sections[i].count, starts[i + 1], sections[i + 1].count);
  }
  const int32_t lastStart = starts.back(), last = sections.back().count;
  for (int32_t k = 0; k < last; ++k) mesh.polygons.push_back({top, lastStart + k, lastStart + (k + 1) % last, lastStart + (k + 1) % last});
  return mesh;
}

// Fits the unit shape exactly into the probe's box: an affine map per axis (h only scaled, which
// keeps the mirror symmetry).
void FitIntoBox(PolygonMesh& mesh) {
  std::array<double, 3> low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
  for (const auto& p : mesh.points) {
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], p[axis]);
      high[axis] = std::max(high[axis], p[axis]);
    }
  }
  const double hScale = kMaxH / std::max(-low[1], high[1]);
  for (auto& p : mesh.points) {
    p[0] = kMinD + (p[0] - low[0]) * (kMaxD - kMinD) / (high[0] - low[0]);
    p[1] = p[1] * hScale;
    p[2] = kMinV + (p[2] - low[2]) * (kMaxV - kMinV) / (high[2] - low[2]);
  }
  // Exact extremes where rounding of the map could miss them by an ulp.
  mesh.points.front()[2] = kMinV;
  mesh.points.back()[2] = kMaxV;
}

// Points of the probe drawing that the lathe's ring points take over exactly: the front point
// (angle 0) of a grip ring, a back point (angle 160 degrees, its partner at 200) of the ring below the
// neck, and a front point of the head (angle 320 degrees, its partner at 40). Each goes to the ring
// of nine whose height is nearest.
struct DrawnPoint {
  int32_t index;       // number in the finished table
  int32_t ringPoint;   // k on its ring of nine; the mirror partner is 9 - k
  std::array<double, 3> value;
};
constexpr DrawnPoint kDrawnPoints[] = {
    {0, 0, {0.00419190827, 0, -0.664684314}},
    {1, 4, {-0.136806942, 0.0502201354, -0.496023768}},
    {2, 8, {0.066880357, -0.106432242, 0.186490854}},
};

// The top of the head, the last point.
constexpr std::array<double, 3> kTopOfHead{0.00426837613, 0, 0.25157457};

// Numbers of the handle-end pole and of its ring's points as the fan meets them.
constexpr int32_t kBottomPoleIndex = 32;
constexpr int32_t kBottomFanRing[4] = {137, 116, 123, 131};
// Rows of the lone triangles where the rings of six meet the rings of nine, bottom then top.
constexpr int32_t kBottomJoinTriangleRows[3] = {44, 70, 100};
constexpr int32_t kTopJoinTriangleRows[3] = {176, 202, 232};
constexpr int32_t kBottomFanFirstRow = 0;
constexpr int32_t kTopFanFirstRow = 132;

bool IsTriangle(const std::vector<int32_t>& polygon) { return polygon[2] == polygon[3]; }

// Takes the drawn points over, then renumbers points and orders polygons as the drawing's tables do.
PolygonMesh NumberLikeTheDrawing(const PolygonMesh& lathe) {
  const std::vector<Section> sections = ProbeSections();
  std::vector<int32_t> starts;
  int32_t next = 1;
  for (const Section& section : sections) {
    starts.push_back(next);
    next += section.count;
  }
  std::vector<std::array<double, 3>> points = lathe.points;

  // Lathe point -> table number; -1 until given.
  std::vector<int32_t> number(points.size(), -1);
  std::vector<bool> taken(points.size(), false);
  auto give = [&](int32_t lathePoint, int32_t index) {
    number[lathePoint] = index;
    taken[index] = true;
  };
  for (const DrawnPoint& drawn : kDrawnPoints) {
    size_t best = 0;
    for (size_t i = 1; i < sections.size(); ++i) {
      if (sections[i].count == 9 &&
          std::fabs(points[starts[i]][2] - drawn.value[2]) < std::fabs(points[starts[best]][2] - drawn.value[2])) {
        best = i;
      }
    }
    const int32_t at = starts[best] + drawn.ringPoint;
    points[at] = drawn.value;
    if (drawn.ringPoint != 0) {
      points[starts[best] + 9 - drawn.ringPoint] = {drawn.value[0], -drawn.value[1], drawn.value[2]};
    }
    give(at, drawn.index);
  }
  give(0, kBottomPoleIndex);
  // The bottom fan runs from ring point 0 backwards round the ring (see the fan below).
  const int32_t fanOrder[4] = {0, 5, 4, 3};
  for (int i = 0; i < 4; ++i) give(starts[0] + fanOrder[i], kBottomFanRing[i]);
  points.back() = kTopOfHead;
  give(static_cast<int32_t>(points.size()) - 1, kProbePointCount - 1);
  int32_t free = 0;
  for (int32_t& n : number) {
    if (n >= 0) continue;
    while (taken[free]) ++free;
    n = free;
    taken[free] = true;
  }

  PolygonMesh mesh;
  mesh.points.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) mesh.points[number[i]] = points[i];

  // Polygons in lathe order are: the bottom fan, the joins ring by ring, the top fan. Triangles go to
  // their rows; quads fill the other rows in lathe order.
  const size_t count = lathe.polygons.size();
  std::vector<std::vector<int32_t>> rows(count);
  std::vector<bool> filled(count, false);
  auto place = [&](size_t row, const std::vector<int32_t>& polygon) {
    std::vector<int32_t> renumbered;
    for (int32_t i : polygon) renumbered.push_back(number[i]);
    rows[row] = std::move(renumbered);
    filled[row] = true;
  };
  const size_t bottomFan = 6, topFan = 6;
  // Bottom fan, from the triangle that starts at ring point 0 and going backwards round the ring.
  for (size_t k = 0; k < bottomFan; ++k) place(kBottomFanFirstRow + k, lathe.polygons[bottomFan - 1 - k]);
  for (size_t k = 0; k < topFan; ++k) place(kTopFanFirstRow + k, lathe.polygons[count - topFan + k]);
  int bottomJoin = 0, topJoin = 0;
  std::vector<size_t> quads;
  for (size_t i = bottomFan; i < count - topFan; ++i) {
    if (!IsTriangle(lathe.polygons[i])) {
      quads.push_back(i);
    } else if (i < count / 2) {
      place(kBottomJoinTriangleRows[bottomJoin++], lathe.polygons[i]);
    } else {
      place(kTopJoinTriangleRows[topJoin++], lathe.polygons[i]);
    }
  }
  size_t row = 0;
  for (size_t i : quads) {
    while (filled[row]) ++row;
    place(row, lathe.polygons[i]);
  }
  mesh.polygons = std::move(rows);
  return mesh;
}

const PolygonMesh& UnitProbe() {
  static const PolygonMesh probe = [] {
    PolygonMesh mesh = BuildUnitProbe();
    FitIntoBox(mesh);
    return NumberLikeTheDrawing(mesh);
  }();
  return probe;
}

}  // namespace

PolygonMesh BuildProbeMesh(double size) {
  const PolygonMesh& unit = UnitProbe();
  PolygonMesh mesh;
  mesh.points.reserve(unit.points.size());
  for (const auto& p : unit.points) mesh.points.push_back({p[0] * size, p[1] * size, p[2] * size});
  mesh.polygons = unit.polygons;
  return mesh;
}

}  // namespace vellum_core
