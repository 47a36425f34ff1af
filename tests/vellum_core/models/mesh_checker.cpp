// Mesh checker: normalises every polygon to a cycle of distinct indices, counts directed edges and
// walks the fan around each vertex.
#include "mesh_checker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace models_test {
namespace {

using Vec = std::array<double, 3>;

// Scalar triple product a · (b × c), six times the signed volume of the tetrahedron that a, b and
// c form with the origin. For the three unit axes in order it is 1; swapping two arguments flips
// the sign.
double Triple(const Vec& a, const Vec& b, const Vec& c) {
  return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}

}  // namespace

MeshReport CheckMesh(const std::vector<Vec>& points, const std::vector<std::vector<int32_t>>& polygons) {
  MeshReport report;
  report.points = points.size();
  report.polygons = polygons.size();
  // With no points the box keeps its initial values. Otherwise it starts from the first point and
  // also takes in points that no polygon uses.
  if (!points.empty()) {
    report.min = report.max = points.front();
    for (const Vec& p : points) {
      for (int axis = 0; axis < 3; ++axis) {
        report.min[axis] = std::min(report.min[axis], p[axis]);
        report.max[axis] = std::max(report.max[axis], p[axis]);
      }
    }
  }

  std::vector<std::vector<int32_t>> cycles;
  std::vector<bool> used(points.size(), false);
  for (const auto& polygon : polygons) {
    std::vector<int32_t> cycle = polygon;
    // A fourth index that is negative or repeats the third marks a triangle: {4, 5, 6, -1} and {4,
    // 5, 6, 6} both become {4, 5, 6}. A repeat elsewhere, as in {4, 4, 5, 6}, stays and counts as
    // malformed.
    if (cycle.size() == 4 && (cycle[3] < 0 || cycle[3] == cycle[2])) cycle.pop_back();
    const bool inRange = std::all_of(cycle.begin(), cycle.end(),
                                     [&](int32_t i) { return i >= 0 && static_cast<size_t>(i) < points.size(); });
    const bool distinct = std::set<int32_t>(cycle.begin(), cycle.end()).size() == cycle.size();
    // This must come before the indexing below. A malformed polygon is left out of all later
    // steps, so its edges can also appear as holes and its points as unused.
    if (cycle.size() < 3 || !inRange || !distinct) {
      ++report.malformedPolygons;
      continue;
    }
    if (cycle.size() == 3) ++report.triangles;
    if (cycle.size() == 4) ++report.quads;
    for (int32_t i : cycle) used[i] = true;
    // Splits the polygon into a fan from its first corner, a quad into (0, 1, 2) and (0, 2, 3).
    // Over a closed surface the tetrahedra add up to the enclosed volume wherever the origin lies,
    // positive when the faces wind outward.
    for (size_t k = 1; k + 1 < cycle.size(); ++k) {
      report.signedVolume += Triple(points[cycle[0]], points[cycle[k]], points[cycle[k + 1]]) / 6;
    }
    cycles.push_back(std::move(cycle));
  }
  report.unusedPoints = static_cast<size_t>(std::count(used.begin(), used.end(), false));

  std::map<std::pair<int32_t, int32_t>, int> directed;
  for (const auto& cycle : cycles) {
    // The modulo closes the cycle: {4, 5, 6} gives 4→5, 5→6 and 6→4. Two neighbours with matching
    // orientation run their shared edge in opposite directions.
    for (size_t k = 0; k < cycle.size(); ++k) ++directed[{cycle[k], cycle[(k + 1) % cycle.size()]}];
  }
  for (const auto& [edge, count] : directed) {
    // Repeats mean a flipped face or more than two faces on one edge; three uses in one direction
    // add 2.
    if (count > 1) report.sameDirectionEdges += count - 1;
    if (directed.find({edge.second, edge.first}) == directed.end()) report.boundaryEdges += count;
  }

  // Around a vertex v each face (..., p, v, n, ...) links p to n; in a manifold the links of all its
  // faces chain into one cycle (closed) or one path (on a boundary).
  std::vector<std::map<int32_t, int32_t>> links(points.size());
  std::vector<bool> pinched(points.size(), false);
  for (const auto& cycle : cycles) {
    for (size_t k = 0; k < cycle.size(); ++k) {
      const int32_t v = cycle[k];
      const int32_t previous = cycle[(k + cycle.size() - 1) % cycle.size()];
      const int32_t next = cycle[(k + 1) % cycle.size()];
      // A second face entering v from the same neighbour cannot join a single chain. The first
      // link is kept and the vertex is marked at once.
      if (!links[v].emplace(previous, next).second) pinched[v] = true;
    }
  }
  for (size_t v = 0; v < points.size(); ++v) {
    const auto& link = links[v];
    if (link.empty() || pinched[v]) continue;
    // Start at a link whose start no other link ends in (a boundary), else anywhere.
    std::set<int32_t> ends;
    for (const auto& [from, to] : link) ends.insert(to);
    int32_t start = link.begin()->first;
    for (const auto& [from, to] : link) {
      // With several such starts the last one wins. The walk then covers only its own path, and
      // the step count below exposes the rest.
      if (!ends.count(from)) start = from;
    }
    size_t steps = 0;
    int32_t at = start;
    // The limit ends walks that fall into a loop without their start: 1→2, 2→3, 3→2 never returns
    // to 1 and stops after four steps, one more than there are links.
    while (steps <= link.size()) {
      const auto it = link.find(at);
      if (it == link.end()) break;
      at = it->second;
      ++steps;
      if (at == start) break;
    }
    // Two cones that touch at their tips, three faces each, give six links but a walk of three,
    // although every edge is properly paired.
    if (steps != link.size()) pinched[v] = true;
  }
  report.pinchedVertices = static_cast<size_t>(std::count(pinched.begin(), pinched.end(), true));
  return report;
}

