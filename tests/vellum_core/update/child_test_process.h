// Other processes for the tests whose second process runs product code: this test program started
// again for one disabled test of its own (a child test), its parameters in the environment. A fresh
// process holds none of the locks (the allocator's, OpenSSL's, a logger's) that the test process's
// other threads, such as a test server's, may hold at any instant; a forked copy of the test process
// can inherit one held and wait on it for ever. Children that only make system calls may still fork.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

namespace update_test {

// Starts this program for its one test `test` (a full name such as "Suite.DISABLED_Child"; disabled
// tests run), with the environment of this process plus `overrides` (which replace variables of the
// same name), its output and errors going to `log`. The process id, or -1 (a test failure added).
pid_t SpawnChildTest(const std::string& test, const std::map<std::string, std::string>& overrides,
                     const std::filesystem::path& log);

// Reaps `child`: its exit status, or -1 when it did not exit normally; then the signal that ended it
// goes to `signal` when given (0 when it exited).
int WaitForChild(pid_t child, int* signal = nullptr);

// Waits until the file `ready` exists (made by the child when it reached its point): true. False when
// `child` ended first (it is left to WaitForChild) or after `limit`.
bool WaitForChildReady(pid_t child, const std::filesystem::path& ready, std::chrono::seconds limit);

// Kills `child` with SIGKILL and reaps it.
void KillChild(pid_t child);

// In a child test: its parameter `name` from the environment, empty when unset.
std::string ChildParameter(const char* name);

}  // namespace update_test
