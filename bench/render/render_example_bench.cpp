// The render a user waits for: the example stage (examples/stage.scene.json) as the main job shows
// it, "Render (960 x 540)" from its audience camera at its render settings (2 x 2 samples), on one
// worker as the runner renders. Each of --runs child processes (this program again) does what the
// runner does up to that render: loads the module from the plugin root, opens the scene, lets the
// host settle, evaluates, selects the projectors and draws the viewport, then times its first
// RenderDocument (document copy, builds, gobos, BVH, rows); the best child counts. The reference is
// the one the own-stage frame benchmark uses (frame_bench.cpp): pixels x samples x lights x the
// bare shading step (shading_step.h), measured here in the same run, with the lights the renderer
// gathers from the evaluated stage. Goal: a ratio of at most 40, as the own stage's.
// The second render of each child (gobos and models cached) is printed beside it without a goal.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_options.h"
#include "child_process.h"
#include "cinema/cinema.h"
#include "figure_report.h"
#include "host_control.h"
#include "shading_step.h"

using namespace cinema;
using cinema_test::Host;

namespace {

constexpr double kRatioGoal = 40;
constexpr int kStepRepeats = 3;
constexpr Int32 kProjectorType = 1067157;
constexpr Int32 kStandardLightType = 5102;
constexpr Int32 kGoboLightType = 1036751;
constexpr Int32 kGoboEngine = 1036219;
// How long the host waits for the module's background work, as the runner's default limit.
constexpr auto kSettleLimit = std::chrono::seconds(120);

// What one child measured.
struct StageRender {
  double first = 0, second = 0;  // seconds of the first and the second RenderDocument
  int lights = 0, samples = 0, width = 0, height = 0;
};

// Runs posted jobs and, after each update event, evaluates the active document again (as the
// runner's main loop), until no module thread is running or the limit has passed.
void Settle() {
  static int updatesSeen = 0;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    while (Host::Pump() > 0) {
    }
    for (int round = 0; round < 16; ++round) {
      const int updates = Host::CountOf("eventAdd");
      BaseDocument* doc = GetActiveDocument();
      if (updates == updatesSeen || !doc) break;
      updatesSeen = updates;
      Host::Evaluate(doc);
      while (Host::Pump() > 0) {
      }
    }
    if (Host::RunningThreadNames().empty() || std::chrono::steady_clock::now() - start > kSettleLimit) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The scene's first camera a person placed, as the runner picks it: not hidden in the managers and
// not below a projector.
BaseObject* FindCamera(BaseObject* op) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == kProjectorType) continue;
    if (op->GetType() == Ocamera && !op->GetNBit(NBIT_OHIDE)) return op;
    if (BaseObject* found = FindCamera(op->GetDown())) return found;
  }
  return nullptr;
}

void CollectProjectors(BaseObject* op, std::vector<BaseObject*>& out) {
  for (; op; op = op->GetNext()) {
    if (op->GetType() == kProjectorType) out.push_back(op);
    CollectProjectors(op->GetDown(), out);
  }
}

