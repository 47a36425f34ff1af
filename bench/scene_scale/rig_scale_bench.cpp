// rig_scale_bench: stacked rigs at their largest. Makes stages from the example stage whose
// projectors are replaced by 0, 1 and 3 copies of its stacked catalogue projector, each stacked 64 x
// 64 (the largest stack) and keeping its real light from the file, so the first build makes a light
// per machine that leaves every machine of its rig out. Runs the runner on each as scripts/run does
// (open, evaluate, draw the viewport, render, show the values). The stage without rigs is subtracted
// and the rest divided by the machines; the figure compares three rigs with one (goal: at most 1.5,
// each rig costing what one alone costs). --runs N keeps the best of N runs per stage.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_options.h"
#include "child_process.h"
#include "example_stage.h"
#include "figure_report.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kStackRows = 7001, kStackColumns = 7009, kStackingOn = 7007, kKeepsLight = 9021;
constexpr int kSide = 64;
constexpr int kMachinesPerRig = kSide * kSide;
constexpr int kRigCounts[] = {0, 1, 3};
constexpr double kGoalRatio = 1.5;
// The x of the rig slots, in cm: a 64-column rig is 64 column pitches wide, 27 to 50 m for the
// catalogue's bodies, so slots 100 m apart keep the rigs (and their shadows) apart. One rig stands in
// the middle slot, which three rigs also use.
constexpr double kSlotSpacingCm = 10000;

bool IsStackedProjector(const json& object) {
  const json* stacking = scene_scale::FindEntry(object, kStackingOn);
  return stacking && (*stacking)[2] != 0;
}

// The example stage with its projectors replaced by `count` 64 x 64 rigs side by side, centred on x 0.
bool WriteStage(const json& example, int count, const fs::path& file) {
  json stage = example;
  json form;
  json* parent = nullptr;
  scene_scale::TakeProjectors(stage["objects"], IsStackedProjector, form, parent);
  if (form.is_null() || !parent) return false;
  scene_scale::SetLong(form, kStackRows, kSide);
  scene_scale::SetLong(form, kStackColumns, kSide);
  scene_scale::SetLong(form, kKeepsLight, 1);
  for (int i = 0; i < count; ++i) {
    json copy = scene_scale::NamedCopy(form, "Rig " + std::to_string(i + 1), 0xc00000000ULL + i);
    copy["ml"][0][0] = kSlotSpacingCm * (i - (count - 1) / 2.0);
    parent->push_back(std::move(copy));
  }
  return scene_scale::WriteScene(stage, file);
}

struct Run {
  double seconds = 0;  // the runner's wall time
  double peakMiB = 0;  // its peak resident memory
  bool ok = false;     // exit 0, every rig shown
};

Run RunStage(const fs::path& scene, const fs::path& folder, int rigs) {
  fs::create_directories(folder);
  const kestrove_bench::ChildProcessRun child = kestrove_bench::RunChildProcess(
      {KESTROVE_RUNNER, "--plugin-root", KESTROVE_PLUGIN_ROOT, "--scene", scene.string(), "--output",
       (folder / "run").string()});
  Run run;
  run.seconds = child.seconds;
  run.peakMiB = static_cast<double>(child.peakKiB) / 1024;
  int shown = 0;
  for (size_t at = child.output.find("\nRig "); at != std::string::npos; at = child.output.find("\nRig ", at + 1))
    ++shown;
  run.ok = child.status == 0 && shown == rigs;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 1;
  if (!ParseIntOptions(argc, argv, "rig_scale_bench", {{"--runs", "N", 1, &runs}})) return 2;
  setenv("KESTROVE_CATALOGUE_KEY_FILE", KESTROVE_CATALOGUE_KEY, 0);
  json example;
  std::string error;
  if (!scene_scale::LoadExampleStage(example, error)) return ReportFailure(error);
  std::string pattern = (fs::temp_directory_path() / "rig_scale_bench_XXXXXX").string();
  if (!mkdtemp(pattern.data())) return ReportFailure("cannot make a temporary folder");
  const fs::path temporary = pattern;

  std::printf("the main job (runner with --scene and --output) on the example stage with 0, 1 and 3 rigs of\n"
              "%d x %d stacked machines keeping their light, best of %d run(s) each\n",
              kSide, kSide, runs);
  std::printf("%5s %9s %9s\n", "rigs", "wall s", "peak MiB");
  std::vector<Run> done;
  for (int rigs : kRigCounts) {
    const fs::path scene = temporary / ("rigs_" + std::to_string(rigs) + ".scene.json");
    if (!WriteStage(example, rigs, scene)) {
      std::error_code ec;
      fs::remove_all(temporary, ec);
      return ReportFailure("cannot make the stage of " + std::to_string(rigs) + " rigs from the example stage");
    }
    Run best;
    for (int i = 0; i < runs; ++i) {
      const Run run = RunStage(scene, temporary / ("run_" + std::to_string(rigs)), rigs);
      if (i == 0 || (run.ok && (!best.ok || run.seconds < best.seconds))) best = run;
    }
    std::printf("%5d %9.2f %9.1f%s\n", rigs, best.seconds, best.peakMiB, best.ok ? "" : "  (failed)");
    std::fflush(stdout);
    done.push_back(best);
  }
  std::error_code ec;
  fs::remove_all(temporary, ec);
  for (size_t i = 0; i < done.size(); ++i)
    if (!done[i].ok) return ReportFailure("the run with " + std::to_string(kRigCounts[i]) + " rigs failed");

  // Per machine, the stage without rigs subtracted.
  const double oneMs = 1000 * (done[1].seconds - done[0].seconds) / kMachinesPerRig;
  const double threeMs = 1000 * (done[2].seconds - done[0].seconds) / (3 * kMachinesPerRig);
  const double oneMiB = (done[1].peakMiB - done[0].peakMiB) / kMachinesPerRig;
  const double threeMiB = (done[2].peakMiB - done[0].peakMiB) / (3 * kMachinesPerRig);
  std::printf("per machine: one rig %.3f ms %.4f MiB, three rigs %.3f ms %.4f MiB\n", oneMs, oneMiB, threeMs, threeMiB);
  std::printf("peak memory per machine, three rigs against one: ratio %.3f\n", oneMiB > 0 ? threeMiB / oneMiB : 0.0);
  const double ratio = oneMs > 0 ? threeMs / oneMs : 0;
  ReportFigure("time per machine 3/1 rigs", ratio, GoalAtMost(kGoalRatio),
               "time per machine, three %d x %d rigs against one: ratio %.3f", kSide, kSide, ratio);
  return FigureExitStatus();
}
