// rig_scale_bench: stacked rigs at their largest. Makes stages from the example stage whose
// projectors are replaced by copies of its stacked catalogue projector, each stacked 64 x 64 (the
// largest stack) and keeping its real light from the file, so the first build makes a light per
// machine that leaves every machine of its rig out: no rig, one rig in each of three slots, and three
// rigs in those slots. Runs the runner on each as scripts/run does (open, evaluate, draw the
// viewport, render, show the values). The stage without rigs is subtracted and the rest divided by
// the machines; the figure compares the three rigs together with the same three rigs each alone
// (goal: at most 1.5, each rig costing what it costs alone). --runs N keeps the best of N runs per
// stage.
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
// The stages run: the rig slots each holds (none; each slot alone; all three).
const std::vector<std::vector<int>> kStages = {{}, {0}, {1}, {2}, {0, 1, 2}};
constexpr double kGoalRatio = 1.5;
// The x of the rig slots, in cm: a 64-column rig is 64 column pitches wide, 27 to 50 m for the
// catalogue's bodies, so slots 100 m apart keep the rigs (and their shadows) apart. Slot i stands at
// x = (i - 1) slot spacings.
constexpr double kSlotSpacingCm = 10000;

bool IsStackedProjector(const json& object) {
  const json* stacking = scene_scale::FindEntry(object, kStackingOn);
  return stacking && (*stacking)[2] != 0;
}

// The example stage with its projectors replaced by a 64 x 64 rig in each of `slots`.
bool WriteStage(const json& example, const std::vector<int>& slots, const fs::path& file) {
  json stage = example;
  json form;
  json* parent = nullptr;
  scene_scale::TakeProjectors(stage["objects"], IsStackedProjector, form, parent);
  if (form.is_null() || !parent) return false;
  scene_scale::SetLong(form, kStackRows, kSide);
  scene_scale::SetLong(form, kStackColumns, kSide);
  scene_scale::SetLong(form, kKeepsLight, 1);
  for (const int slot : slots) {
    json copy = scene_scale::NamedCopy(form, "Rig " + std::to_string(slot + 1), 0xc00000000ULL + slot);
    copy["ml"][0][0] = kSlotSpacingCm * (slot - 1);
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

  std::printf("the main job (runner with --scene and --output) on the example stage with no rig, a rig of\n"
              "%d x %d stacked machines keeping their light in each of three slots alone, and in all three,\n"
              "best of %d run(s) each\n",
              kSide, kSide, runs);
  std::printf("%-7s %9s %9s\n", "slots", "wall s", "peak MiB");
  std::vector<Run> done;
  for (size_t k = 0; k < kStages.size(); ++k) {
    const std::vector<int>& slots = kStages[k];
    std::string name;
    for (const int slot : slots) {
      if (!name.empty()) name += '+';
      name += std::to_string(slot + 1);
    }
    if (name.empty()) name = "none";
    const fs::path scene = temporary / ("stage_" + std::to_string(k) + ".scene.json");
    if (!WriteStage(example, slots, scene)) {
      std::error_code ec;
      fs::remove_all(temporary, ec);
      return ReportFailure("cannot make the stage of rig slots " + name + " from the example stage");
    }
    Run best;
    for (int i = 0; i < runs; ++i) {
      const Run run = RunStage(scene, temporary / ("run_" + std::to_string(k)), static_cast<int>(slots.size()));
      if (i == 0 || (run.ok && (!best.ok || run.seconds < best.seconds))) best = run;
    }
    std::printf("%-7s %9.2f %9.1f%s\n", name.c_str(), best.seconds, best.peakMiB, best.ok ? "" : "  (failed)");
    std::fflush(stdout);
    if (!best.ok) {
      std::error_code ec;
      fs::remove_all(temporary, ec);
      return ReportFailure("the run with rig slots " + name + " failed");
    }
    done.push_back(best);
  }
  std::error_code ec;
  fs::remove_all(temporary, ec);

  // Per machine, the stage without rigs subtracted: the three rigs alone (summed) against together.
  const Run& none = done[0];
  const Run& together = done[4];
  double aloneSeconds = 0, aloneMiB = 0;
  for (size_t k = 1; k <= 3; ++k) {
    aloneSeconds += done[k].seconds - none.seconds;
    aloneMiB = std::max(aloneMiB, done[k].peakMiB - none.peakMiB);
  }
  const double oneMs = 1000 * aloneSeconds / (3 * kMachinesPerRig);
  const double threeMs = 1000 * (together.seconds - none.seconds) / (3 * kMachinesPerRig);
  const double oneMiB = aloneMiB / kMachinesPerRig;
  const double threeMiB = (together.peakMiB - none.peakMiB) / (3 * kMachinesPerRig);
  std::printf("per machine: one rig %.3f ms %.4f MiB, three rigs %.3f ms %.4f MiB\n", oneMs, oneMiB, threeMs, threeMiB);
  std::printf("peak memory per machine, three rigs against one: ratio %.3f\n", oneMiB > 0 ? threeMiB / oneMiB : 0.0);
  const double ratio = oneMs > 0 ? threeMs / oneMs : 0;
  ReportFigure("time per machine 3/1 rigs", ratio, GoalAtMost(kGoalRatio),
               "time per machine, three %d x %d rigs against one: ratio %.3f", kSide, kSide, ratio);
  return FigureExitStatus();
}
