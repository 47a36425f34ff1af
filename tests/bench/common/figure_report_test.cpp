// A figure against its goal: the human line a bench prints, the machine line scripts/bench
// collects, and the exit status.
#include "figure_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

// Points KESTROVE_BENCH_FIGURES at a fresh file for the test's life.
class FigureReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time on separate files. Reports
    // append, so a file left behind under the same id has to go first or its lines would precede
    // the expected ones.
    file_ = std::filesystem::temp_directory_path() / ("figure_report_test_" + std::to_string(::getpid()) + ".tsv");
    std::filesystem::remove(file_);
    setenv(kBenchFiguresVariable, file_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv(kBenchFiguresVariable);
    std::filesystem::remove(file_);
  }
  // A file that was never created reads as an empty string here, so a test that must tell absent
  // from empty checks the path itself.
  std::string MachineLines() const {
    std::ifstream in(file_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path file_;
};

struct FigureCase {
  double value;
  Goal goal;
  const char* goalText;
  bool met;
};

TEST_F(FigureReportTest, EachGoalKindPrintsItsGoalAndVerdictOnBothLines) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The cases sit on the boundaries: 0.25 meets "at most 0.25" while 1 misses "below 1", and -12
  // misses "within 10" by its magnitude. NaN misses in both directions, so a broken measurement
  // cannot pass as met.
  const FigureCase cases[] = {
      {0.2, GoalAtMost(0.25), "<= 0.25", true},      {0.25, GoalAtMost(0.25), "<= 0.25", true},
      {0.3, GoalAtMost(0.25), "<= 0.25", false},     {0.99, GoalBelow(1), "< 1", true},
      {1, GoalBelow(1), "< 1", false},               {0.8, GoalAtLeast(0.8), ">= 0.8", true},
      {0.62, GoalAtLeast(0.8), ">= 0.8", false},     {-8, GoalWithin(10), "within +-10", true},
      {-12, GoalWithin(10), "within +-10", false},   {nan, GoalAtMost(0.25), "<= 0.25", false},
      {nan, GoalAtLeast(0.8), ">= 0.8", false},
  };
  std::string expectedMachine;
  for (const FigureCase& c : cases) {
    SCOPED_TRACE(std::string(c.goalText) + " with " + std::to_string(c.value));
    // Standard output is captured per case, whereas the machine lines pile up in the file and are
    // compared once after the loop, which also checks their order.
    testing::internal::CaptureStdout();
    const bool met = ReportFigure("frame / 16 ms", c.value, c.goal, "frame: %.2f of a 16 ms frame", c.value);
    const std::string human = testing::internal::GetCapturedStdout();
    EXPECT_EQ(met, c.met);
    // Formatting through snprintf gives NaN the same spelling as the report, whatever the
    // platform's C library prints.
    char value[64];
    std::snprintf(value, sizeof value, "%.2f", c.value);
    EXPECT_EQ(human, std::string("frame: ") + value + " of a 16 ms frame (goal " + c.goalText + ")" +
                         (c.met ? "" : "  MISSED") + "\n");
    // The machine line has its own precision, independent of the bench's format: 0.2 is "0.20" for
    // people but "0.2" here.
    std::snprintf(value, sizeof value, "%.6g", c.value);
    expectedMachine += std::string("bench_tests\tframe / 16 ms\t") + value + "\t" + c.goalText + "\t" +
                       (c.met ? "met" : "MISSED") + "\n";
  }
  EXPECT_EQ(MachineLines(), expectedMachine);
}

// Tabs separate the five fields and a newline ends the record, so each becomes a space in the
// name.
TEST_F(FigureReportTest, TabsAndLineBreaksInANameDoNotSplitTheMachineLine) {
  testing::internal::CaptureStdout();
  ReportFigure("keys\tper\nsecond", 2, GoalAtMost(3), "keys");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(MachineLines(), "bench_tests\tkeys per second\t2\t<= 3\tmet\n");
}

// Dashes fill the value and goal columns, so a failure has as many fields as a figure.
TEST_F(FigureReportTest, AFailureGoesToStandardErrorAndTheMachineLineAndReturnsOne) {
  testing::internal::CaptureStderr();
  const int status = ReportFailure("the catalogue did not load");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "bench_tests: the catalogue did not load\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(MachineLines(), "bench_tests\tthe catalogue did not load\t-\t-\tFAILED\n");
}

TEST_F(FigureReportTest, WithoutTheVariableNoMachineLineIsWritten) {
  unsetenv(kBenchFiguresVariable);
  testing::internal::CaptureStdout();
  ReportFigure("frame", 0.1, GoalAtMost(0.25), "frame");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "frame (goal <= 0.25)\n");
  EXPECT_FALSE(std::filesystem::exists(file_));
}

// The exit status is the process's: each case runs in a fresh process of its own.
TEST(FigureExitStatusTest, IsOneOnceAFigureMissedOrTheBenchFailed) {
  // The threadsafe style starts the test program anew for each child; a plain fork would inherit
  // misses already recorded by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ReportFigure("a", 0.1, GoalAtMost(0.25), "a");
        ReportFigure("b", 0.9, GoalAtLeast(0.8), "b");
        std::exit(FigureExitStatus());
      },
      testing::ExitedWithCode(0), "");
  // The miss comes first: a later figure that meets its goal must not clear it.
  EXPECT_EXIT(
      {
        ReportFigure("a", 0.3, GoalAtMost(0.25), "a");
        ReportFigure("b", 0.9, GoalAtLeast(0.8), "b");
        std::exit(FigureExitStatus());
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        ReportFailure("no catalogue");
        std::exit(FigureExitStatus());
      },
      testing::ExitedWithCode(1), "");
}

}  // namespace
