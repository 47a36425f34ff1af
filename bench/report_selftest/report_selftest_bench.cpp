// report_selftest_bench: the main job's end-to-end proof, timed. Runs the runner as scripts/run calls
// it for the report self-test (plan, self-test with renders, the demo report's frames on the window's
// timer, PDF) --runs times on two CPUs, each run into its own temporary folder, and prints the median
// run's wall time against a 60 s budget (goal: ratio <= 0.5), its renders' wall time from the
// runner's render record (--render-record) and the rest of the run, which runs on one thread (goal:
// <= 10 s). Then it runs report_selftest_png_bench and shows its lines; that bench's figures count
// where scripts/bench runs it on its own, not here.
// Pinning: this process binds itself to the first two CPUs it may use (CPUs 0 and 1 on an unconfined
// machine) before it starts anything; the runner and the renderer's worker threads inherit the mask.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_options.h"
#include "child_process.h"
#include "figure_report.h"

namespace {

namespace fs = std::filesystem;

constexpr double kBudgetSeconds = 60;
constexpr double kRatioGoal = 0.5;
constexpr double kRestGoalSeconds = 10;
constexpr const char* kPassed = "report self-test: ALL PASSED (";

// Binds this process (and so every child it starts) to the first two CPUs of its mask; the CPUs
// taken, or an empty text when the mask cannot be read or set.
std::string PinToTwoCpus() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "";
  cpu_set_t pinned;
  CPU_ZERO(&pinned);
  std::string taken;
  for (int cpu = 0, count = 0; cpu < CPU_SETSIZE && count < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &pinned);
    taken += (count++ ? ", " : "") + std::to_string(cpu);
  }
  if (sched_setaffinity(0, sizeof pinned, &pinned) != 0) return "";
  return taken;
}

struct Run {
  double seconds = 0;       // the runner's wall time
  int status = -1;          // its exit status
  bool passed = false;      // its output holds the self-test's verdict "ALL PASSED"
  int renders = 0;          // "result" lines of the render record
  double renderSeconds = 0; // the sum of the record's "wall <ms> ms" lines
};

// The renders of a render record: their number and the sum of their wall times.
void ReadRenderRecord(const fs::path& file, Run& run) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    double ms = 0;
    if (std::sscanf(line.c_str(), "wall %lf ms", &ms) == 1) run.renderSeconds += ms / 1000;
    if (line.rfind("result ", 0) == 0) ++run.renders;
  }
}

// One run of the main job's self-test into `folder`, from the project root as scripts/run runs it.
Run RunSelfTest(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path record = folder / "renders.txt";
  const kestrove_bench::ChildProcessRun child = kestrove_bench::RunChildProcess(
      {KESTROVE_RUNNER, "--plugin-root", KESTROVE_PLUGIN_ROOT, "--scene", "examples/stage.scene.json", "--output",
       folder.string(), "--render-record", record.string(), "-qv_report_test", (folder / "report-test").string(),
       "-qv_report_scene", "examples/stage.scene.json", "-qv_report_render"});
  Run run;
  run.seconds = child.seconds;
  run.status = child.status;
  run.passed = child.output.find(kPassed) != std::string::npos;
  ReadRenderRecord(record, run);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  if (!ParseIntOptions(argc, argv, "report_selftest_bench", {{"--runs", "N", 1, &runs}})) return 2;
  const std::string cpus = PinToTwoCpus();
  if (cpus.empty()) return ReportFailure("cannot pin the runs to two CPUs");
  // The catalogue key as scripts/run sets it; the scene's path counts from the project root.
  setenv("KESTROVE_CATALOGUE_KEY_FILE", KESTROVE_CATALOGUE_KEY, 0);
  if (chdir(KESTROVE_SOURCE_DIR) != 0) return ReportFailure(std::string("cannot enter ") + KESTROVE_SOURCE_DIR);
  std::string pattern = (fs::temp_directory_path() / "report_selftest_bench_XXXXXX").string();
  if (!mkdtemp(pattern.data())) return ReportFailure("cannot make a temporary folder");
  const fs::path temporary = pattern;

  std::printf("main job's report self-test on CPUs %s, %d runs\n", cpus.c_str(), runs);
  std::fflush(stdout);
  std::vector<Run> done;
  bool allPassed = true;
  for (int i = 1; i <= runs; ++i) {
    const Run run = RunSelfTest(temporary / ("run" + std::to_string(i)));
    allPassed = allPassed && run.status == 0 && run.passed;
    std::printf("run %d: %.2f s, exit %d%s; %d renders %.2f s, rest %.2f s\n", i, run.seconds, run.status,
                run.passed ? ", ALL PASSED" : ", no ALL PASSED verdict", run.renders, run.renderSeconds,
                run.seconds - run.renderSeconds);
    std::fflush(stdout);
    done.push_back(run);
  }
  std::error_code ec;
  fs::remove_all(temporary, ec);

  std::sort(done.begin(), done.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  const Run& median = done[done.size() / 2];
  ReportFigure("median run / 60 s", median.seconds / kBudgetSeconds, GoalAtMost(kRatioGoal),
               "median run %.2f s against the %.0f s budget: ratio %.3f", median.seconds, kBudgetSeconds,
               median.seconds / kBudgetSeconds);
  ReportFigure("rest of the run (s)", median.seconds - median.renderSeconds, GoalAtMost(kRestGoalSeconds),
               "its renders %.2f s (%d renders, %.0f%% of the run), rest %.2f s", median.renderSeconds,
               median.renders, median.seconds > 0 ? 100 * median.renderSeconds / median.seconds : 0.0,
               median.seconds - median.renderSeconds);
  std::printf("every run exited 0 with ALL PASSED: %s\n", allPassed ? "yes" : "no");
  if (!allPassed) ReportFailure("a self-test run did not exit 0 with ALL PASSED");
  std::fflush(stdout);

  // The PNG writer's lines, as its own benchmark prints them; it records its figures when run alone.
  unsetenv(kBenchFiguresVariable);
  const kestrove_bench::ChildProcessRun png = kestrove_bench::RunChildProcess({KESTROVE_PNG_BENCH});
  std::printf("report_selftest_png_bench (exit %d):\n%s", png.status, png.output.c_str());
  return FigureExitStatus();
}
