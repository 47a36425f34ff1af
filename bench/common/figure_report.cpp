// Figures against goals: the human line on standard output, the machine line appended to the file
// named by KESTROVE_BENCH_FIGURES (one write per line, so benches run one after another, or a bench
// and its children, share the file without tearing lines).
#include "figure_report.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Cleared by a missed goal, a reported failure or a machine line that could not be written, and
// never set again; FigureExitStatus turns it into the exit code.
bool g_allMet = true;

// Tabs and line breaks would split a machine line's columns.
std::string Column(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string Number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void WriteMachineLine(const std::string& figure, const std::string& value, const std::string& goal,
                      const char* verdict) {
  // Without the variable, or with an empty one, no machine line is written and that is not an
  // error.
  const char* path = std::getenv(kBenchFiguresVariable);
  if (!path || !*path) return;
  const std::string line =
      Column(BenchName()) + '\t' + Column(figure) + '\t' + value + '\t' + goal + '\t' + verdict + '\n';
  // O_APPEND places each write at the file's current end, so lines from other processes are kept.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // A short write counts as a failure too, and fails the run even when every goal was met.
  if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::fprintf(stderr, "%s: cannot append to %s=%s\n", BenchName().c_str(), kBenchFiguresVariable, path);
    g_allMet = false;
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace

bool Goal::MetBy(double value) const {
  switch (kind) {
    case GoalKind::kAtMost: return value <= bound;
    case GoalKind::kBelow: return value < bound;
    case GoalKind::kAtLeast: return value >= bound;
    // Judged by distance from zero: with a bound of 0.1, both -0.1 and 0.1 pass.
    case GoalKind::kWithin: return std::fabs(value) <= bound;
  }
  return false;
}

std::string Goal::Text() const {
  const std::string number = Number("%g", bound);
  switch (kind) {
    case GoalKind::kAtMost: return "<= " + number;
    case GoalKind::kBelow: return "< " + number;
    case GoalKind::kAtLeast: return ">= " + number;
    case GoalKind::kWithin: return "within +-" + number;
  }
  return "?";
}

bool ReportFigure(const std::string& figure, double value, Goal goal, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formatting runs twice, once to measure and once to write, and a va_list cannot be reused after
  // vsnprintf, so the measuring pass gets a copy.
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // One extra byte holds the terminator; a negative length from a format error leaves room for an
  // empty text.
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);

  const bool met = goal.MetBy(value);  // every comparison with NaN is false: NaN misses
  std::printf("%s (goal %s)%s\n", text.data(), goal.Text().c_str(), met ? "" : "  MISSED");
  // Flushed at once so the line keeps its place among output from child processes and standard
  // error.
  std::fflush(stdout);
  WriteMachineLine(figure, Number("%.6g", value), goal.Text(), met ? "met" : "MISSED");
  g_allMet = g_allMet && met;
  return met;
}

int ReportFailure(const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", BenchName().c_str(), what.c_str());
  // Dashes fill the value and goal columns, so a failure line has the same five columns as a
  // figure.
  WriteMachineLine(what, "-", "-", "FAILED");
  g_allMet = false;
  return 1;
}

int FigureExitStatus() { return g_allMet ? 0 : 1; }

std::string BenchName() {
  std::string name = program_invocation_short_name;
  const std::string suffix = "_bench";
  // Strips the suffix, so "catalogue_load_bench" reports as "catalogue_load"; a program named just
  // "_bench" keeps its name.
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}
