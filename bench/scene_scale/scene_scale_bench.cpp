// scene_scale_bench: the main job at scale. Makes stages of 100, 400 and 1000 catalogue projectors
// from the example stage (its first catalogue projector copied on a grid in front of the screen, so
// that every copy's image lands on the screen and every copy costs what the others cost; names of
// one length, "Projector 0001" on, so every card's label is the same size) and runs the runner on
// each as scripts/run does: open the scene, evaluate it, draw the viewport, render and show each
// projector's values. Each figure has the same run of the stage without projectors subtracted
// (start-up, catalogue, the stage's own objects) and is divided by the projector count; the
// ratios compare each stage's time (wall and CPU) and peak memory per projector with the
// 100-projector stage's (goal: flat, at most 1.5 at 1000). The render's share comes from the
// runner's render record. --runs N keeps the best of N runs per stage (fastest, and its memory).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_options.h"
#include "child_process.h"
#include "example_stage.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kCustomModeId = 5000;
constexpr int kReferenceSize = 100;
constexpr int kSizes[] = {100, 400, 1000};
constexpr double kGoalRatio = 1.5;
// The grid the copies stand on (cm, the template's depth kept): every image lands on the screen.
constexpr double kGridLeft = -300, kGridRight = 300, kGridBottom = 350, kGridTop = 550;

bool IsCatalogueProjector(const json& object) {
  const json* mode = scene_scale::FindEntry(object, kCustomModeId);
  return !mode || (*mode)[2] == 0;  // custom mode absent: catalogue mode
}

// The example stage with its projectors replaced by `count` copies of its first catalogue projector.
bool WriteStage(const json& example, int count, const fs::path& file) {
  json stage = example;
  json form;
  json* parent = nullptr;
  scene_scale::TakeProjectors(stage["objects"], IsCatalogueProjector, form, parent);
  if (form.is_null() || !parent) return false;
  const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))));
  const int rows = std::max(1, (count + columns - 1) / columns);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Projector %04d", i + 1);
    json copy = scene_scale::NamedCopy(form, name, 0xb00000000ULL + static_cast<unsigned long long>(i));
    const int row = i / columns, column = i % columns;
    const double x = kGridLeft + (kGridRight - kGridLeft) * column / std::max(1, columns - 1);
    const double y = kGridBottom + (kGridTop - kGridBottom) * row / std::max(1, rows - 1);
    copy["ml"][0][0] = x;
    copy["ml"][0][1] = y;
    parent->push_back(std::move(copy));
  }
  return scene_scale::WriteScene(stage, file);
}

struct Run {
  double seconds = 0;        // the runner's wall time
  double cpuSeconds = 0;     // its user and system time
  double peakMiB = 0;        // its peak resident memory
  double renderSeconds = 0;  // the renders' wall time from the render record
  int shown = 0;             // projector lines it printed
  bool ok = false;           // exit 0, every projector shown
};

Run RunStage(const fs::path& scene, const fs::path& folder, int projectors) {
  fs::create_directories(folder);
  const fs::path record = folder / "renders.txt";
  const kestrove_bench::ChildProcessRun child =
      kestrove_bench::RunChildProcess({KESTROVE_RUNNER, "--plugin-root", KESTROVE_PLUGIN_ROOT, "--scene", scene.string(),
                                       "--output", (folder / "run").string(), "--render-record", record.string()});
  Run run;
  run.seconds = child.seconds;
  run.cpuSeconds = child.cpuSeconds;
  run.peakMiB = static_cast<double>(child.peakKiB) / 1024;
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) {
    double ms = 0;
    if (std::sscanf(line.c_str(), "wall %lf ms", &ms) == 1) run.renderSeconds += ms / 1000;
  }
  for (size_t at = child.output.find("\nProjector "); at != std::string::npos;
       at = child.output.find("\nProjector ", at + 1))
    ++run.shown;
  run.ok = child.status == 0 && run.shown == projectors;
  return run;
}

Run BestRun(const fs::path& scene, const fs::path& folder, int projectors, int runs) {
  Run best;
  for (int i = 0; i < runs; ++i) {
    const Run run = RunStage(scene, folder, projectors);
    if (i == 0 || (run.ok && (!best.ok || run.seconds < best.seconds))) best = run;
  }
  return best;
}

