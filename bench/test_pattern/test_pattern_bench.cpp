// Benchmark of the Test Pattern: (1) BakeTestPattern of the default card into 2048 x 2048 after a
// warm-up bake, on one worker against 2 and 4 workers, printed as speed-up / workers (goal >= 0.8
// each), and on every CPU this process may use, printed without a goal (on a shared machine the
// other CPUs' load decides that figure); each count's bakes alternate with one-worker bakes so that
// a change of the machine's load meets both alike, the best of three each; (2) Output per sample
// over a 1920 x 1080 grid in scanline order through the stand-in's sampling path, against the DB
// texture shader's constant colour sampled the same way (goal <= 8).
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/plugin_main.h"
#include "best_time.h"
#include "figure_report.h"
#include "host_control.h"
#include "shader/projectortexture_shader.h"
#include "shader/testpattern_shader.h"

using namespace cinema;

namespace {

constexpr double kEfficiencyGoal = 0.8;
constexpr int kRepeats = 3;

// The CPUs this process may run on (a taskset mask narrows them); 1 when the mask cannot be read.
int UsableCpus() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 1;
  return std::max(1, CPU_COUNT(&mask));
}

struct BakeTimes {
  double one = 1e30, many = 1e30;
};

// Best bake times on one worker and on `workers`, taken in turn.
BakeTimes Bakes(BaseShader* pattern, BaseBitmap* bitmap, int workers) {
  BakeTimes best;
  for (int i = 0; i < kRepeats; ++i) {
    cinema_test::Threads::SetParallelFor(cinema_test::ParallelForMode::Sequential);
    best.one = std::min(best.one, BestSeconds([&] { BakeTestPattern(pattern, bitmap, 0, 0, 1, 1); }, 1));
    cinema_test::Threads::SetParallelFor(cinema_test::ParallelForMode::Threads, workers);
    best.many = std::min(best.many, BestSeconds([&] { BakeTestPattern(pattern, bitmap, 0, 0, 1, 1); }, 1));
  }
  cinema_test::Threads::SetParallelFor(cinema_test::ParallelForMode::Sequential);
  return best;
}

}  // namespace

int main() {
  cinema_test::Host::Reset();
  cinema_test::Host::SetPluginPath(KESTROVE_PLUGIN_ROOT);
  if (!PluginStart()) return ReportFailure("the plugins did not start");
  BaseShader* pattern = BaseShader::Alloc(kTestPatternShaderId);
  BaseShader* constant = BaseShader::Alloc(kProjectorDbTextureShaderId);
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  if (!pattern || !constant || !bitmap || bitmap->Init(2048, 2048, 24) != IMAGERESULT_OK)
    return ReportFailure("no shaders or no 2048 x 2048 bitmap");

  const int cpus = UsableCpus();
  BakeTestPattern(pattern, bitmap, 0, 0, 1, 1);  // warm-up: masks, tables
  for (const int workers : {2, 4}) {
    if (workers > cpus) {
      std::printf("bake 2048x2048 on %d workers: not measured, this process may use %d CPUs\n", workers, cpus);
      continue;
    }
    const BakeTimes t = Bakes(pattern, bitmap, workers);
    const double efficiency = t.one / t.many / workers;
    ReportFigure("bake speed-up / workers, " + std::to_string(workers) + " workers", efficiency,
                 GoalAtLeast(kEfficiencyGoal),
                 "bake 2048x2048: 1 worker %.1f ms, %d workers %.1f ms, speed-up / workers %.2f", t.one * 1e3,
                 workers, t.many * 1e3, efficiency);
  }
  if (cpus != 2 && cpus != 4 && cpus > 1) {
    const BakeTimes t = Bakes(pattern, bitmap, cpus);
    std::printf("bake 2048x2048: 1 worker %.1f ms, %d workers (every usable CPU) %.1f ms, speed-up / workers %.2f "
                "(no goal: the machine's other load decides it)\n",
                t.one * 1e3, cpus, t.many * 1e3, t.one / t.many / cpus);
  }

  const int w = 1920, h = 1080;
  const double card = BestSeconds([&] { cinema_test::Shaders::SampleGrid(pattern, w, h); }, 3);
  const double flat = BestSeconds([&] { cinema_test::Shaders::SampleGrid(constant, w, h); }, 3);
  ReportFigure("Output per sample / constant shader", card / flat, GoalAtMost(8),
               "Output per sample: Test Pattern %.1f ns, constant shader %.1f ns, ratio %.2f", card / (w * h) * 1e9,
               flat / (w * h) * 1e9, card / flat);

  BaseBitmap::Free(bitmap);
  BaseShader::Free(pattern);
  BaseShader::Free(constant);
  PluginEnd();
  cinema_test::Host::Reset();
  return FigureExitStatus();
}
