// The renderer's BVH against a brute-force loop over the same triangle test: nearest, all and any
// hits agree exactly (triangle and t) for random soups, in ray ranges and with hit filters, and for
// rays from far away at the edges of flat triangles; every node of more than eight triangles is split.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "render/bvh.h"

using namespace cinema;
using namespace cinema::render;

namespace {

// Triangles of mixed sizes scattered through a box, a few of them long slivers.
std::vector<BvhTriangle> Soup(unsigned seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(-100, 100), size(0.1, 20);
  std::vector<BvhTriangle> tris;
  for (int i = 0; i < count; ++i) {
    const Vector a(pos(rng), pos(rng), pos(rng));
    const double s = (i % 17 == 0) ? 150 : size(rng);
    auto corner = [&] { return a + Vector(pos(rng), pos(rng), pos(rng)) * (s / 100); };
    tris.push_back({a, corner(), corner(), 1000 + i});
  }
  return tris;
}

std::vector<BvhRay> Rays(unsigned seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pos(-150, 150), dir(-1, 1), range(0, 300);
  std::vector<BvhRay> rays;
  for (int i = 0; i < count; ++i) {
    BvhRay r;
    r.origin = Vector(pos(rng), pos(rng), pos(rng));
    r.direction = Vector(dir(rng), dir(rng), dir(rng));
    if (i % 3 == 1) r.direction = Vector(0, 0, dir(rng) < 0 ? -1 : 1);  // axis-parallel: zero components
    if (i % 4 == 2) {
      r.tMin = range(rng) * 0.1;
      r.tMax = r.tMin + range(rng);
    }
    rays.push_back(r);
  }
  return rays;
}

std::vector<BvhHit> BruteForce(const std::vector<BvhTriangle>& tris, const BvhRay& ray, const BvhHitFilter* filter) {
  std::vector<BvhHit> hits;
  for (size_t i = 0; i < tris.size(); ++i) {
    BvhHit h;
    if (!IntersectTriangle(ray.origin, ray.direction, tris[i].a, tris[i].b, tris[i].c, h.t, h.u, h.v)) continue;
    if (h.t < ray.tMin || h.t > ray.tMax) continue;
    h.triangle = static_cast<Int32>(i);
    h.id = tris[i].id;
    if (filter && !(*filter)(h)) continue;
    hits.push_back(h);
  }
  std::sort(hits.begin(), hits.end(),
            [](const BvhHit& x, const BvhHit& y) { return x.t != y.t ? x.t < y.t : x.triangle < y.triangle; });
  return hits;
}

// Checks every ray's hits against the brute-force loop (triangle and t, in order); returns how many of
// the hits have an id of at least `countFrom`.
int ExpectAllHitsAsTheLoop(const Bvh& bvh, const std::vector<BvhTriangle>& tris, const std::vector<BvhRay>& rays,
                           Int32 countFrom) {
  int counted = 0;
  for (const BvhRay& ray : rays) {
    const std::vector<BvhHit> expected = BruteForce(tris, ray, nullptr);
    std::vector<BvhHit> all;
    bvh.AllHits(ray, all);
    EXPECT_EQ(all.size(), expected.size());
    if (all.size() != expected.size()) continue;
    for (size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(all[i].triangle, expected[i].triangle);
      EXPECT_EQ(all[i].t, expected[i].t);
      counted += all[i].id >= countFrom ? 1 : 0;
    }
  }
  return counted;
}

}  // namespace

