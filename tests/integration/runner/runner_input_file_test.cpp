// Files the built runner is handed by its user: an --input that is no script (a folder, a FIFO, a
// device, a file past the script bound, a missing file) is refused at once with "<file>: <reason>"
// and exit status 1, a script saved with a byte-order mark runs, and the script's "save FILE" writes
// the scene through the atomic writer: a link stays a link, a private file stays private, leftovers
// of killed saves go, and a FIFO, a folder or a device is refused and left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "shell_command.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class RunnerInputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("runner_input_file_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The runner with `input` as its script, on the two-projector stage when `withScene` (no plan is
  // shown); its exit status (-1 when it did not exit) and everything it printed.
  int Run(const std::string& input, std::string& output, bool withScene = false) {
    std::string command = integration_test::GuardedCommandPrefix() + KESTROVE_RUNNER + " --plugin-root " + KESTROVE_PLUGIN_ROOT;
    if (withScene)
      command += std::string(" --scene '") + KESTROVE_SOURCE_DIR +
                 "/tests/integration/support/data/two_projector_stage.scene.json'";
    command += " --input '" + input + "' --wait-limit 0 2>&1";
    output.clear();
    return integration_test::RunShellCommand(command, output);
  }

  // Writes a script of `text` and returns its path.
  std::string Script(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
    return (folder_ / name).string();
  }

  fs::path folder_;
};

TEST_F(RunnerInputFile, AnInputThatIsNoScriptIsRefusedBeforeTheHostStarts) {
  fs::create_directories(folder_ / "steps");
  const std::string fifo = (folder_ / "steps.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Two mebibytes of valid steps: more than a script can be.
  std::string big;
  while (big.size() <= (2u << 20)) big += "wait 1\n";
  const struct {
    std::string path, reason;
  } cases[] = {
      {(folder_ / "steps").string(), "a folder, not a file"},
      {fifo, "a FIFO, not a regular file"},
      {"/dev/zero", "a device, not a regular file"},
      {Script("big.txt", big), "larger than 1048576 bytes"},
      {(folder_ / "missing.txt").string(), "no such file"},
  };
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(Run(c.path, output), 1) << c.path << "\n" << output;
    EXPECT_NE(output.find(c.path + ": " + c.reason + "\n"), std::string::npos) << output;
    // Refused before the module was loaded: nothing ran.
    EXPECT_EQ(output.find("Plugin path"), std::string::npos) << output;
  }
}

TEST_F(RunnerInputFile, AScriptSavedWithAByteOrderMarkRuns) {
  std::string output;
  EXPECT_EQ(Run(Script("bom.txt", "\xEF\xBB\xBFwait 10\n# done\n"), output), 0) << output;
  EXPECT_NE(output.find("Input 1: wait 10\n"), std::string::npos) << output;
}

TEST_F(RunnerInputFile, SavingWritesThroughLinksAndKeepsPermissions) {
  // A link to a scene in another folder, and a private scene.
  fs::create_directories(folder_ / "real");
  std::ofstream(folder_ / "real/target.scene.json") << "old";
  fs::create_symlink(folder_ / "real/target.scene.json", folder_ / "link.scene.json");
  std::ofstream(folder_ / "private.scene.json") << "old";
  fs::permissions(folder_ / "private.scene.json", fs::perms::owner_read | fs::perms::owner_write);
  // What a save killed before its rename left in the folder, written an hour ago.
  const fs::path leftover = folder_ / ".vellum-0123456789abcdef.tmp";
  std::ofstream(leftover) << "partial";
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(1));

  std::string output;
  const std::string script = "save " + (folder_ / "link.scene.json").string() + "\nsave " +
                             (folder_ / "private.scene.json").string() + "\n";
  ASSERT_EQ(Run(Script("save.txt", script), output, true), 0) << output;
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.scene.json"));
  EXPECT_NE(ReadText(folder_ / "real/target.scene.json").find("\"kestrove.scene\""), std::string::npos);
  EXPECT_NE(ReadText(folder_ / "private.scene.json").find("\"kestrove.scene\""), std::string::npos);
  EXPECT_EQ(fs::status(folder_ / "private.scene.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(leftover));
  for (const auto& entry : fs::directory_iterator(folder_))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(RunnerInputFile, SavingRefusesWhatIsNotARegularFile) {
  const std::string fifo = (folder_ / "scene.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(folder_ / "scene.folder");
  std::vector<std::pair<std::string, std::string>> cases = {
      {fifo, "a FIFO, not a regular file"},
      {(folder_ / "scene.folder").string(), "a folder, not a file"},
  };
  // As root, a device node like /dev/full, made here with /dev/null's numbers so nothing of the
  // system's is at stake.
  const std::string device = (folder_ / "scene.device").string();
  if (geteuid() == 0 && mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
    cases.push_back({device, "a device, not a regular file"});
  for (const auto& [path, reason] : cases) {
    std::string output;
    EXPECT_EQ(Run(Script("save.txt", "save " + path + "\n"), output, true), 1) << output;
    EXPECT_NE(output.find("save.txt:1: cannot save the scene to " + path + ": " + reason + "\n"), std::string::npos)
        << output;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(folder_ / "scene.folder"));
  if (cases.size() > 2) {
    EXPECT_TRUE(fs::is_character_file(device));
  }
}

}  // namespace
