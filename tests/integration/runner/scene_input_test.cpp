// Scene files given to the built runner from outside: a file it cannot use is refused with
// "cannot open scene <path>: <reason>" and exit status 1, never a crash (an object matrix that is
// not a matrix included).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell_command.h"

namespace {

// Runs the runner on `scene`; its exit status (-1 when it did not exit normally) and output.
int RunRunnerOnScene(const std::string& scene, std::string& output) {
  const std::string command = std::string(KESTROVE_RUNNER) + " --plugin-root " + KESTROVE_PLUGIN_ROOT +
                              " --scene '" + scene + "' 2>&1";
  return integration_test::RunShellCommand(command, output);
}

TEST(SceneInput, FilesTheRunnerCannotUseAreRefusedWithTheReason) {
  const auto folder = std::filesystem::temp_directory_path() / ("scene_input_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "folder.scene.json");
  std::string deep;
  for (int i = 0; i < 30000; ++i) deep += R"([{"type": 5140, "children": )";
  deep += "[]";
  for (int i = 0; i < 30000; ++i) deep += "}]";
  const struct {
    std::string name;
    std::string text;
    std::string reason;
  } cases[] = {
      {"number.scene.json", R"({"format": "kestrove.scene", "version": 1, "data": {"entries": [[1, "llong", "abc"]]}})",
       "bad value for container entry 1"},
      {"format.scene.json", R"({"format": 5, "version": 1})", "not a scene file"},
      {"ml.scene.json", R"({"format": "kestrove.scene", "version": 1, "objects": [{"type": 5140, "ml": "x"}]})",
       "malformed object matrix"},
      {"ml_short.scene.json",
       R"({"format": "kestrove.scene", "version": 1, "objects": [{"type": 5140, "ml": [[0, 0, 0], [1, 0, 0]]}]})",
       "malformed object matrix"},
      {"deep.scene.json", R"({"format": "kestrove.scene", "version": 1, "objects": )" + deep + "}",
       "the scene nests deeper than 512 levels"},
      {"folder.scene.json", "", (folder / "folder.scene.json").string() + " is a folder, not a scene file"},
  };
  for (const auto& c : cases) {
    const auto path = folder / c.name;
    if (!c.text.empty()) std::ofstream(path) << c.text;
    std::string output;
    EXPECT_EQ(RunRunnerOnScene(path.string(), output), 1) << output;
    EXPECT_NE(output.find("cannot open scene " + path.string() + ": " + c.reason + "\n"), std::string::npos)
        << output;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
