// How every benchmark reports a figure against its goal, so that scripts/bench can run them all and
// end with one table. Each figure gives two lines:
// - the human line on standard output: the bench's own text, then " (goal <= 0.25)" and, when the
//   figure missed, "  MISSED";
// - when the environment variable KESTROVE_BENCH_FIGURES names a file, one machine-readable line
//   appended to it, tab-separated: bench, figure, value, goal, "met" or "MISSED" (a failure that
//   kept the bench from measuring reads: bench, what failed, "-", "-", "FAILED").
// A bench ends with `return FigureExitStatus();`: 0 when every figure met its goal and nothing
// failed, 1 otherwise. Usage and set-up errors keep their own exit codes (2 for usage).
//
// Adopting it in a new bench (link kestrove_bench_common):
//   #include "figure_report.h"
//   ReportFigure("time per projector 1000/100", ratio, GoalAtMost(1.5),
//                "time per projector at 1,000: %.2f x the 100-projector run", ratio);
//   if (!loaded) return ReportFailure("the scene did not load");   // prints to stderr, returns 1
//   return FigureExitStatus();
// Keep figure names short and stable (the table's second column); the bench's name is its program
// name without "_bench". Not thread-safe: report from the bench's main thread.
#pragma once

#include <string>

// The environment variable naming the file the machine lines are appended to (unset: none are
// written). A bench that runs another bench only to show its lines unsets it for that child.
inline constexpr const char* kBenchFiguresVariable = "KESTROVE_BENCH_FIGURES";

enum class GoalKind {
  kAtMost,   // value <= bound
  kBelow,    // value < bound
  kAtLeast,  // value >= bound
  kWithin,   // |value| <= bound
};

struct Goal {
  GoalKind kind = GoalKind::kAtMost;
  double bound = 0;

  bool MetBy(double value) const;
  // As printed after "goal ": "<= 0.25", "< 1", ">= 0.8", "within +-10".
  std::string Text() const;
};

inline Goal GoalAtMost(double bound) { return {GoalKind::kAtMost, bound}; }
inline Goal GoalBelow(double bound) { return {GoalKind::kBelow, bound}; }
inline Goal GoalAtLeast(double bound) { return {GoalKind::kAtLeast, bound}; }
inline Goal GoalWithin(double bound) { return {GoalKind::kWithin, bound}; }

// Prints the human line (`format` with its arguments, then the goal and the verdict) and records the
// figure. A value that is not a number misses. Returns whether the figure met its goal.
bool ReportFigure(const std::string& figure, double value, Goal goal, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Records that the bench could not measure: prints "<bench>: <what>" to standard error and the
// FAILED line. Returns 1, the exit status to return with.
int ReportFailure(const std::string& what);

// 0 when every figure so far met its goal and nothing failed, else 1.
int FigureExitStatus();

// The bench's name as the machine lines give it: the program's name without a trailing "_bench".
std::string BenchName();