TEST(Bvh, QueriesEqualTheBruteForceLoop) {
  const BvhHitFilter oddIds = [](const BvhHit& h) { return h.id % 2 == 1; };
  for (const int count : {1, 7, 300, 3000}) {
    const std::vector<BvhTriangle> tris = Soup(11 + count, count);
    Bvh bvh;
    bvh.Build(tris);
    ASSERT_EQ(bvh.GetTriangleCount(), count);
    int hitRays = 0;
    for (const BvhRay& ray : Rays(5 + count, 400)) {
      for (const BvhHitFilter* filter : {static_cast<const BvhHitFilter*>(nullptr), &oddIds}) {
        const std::vector<BvhHit> expected = BruteForce(tris, ray, filter);
        std::vector<BvhHit> all;
        bvh.AllHits(ray, all, filter);
        ASSERT_EQ(all.size(), expected.size()) << "triangles " << count;
        for (size_t i = 0; i < all.size(); ++i) {
          EXPECT_EQ(all[i].triangle, expected[i].triangle);
          EXPECT_EQ(all[i].id, expected[i].id);
          EXPECT_EQ(all[i].t, expected[i].t);
        }
        BvhHit nearest;
        const bool found = bvh.Nearest(ray, nearest, filter);
        ASSERT_EQ(found, !expected.empty());
        EXPECT_EQ(bvh.AnyHit(ray, filter), found);
        if (!found) continue;
        ++hitRays;
        EXPECT_EQ(nearest.triangle, expected[0].triangle);
        EXPECT_EQ(nearest.t, expected[0].t);
        EXPECT_EQ(nearest.position, ray.origin + ray.direction * expected[0].t);
        // A shadow ray that stops short of the nearest hit is free.
        BvhRay shorter = ray;
        shorter.tMax = std::nextafter(expected[0].t, -1.0);
        EXPECT_EQ(bvh.AnyHit(shorter, filter), false);
      }
    }
    if (count >= 300) {
      EXPECT_GT(hitRays, 100) << "the rays must actually meet the soup";
    }
  }
}

TEST(Bvh, SkewedSceneBuildsAndAnswers) {
  // Triangles at exponentially growing distances: the split tree gets deep on one side.
  std::vector<BvhTriangle> tris;
  for (int i = 0; i < 2000; ++i) {
    const double x = std::pow(1.01, i);
    tris.push_back({Vector(x, -1, -1), Vector(x, 1, -1), Vector(x, 0, 1), i});
  }
  Bvh bvh;
  bvh.Build(tris);
  BvhRay ray;
  ray.origin = Vector(-1, 0, 0);
  ray.direction = Vector(1, 0, 0);
  std::vector<BvhHit> all;
  bvh.AllHits(ray, all);
  EXPECT_EQ(all.size(), tris.size());
  BvhHit nearest;
  ASSERT_TRUE(bvh.Nearest(ray, nearest));
  EXPECT_EQ(nearest.id, 0);
  EXPECT_DOUBLE_EQ(nearest.t, 2);
}

TEST(Bvh, NonFiniteTrianglesAreLeftOutAndEmptyNeverHits) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<BvhTriangle> tris = {{Vector(-1, -1, 5), Vector(1, -1, 5), Vector(0, 1, 5), 1},
                                   {Vector(-1, -1, 3), Vector(inf, -1, 3), Vector(0, 1, 3), 2},
                                   {Vector(-1, -1, 4), Vector(1, -1, 4), Vector(0, NAN, 4), 3}};
  Bvh bvh;
  bvh.Build(tris);
  EXPECT_EQ(bvh.GetTriangleCount(), 1);
  EXPECT_EQ(bvh.GetInputCount(), 3);
  BvhRay ray;
  ray.direction = Vector(0, 0, 1);
  BvhHit hit;
  ASSERT_TRUE(bvh.Nearest(ray, hit));
  EXPECT_EQ(hit.triangle, 0);
  EXPECT_TRUE(hit.backface);  // the normal (b - a) x (c - a) is +z, along the ray
  Bvh empty;
  empty.Build({});
  EXPECT_FALSE(empty.AnyHit(ray));
  EXPECT_FALSE(empty.Nearest(ray, hit));
}

TEST(Bvh, TrianglesNearTheLargestDoubleAreBinnedAndFound) {
  // A stage near the origin and far pieces at +-1e308 and +-1e307 on x and on y (a projector placed
  // there): the sums of their bounds overflow, yet every query agrees with the brute-force loop. (At
  // 1e308 the triangle test itself overflows, so only the pieces at 1e307 can be hit.) A triangle whose
  // edge overflows (from -1e308 to +1e308) is left out; the loop never hits it either.
  std::vector<BvhTriangle> tris = Soup(3, 200);
  std::vector<BvhRay> rays = Rays(9, 200);
  for (int i = 0; i < 40; ++i) {
    const double far = (i % 2 ? 1 : -1) * (i < 20 ? 1e308 : 1e307);
    const bool onX = i % 4 < 2;
    const Vector at = onX ? Vector(far, i, 0) : Vector(i, far, 0);
    const Vector across = onX ? Vector(0, 1, 0) : Vector(1, 0, 0);
    tris.push_back({at - across - Vector(0, 0, 1), at + across - Vector(0, 0, 1), at + Vector(0, 0, 1), 5000 + i});
    BvhRay towards;
    towards.origin = onX ? Vector(0, i, 0) : Vector(i, 0, 0);
    towards.direction = onX ? Vector(far > 0 ? 1 : -1, 0, 0) : Vector(0, far > 0 ? 1 : -1, 0);
    rays.push_back(towards);
  }
  tris.push_back({Vector(-1e308, 0, 0), Vector(1e308, 0, 0), Vector(0, 1, 0), 9000});
  Bvh bvh;
  bvh.Build(tris);
  EXPECT_EQ(bvh.GetTriangleCount(), 240);
  EXPECT_GE(ExpectAllHitsAsTheLoop(bvh, tris, rays, 5020), 20) << "every piece at 1e307 is found by the ray aimed at it";
}

