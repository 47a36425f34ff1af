// Fuzz target: any bytes as a command line for the self-test options. The first byte chooses how many
// of the arguments the count covers; the rest splits at NUL bytes into arguments, a lone 0x01 byte
// standing for a null pointer. The parse must read nothing past the count, start no run before the
// host has started, and keep only values that stand on the command line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_builder_command.h"

namespace {

// True when `value` is one of the first `count` arguments, or what follows "option=" in one of them.
bool OnCommandLine(const std::string& value, std::string_view option, const std::vector<char*>& args, int count) {
  for (int i = 0; i < count; ++i) {
    if (!args[i]) continue;
    const std::string_view arg(args[i]);
    if (arg == value) return true;
    if (arg.size() > option.size() && arg.substr(0, option.size()) == option && arg[option.size()] == '=' &&
        arg.substr(option.size() + 1) == value)
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<std::string> pieces(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<char*> args;
  for (std::string& piece : pieces) args.push_back(piece == "\x01" ? nullptr : piece.data());
  // Shorter counts leave arguments behind the count that must not be read; -1 reads nothing.
  const int count = static_cast<int>(args.size()) - static_cast<int>(data[0] % (args.size() + 2));
  args.push_back(nullptr);

  cinema::ResetReportTestOptions();
  const bool pending = cinema::ParseReportTestOptions(count, args.data());
  const cinema::ReportTestOptions& read = cinema::GetReportTestOptions();
  const int covered = count < 0 ? 0 : count;
  bool renderNamed = false;
  for (int i = 0; i < covered; ++i) renderNamed |= args[i] && std::string_view(args[i]) == "-qv_report_render";

  if (pending != !read.folder.empty()) std::abort();
  if (read.hostStarted || !cinema::GetLastReportTestRun().folder.empty()) std::abort();  // no run started
  if (read.render && !renderNamed) std::abort();
  if (!read.folder.empty() && !OnCommandLine(read.folder, "-qv_report_test", args, covered)) std::abort();
  if (!read.scene.empty() && !OnCommandLine(read.scene, "-qv_report_scene", args, covered)) std::abort();
  return 0;
}
