/*
 * Sets up one light and one surface point by hand, runs the diffuse term on them in a tight loop,
 * and divides the best loop time by the number of calls.
 */
#include "shading_step.h"

#include <benchmark/benchmark.h>

#include "best_time.h"
#include "render/shading.h"

using namespace cinema;

namespace {

constexpr long long kStepCalls = 10'000'000;

}  // namespace

double ShadingStepSeconds(int repeats) {
  render::RenderLight light;
  light.kind = render::LightKind::kOmni;
  light.mg.off = Vector(-300, 400, 100);
  light.mi = ~light.mg;
  Vector point(10, -20, 1000);
  // Faces back towards the light, which sits at z = 100 before the point's 1000.
  Vector normal(0, 0, -1);
  double sum = 0;
  const double seconds = BestSeconds(
      [&] {
        for (long long i = 0; i < kStepCalls; ++i) {
          benchmark::DoNotOptimize(point);
          benchmark::DoNotOptimize(normal);
          sum += render::LightArriving(light, point, normal, nullptr).x;
        }
      },
      repeats);
  benchmark::DoNotOptimize(sum);
  return seconds / static_cast<double>(kStepCalls);
}
