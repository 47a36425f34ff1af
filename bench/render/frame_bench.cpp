// Frame render speed: a 640 x 360 frame (2 x 2 samples, 5002 = 1) of a small stage built here (a
// screen quad behind a few boxes, two standard omni lights with hard shadows, camera at the origin
// looking along +Z) through RenderDocument.
// - BM_FrameAgainstShadingStep: frame time on one worker / (pixels x samples x lights x the bare
//   shading step), the step being one LightArriving call (the one-light diffuse term on a fixed hit,
//   no ray or shader) timed over 10^7 calls in the same run. Goal at most 40.
// - BM_FrameThreadScaling/N: the same frame on N worker threads (N = 1 .. the CPUs this process may
//   use, which a taskset mask narrows); efficiency = (one-thread time / N-thread time) / N, both
//   times taken in the same benchmark. Goal at least 0.7.
// A counter "<name>_goal_max" or "<name>_goal_min" beside a counter makes it a figure against that
// goal (render_bench_main.cpp reports it).
// Times are the best of several renders so a busy machine's stalls do not count.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "best_time.h"
#include "cinema/cinema.h"
#include "host_control.h"
#include "render/shading.h"
#include "shading_step.h"

using namespace cinema;

namespace {

constexpr Int32 kWidth = 640, kHeight = 360;
constexpr int kSamples = 4;  // 5002 = 1: a 2 x 2 grid per pixel
constexpr int kLights = 2;
constexpr int kRepeats = 3;
constexpr double kRatioGoal = 40;
constexpr double kEfficiencyGoal = 0.7;

// The stage: a screen quad at depth 1000 wider than the view, four cubes between it and the
// camera, two omni lights above and beside the camera with shadows on. Objects carry no texture
// tag, so they shade as the renderer's plain diffuse grey.
class Stage {
 public:
  Stage() {
    doc_ = BaseDocument::Alloc();
    BaseObject* camera = BaseObject::Alloc(5103);
    doc_->InsertObject(camera);
    BaseDraw* view = doc_->GetRenderBaseDraw();
    cinema_test::Views::SetFrame(view, 0, 0, kWidth, kHeight);
    view->SetSceneCamera(camera);

    // The screen: focal 36 / aperture 36 gives a horizontal half-angle tangent of 0.5, so at
    // depth 1000 the view spans 1000 x 562.5; the quad overhangs it on every side.
    PolygonObject* screen = PolygonObject::Alloc(4, 1);
    Vector* p = screen->GetPointW();
    p[0] = Vector(-700, 400, 0);
    p[1] = Vector(700, 400, 0);
    p[2] = Vector(700, -400, 0);
    p[3] = Vector(-700, -400, 0);
    screen->GetPolygonW()[0] = CPolygon(0, 1, 2, 3);
    screen->SetRelPos(Vector(0, 0, 1000));
    doc_->InsertObject(screen);

    const Vector boxes[] = {Vector(-250, -100, 700), Vector(0, 50, 800), Vector(250, -60, 650),
                            Vector(120, 180, 900)};
    for (const Vector& at : boxes) {
      BaseObject* cube = BaseObject::Alloc(5159);  // default size 200 on each axis
      cube->SetRelPos(at);
      doc_->InsertObject(cube);
    }

    const Vector lights[] = {Vector(-300, 400, 100), Vector(350, 250, 0)};
    for (const Vector& at : lights) {
      BaseObject* light = BaseObject::Alloc(render::kStandardLight);
      light->SetRelPos(at);
      light->GetDataInstance()->SetInt32(render::kLightShadow, 1);
      doc_->InsertObject(light);
    }

    RenderData::FillDefaults(settings_);
    settings_.SetInt32(5008, kWidth);
    settings_.SetInt32(5009, kHeight);
    settings_.SetInt32(5002, 1);
    settings_.SetFloat(6006, static_cast<Float>(kWidth) / kHeight);
    bmp_ = BaseBitmap::Alloc();
    bmp_->Init(kWidth, kHeight);
  }
  ~Stage() {
    BaseBitmap::Free(bmp_);
    BaseDocument::Free(doc_);
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // Time of one frame on `threads` workers; throws when the render fails.
  double OneFrameSeconds(int threads) {
    cinema_test::RenderControl::SetThreads(threads);
    Int32 result = RENDERRESULT_OK;
    const double seconds = BestSeconds([&] { result = RenderDocument(doc_, settings_, nullptr, bmp_, 0, nullptr); }, 1);
    cinema_test::RenderControl::Reset();
    if (result != RENDERRESULT_OK) throw std::runtime_error("render failed with " + std::to_string(result));
    return seconds;
  }

 private:
  BaseDocument* doc_ = nullptr;
  BaseContainer settings_;
  BaseBitmap* bmp_ = nullptr;
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

// Best frame times on one worker and on `threads` workers, the two renders taken in turn so that a
// change in the machine's load or clock during the run hits both alike.
struct FramePair {
  double one = 1e30, many = 1e30;
};
FramePair FrameTimes(int threads) {
  FramePair best;
  for (int i = 0; i < kRepeats; ++i) {
    best.one = std::min(best.one, TheStage().OneFrameSeconds(1));
    if (threads != 1) best.many = std::min(best.many, TheStage().OneFrameSeconds(threads));
  }
  if (threads == 1) best.many = best.one;
  return best;
}

// The CPUs this process may run on (a taskset mask narrows them); 1 when the mask cannot be read.
int UsableCpus() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 1;
  return std::max(1, CPU_COUNT(&mask));
}

void BM_FrameAgainstShadingStep(benchmark::State& state) {
  double frame = 0, step = 0;
  for (auto _ : state) {
    frame = FrameTimes(1).one;
    step = ShadingStepSeconds(kRepeats);
  }
  const double units = static_cast<double>(kWidth) * kHeight * kSamples * kLights;
  state.counters["frame_ms"] = frame * 1e3;
  state.counters["step_ns"] = step * 1e9;
  state.counters["ratio"] = frame / (units * step);
  state.counters["ratio_goal_max"] = kRatioGoal;
}
BENCHMARK(BM_FrameAgainstShadingStep)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FrameThreadScaling(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  FramePair frames;
  for (auto _ : state) frames = FrameTimes(threads);
  const double speedup = frames.one / frames.many;
  state.counters["threads"] = threads;
  state.counters["one_thread_ms"] = frames.one * 1e3;
  state.counters["frame_ms"] = frames.many * 1e3;
  state.counters["speedup"] = speedup;
  state.counters["efficiency"] = speedup / threads;
  state.counters["efficiency_goal_min"] = kEfficiencyGoal;
}
BENCHMARK(BM_FrameThreadScaling)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (int n = 1; n <= UsableCpus(); ++n) b->Arg(n);
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