struct PerProjector {
  double wallMs, cpuMs, renderMs, restMs, mib;
};

PerProjector Share(const Run& run, const Run& empty, int projectors) {
  const double n = projectors;
  return {1000 * (run.seconds - empty.seconds) / n, 1000 * (run.cpuSeconds - empty.cpuSeconds) / n,
          1000 * (run.renderSeconds - empty.renderSeconds) / n,
          1000 * ((run.seconds - run.renderSeconds) - (empty.seconds - empty.renderSeconds)) / n,
          (run.peakMiB - empty.peakMiB) / n};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 1;
  if (!ParseIntOptions(argc, argv, "scene_scale_bench", {{"--runs", "N", 1, &runs}})) return 2;
  setenv("KESTROVE_CATALOGUE_KEY_FILE", KESTROVE_CATALOGUE_KEY, 0);
  json example;
  std::string error;
  if (!scene_scale::LoadExampleStage(example, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string pattern = (fs::temp_directory_path() / "scene_scale_bench_XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  const fs::path temporary = pattern;

  std::vector<int> sizes = {0};
  sizes.insert(sizes.end(), std::begin(kSizes), std::end(kSizes));
  std::vector<Run> done;
  bool allOk = true;
  std::printf("the main job (runner with --scene and --output) on the example stage's first catalogue projector\n"
              "copied 100, 400 and 1000 times, best of %d run(s) each\n",
              runs);
  std::printf("%10s %9s %9s %9s %9s %9s\n", "projectors", "wall s", "render s", "rest s", "CPU s", "peak MiB");
  std::fflush(stdout);
  for (int size : sizes) {
    const fs::path scene = temporary / ("stage_" + std::to_string(size) + ".scene.json");
    if (!WriteStage(example, size, scene)) {
      std::fprintf(stderr, "cannot make the stage of %d projectors from the example stage\n", size);
      allOk = false;
      break;
    }
    const Run run = BestRun(scene, temporary / ("run_" + std::to_string(size)), size, runs);
    allOk = allOk && run.ok;
    std::printf("%10d %9.2f %9.2f %9.2f %9.2f %9.1f%s\n", size, run.seconds, run.renderSeconds,
                run.seconds - run.renderSeconds, run.cpuSeconds, run.peakMiB,
                run.ok ? "" : "  (failed: not exit 0 with every projector shown)");
    std::fflush(stdout);
    done.push_back(run);
  }
  std::error_code ec;
  fs::remove_all(temporary, ec);
  if (done.size() != sizes.size()) return 1;

  const Run& empty = done[0];
  std::printf("per projector, the stage without projectors subtracted:\n");
  std::printf("%10s %9s %9s %9s %9s %9s %11s %11s\n", "projectors", "wall ms", "render ms", "rest ms", "CPU ms", "MiB",
              "time ratio", "mem ratio");
  const PerProjector reference = Share(done[1], empty, kReferenceSize);
  double timeRatio = 0, memoryRatio = 0;
  for (size_t i = 1; i < done.size(); ++i) {
    const PerProjector p = Share(done[i], empty, sizes[i]);
    timeRatio = reference.wallMs > 0 ? p.wallMs / reference.wallMs : 0;
    memoryRatio = reference.mib > 0 ? p.mib / reference.mib : 0;
    std::printf("%10d %9.2f %9.2f %9.2f %9.2f %9.3f %11.3f %11.3f\n", sizes[i], p.wallMs, p.renderMs, p.restMs,
                p.cpuMs, p.mib, timeRatio, memoryRatio);
  }
  const PerProjector largest = Share(done.back(), empty, sizes.back());
  std::printf("time per projector, %d against %d projectors: ratio %.3f (goal <= %.1f); CPU ratio %.3f\n", sizes.back(),
              kReferenceSize, timeRatio, kGoalRatio, reference.cpuMs > 0 ? largest.cpuMs / reference.cpuMs : 0.0);
  std::printf("peak memory per projector, %d against %d projectors: ratio %.3f (goal <= %.1f)\n", sizes.back(),
              kReferenceSize, memoryRatio, kGoalRatio);
  std::printf("every run exited 0 and showed every projector: %s\n", allOk ? "yes" : "no");
  return allOk ? 0 : 1;
}