MeshReport CheckMesh(const vellum_core::SceneMesh& mesh) {
  std::vector<std::vector<int32_t>> polygons;
  polygons.reserve(mesh.polygons.size());
  // All four slots are copied as they stand; the overload above sorts out which of them are
  // triangles.
  for (const auto& p : mesh.polygons) polygons.push_back({p[0], p[1], p[2], p[3]});
  return CheckMesh(mesh.points, polygons);
}

MeshReport CheckMesh(const vellum_core::PolygonMesh& mesh) { return CheckMesh(mesh.points, mesh.polygons); }

::testing::AssertionResult IsClosedOutwardManifold(const MeshReport& r) {
  // The counts alone would also accept a closed surface turned inside out; the positive volume
  // rules that out.
  if (r.malformedPolygons == 0 && r.unusedPoints == 0 && r.sameDirectionEdges == 0 && r.boundaryEdges == 0 &&
      r.pinchedVertices == 0 && r.signedVolume > 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "malformed " << r.malformedPolygons << ", unused points " << r.unusedPoints
                                       << ", same-direction edges " << r.sameDirectionEdges << ", boundary edges "
                                       << r.boundaryEdges << ", pinched vertices " << r.pinchedVertices
                                       << ", volume " << r.signedVolume;
}

::testing::AssertionResult IsConsistentlyOriented(const MeshReport& r) {
  // Boundary edges and unused points are allowed, so this suits open surfaces too.
  if (r.malformedPolygons == 0 && r.sameDirectionEdges == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "malformed " << r.malformedPolygons << ", same-direction edges "
                                       << r.sameDirectionEdges;
}

::testing::AssertionResult HasBoundingBox(const MeshReport& r, const std::array<double, 3>& min,
                                          const std::array<double, 3>& max, double tolerance) {
  for (int axis = 0; axis < 3; ++axis) {
    // Stops at the first axis that is off; a tolerance of 0 demands exact bounds.
    if (std::abs(r.min[axis] - min[axis]) > tolerance || std::abs(r.max[axis] - max[axis]) > tolerance) {
      return ::testing::AssertionFailure() << "axis " << axis << ": [" << r.min[axis] << ", " << r.max[axis]
                                           << "], expected [" << min[axis] << ", " << max[axis] << "]";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace models_test