namespace {

// What the nodes of a build show: how many leaves, the most triangles in one, whether every node's
// bounds are finite, and in how many leaves each input triangle lies.
struct LeafSummary {
  size_t leaves = 0;
  size_t largest = 0;
  bool finiteBounds = true;
  std::vector<int> placed;  // per input triangle

  LeafSummary(const Bvh& bvh, size_t inputs) : placed(inputs, 0) {
    for (const Bvh::NodeView& node : bvh.Nodes()) {
      for (int axis = 0; axis < 3; ++axis)
        finiteBounds = finiteBounds && std::isfinite(node.lo[axis]) && std::isfinite(node.hi[axis]);
      if (node.inputs.empty()) continue;
      ++leaves;
      largest = std::max(largest, node.inputs.size());
      for (Int32 input : node.inputs) ++placed[static_cast<size_t>(input)];
    }
  }
};

// The build splits every node of more than this many triangles whose centres differ.
constexpr size_t kSplitAbove = 8;

}  // namespace

TEST(Bvh, OneHugeFiniteTriangleLeavesTheRestSplit) {
  // A lens 1e308 long beside an ordinary stage: its box's area overflows, yet the split search still
  // finds its splits, so the tree is not one leaf of every triangle, and it answers as the loop does.
  std::vector<BvhTriangle> tris = Soup(21, 3000);
  tris.push_back({Vector(0, 0, 0), Vector(1e308, 0, 0), Vector(0, 1, 0), 7000});
  tris.push_back({Vector(0, -50, 0), Vector(0, 50, 1e308), Vector(0, 50, 0), 7001});
  Bvh bvh;
  bvh.Build(tris);
  ASSERT_EQ(bvh.GetTriangleCount(), 3002);
  const LeafSummary summary(bvh, tris.size());
  EXPECT_LE(summary.largest, kSplitAbove);
  EXPECT_GE(summary.leaves, tris.size() / kSplitAbove);
  EXPECT_TRUE(summary.finiteBounds);
  std::vector<BvhRay> rays = Rays(23, 300);
  BvhRay along;
  along.origin = Vector(5, 0.25, -1);
  along.direction = Vector(0, 0, 1);
  rays.push_back(along);
  EXPECT_GE(ExpectAllHitsAsTheLoop(bvh, tris, rays, 7000), 1) << "the ray aimed at the huge triangle finds it";
}

TEST(Bvh, TreeNearTheLargestDoubleHasFiniteBoundsAndIsSplit) {
  // Thin triangles standing across x at +-1e308 to +-1.7e308, differing in x alone: the sum of two
  // such coordinates overflows, so only centres taken in halves tell them apart and let them split.
  std::vector<BvhTriangle> tris;
  for (int i = 0; i < 64; ++i) {
    const double x = (i % 2 ? 1 : -1) * (1e308 + (i / 2) * 0.02e308);
    tris.push_back({Vector(x, -1, 0), Vector(x, 1, 0), Vector(x, 0, 1), i});
  }
  Bvh bvh;
  bvh.Build(tris);
  ASSERT_EQ(bvh.GetTriangleCount(), 64);
  const LeafSummary summary(bvh, tris.size());
  EXPECT_TRUE(summary.finiteBounds);
  EXPECT_LE(summary.largest, kSplitAbove);
  EXPECT_GE(summary.leaves, tris.size() / kSplitAbove);
  for (size_t i = 0; i < tris.size(); ++i) EXPECT_EQ(summary.placed[i], 1) << i;
}

