// The double-precision BVH: binned surface-area build (16 bins per axis, iterative so a skewed
// scene cannot overflow the stack) and stack-based traversal with a conservative box test, so the
// hierarchy never loses a hit that the brute-force loop over IntersectTriangle finds.
#include "render/bvh.h"

#include <algorithm>
#include <cmath>

namespace cinema::render {

namespace {

constexpr int kBins = 16;
constexpr int kLeafSize = 8;
constexpr Float kBoxCost = 1.5;
constexpr Float kInfinity = std::numeric_limits<Float>::infinity();
// Box and range slack: relative to the distances involved, so rounding in the slab test never
// rejects a box that holds a hit the triangle test accepts.
constexpr Float kSlack = 1e-9;

struct Box {
  Vector lo{kInfinity, kInfinity, kInfinity};
  Vector hi{-kInfinity, -kInfinity, -kInfinity};
  void Add(const Vector& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  void Add(const Box& b) {
    if (b.Empty()) return;  // an empty bin must not widen the box to infinity
    Add(b.lo);
    Add(b.hi);
  }
  bool Empty() const { return lo.x > hi.x; }
  // Half extents, taken in halves so that a box wider than the largest double (corners near -1e308
  // and +1e308) still has finite ones.
  Vector HalfExtent() const { return hi * 0.5 - lo * 0.5; }
  // The unit Area measures a node's boxes in: its largest half extent (1 for a box of no extent).
  Float Unit() const {
    const Vector d = HalfExtent();
    const Float largest = std::max({d.x, d.y, d.z});
    return largest > 0 ? largest : 1;
  }
  // The surface area in square units of `unit` (up to a constant factor). Measured in the unit of the
  // node that holds it, a box's area is at most 3: split costs stay finite and comparable even where
  // the box is 1e308 long and its plain area would overflow to infinity (every cost then infinite,
  // no split would ever win and the node would become one leaf of all its triangles).
  Float Area(Float unit) const {
    if (Empty()) return 0;
    const Vector d = HalfExtent() / unit;
    return d.x * d.y + d.y * d.z + d.z * d.x;
  }
};

Float Axis(const Vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The middle of [lo, hi] without overflow: lo + hi can pass the largest double even when both are finite.
Vector Middle(const Vector& lo, const Vector& hi) { return lo * 0.5 + hi * 0.5; }

// The one triangle test, on corner a and edges e1 = b - a, e2 = c - a.
bool IntersectEdges(const Vector& origin, const Vector& direction, const Vector& a, const Vector& e1,
                    const Vector& e2, Float& t, Float& u, Float& v) {
  const Vector p = Cross(direction, e2);
  const Float det = Dot(e1, p);
  if (det == 0 || !std::isfinite(det)) return false;
  const Float inv = 1 / det;
  const Vector s = origin - a;
  u = Dot(s, p) * inv;
  if (!(u >= 0 && u <= 1)) return false;
  const Vector q = Cross(s, e1);
  v = Dot(direction, q) * inv;
  if (!(v >= 0 && u + v <= 1)) return false;
  t = Dot(e2, q) * inv;
  return std::isfinite(t);
}

// A ray prepared for box tests: origin, inverse direction, which components are zero, and for each
// axis whether the ray runs towards -axis (its near slab plane is then the box's high side).
struct BoxRay {
  Float o[3], inv[3];
  bool flat[3];
  bool anyFlat = false;
  bool back[3];
  explicit BoxRay(const BvhRay& ray) {
    const Float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    o[0] = ray.origin.x, o[1] = ray.origin.y, o[2] = ray.origin.z;
    for (int axis = 0; axis < 3; ++axis) {
      flat[axis] = d[axis] == 0;
      anyFlat = anyFlat || flat[axis];
      inv[axis] = flat[axis] ? 0 : 1 / d[axis];
      back[axis] = d[axis] < 0;
    }
  }
};

// Entry and exit parameters of the ray through the (already widened) box, widened once more by the
// slack to cover the rounding of the slab test; false when it misses. A ray with no zero component
// (the usual case) takes each axis's near and far plane from the direction's sign, without a
// comparison per box; the slab values are the same as ordering the two planes' parameters.
inline bool RayBox(const BoxRay& ray, const Float lo[3], const Float hi[3], Float& enter, Float& exit) {
  enter = -kInfinity;
  exit = kInfinity;
  if (!ray.anyFlat) {
    for (int axis = 0; axis < 3; ++axis) {
      const Float nearPlane = ray.back[axis] ? hi[axis] : lo[axis];
      const Float farPlane = ray.back[axis] ? lo[axis] : hi[axis];
      enter = std::max(enter, (nearPlane - ray.o[axis]) * ray.inv[axis]);
      exit = std::min(exit, (farPlane - ray.o[axis]) * ray.inv[axis]);
    }
  } else {
    for (int axis = 0; axis < 3; ++axis) {
      if (ray.flat[axis]) {
        if (ray.o[axis] < lo[axis] || ray.o[axis] > hi[axis]) return false;
        continue;
      }
      Float t0 = (lo[axis] - ray.o[axis]) * ray.inv[axis], t1 = (hi[axis] - ray.o[axis]) * ray.inv[axis];
      if (t0 > t1) std::swap(t0, t1);
      enter = std::max(enter, t0);
      exit = std::min(exit, t1);
    }
  }
  const Float widen = kSlack * (std::fabs(enter) + std::fabs(exit));
  enter -= widen;
  exit += widen;
  return enter <= exit;
}

// Entry and exit parameters of the ray through the two children's boxes of an inner node (per axis
// the left and the right child's bound side by side), as RayBox gives them for each; a child the ray
// misses has entry > exit.
inline void ChildBoxes(const BoxRay& ray, const Float lo[3][2], const Float hi[3][2], Float enter[2], Float exit[2]) {
  if (ray.anyFlat) {
    for (int k = 0; k < 2; ++k) {
      const Float l[3] = {lo[0][k], lo[1][k], lo[2][k]}, h[3] = {hi[0][k], hi[1][k], hi[2][k]};
      if (!RayBox(ray, l, h, enter[k], exit[k])) {
        enter[k] = kInfinity;
        exit[k] = -kInfinity;
      }
    }
    return;
  }
  Float e[2] = {-kInfinity, -kInfinity}, x[2] = {kInfinity, kInfinity};
  for (int axis = 0; axis < 3; ++axis) {
    const Float* nearPlanes = ray.back[axis] ? hi[axis] : lo[axis];
    const Float* farPlanes = ray.back[axis] ? lo[axis] : hi[axis];
    for (int k = 0; k < 2; ++k) {
      e[k] = std::max(e[k], (nearPlanes[k] - ray.o[axis]) * ray.inv[axis]);
      x[k] = std::min(x[k], (farPlanes[k] - ray.o[axis]) * ray.inv[axis]);
    }
  }
  for (int k = 0; k < 2; ++k) {
    const Float widen = kSlack * (std::fabs(e[k]) + std::fabs(x[k]));
    enter[k] = e[k] - widen;
    exit[k] = x[k] + widen;
  }
}

}  // namespace

// The bin (0 .. kBins - 1) of `value` in [lo, hi], hi > lo, for any finite bounds: the span is taken
// in halves (hi - lo can overflow to infinity, and infinity makes the index NaN) and the index is
// clamped before it becomes an int.
int BvhBin(Float value, Float lo, Float hi) {
  const Float half = hi * 0.5 - lo * 0.5;
  const Float t = (value * 0.5 - lo * 0.5) / half * kBins;
  if (!(t > 0)) return 0;
  return t >= kBins - 1 ? kBins - 1 : static_cast<int>(t);
}

bool IntersectTriangle(const Vector& origin, const Vector& direction, const Vector& a, const Vector& b,
                       const Vector& c, Float& t, Float& u, Float& v) {
  return IntersectEdges(origin, direction, a, b - a, c - a, t, u, v);
}

void Bvh::Build(const std::vector<BvhTriangle>& triangles) {
  nodes_.clear();
  bounds_.clear();
  triangles_.clear();
  inputCount_ = static_cast<Int32>(triangles.size());

  std::vector<Box> boxes;
  std::vector<Vector> centres;
  for (size_t i = 0; i < triangles.size(); ++i) {
    const BvhTriangle& tri = triangles[i];
    if (!Finite(tri.a) || !Finite(tri.b) || !Finite(tri.c)) continue;
    Prepared p;
    p.a = tri.a;
    p.e1 = tri.b - tri.a;
    p.e2 = tri.c - tri.a;
    // Corners so far apart that an edge overflows (near +-1e308 on one axis) give no finite bounds to
    // bin nor a finite triangle test: such a triangle is left out like a non-finite one.
    if (!Finite(p.e1) || !Finite(p.e2) || !Finite(p.e2 - p.e1)) continue;
    // A corner on a (a zero edge from a) makes the test's determinant exactly 0 for every ray: such a
    // triangle is never hit, and collapsed geometry (a mesh scaled to one point) would otherwise pile
    // up in one leaf that cannot be split.
    if ((p.e1.x == 0 && p.e1.y == 0 && p.e1.z == 0) || (p.e2.x == 0 && p.e2.y == 0 && p.e2.z == 0)) continue;
    p.input = static_cast<Int32>(i);
    p.id = tri.id;
    triangles_.push_back(p);
    Box box;
    box.Add(tri.a);
    box.Add(tri.b);
    box.Add(tri.c);
    boxes.push_back(box);
    centres.push_back(Middle(box.lo, box.hi));
  }
  if (triangles_.empty()) return;

  // Work on an index list; the prepared triangles are put into leaf order at the end.
  std::vector<Int32> order(triangles_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<Int32>(i);

  struct Task {
    Int32 begin, end;
    Int32 parent;  // -1 for the root
    bool right;
  };
  std::vector<Task> stack{{0, static_cast<Int32>(order.size()), -1, false}};
  nodes_.reserve(2 * order.size());
  while (!stack.empty()) {
    const Task task = stack.back();
    stack.pop_back();
    const Int32 index = static_cast<Int32>(nodes_.size());
    nodes_.push_back({});
    bounds_.push_back({});
    if (task.right) nodes_[static_cast<size_t>(task.parent)].first = index;

    Box bounds, centreBounds;
    for (Int32 i = task.begin; i < task.end; ++i) {
      bounds.Add(boxes[static_cast<size_t>(order[static_cast<size_t>(i)])]);
      centreBounds.Add(centres[static_cast<size_t>(order[static_cast<size_t>(i)])]);
    }
    const Int32 count = task.end - task.begin;

    // The cheapest binned split over the three axes, areas in the node's own unit.
    const Float unit = bounds.Unit();
    Float bestCost = kInfinity;
    int bestAxis = -1, bestBin = 0;
    if (count > 2) {
      for (int axis = 0; axis < 3; ++axis) {
        const Float lo = Axis(centreBounds.lo, axis), hi = Axis(centreBounds.hi, axis);
        if (!(hi > lo)) continue;
        Box binBox[kBins];
        Int32 binCount[kBins] = {};
        for (Int32 i = task.begin; i < task.end; ++i) {
          const size_t t = static_cast<size_t>(order[static_cast<size_t>(i)]);
          const int b = BvhBin(Axis(centres[t], axis), lo, hi);
          ++binCount[b];
          binBox[b].Add(boxes[t]);
        }
        Float rightArea[kBins];
        Int32 rightCount[kBins];
        Box acc;
        Int32 n = 0;
        for (int b = kBins - 1; b > 0; --b) {
          acc.Add(binBox[b]);
          n += binCount[b];
          rightArea[b] = acc.Area(unit);
          rightCount[b] = n;
        }
        acc = Box();
        n = 0;
        for (int b = 0; b < kBins - 1; ++b) {
          acc.Add(binBox[b]);
          n += binCount[b];
          if (n == 0 || rightCount[b + 1] == 0) continue;
          const Float cost = n * acc.Area(unit) + rightCount[b + 1] * rightArea[b + 1];
          if (cost < bestCost) {
            bestCost = cost;
            bestAxis = axis;
            bestBin = b;
          }
        }
      }
    }
    // Split while the expected cost (a box test costs about kBoxCost triangle tests) beats testing
    // every triangle here, and always above kLeafSize triangles.
    const Float area = bounds.Area(unit);
    const bool leaf = bestAxis < 0 ||
                      (count <= kLeafSize && (area <= 0 || kBoxCost + bestCost / area >= count));
    Node& node = nodes_.back();
    Bounds& own = bounds_.back();
    for (int axis = 0; axis < 3; ++axis) {
      const Float l = Axis(bounds.lo, axis), h = Axis(bounds.hi, axis);
      // Summed in halves and scaled before the two parts are added, so bounds near the largest double
      // keep a finite pad.
      const Float pad =
          2 * kSlack * (std::fabs(l) * 0.5 + std::fabs(h) * 0.5) + 2 * kSlack * (h * 0.5 - l * 0.5) + 1e-300;
      own.lo[axis] = l - pad;
      own.hi[axis] = h + pad;
    }
    if (leaf) {
      node.first = task.begin;
      node.count = count;
      continue;
    }
    const Float lo = Axis(centreBounds.lo, bestAxis), hi = Axis(centreBounds.hi, bestAxis);
    const auto middle = std::partition(
        order.begin() + task.begin, order.begin() + task.end,
        [&](Int32 t) { return BvhBin(Axis(centres[static_cast<size_t>(t)], bestAxis), lo, hi) <= bestBin; });
    const Int32 split = static_cast<Int32>(middle - order.begin());
    // Right first, so the left child is built next and lands at index + 1.
    stack.push_back({split, task.end, index, true});
    stack.push_back({task.begin, split, index, false});
  }

  for (size_t i = 0; i < nodes_.size(); ++i) {
    Node& node = nodes_[i];
    if (node.count > 0) continue;
    for (int axis = 0; axis < 3; ++axis) {
      node.lo[axis][0] = bounds_[i + 1].lo[axis];
      node.hi[axis][0] = bounds_[i + 1].hi[axis];
      node.lo[axis][1] = bounds_[static_cast<size_t>(node.first)].lo[axis];
      node.hi[axis][1] = bounds_[static_cast<size_t>(node.first)].hi[axis];
    }
  }

  std::vector<Prepared> sorted;
  sorted.reserve(order.size());
  for (Int32 i : order) sorted.push_back(triangles_[static_cast<size_t>(i)]);
  triangles_ = std::move(sorted);
}

bool Bvh::TestPrepared(const Prepared& p, const BvhRay& ray, BvhHit& hit) const {
  Float t, u, v;
  if (!IntersectEdges(ray.origin, ray.direction, p.a, p.e1, p.e2, t, u, v)) return false;
  if (t < ray.tMin || t > ray.tMax) return false;
  hit.triangle = p.input;
  hit.id = p.id;
  hit.t = t;
  hit.position = ray.origin + ray.direction * t;
  hit.u = u;
  hit.v = v;
  hit.backface = Dot(Cross(p.e1, p.e2), ray.direction) > 0;
  return true;
}

// Visits the leaves whose boxes the ray enters before `limit()` (re-read after every leaf), near
// child first; `visit(leaf)` returns true to stop.
template <class Visit>
void Bvh::Traverse(const BvhRay& ray, Visit&& visit) const {
  if (nodes_.empty()) return;
  // A box counts when the ray's stretch through it meets [tMin, limit], both widened by the slack.
  const Float lower = ray.tMin - kSlack * std::fabs(ray.tMin);
  auto within = [lower](Float enter, Float exit, Float limit) {
    return exit >= lower && enter <= limit + kSlack * std::fabs(limit);
  };
  Int32 stack[128];
  std::vector<Int32> overflow;  // only for hierarchies deeper than the fixed stack
  int top = 0;
  const BoxRay boxRay(ray);
  Float enter, exit;
  if (!RayBox(boxRay, bounds_[0].lo, bounds_[0].hi, enter, exit)) return;
  if (!within(enter, exit, ray.tMax)) return;
  stack[top++] = 0;
  while (top > 0 || !overflow.empty()) {
    Int32 index;
    if (!overflow.empty()) {
      index = overflow.back();
      overflow.pop_back();
    } else {
      index = stack[--top];
    }
    const Node& node = nodes_[static_cast<size_t>(index)];
    if (node.count > 0) {
      if (visit(node)) return;
      continue;
    }
    const Float limit = std::min(ray.tMax, visit.Limit());
    const Int32 children[2] = {index + 1, node.first};
    Float enters[2], exits[2];
    ChildBoxes(boxRay, node.lo, node.hi, enters, exits);
    bool hits[2];
    for (int k = 0; k < 2; ++k) hits[k] = enters[k] <= exits[k] && within(enters[k], exits[k], limit);
    // Push the far child first so the near one is visited next.
    const int nearK = (hits[0] && hits[1]) ? (enters[1] < enters[0] ? 1 : 0) : (hits[0] ? 0 : 1);
    for (int k : {1 - nearK, nearK}) {
      if (!hits[k]) continue;
      if (top < 128) {
        stack[top++] = children[k];
      } else {
        overflow.push_back(children[k]);
      }
    }
  }
}

bool Bvh::Nearest(const BvhRay& ray, BvhHit& hit, const BvhHitFilter* filter) const {
  struct Visit {
    const Bvh& bvh;
    const BvhRay& ray;
    const BvhHitFilter* filter;
    BvhHit best;
    bool found = false;
    Float Limit() const { return found ? best.t : kInfinity; }
    bool operator()(const Node& node) {
      BvhHit h;
      for (Int32 i = node.first; i < node.first + node.count; ++i) {
        if (!bvh.TestPrepared(bvh.triangles_[static_cast<size_t>(i)], ray, h)) continue;
        if (found && (h.t > best.t || (h.t == best.t && h.triangle > best.triangle))) continue;
        if (filter && !(*filter)(h)) continue;
        best = h;
        found = true;
      }
      return false;
    }
  } visit{*this, ray, filter, {}};
  Traverse(ray, visit);
  if (visit.found) hit = visit.best;
  return visit.found;
}

void Bvh::AllHits(const BvhRay& ray, std::vector<BvhHit>& hits, const BvhHitFilter* filter) const {
  hits.clear();
  struct Visit {
    const Bvh& bvh;
    const BvhRay& ray;
    const BvhHitFilter* filter;
    std::vector<BvhHit>& hits;
    Float Limit() const { return kInfinity; }
    bool operator()(const Node& node) {
      BvhHit h;
      for (Int32 i = node.first; i < node.first + node.count; ++i) {
        if (!bvh.TestPrepared(bvh.triangles_[static_cast<size_t>(i)], ray, h)) continue;
        if (filter && !(*filter)(h)) continue;
        hits.push_back(h);
      }
      return false;
    }
  } visit{*this, ray, filter, hits};
  Traverse(ray, visit);
  std::sort(hits.begin(), hits.end(), [](const BvhHit& x, const BvhHit& y) {
    return x.t != y.t ? x.t < y.t : x.triangle < y.triangle;
  });
}

bool Bvh::AnyHit(const BvhRay& ray, const BvhHitFilter* filter) const {
  struct Visit {
    const Bvh& bvh;
    const BvhRay& ray;
    const BvhHitFilter* filter;
    bool found = false;
    Float Limit() const { return kInfinity; }
    bool operator()(const Node& node) {
      BvhHit h;
      for (Int32 i = node.first; i < node.first + node.count; ++i) {
        if (!bvh.TestPrepared(bvh.triangles_[static_cast<size_t>(i)], ray, h)) continue;
        if (filter && !(*filter)(h)) continue;
        found = true;
        return true;
      }
      return false;
    }
  } visit{*this, ray, filter};
  Traverse(ray, visit);
  return visit.found;
}

Int32 Bvh::GetLeafCount() const {
  Int32 leaves = 0;
  for (const Node& node : nodes_) leaves += node.count > 0 ? 1 : 0;
  return leaves;
}

Int32 Bvh::GetLargestLeaf() const {
  Int32 largest = 0;
  for (const Node& node : nodes_) largest = std::max(largest, node.count);
  return largest;
}

std::vector<Bvh::NodeView> Bvh::Nodes() const {
  std::vector<NodeView> views;
  for (size_t n = 0; n < nodes_.size(); ++n) {
    const Node& node = nodes_[n];
    NodeView view;
    std::copy(bounds_[n].lo, bounds_[n].lo + 3, view.lo);
    std::copy(bounds_[n].hi, bounds_[n].hi + 3, view.hi);
    for (Int32 i = node.first; node.count > 0 && i < node.first + node.count; ++i)
      view.inputs.push_back(triangles_[static_cast<size_t>(i)].input);
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace cinema::render
