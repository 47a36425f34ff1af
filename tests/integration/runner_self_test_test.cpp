// The built runner with the report self-test's host options, as scripts/run calls it from the
// project root: the window it waits for within its limit, and the exit status it reads from the
// self-test's result files (FAIL lines and verdicts on standard error).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue_booted_module.h"
#include "host_control.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string out, err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RunnerSelfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema_test::Host::Reset();
    root_ = fs::temp_directory_path() / ("runner_self_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    MakeSamplePluginRoot(root_ / "plugin");
  }
  void TearDown() override {
    cinema_test::Host::Reset();
    fs::remove_all(root_);
  }

  // The runner from the project root with `args` after its plugin root; standard error apart.
  RunResult Run(const std::string& args) {
    RunResult result;
    const fs::path errFile = root_ / "stderr.txt";
    const std::string command = "cd '" + std::string(KESTROVE_SOURCE_DIR) +
                                "' && env -u KESTROVE_CATALOGUE_KEY_FILE -u KESTROVE_UPDATE_SERVER '" +
                                KESTROVE_RUNNER + "' --plugin-root '" + (root_ / "plugin").string() + "' " + args +
                                " 2>'" + errFile.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) result.out.append(buf.data(), n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadFile(errFile);
    return result;
  }

  // A fresh output folder under the test output.
  static fs::path Folder(const std::string& name) {
    const fs::path folder = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "report-selftest" / name;
    fs::remove_all(folder);
    return folder;
  }

  fs::path root_;
};

// A window that stays open (the report command's, with no self-test in it) is waited for up to the
// limit, then closed as a person would; the run fails with the limit and the window's last progress.
TEST_F(RunnerSelfTest, AWindowOpenAtTheLimitIsClosedAndFailsTheRun) {
  const fs::path folder = Folder("window-limit");
  const RunResult run = Run("--command 'Installation Report...' --wait-limit 1 '-qv_report_test=" + folder.string() + "'");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("Waiting up to 1 s for background work to finish: window \""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Background work still running after 1 s, ending the host: window \""), std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("report self-test: the window did not finish within 1 s; last progress line: (none)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("report self-test: FAILED (" + folder.string() + ")"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("ALL PASSED ("), std::string::npos);
}

// Without the self-test's options an open window is not waited for, and no verdict is read.
TEST_F(RunnerSelfTest, WithoutTheOptionsNoWindowIsWaitedFor) {
  const RunResult run = Run("--command 'Installation Report...' --wait-limit 30 -qv_other");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("window \""), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("report self-test"), std::string::npos) << run.err;
}

// The built-in checks alone, from an earlier run's folder: the runner's exit follows the fresh
// verdict (the module replaced the stale result), the "=" form reached the module as one argument.
TEST_F(RunnerSelfTest, WithoutASceneTheBuiltInChecksPass) {
  const fs::path folder = Folder("no-scene");
  fs::create_directories(folder);
  std::ofstream(folder / "report_test.txt") << "FAIL  an earlier run\n\n1 FAILURE(S)\n";
  const RunResult run = Run("--wait-limit 60 '-qv_report_test=" + folder.string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("report self-test: ALL PASSED (" + folder.string() + ")\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("FAIL  "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("report_test.txt: ALL PASSED"), std::string::npos) << run.err;
  const std::string log = ReadFile(folder / "report_test.txt");
  ASSERT_GE(log.size(), 12u);
  EXPECT_EQ(log.substr(log.size() - 12), "\nALL PASSED\n");
  EXPECT_FALSE(fs::exists(folder / "report_progress.txt"));  // progress lines come with a scene
}

// A scene that does not load: the run fails, its FAIL line and verdict on standard error. The
// folder is relative: it counts from the working directory, the project root.
TEST_F(RunnerSelfTest, AMissingSceneFailsWithItsLineOnStandardError) {
  const fs::path folder = Folder("missing-scene");
  const fs::path relative = fs::relative(folder, KESTROVE_SOURCE_DIR);
  const RunResult run =
      Run("--wait-limit 60 -qv_report_test '" + relative.string() + "' -qv_report_scene examples/no-such.scene.json");
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("report_test.txt: FAIL  scene loads: examples/no-such.scene.json"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("report_test.txt: 1 FAILURE(S)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("report self-test: FAILED (" + folder.string() + ")"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("ALL PASSED ("), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(folder / "report_progress.txt"));
}

}  // namespace
