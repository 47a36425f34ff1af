// Ray queries over triangles: one double-precision bounding-volume hierarchy, split by binned
// surface-area cost, built once per render (over the scene's world triangles) and once per ray
// collider (over its object's triangles). Every query uses IntersectTriangle below, so a
// brute-force loop over that test gives exactly the same hits.
#pragma once

#include <functional>
#include <limits>
#include <vector>

#include "cinema/types.h"

namespace cinema::render {

// One input triangle with the caller's id (the renderer's index into its own triangle records, the
// collider's polygon index). The corners' order gives the face normal (b - a) x (c - a).
struct BvhTriangle {
  Vector a, b, c;
  Int32 id = 0;
};

// A ray: origin and direction (any non-zero length; distances are in units of that length), and the
// accepted range tMin <= t <= tMax.
struct BvhRay {
  Vector origin;
  Vector direction;
  Float tMin = 0;
  Float tMax = std::numeric_limits<Float>::infinity();
};

// One hit: the triangle's index in the build's input, its id, the ray parameter t, the hit point
// (origin + t x direction), the barycentric u (towards b) and v (towards c), and backface, true when
// the ray runs along the face normal.
struct BvhHit {
  Int32 triangle = -1;
  Int32 id = 0;
  Float t = 0;
  Vector position;
  Float u = 0, v = 0;
  Bool backface = false;
};

// The double-sided triangle test all queries share (Moeller-Trumbore in double): true with t, u, v
// when the ray meets the triangle (edges included: u >= 0, v >= 0, u + v <= 1) at any t; false for a
// ray parallel to the triangle's plane (zero determinant) or a degenerate triangle. Range checks on
// t are the caller's.
bool IntersectTriangle(const Vector& origin, const Vector& direction, const Vector& a, const Vector& b,
                       const Vector& c, Float& t, Float& u, Float& v);

// Test seam: the bin (0 .. 15) the build puts a triangle centre's coordinate `value` into, on an axis
// whose centres lie within lo < hi.
int BvhBin(Float value, Float lo, Float hi);

// Decides whether a hit counts (for example: skip objects a light excludes). Called on the querying
// thread; must be safe to call from several threads when the queries run on several.
using BvhHitFilter = std::function<bool(const BvhHit&)>;

// The hierarchy. Build it once, then query it from any number of threads at once (queries are
// const and keep no state). A triangle with a non-finite corner or an edge that overflows is left
// out of the build, and so is one with a corner on a (b == a or c == a), which the triangle test never
// hits.
class Bvh {
 public:
  // Builds over `triangles` (copied); replaces an earlier build. An empty list gives a hierarchy
  // that never hits.
  void Build(const std::vector<BvhTriangle>& triangles);
  // Number of triangles taken into the build (those left out excluded).
  Int32 GetTriangleCount() const { return static_cast<Int32>(triangles_.size()); }
  // Number of input triangles Build was given.
  Int32 GetInputCount() const { return inputCount_; }
  // Number of leaves, and the most triangles one leaf holds (0 for an empty build); the renderer
  // logs both, so a run can tell a split hierarchy from one that degenerated into a few large leaves.
  Int32 GetLeafCount() const;
  Int32 GetLargestLeaf() const;

  // The hit with the smallest t in range (ties: the lowest input index) that the filter accepts (null
  // accepts all); false when there is none, `hit` then unchanged.
  bool Nearest(const BvhRay& ray, BvhHit& hit, const BvhHitFilter* filter = nullptr) const;
  // Every hit in range the filter accepts, sorted by t, then by input index; `hits` is replaced.
  void AllHits(const BvhRay& ray, std::vector<BvhHit>& hits, const BvhHitFilter* filter = nullptr) const;
  // True when any hit in range is accepted by the filter (the shadow test); stops at the first.
  bool AnyHit(const BvhRay& ray, const BvhHitFilter* filter = nullptr) const;

  // Test seam, so tests can see how a build split its triangles: every node, root first, with its
  // padded bounds and, for a leaf, the input indices of its triangles (an inner node holds none).
  struct NodeView {
    Float lo[3], hi[3];
    std::vector<Int32> inputs;
  };
  std::vector<NodeView> Nodes() const;

 private:
  // Bounds, widened by a relative slack at build time.
  struct Bounds {
    Float lo[3], hi[3];
  };
  // An inner node holds both children's bounds, side by side per axis, so the traversal tests the two
  // children together from the node it has just read instead of fetching each child first.
  struct Node {
    Float lo[3][2], hi[3][2];  // inner: per axis, the bounds of the left child (this + 1) and the right
    Int32 first = 0;           // leaf: first entry in order_; inner: index of the right child
    Int32 count = 0;           // leaf: number of triangles; inner: 0 (left child is this + 1)
  };
  struct Prepared {
    Vector a, e1, e2;    // corner a and the edges b - a, c - a
    Int32 input = 0;     // index in Build's input
    Int32 id = 0;
  };
  template <class Visit>
  void Traverse(const BvhRay& ray, Visit&& visit) const;
  bool TestPrepared(const Prepared& p, const BvhRay& ray, BvhHit& hit) const;

  std::vector<Node> nodes_;
  std::vector<Bounds> bounds_;  // each node's own bounds (the root's is tested first)
  std::vector<Prepared> triangles_;  // in leaf order
  Int32 inputCount_ = 0;
};

}  // namespace cinema::render
