// Optics speed. Illuminance at a point (the lux meter, the probe and the luma map call it per
// point) is printed as a ratio against a bare matrix-vector multiply per source, measured in the
// same run, for 1, 8 and 32 sources. The lens-shift searches run while the user drags a shift or a
// stack in the viewport, so each is printed as a fraction of a 16 ms frame; the clamp on long
// image circles also against the clamp on a custom octagon.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "optics/illuminance.h"
#include "optics/projector_shift_envelope.h"
#include "optics/stack_geometry.h"

using namespace vellum_core;

namespace {

constexpr double kFrameSeconds = 0.016;
constexpr double kPi = 3.14159265358979323846;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Sources on a ring around the origin, each aimed at it, so every one lights the points near it.
std::vector<LuxSource> Sources(int count) {
  std::vector<LuxSource> sources;
  for (int i = 0; i < count; ++i) {
    const double a = 2 * kPi * i / count;
    const Vec3 position{8 * std::cos(a), 1 + 0.1 * i, 8 * std::sin(a)};
    // Local -z points at the origin.
    const double length = std::sqrt(position.x * position.x + position.z * position.z);
    const Vec3 z{position.x / length, 0, position.z / length};
    const Vec3 x{z.z, 0, -z.x};
    LuxSource s;
    s.name = "P" + std::to_string(i);
    s.matrix = Matrix4x4::FromAxes(position, x, {0, 1, 0}, z);
    s.width = 6;
    s.aspect = 0.5625;
    s.throwDistance = 8;
    s.referenceDistance = 8;
    s.shiftV = 0.05;
    s.lumens = 12000;
    s.aperture = 0.08;
    sources.push_back(s);
  }
  return sources;
}

std::vector<Vec3> Points() {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> near(-1, 1);
  std::vector<Vec3> points;
  for (int i = 0; i < 256; ++i) points.push_back({near(random), 1 + near(random), near(random)});
  return points;
}

void BM_CollectLuxContributions(benchmark::State& state) {
  const std::vector<LuxSource> sources = Sources(static_cast<int>(state.range(0)));
  const std::vector<Vec3> points = Points();
  double collectTime = 0, referenceTime = 0;
  size_t lit = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (const Vec3& p : points) {
      const LuxResult r = CollectLuxContributions(sources, p);
      lit += r.contributions.size();
      benchmark::DoNotOptimize(r.total);
    }
    collectTime += Seconds(std::chrono::steady_clock::now() - start);
    // Reference: one matrix-vector multiply per source and point.
    start = std::chrono::steady_clock::now();
    for (const Vec3& p : points) {
      for (const LuxSource& s : sources) {
        Vec3 local = s.matrix.TransformPoint(p);
        benchmark::DoNotOptimize(local);
      }
    }
    referenceTime += Seconds(std::chrono::steady_clock::now() - start);
  }
  const double calls = static_cast<double>(state.iterations()) * static_cast<double>(points.size());
  state.counters["ns_per_point"] = collectTime / calls * 1e9;
  state.counters["ratio_to_matvec"] = collectTime / referenceTime;
  state.counters["lit_per_point"] = static_cast<double>(lit) / calls;
}
BENCHMARK(BM_CollectLuxContributions)->Arg(1)->Arg(8)->Arg(32)->MinTime(0.3);

using Polygon = std::vector<Point2>;

Polygon Circle(int n, double rx, double ry) {
  Polygon p;
  for (int i = 0; i < n; ++i) p.push_back({rx * std::cos(2 * kPi * i / n), ry * std::sin(2 * kPi * i / n)});
  return p;
}

// A star: every other point pulled in, so the envelope is concave.
Polygon Star(int n, double rx, double ry) {
  Polygon p = Circle(n, rx, ry);
  for (size_t i = 1; i < p.size(); i += 2) {
    p[i].x *= 0.8;
    p[i].y *= 0.8;
  }
  return p;
}

Polygon CornerOffsets(double rowPitch, double columnPitch) {
  StackGrid grid;
  grid.enabled = true;
  grid.rows = 2;
  grid.columns = 2;
  grid.rowPitch = rowPitch;
  grid.columnPitch = columnPitch;
  Polygon offsets;
  grid.SlotShiftOffsets(100, offsets);
  return offsets;
}

struct SearchCase {
  const char* name;
  Polygon polygon;
  Polygon offsets;
  Point2 request;
};

// 0: convex octagon (a custom projector), four machines, request outside.
// 1: concave 16-point star, four machines, request outside: the candidate search.
// 2: concave 32-point star, four machines: a larger image circle.
// 3: convex 32-gon with a stack that fits its bounding box but not its shape: the search that
//    finds nothing after trying every candidate.
// 4: concave 32-point star with such a stack.
SearchCase Case(int index) {
  const Polygon octagon = CustomShiftOctagon(1920, 1080, 1, 1, 1, 1).points;
  switch (index) {
    case 0:
      return {"octagon", octagon, CornerOffsets(20, 30), {0.9, 0.4}};
    case 1:
      return {"star16", Star(16, 1.1, 0.8), CornerOffsets(20, 30), {0.9, 0.6}};
    case 2:
      return {"star32", Star(32, 1.1, 0.8), CornerOffsets(20, 30), {0.9, 0.6}};
    case 3:
      return {"circle32_no_fit", Circle(32, 1.0, 0.7), CornerOffsets(48, 55), {0.3, 0.1}};
    default:
      return {"star32_no_fit", Star(32, 1.0, 0.7), CornerOffsets(48, 55), {0.3, 0.1}};
  }
}

