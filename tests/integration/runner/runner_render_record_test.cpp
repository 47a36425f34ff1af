// The built runner's render record: with --render-record it writes the renderer's log lines of the
// run to the file when the host ends, each render closing with its wall time and its result; a
// record it cannot write fails the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "shell_command.h"

namespace {

namespace fs = std::filesystem;

class RunnerRenderRecord : public integration_test::RunnerScratchTest {
 protected:
  RunnerRenderRecord() : RunnerScratchTest("runner_render_record") {}

  // The main job's plan (one render of the example stage) with the record written to `record`;
  // the exit code, standard output and error together in `output`.
  int Run(const fs::path& record, std::string& output) {
    return integration_test::RunShellCommand(
        integration_test::RunnerCommandLine(KESTROVE_SOURCE_DIR, (root_ / "plugin").string()) +
            " --scene examples/stage.scene.json --output '" + (root_ / "run").string() +
            "' --wait-limit 0 --render-record '" + record.string() + "' 2>&1",
        output);
  }
};

TEST_F(RunnerRenderRecord, ThePlansRenderEndsWithItsWallTimeAndResult) {
  const fs::path record = root_ / "renders.txt";
  std::string output;
  ASSERT_EQ(Run(record, output), 0) << output;
  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "call flags 3");
  EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], std::regex("wall [0-9]+\\.[0-9]{3} ms")))
      << lines[lines.size() - 2];
  EXPECT_EQ(lines.back(), "result 0");
  int renders = 0;
  for (const std::string& line : lines) renders += line.rfind("result ", 0) == 0;
  EXPECT_EQ(renders, 1);
}

TEST_F(RunnerRenderRecord, ARecordThatCannotBeWrittenFailsTheRun) {
  const fs::path record = root_ / "no-such-folder" / "renders.txt";
  std::string output;
  EXPECT_EQ(Run(record, output), 1) << output;
  EXPECT_NE(output.find("cannot write the render record " + record.string()), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(record));
}

}  // namespace
