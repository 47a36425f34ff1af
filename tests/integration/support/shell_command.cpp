/*
 * Builds shell command lines as strings, runs them through a pipe and prepares the scratch plugin
 * root they work on. The guard prefix and the runner's line are only beginnings: a caller appends
 * its own arguments and redirections before running them. RunShellCommand adds to its output,
 * while RunTool clears it first and merges in standard error.
 */
#include "shell_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "catalogue_booted_module.h"
#include "host_control.h"

namespace integration_test {

int RunShellCommand(const std::string& command, std::string& output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  // The pipe is read to its end first, so a command with much output cannot block while pclose
  // waits for it.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunTool(const std::string& command, std::string& output) {
  output.clear();
  return RunShellCommand(command + " 2>&1", output);
}

std::string RunnerCommandLine(const std::filesystem::path& workingDir, const std::string& pluginRoot) {
  return "cd '" + workingDir.string() + "' && env -u KESTROVE_CATALOGUE_KEY_FILE -u KESTROVE_UPDATE_SERVER '" +
         KESTROVE_RUNNER + "' --plugin-root '" + pluginRoot + "'";
}

void LinkBuiltModule(const std::filesystem::path& pluginRoot) {
  const std::filesystem::path built(KESTROVE_PLUGIN_ROOT);
  std::filesystem::create_symlink(built / "kestrove.so", pluginRoot / "kestrove.so");
  std::filesystem::create_directory_symlink(built / "res", pluginRoot / "res");
}

void RunnerScratchTest::SetUp() {
  cinema_test::Host::Reset();
  root_ = std::filesystem::temp_directory_path() / (name_ + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root_);
  MakeSamplePluginRoot(root_ / "plugin");
}

void RunnerScratchTest::TearDown() {
  cinema_test::Host::Reset();
  std::filesystem::remove_all(root_);
}

#if defined(__SANITIZE_ADDRESS__)
#define KESTROVE_TESTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVE_TESTS_UNDER_ASAN 1
#endif
#endif

std::string GuardedCommandPrefix() {
#ifdef KESTROVE_TESTS_UNDER_ASAN
  // Options already set are kept: detect_leaks=0 becomes detect_leaks=0:hard_rss_limit_mb=4000,
  // and an unset variable adds no stray colon.
  return "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=4000 timeout -s KILL 60 ";
#else
  // ulimit -v counts in KiB and binds the shell with everything it starts.
  return "ulimit -v 4000000; timeout -s KILL 60 ";
#endif
}

}  // namespace integration_test
