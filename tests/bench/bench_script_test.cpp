// scripts/bench, the benchmarks' runner, on stand-in benchmarks (shell scripts that write figure
// lines as figure_report.h describes them): it runs every one, also after a miss or a failure, ends
// with one table and says by its exit status whether everything met its goal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct StandInBench {
  const char* name;  // the program is "<name>_bench"
  const char* body;  // shell commands; "$KESTROVE_BENCH_FIGURES" is the figure file
};

// A BUILD_DIR whose bin/ holds the stand-ins, removed with the fixture.
class BenchScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    buildDir_ = fs::temp_directory_path() / ("bench_script_test_" + std::to_string(::getpid()));
    fs::remove_all(buildDir_);
    fs::create_directories(buildDir_ / "bin");
  }
  void TearDown() override { fs::remove_all(buildDir_); }

  void Write(const StandInBench& bench) {
    const fs::path file = buildDir_ / "bin" / (std::string(bench.name) + "_bench");
    std::ofstream(file) << "#!/bin/sh\n" << bench.body << "\n";
    fs::permissions(file, fs::perms::owner_all);
  }

  // Runs scripts/bench without building, from the project root; its exit code (-1: no normal exit)
  // and its standard output and error in `output`.
  int RunScript(const std::string& arguments, std::string& output, const std::string& environment = "") {
    const std::string command = "cd '" KESTROVE_SOURCE_DIR "' && " + environment + " BUILD_DIR='" +
                                buildDir_.string() + "' scripts/bench --no-build " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path buildDir_;
};

const StandInBench kMissing = {
    "alpha", "printf 'alpha\\tframe / 16 ms\\t0.3\\t<= 0.25\\tMISSED\\n' >>\"$KESTROVE_BENCH_FIGURES\"\n"
             "printf 'alpha\\thover / 16 ms\\t0.05\\t<= 0.1\\tmet\\n' >>\"$KESTROVE_BENCH_FIGURES\"\n"
             "echo 'frame: 0.30 of a 16 ms frame (goal <= 0.25)  MISSED'\nexit 1"};
const StandInBench kMeeting = {
    "beta", "printf 'beta\\tratio load/floor\\t1.2\\t<= 1.5\\tmet\\n' >>\"$KESTROVE_BENCH_FIGURES\"\nexit 0"};
const StandInBench kCrashing = {"gamma", "echo 'gamma starts'\nkill -SEGV $$"};
const StandInBench kWithoutGoals = {"delta", "echo 'a table without goals'\nexit 0"};
const StandInBench kFailingQuietly = {"epsilon", "exit 3"};

TEST_F(BenchScriptTest, EveryBenchRunsAfterAMissOrACrashAndOneTableEndsTheRun) {
  for (const StandInBench& bench : {kMissing, kMeeting, kCrashing, kWithoutGoals, kFailingQuietly}) Write(bench);
  std::string output;
  EXPECT_EQ(RunScript("", output), 1);
  // Every bench ran, in order, after alpha's miss and gamma's crash.
  for (const char* name : {"== alpha", "== beta", "== delta", "== epsilon", "== gamma", "a table without goals",
                           "gamma starts", "frame: 0.30 of a 16 ms frame (goal <= 0.25)  MISSED"})
    EXPECT_NE(output.find(name), std::string::npos) << name << " in\n" << output;
  EXPECT_LT(output.find("== alpha"), output.find("== beta"));
  // One table: a row per figure, per failed bench and per bench without a goal.
  const size_t table = output.find("== every figure (Release, " + buildDir_.string() + ")");
  ASSERT_NE(table, std::string::npos) << output;
  const std::string rows = output.substr(table);
  for (const char* row : {"benchmark  figure                   value  goal     result",
                          "alpha      frame / 16 ms              0.3  <= 0.25  MISSED",
                          "alpha      hover / 16 ms             0.05  <= 0.1   met",
                          "beta       ratio load/floor           1.2  <= 1.5   met",
                          "delta      (no figure with a goal)      -  -        ran",
                          "epsilon    (exit 3)                     -  -        FAILED",
                          "gamma      (killed by signal 11)        -  -        FAILED",
                          "2 met, 1 MISSED; failed: epsilon gamma", "load before: ", "load after: "})
    EXPECT_NE(rows.find(row), std::string::npos) << row << " in\n" << rows;
}

TEST_F(BenchScriptTest, ExitStatusIsZeroOnlyWhenEveryFigureMetAndNoBenchFailed) {
  struct Case {
    std::vector<StandInBench> benches;
    int status;
  };
  const Case cases[] = {
      {{kMeeting, kWithoutGoals}, 0},
      {{kMeeting, kMissing}, 1},
      {{kMeeting, kFailingQuietly}, 1},
      {{kCrashing}, 1},
  };
  for (const Case& c : cases) {
    fs::remove_all(buildDir_ / "bin");
    fs::create_directories(buildDir_ / "bin");
    std::string names;
    for (const StandInBench& bench : c.benches) {
      Write(bench);
      names += std::string(bench.name) + " ";
    }
    std::string output;
    EXPECT_EQ(RunScript("", output), c.status) << names << "\n" << output;
  }
}

TEST_F(BenchScriptTest, NamedBenchesRunAloneAndBenchCpusPinsThem) {
  Write(kMeeting);
  Write({"zeta", "grep Cpus_allowed_list /proc/self/status"});
  std::string output;
  EXPECT_EQ(RunScript("zeta_bench", output, "BENCH_CPUS=0"), 0) << output;
  EXPECT_EQ(output.find("== beta"), std::string::npos) << output;
  EXPECT_NE(output.find("Cpus_allowed_list:\t0\n"), std::string::npos) << output;
  EXPECT_NE(output.find("== every figure (Release, " + buildDir_.string() + ", pinned to CPUs 0)"), std::string::npos)
      << output;
}

}  // namespace
