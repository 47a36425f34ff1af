// Runs a program as a child process for a benchmark's reference or isolated measurement: wall time
// from spawn to exit, exit status, captured standard output, the child's peak memory and CPU time.
#pragma once

#include <string>
#include <vector>

namespace kestrove_bench {

struct ChildProcessRun {
  double seconds = 0;     // from spawn to exit
  long peakKiB = 0;       // ru_maxrss of the child as wait4 reports it
  double cpuSeconds = 0;  // the child's user plus system time as wait4 reports it
  int status = -1;        // exit code; -1 when it could not start or did not exit normally
  std::string output;     // everything it wrote to standard output
};

// Runs `args` (args[0] looked up on PATH) with standard output captured; standard error is inherited.
ChildProcessRun RunChildProcess(const std::vector<std::string>& args);

}  // namespace kestrove_bench
