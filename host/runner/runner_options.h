// The runner's command line: its own options, and every other argument as the host's options.
#pragma once

#include <string>
#include <vector>

namespace runner {

constexpr int kDefaultWaitLimitSeconds = 120;

struct RunnerOptions {
  std::string root;                   // --plugin-root
  std::string scene;                  // --scene
  std::string outDir;                 // --output
  std::vector<std::string> commands;  // --command, in order
  std::string inputScript;            // --input
  std::string renderRecord;           // --render-record
  int waitLimit = kDefaultWaitLimitSeconds;  // --wait-limit
  bool help = false;                  // --help
  // Message 1002's argument vector: argv[0] (the runner's path), then every argument that is not
  // the runner's own, in order; an argument with "=" stays one argument.
  std::vector<std::string> hostArgs;
  // Set when an option's value is wrong; the runner then stops with this text.
  std::string error;
};

// Splits the command line. A runner option given last without its value is passed to the host.
RunnerOptions ParseRunnerOptions(int argc, const char* const* argv);

}  // namespace runner
