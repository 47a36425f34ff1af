// Ray collider speed: rays against a 3,000-triangle object (a sphere of 50 x 30 quads), each ray's
// nearest hit through GeRayCollider against a brute-force loop over the same triangles with the
// same triangle test, both timed in this run. Printed: speedup = brute-force time / collider time
// (goal at least 20).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "cinema/cinema.h"
#include "render/bvh.h"

using namespace cinema;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGoal = 20;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A UV sphere of radius 100: `rings` x `segments` quads (the poles' quads repeat a point).
PolygonObject* Sphere(Int32 segments, Int32 rings) {
  // Each ring holds one point per segment with no duplicate at the seam, and the poles are full
  // rings too: 31 x 50 = 1,550 points and 1,500 quads for the benchmark's sphere.
  PolygonObject* op = PolygonObject::Alloc((rings + 1) * segments, rings * segments);
  Vector* p = op->GetPointW();
  for (Int32 r = 0; r <= rings; ++r) {
    const double theta = kPi * r / rings;
    for (Int32 s = 0; s < segments; ++s) {
      const double phi = 2 * kPi * s / segments;
      const Vector unit(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      p[r * segments + s] = unit * 100;
    }
  }
  CPolygon* q = op->GetPolygonW();
  for (Int32 r = 0; r < rings; ++r) {
    for (Int32 s = 0; s < segments; ++s) {
      // Wraps the last quad of a ring back to the ring's first point: with 50 segments, s = 49
      // gives n = 0.
      const Int32 n = (s + 1) % segments;
      const Int32 row = r * segments, next = (r + 1) * segments;
      q[row + s] = CPolygon(row + s, row + n, next + n, next + s);
    }
  }
  return op;
}

struct TimedRay {
  Vector start, dir;
};

std::vector<TimedRay> Rays() {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> spread(-120, 120);
  std::vector<TimedRay> rays;
  for (int i = 0; i < 4096; ++i) {
    const Vector start(spread(rng), spread(rng), -400);
    // The target lies on the z = 0 plane within 60 of the centre in x and in y, so at most about
    // 85 away. Every ray therefore passes through the radius-100 sphere, and neither side is timed
    // on easy misses.
    rays.push_back({start, (Vector(spread(rng) * 0.5, spread(rng) * 0.5, 0) - start).GetNormalized()});
  }
  return rays;
}

void BM_ColliderAgainstBruteForce(benchmark::State& state) {
  PolygonObject* op = Sphere(50, 30);
  std::vector<render::BvhTriangle> tris;
  for (Int32 i = 0; i < op->GetPolygonCount(); ++i) {
    const CPolygon& c = op->GetPolygonR()[i];
    const Vector* p = op->GetPointR();
    tris.push_back({p[c.a], p[c.b], p[c.c], i});
    // A triangle is recognised by equal indices, not equal positions, so the pole quads also split
    // in two, one half having practically no area. That keeps the count at 2 x 1,500 = 3,000.
    if (c.c != c.d) tris.push_back({p[c.a], p[c.c], p[c.d], i});
  }
  GeRayCollider* rc = GeRayCollider::Alloc();
  // Done before the timed loop, so the collider's figure covers queries only.
  rc->Init(op);
  const std::vector<TimedRay> rays = Rays();
  double colliderSeconds = 0, bruteSeconds = 0;
  long long rayCount = 0;
  // The collider loop adds its distances and the brute-force loop subtracts its own, so equal hits
  // cancel. Using the sum afterwards keeps the compiler from dropping either loop.
  double checksum = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const TimedRay& r : rays) {
      GeRayColResult res;
      if (rc->Intersect(r.start, r.dir, 1e20) && rc->GetNearestIntersection(&res)) checksum += res.distance;
    }
    colliderSeconds += Seconds(std::chrono::steady_clock::now() - start);
    start = std::chrono::steady_clock::now();
    for (const TimedRay& r : rays) {
      // 1e300 marks a ray without a hit; the d >= 0 test below rejects triangles behind the start.
      double best = 1e300;
      for (const render::BvhTriangle& t : tris) {
        double d, u, v;
        if (render::IntersectTriangle(r.start, r.dir, t.a, t.b, t.c, d, u, v) && d >= 0 && d < best) best = d;
      }
      if (best < 1e300) checksum -= best;
    }
    bruteSeconds += Seconds(std::chrono::steady_clock::now() - start);
    rayCount += static_cast<long long>(rays.size());
  }
  benchmark::DoNotOptimize(checksum);
  state.counters["triangles"] = static_cast<double>(tris.size());
  state.counters["collider_us_per_ray"] = colliderSeconds / static_cast<double>(rayCount) * 1e6;
  state.counters["brute_us_per_ray"] = bruteSeconds / static_cast<double>(rayCount) * 1e6;
  // Both sums cover the same rays, so the ray count cancels: 50 us against 2 us per ray gives 25.
  state.counters["speedup"] = bruteSeconds / colliderSeconds;
  state.counters["speedup_goal_min"] = kGoal;
  GeRayCollider::Free(rc);
  BaseObject* o = op;
  BaseObject::Free(o);
}
BENCHMARK(BM_ColliderAgainstBruteForce)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
