// render_bench's main: runs the registered benchmarks with the console reporter and reports every
// counter that has a goal beside it ("<name>_goal_max": at most, "<name>_goal_min": at least) as a
// figure against that goal (figure_report.h); the exit status says whether every figure met its goal.
#include <benchmark/benchmark.h>

#include <ostream>
#include <string>
#include <vector>

#include "figure_report.h"

namespace {

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  // Only final runs reach the reporter, not the runs that size the iteration count.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    GetOutputStream().flush();  // the table's row before the figure lines printed through stdio
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      // The function and its arguments, without the run's settings ("/iterations:1", "/min_time:...").
      const std::string benchmark =
          run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      if (run.error_occurred) {
        ReportFailure(benchmark + ": " + run.error_message);
        continue;
      }
      for (const auto& [name, counter] : run.counters) {
        for (const auto& [suffix, atMost] : {std::pair{"_goal_max", true}, std::pair{"_goal_min", false}}) {
          const std::string tail = suffix;
          if (name.size() <= tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) continue;
          const std::string figure = name.substr(0, name.size() - tail.size());
          const auto value = run.counters.find(figure);
          if (value == run.counters.end()) {
            ReportFailure(benchmark + ": goal " + name + " has no counter " + figure);
            continue;
          }
          const Goal goal = atMost ? GoalAtMost(counter.value) : GoalAtLeast(counter.value);
          ReportFigure(benchmark + " " + figure, value->second.value, goal, "%s: %s %.4g", benchmark.c_str(),
                       figure.c_str(), value->second.value);
        }
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return FigureExitStatus();
}
