// An install in another process: a child test (child_test_process.h) that installs a download over
// an installed pair, after the folder's repair as a start does or not, as this user or another, and
// can stop as one of the install's steps starts, for ever or for a while.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "update/catalogue_install.h"

namespace update_test {

struct InstallChildRun {
  std::filesystem::path download;  // the folder holding projectors.db.enc and projectors.manifest
  std::filesystem::path catalogue;
  std::filesystem::path manifest;
  bool repairFirst = false;  // the catalogue folder's repair runs before the install
  // The step the install stops at, having made the file `ready`: for ever with `stopFor` "forever",
  // else for `stopFor` milliseconds before it goes on.
  std::optional<vellum_core::InstallStep> stopAt;
  std::string stopFor = "forever";
  std::filesystem::path ready;
  // The user (and group) the install runs as, when not this process's: the child becomes that user
  // first (only a root parent can ask it).
  std::optional<uid_t> asUser;
};

// Starts the install; its output goes to `log`. The process id, or -1. The child exits with 0 when the
// install succeeded.
pid_t SpawnInstallChild(const InstallChildRun& run, const std::filesystem::path& log);

// Starts the install and returns once it stopped at `run.stopAt` (waiting up to 60 s): the process id,
// or -1 when it ended or timed out first (it is then killed and reaped, a test failure added with
// its log).
pid_t SpawnStoppedInstallChild(const InstallChildRun& run, const std::filesystem::path& log);

}  // namespace update_test