void BM_FindReachableShift(benchmark::State& state) {
  const SearchCase c = Case(static_cast<int>(state.range(0)));
  state.SetLabel(c.name);
  double total = 0;
  uint64_t tests = 0;
  for (auto _ : state) {
    double x = 0, y = 0;
    const uint64_t before = ShiftRectangleTests();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(
        FindReachableShift(c.request.x, c.request.y, 0.5, 0.28125, c.polygon, 0, &c.offsets, x, y));
    total += Seconds(std::chrono::steady_clock::now() - start);
    tests += ShiftRectangleTests() - before;
  }
  const double calls = static_cast<double>(state.iterations());
  state.counters["fraction_of_16ms"] = total / calls / kFrameSeconds;
  state.counters["rect_tests"] = static_cast<double>(tests) / calls;
}
BENCHMARK(BM_FindReachableShift)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

void BM_FindReachableShiftOnAxis(benchmark::State& state) {
  const SearchCase c = Case(static_cast<int>(state.range(0)));
  state.SetLabel(c.name);
  double total = 0;
  for (auto _ : state) {
    double x = 0, y = 0;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(
        FindReachableShiftOnAxis(true, c.request.x, c.request.y, 0.5, 0.28125, c.polygon, 0, &c.offsets, x, y));
    total += Seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["fraction_of_16ms"] = total / static_cast<double>(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_FindReachableShiftOnAxis)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

// A saw-tooth rim: every other point of an ellipse pulled in by a tenth, so the outline is concave
// at every point and the reach search intersects every pair of edge copies.
Polygon SawTooth(size_t n, double rx, double ry) {
  Polygon p;
  for (size_t i = 0; i < n; ++i) {
    const double a = 2 * kPi * static_cast<double>(i) / static_cast<double>(n);
    const double r = i % 2 ? 0.9 : 1.0;
    p.push_back({rx * r * std::cos(a), ry * r * std::sin(a)});
  }
  return p;
}

// One shift clamp as a projector makes it while the user drags: the envelope built from a
// catalogue's image circle of n points (saw-tooth, 2 x 2 stack, request outside), against the same
// clamp on a custom projector's octagon measured in the same run. At the bound
// (kMaxImageCirclePoints) the search must stay within a frame; longer rims are refused when the
// envelope is built, so their clamp costs nothing.
void BM_ClampShiftOnALongImageCircle(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<std::array<double, 2>> circle;
  for (const Point2& p : SawTooth(n, 1.2, 0.9)) circle.push_back({p.x, p.y});
  const Polygon offsets = CornerOffsets(20, 30);
  const Point2 request{1.1, 0.7};
  const ShiftEnvelope octagon = CustomShiftOctagon(1920, 1080, 1, 1, 1, 1);
  state.SetLabel(n > kMaxImageCirclePoints ? "refused" : "used");
  double total = 0, reference = 0, axis = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const ShiftEnvelope envelope = ShiftEnvelopeFromImageCircle(circle, 0.5625);
    benchmark::DoNotOptimize(ClampShiftToEnvelope(request.x, request.y, envelope, &offsets, {0, 0}));
    total += Seconds(std::chrono::steady_clock::now() - start);
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ClampShiftToEnvelope(request.x, request.y, octagon, &offsets, {0, 0}));
    reference += Seconds(std::chrono::steady_clock::now() - start);
    // A typed shift on one axis (the edit rules) on the same envelope.
    start = std::chrono::steady_clock::now();
    double x = 0, y = 0;
    if (ShiftEnvelope::IsUsable(envelope)) {
      benchmark::DoNotOptimize(FindReachableShiftOnAxis(true, request.x, request.y, 0.5, 0.28125, envelope.points,
                                                        1e-6, &offsets, x, y));
    }
    axis += Seconds(std::chrono::steady_clock::now() - start);
  }
  const double calls = static_cast<double>(state.iterations());
  state.counters["fraction_of_16ms"] = total / calls / kFrameSeconds;
  state.counters["ratio_to_octagon"] = total / reference;
  state.counters["axis_edit_fraction_of_16ms"] = axis / calls / kFrameSeconds;
}
BENCHMARK(BM_ClampShiftOnALongImageCircle)
    ->Arg(32)
    ->Arg(static_cast<int64_t>(kMaxImageCirclePoints))
    ->Arg(4096)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2);

// The stack checks of one derived-values pass: the column pitch that fits (32 feasibility tests)
// and the layout of an 8 x 8 stack whose outer machines run out of shift.
void BM_StackChecks(benchmark::State& state) {
  ShiftEnvelope envelope;
  envelope.points = Star(32, 1.2, 0.9);
  envelope.aspect = 0.5625;
  StackGrid grid;
  grid.enabled = true;
  grid.rows = 8;
  grid.columns = 8;
  grid.rowPitch = 12;
  grid.columnPitch = 40;
  const bool layout = state.range(0) == 1;
  state.SetLabel(layout ? "layout_8x8" : "fit_column_pitch");
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (layout) {
      benchmark::DoNotOptimize(StackingLayout(grid, 300, 0, 0, envelope, false));
    } else {
      benchmark::DoNotOptimize(grid.FitColumnPitch(5, 100, envelope));
    }
    total += Seconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["fraction_of_16ms"] = total / static_cast<double>(state.iterations()) / kFrameSeconds;
}
BENCHMARK(BM_StackChecks)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

}  // namespace

BENCHMARK_MAIN();