TEST(Bvh, TriangleWhoseEdgeOverflowsIsInNoLeaf) {
  std::vector<BvhTriangle> tris = Soup(4, 50);
  tris.push_back({Vector(-1e308, 0, 0), Vector(1e308, 0, 0), Vector(0, 1, 0), 9000});   // edge b - a
  tris.push_back({Vector(0, 1, 0), Vector(0, -1e308, 5), Vector(0, 1e308, 5), 9001});   // edge c - b
  Bvh bvh;
  bvh.Build(tris);
  EXPECT_EQ(bvh.GetTriangleCount(), 50);
  const LeafSummary summary(bvh, tris.size());
  for (size_t i = 0; i < 50; ++i) EXPECT_EQ(summary.placed[i], 1) << i;
  EXPECT_EQ(summary.placed[50], 0);
  EXPECT_EQ(summary.placed[51], 0);
}

TEST(Bvh, BinPositionsThatAreNotANumberLandInABin) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const struct {
    double value, lo, hi;
    int bin;
  } cases[] = {
      {0, 0, 1, 0},
      {0.5, 0, 1, 8},
      {1, 0, 1, 15},
      {-1, 0, 1, 0},
      {2, 0, 1, 15},
      {1e308, -1e308, 1e308, 15},
      {-1e308, -1e308, 1e308, 0},
      {1e300, 0, 1e-300, 15},
      {std::nan(""), 0, 1, 0},
      {0, 0, tiny, 0},     // the half span rounds to 0: the position is 0 / 0
      {tiny, 0, tiny, 0},
  };
  for (const auto& c : cases) {
    const int bin = BvhBin(c.value, c.lo, c.hi);
    EXPECT_EQ(bin, c.bin) << c.value << " in " << c.lo << " .. " << c.hi;
  }
  // Centres that far apart only by the smallest subnormal step: every triangle still lands in a leaf.
  std::vector<BvhTriangle> tris;
  for (int i = 0; i < 20; ++i) {
    const double x = i % 2 ? 2 * tiny : 0;
    tris.push_back({Vector(0, i, 0), Vector(x, i + 1, 0), Vector(0, i, 1), i});
  }
  Bvh bvh;
  bvh.Build(tris);
  const LeafSummary summary(bvh, tris.size());
  for (size_t i = 0; i < tris.size(); ++i) EXPECT_EQ(summary.placed[i], 1) << i;
}

TEST(Bvh, TrianglesWithACornerOnTheFirstAreInNoLeafAndNeverHit) {
  // A mesh scaled down to a point (all corners equal), or a corner repeated on a: the triangle test's
  // determinant is 0 for every ray, so the build leaves them out. b == c is kept: rounding can still
  // give that one a determinant.
  std::vector<BvhTriangle> tris = Soup(6, 30);
  const Vector p(1e292, 3, 0);
  for (int i = 0; i < 40; ++i) tris.push_back({p, p, p, 8000 + i});
  tris.push_back({Vector(0, 0, 5), Vector(0, 0, 5), Vector(1, 1, 5), 8100});
  tris.push_back({Vector(0, 0, 5), Vector(1, 0, 5), Vector(0, 0, 5), 8101});
  tris.push_back({Vector(0, 0, 6), Vector(1, 0, 6), Vector(1, 0, 6), 8102});
  Bvh bvh;
  bvh.Build(tris);
  EXPECT_EQ(bvh.GetTriangleCount(), 31);
  const LeafSummary summary(bvh, tris.size());
  for (size_t i = 0; i < tris.size(); ++i) EXPECT_EQ(summary.placed[i], i < 30 || i == 72 ? 1 : 0) << i;
  EXPECT_LE(summary.largest, kSplitAbove);
  EXPECT_EQ(ExpectAllHitsAsTheLoop(bvh, tris, Rays(8, 200), 8000), 0);
}

