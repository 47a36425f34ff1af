// Commands the integration tests run as a person runs them: the built runner from a shell, and the
// PDF tools on what it wrote; and a scratch folder holding a plugin root with the sample catalogue.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace integration_test {

// Runs `command` through the shell and appends what it writes to standard output to `output`
// (the command redirects standard error itself). Returns its exit code, -1 when it did not exit.
int RunShellCommand(const std::string& command, std::string& output);

// The start of a shell command line that stops what follows after a minute or at 4 GB of memory, so
// a runner that waits for ever or reads without end fails its test instead of holding the suite or
// the machine's memory. Under AddressSanitizer, whose shadow takes terabytes of address space, the
// memory bound is the sanitizer's resident-memory limit instead of an address-space limit.
std::string GuardedCommandPrefix();

// A tool's standard output and error in `output` (replaced), and its exit code as above.
int RunTool(const std::string& command, std::string& output);

// The start of the runner's command line as scripts/run gives it: from `workingDir`, with neither a
// catalogue key file nor an update server in the environment, on the plugin root `pluginRoot`.
std::string RunnerCommandLine(const std::filesystem::path& workingDir, const std::string& pluginRoot);

// Links the built module and its resources into `pluginRoot`, as an installation of the module holds
// them, so the runner loads the module from a plugin root of the test's own.
void LinkBuiltModule(const std::filesystem::path& pluginRoot);

// A scratch folder below the temporary folder (`name` and the process id) whose plugin/ holds the
// built module and a sample catalogue, made before each test and removed after it.
class RunnerScratchTest : public ::testing::Test {
 protected:
  explicit RunnerScratchTest(std::string name) : name_(std::move(name)) {}
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path root_;

 private:
  std::string name_;
};

}  // namespace integration_test
