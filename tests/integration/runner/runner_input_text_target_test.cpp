// A text target of the built runner's --input script names any text the dialog's area shows, also
// one the area draws straight onto itself: the Projector Manager's header draws "CUT ALL" and its
// count that way, and clicking them by their text works as in a person's hands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "shell_command.h"

namespace {

namespace fs = std::filesystem;

constexpr int kActiveParameter = 9100;

class RunnerTextTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("runner_text_target_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

// The active flag of every projector in a saved scene file, by name; a flag left unset reads on.
void CollectActive(const nlohmann::json& objects, std::map<std::string, bool>& active) {
  for (const auto& object : objects) {
    if (object["type"] == 1067157) {
      bool on = true;
      for (const auto& entry : object["data"]["entries"])
        if (entry[0] == kActiveParameter) on = entry[2] != 0;
      active[object["name"]] = on;
    }
    if (object.contains("children")) CollectActive(object["children"], active);
  }
}

TEST_F(RunnerTextTarget, TextsTheManagerDrawsDirectlyAreTargets) {
  const std::string stage =
      std::string(KESTROVE_SOURCE_DIR) + "/tests/integration/support/data/two_projector_stage.scene.json";
  std::map<std::string, bool> before;
  {
    std::ifstream in(stage);
    CollectActive(nlohmann::json::parse(in)["objects"], before);
  }
  ASSERT_EQ(before, (std::map<std::string, bool>{{"Projector left", true}, {"Projector right", true}}));

  const fs::path saved = folder_ / "cut.scene.json";
  std::ofstream(folder_ / "script.txt") << "click \"CUT ALL\"\n"
                                           "wait 300\n"
                                           "click \"0 / 2 ON\"\n"
                                           "save " + saved.string() + "\n";
  std::string output;
  const int status = integration_test::RunShellCommand(
      integration_test::GuardedCommandPrefix() + KESTROVE_RUNNER + " --plugin-root " + KESTROVE_PLUGIN_ROOT +
          " --scene '" + stage + "' --command 'Projector Manager' --input '" + (folder_ / "script.txt").string() +
          "' --wait-limit 0 2>&1",
      output);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("Input 1: click \"CUT ALL\"\n  click at ("), std::string::npos) << output;
  // The header's count follows at the manager's next refresh, and is found by its text too.
  EXPECT_NE(output.find("Input 3: click \"0 / 2 ON\"\n  click at ("), std::string::npos) << output;

  std::map<std::string, bool> after;
  std::ifstream in(saved);
  CollectActive(nlohmann::json::parse(in)["objects"], after);
  EXPECT_EQ(after, (std::map<std::string, bool>{{"Projector left", false}, {"Projector right", false}}));
}

}  // namespace
