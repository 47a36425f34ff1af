// Child tests: this program started with posix_spawn for one of its tests, and waited for.
#include "child_test_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

// Children run the same executable with a filter that picks one test, take their inputs from
// environment variables and write to a log file. The pid from the spawn goes to the waiting or
// killing functions; waiting for readiness leaves the child unreaped, so a later wait must still
// collect it.
extern char** environ;

namespace update_test {

pid_t SpawnChildTest(const std::string& test, const std::map<std::string, std::string>& overrides,
                     const std::filesystem::path& log) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    // Drops inherited entries that are overridden, so the child never sees two values for one
    // name: with an override for A, "A=1" is cut to "A" and skipped.
    if (!overrides.count(variable.substr(0, variable.find('=')))) variables.push_back(variable);
  }
  for (const auto& [name, value] : overrides) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers reach into the strings of variables, which must stay unchanged until the spawn.
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=" + test;
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::string brief = "--gtest_brief=1";
  char* argv[] = {self.data(), filter.data(), disabled.data(), brief.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the open of the log: stderr then shares its file offset, so the two streams do not
  // overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(failed, 0) << test;
  return failed == 0 ? pid : -1;
}

int WaitForChild(pid_t child, int* signal) {
  if (signal) *signal = 0;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (signal && WIFSIGNALED(status)) *signal = WTERMSIG(status);
  // A child ended by a signal also gives -1, as a failed wait does; only the signal output tells
  // them apart.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForChildReady(pid_t child, const std::filesystem::path& ready, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(ready)) {
    // Looks whether the child ended without reaping it.
    siginfo_t info{};
    // With WNOHANG, si_pid stays 0 while the child runs. Once it has ended, the file is looked for
    // again, as it may have appeared just before the exit.
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == child)
      return std::filesystem::exists(ready);
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void KillChild(pid_t child) {
  ::kill(child, SIGKILL);
  WaitForChild(child);
}

std::string ChildParameter(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace update_test
