// Splits the runner's command line (runner_options.h).
#include "runner_options.h"

#include <cstdlib>
#include <cstring>

namespace runner {

namespace {

// A whole number of seconds from 0 to one day; false for anything else.
bool ParseSeconds(const char* text, int& seconds) {
  // Text without digits leaves end at text, and trailing characters leave it short of the
  // terminator, so "1.5" fails at the dot. A number too large for long comes back as LONG_MAX,
  // which the range check turns down. On failure seconds keeps its old value.
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 86400) return false;
  seconds = static_cast<int>(value);
  return true;
}

}  // namespace

RunnerOptions ParseRunnerOptions(int argc, const char* const* argv) {
  RunnerOptions options;
  if (argc > 0 && argv[0]) options.hostArgs.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    // A null entry counts as no value. An own option without a value matches none of the branches
    // that need one and lands in hostArgs.
    const bool hasValue = i + 1 < argc && argv[i + 1];
    if (std::strcmp(argv[i], "--plugin-root") == 0 && hasValue) {
      options.root = argv[++i];
    } else if (std::strcmp(argv[i], "--scene") == 0 && hasValue) {
      options.scene = argv[++i];
    } else if (std::strcmp(argv[i], "--output") == 0 && hasValue) {
      options.outDir = argv[++i];
    } else if (std::strcmp(argv[i], "--command") == 0 && hasValue) {
      options.commands.push_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--input") == 0 && hasValue) {
      options.inputScript = argv[++i];
    } else if (std::strcmp(argv[i], "--render-record") == 0 && hasValue) {
      options.renderRecord = argv[++i];
    } else if (std::strcmp(argv[i], "--wait-limit") == 0 && hasValue) {
      // ParseSeconds gets the already advanced entry, so argv[i] in the message is the rejected
      // value; parsing goes on afterwards.
      if (!ParseSeconds(argv[++i], options.waitLimit)) {
        options.error = std::string("--wait-limit takes a whole number of seconds from 0 to 86400, not \"") + argv[i] + "\"";
      }
    } else if (std::strcmp(argv[i], "--help") == 0) {
      options.help = true;
    } else {
      options.hostArgs.push_back(argv[i]);
    }
  }
  return options;
}

}  // namespace runner
