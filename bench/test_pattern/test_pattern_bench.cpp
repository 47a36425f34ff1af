// Benchmark of the Test Pattern: (1) BakeTestPattern of the default card into 2048 x 2048 after a
// warm-up bake, on one worker and on all hardware threads, printed as speed-up / threads (goal
// >= 0.8); (2) Output per sample over a 1920 x 1080 grid in scanline order through the stand-in's
// sampling path, against the DB texture shader's constant colour sampled the same way (goal <= 8).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/plugin_main.h"
#include "best_time.h"
#include "host_control.h"
#include "shader/projectortexture_shader.h"
#include "shader/testpattern_shader.h"

using namespace cinema;

namespace {

}  // namespace

int main() {
  cinema_test::Host::Reset();
  cinema_test::Host::SetPluginPath(KESTROVE_PLUGIN_ROOT);
  if (!PluginStart()) return 1;
  BaseShader* pattern = BaseShader::Alloc(kTestPatternShaderId);
  BaseShader* constant = BaseShader::Alloc(kProjectorDbTextureShaderId);
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  if (!pattern || !constant || !bitmap || bitmap->Init(2048, 2048, 24) != IMAGERESULT_OK) return 1;

  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  BakeTestPattern(pattern, bitmap, 0, 0, 1, 1);  // warm-up: masks, tables
  cinema_test::Threads::SetParallelFor(cinema_test::ParallelForMode::Sequential);
  const double one = BestSeconds([&] { BakeTestPattern(pattern, bitmap, 0, 0, 1, 1); }, 3);
  cinema_test::Threads::SetParallelFor(cinema_test::ParallelForMode::Threads, threads);
  const double many = BestSeconds([&] { BakeTestPattern(pattern, bitmap, 0, 0, 1, 1); }, 3);
  std::printf("bake 2048x2048: 1 worker %.1f ms, %d workers %.1f ms, speed-up / workers %.2f (goal >= 0.8)\n",
              one * 1e3, threads, many * 1e3, one / many / threads);

  const int w = 1920, h = 1080;
  const double card = BestSeconds([&] { cinema_test::Shaders::SampleGrid(pattern, w, h); }, 3);
  const double flat = BestSeconds([&] { cinema_test::Shaders::SampleGrid(constant, w, h); }, 3);
  std::printf("Output per sample: Test Pattern %.1f ns, constant shader %.1f ns, ratio %.2f (goal <= 8)\n",
              card / (w * h) * 1e9, flat / (w * h) * 1e9, card / flat);

  BaseBitmap::Free(bitmap);
  BaseShader::Free(pattern);
  BaseShader::Free(constant);
  PluginEnd();
  cinema_test::Host::Reset();
  return 0;
}