namespace {

// Two flat grids of `cells` x `cells` unit squares, each split into two triangles: one on the plane
// z = 0 and one on the plane y = 0, both centred on the origin. Flat boxes have no extent across
// their plane to absorb rounding, and every inner edge is shared by two triangles and often by two
// leaves.
std::vector<BvhTriangle> FlatGrids(int cells) {
  std::vector<BvhTriangle> tris;
  const double half = cells / 2.0;
  for (int plane = 0; plane < 2; ++plane)
    for (int i = 0; i < cells; ++i)
      for (int j = 0; j < cells; ++j) {
        auto at = [&](double u, double v) {
          return plane == 0 ? Vector(u - half, v - half, 0) : Vector(u - half, 0, v - half);
        };
        const Int32 id = static_cast<Int32>(tris.size());
        tris.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), id});
        tris.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1), id + 1});
      }
  return tris;
}

}  // namespace

TEST(Bvh, RaysFromFarAwayKeepTheHitsOnFlatTrianglesEdges) {
  // Rays start 1e3 to 1e9 units away and are aimed at grid corners, edge middles and diagonal
  // points: where two triangles (and two leaves) meet. Far out, the rounding of a box's entry and
  // exit is far larger than the boxes' own padding, so the hierarchy must widen every box's range,
  // the children's too, or it loses hits the brute-force loop finds.
  const int cells = 12;
  const std::vector<BvhTriangle> tris = FlatGrids(cells);
  Bvh bvh;
  bvh.Build(tris);
  ASSERT_EQ(bvh.GetTriangleCount(), static_cast<Int32>(tris.size()));
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> dir(-1, 1);
  std::vector<BvhRay> rays;
  for (double distance = 1e3; distance <= 1e9; distance *= 10)
    for (int i = 0; i <= 2 * cells; ++i)
      for (int j = 0; j <= 2 * cells; ++j) {
        const double u = i * 0.5 - cells / 2.0, v = j * 0.5 - cells / 2.0;  // corners and edge middles
        for (const Vector& target : {Vector(u, v, 0), Vector(u, 0, v)}) {
          Vector away(dir(rng), dir(rng), dir(rng));
          away = away * (distance / std::sqrt(Dot(away, away)));
          BvhRay ray;
          ray.origin = target + away;
          ray.direction = target - ray.origin;
          rays.push_back(ray);
        }
      }
  EXPECT_GT(ExpectAllHitsAsTheLoop(bvh, tris, rays, 0), static_cast<int>(rays.size()) / 2)
      << "the rays must meet the grids";
  for (const BvhRay& ray : rays) {
    const std::vector<BvhHit> expected = BruteForce(tris, ray, nullptr);
    BvhHit nearest;
    ASSERT_EQ(bvh.Nearest(ray, nearest), !expected.empty());
    if (expected.empty()) continue;
    EXPECT_EQ(nearest.triangle, expected[0].triangle);
    EXPECT_TRUE(bvh.AnyHit(ray));
  }
}

TEST(Bvh, NodesOfMoreThanEightTrianglesAreSplitEvenWhenTheCostSaysLeaf) {
  // Large triangles stacked almost on one another (their centres a thousandth apart): each half of
  // a split is as large as the whole, so by cost alone every stack would stay one leaf; above eight
  // triangles the build splits anyway, and eight stay together.
  for (const int count : {8, 9, 12, 16, 17, 40}) {
    SCOPED_TRACE(count);
    std::vector<BvhTriangle> tris;
    for (int i = 0; i < count; ++i) {
      const Vector shift(i * 1e-3, 0, i * 1e-3);
      tris.push_back({Vector(0, 0, 0) + shift, Vector(100, 0, 0) + shift, Vector(0, 100, 0) + shift, i});
    }
    Bvh bvh;
    bvh.Build(tris);
    const LeafSummary summary(bvh, tris.size());
    EXPECT_EQ(bvh.GetLargestLeaf(), static_cast<Int32>(summary.largest));
    if (count <= static_cast<int>(kSplitAbove)) {
      EXPECT_EQ(summary.leaves, 1u);
    } else {
      EXPECT_LE(summary.largest, kSplitAbove);
      EXPECT_GE(summary.leaves, 2u);
    }
    for (int i = 0; i < count; ++i) EXPECT_EQ(summary.placed[static_cast<size_t>(i)], 1) << i;
    BvhRay down;
    down.origin = Vector(10, 10, 50);
    down.direction = Vector(0, 0, -1);
    EXPECT_EQ(ExpectAllHitsAsTheLoop(bvh, tris, {down}, 0), count) << "one ray through the stack meets all";
  }
}
