// The runner's side of the module's report self-test: the folder its host options name, and the
// verdict the runner reads from the result files after the host has ended.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace runner {

// The self-test folder the host options name, read as the module reads its command line: every
// argument (argv[0] too) in order; "-qv_report_test" takes the next argument whatever it holds,
// "-qv_report_test=<folder>" the rest after "=", "-qv_report_scene" consumes its next argument;
// the last folder option wins. A relative folder is made absolute against the working directory.
// Empty when no run is asked for.
std::string SelfTestFolder(const std::vector<std::string>& hostArgs);

// What the runner knows about the run besides the files.
struct SelfTestRun {
  std::string folder;  // absolute, as SelfTestFolder gives it
  // Result files written before this moment belong to an earlier run.
  std::filesystem::file_time_type start;
  // The wait ended at its limit with the window still open (it was closed as a user would).
  bool windowStopped = false;
  int limitSeconds = 0;
};

// Reads "report_test.txt" and, when it holds "PASS  window: the Report Builder opens on the scene",
// "dialog_test.txt" from the run's folder. Writes each "FAIL  " line with its file's name and each
// verdict to `err`. A file fails when it is missing or older than the run's start, does not end in
// a blank line and a verdict ("ALL PASSED" or "<n> FAILURE(S)"), holds another number of "FAIL  "
// lines than its verdict says, or its verdict says failures; a stopped window fails with the last
// line of "dialog_progress.txt". True when nothing failed: then "report self-test: ALL PASSED
// (<folder>)" goes to `out`.
bool CheckSelfTestVerdict(const SelfTestRun& run, std::FILE* out, std::FILE* err);

}  // namespace runner