// The lights the renderer shades with, gathered as it gathers them: objects not switched off for
// rendering, through children and generated caches (a generator's inputs show through its cache);
// standard lights, and gobo lights under the gobo engine.
int CountRenderLights(BaseObject* op, Int32 engine) {
  int lights = 0;
  for (; op; op = op->GetNext()) {
    if (op->GetRenderMode() == MODE_OFF) continue;
    if (!op->GetBit(BIT_CONTROLOBJECT)) {
      const Int32 type = op->GetType();
      if (type == kStandardLightType || (type == kGoboLightType && engine == kGoboEngine)) ++lights;
      else if (BaseObject* cache = op->GetCache()) lights += CountRenderLights(cache, engine);
    }
    lights += CountRenderLights(op->GetDown(), engine);
  }
  return lights;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The child: the runner's steps up to the render, then two renders. Prints "first second lights
// samples width height" on success.
int ChildRender(const std::filesystem::path& scratch) {
  unsetenv(kBenchFiguresVariable);  // the parent reports; a failure here reaches it by the exit status
  Host::Reset();
  Host::SetRealTimeClock(true);
  Host::SetPluginPath(KESTROVE_PLUGIN_ROOT);
  void* module = dlopen(KESTROVE_PLUGIN_ROOT "/kestrove.so", RTLD_NOW | RTLD_LOCAL);
  if (!module) return ReportFailure(std::string("cannot load the module: ") + dlerror());
  auto entry = reinterpret_cast<cinema_test::EntryPoint>(dlsym(module, "c4d_main"));
  if (!entry || !Host::Boot(entry, {})) return ReportFailure("the module did not start");
  Settle();
  String error;
  BaseDocument* doc = LoadDocument(Filename(KESTROVE_SOURCE_DIR "/examples/stage.scene.json"), 3, nullptr, &error);
  if (!doc) return ReportFailure("cannot open the example stage: " + error.ToUtf8());
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  Settle();

  // As the runner shows the plan: evaluate, run what that posted, evaluate again; the audience
  // camera's view at the render settings' size; the projectors selected and the viewport drawn.
  Host::Evaluate(doc);
  while (Host::Pump() > 0) {
  }
  Host::Evaluate(doc);
  RenderData* rd = doc->GetActiveRenderData();
  BaseDraw* view = doc->GetRenderBaseDraw();
  if (!rd || !rd->GetDataInstance() || !view) return ReportFailure("the stage has no render settings or view");
  const BaseContainer settings = *rd->GetDataInstance();
  StageRender stage;
  stage.width = settings.GetInt32(5008);
  stage.height = settings.GetInt32(5009);
  const Int32 antialiasing = settings.GetInt32(5002, 1);
  const int grid = antialiasing == 1 ? 2 : antialiasing == 2 ? 4 : 1;  // the renderer's sample grid
  stage.samples = grid * grid;
  if (BaseObject* camera = FindCamera(doc->GetFirstObject())) view->SetSceneCamera(camera);
  cinema_test::Views::SetFrame(view, 0, 0, stage.width, stage.height);
  std::vector<BaseObject*> projectors;
  CollectProjectors(doc->GetFirstObject(), projectors);
  for (BaseObject* op : projectors) doc->SetActiveObject(op, SELECTION_ADD);
  cinema_test::Viewport::Draw(doc, view);
  cinema_test::Viewport::RenderPng(view, (scratch / "viewport.png").string());
  stage.lights = CountRenderLights(doc->GetFirstObject(), settings.GetInt32(5300));

  BaseBitmap* bitmap = BaseBitmap::Alloc();
  if (!bitmap || bitmap->Init(stage.width, stage.height, 24) != IMAGERESULT_OK)
    return ReportFailure("no bitmap of the render's size");
  for (double* seconds : {&stage.first, &stage.second}) {
    const auto start = std::chrono::steady_clock::now();
    const Int32 result = RenderDocument(doc, settings, nullptr, bitmap, 3, nullptr);
    *seconds = Seconds(start);
    if (result != RENDERRESULT_OK) return ReportFailure("the render failed with " + std::to_string(result));
  }
  BaseBitmap::Free(bitmap);
  std::printf("%.6f %.6f %d %d %d %d\n", stage.first, stage.second, stage.lights, stage.samples, stage.width,
              stage.height);
  std::fflush(stdout);
  Host::Shutdown(entry);
  Host::Reset();
  dlclose(module);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child-render") == 0) return ChildRender(argv[2]);
  int runs = 3;
  if (!ParseIntOptions(argc, argv, "render_example_bench", {{"--runs", "N", 1, &runs}})) return 2;
  // The catalogue key as scripts/run sets it.
  setenv("KESTROVE_CATALOGUE_KEY_FILE", KESTROVE_CATALOGUE_KEY, 0);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("render_example_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);

  StageRender best;
  double secondBest = 1e30;
  for (int run = 0; run < runs; ++run) {
    const kestrove_bench::ChildProcessRun child = kestrove_bench::RunChildProcess({self, "--child-render", scratch});
    StageRender one;
    if (child.status != 0 || std::sscanf(child.output.c_str(), "%lf %lf %d %d %d %d", &one.first, &one.second,
                                         &one.lights, &one.samples, &one.width, &one.height) != 6) {
      std::error_code ec;
      std::filesystem::remove_all(scratch, ec);
      return ReportFailure("the render child failed (exit " + std::to_string(child.status) + ")");
    }
    std::printf("run %d: first render %.1f ms, second %.1f ms\n", run + 1, one.first * 1e3, one.second * 1e3);
    std::fflush(stdout);
    if (run == 0 || one.first < best.first) best = one;
    secondBest = std::min(secondBest, one.second);
  }
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);

  const double step = ShadingStepSeconds(kStepRepeats);
  const double units = static_cast<double>(best.width) * best.height * best.samples * std::max(1, best.lights);
  const double ratio = best.first / (units * step);
  std::printf("example stage: %d x %d, %d samples per pixel, %d lights; bare shading step %.2f ns\n", best.width,
              best.height, best.samples, best.lights, step * 1e9);
  std::printf("second render (gobos and models cached): %.1f ms = %.1f x pixels x samples x lights x step\n",
              secondBest * 1e3, secondBest / (units * step));
  ReportFigure("first render / (pixels x samples x lights x step)", ratio, GoalAtMost(kRatioGoal),
               "first render (what the runner waits for), best of %d: %.1f ms = %.1f x pixels x samples x lights x "
               "step",
               runs, best.first * 1e3, ratio);
  return FigureExitStatus();
}
