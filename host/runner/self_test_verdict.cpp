// Reads the report self-test's result files after the host has ended (self_test_verdict.h).
#include "self_test_verdict.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace runner {

namespace {

constexpr const char* kFolderOption = "-qv_report_test";
constexpr const char* kSceneOption = "-qv_report_scene";
constexpr const char* kWindowOpened = "PASS  window: the Report Builder opens on the scene";

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The lines of a text split at line feeds; a final line feed ends the last line.
std::vector<std::string> SplitLines(const std::string& text) {
  // "a\n\nb\n" gives "a", "" and "b"; an empty text gives no lines at all.
  std::vector<std::string> lines;
  std::string line;
  std::istringstream stream(text);
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

// The failure count of a verdict line: 0 for "ALL PASSED", n for "<n> FAILURE(S)" (n at least 1,
// ten digits at most); -1 for anything else.
long long VerdictFailures(const std::string& line) {
  if (line == "ALL PASSED") return 0;
  const std::string suffix = " FAILURE(S)";
  // Requiring text before the suffix also keeps the size subtraction from wrapping below zero.
  if (line.size() <= suffix.size() || line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) return -1;
  const std::string digits = line.substr(0, line.size() - suffix.size());
  // With digits only and at most ten of them, std::stoll can neither throw nor overflow. "3
  // FAILURE(S)" gives 3, while "0 FAILURE(S)" gives -1 because zero failures has its own wording.
  if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  const long long count = std::stoll(digits);
  return count > 0 ? count : -1;
}

bool ReadFile(const std::filesystem::path& path, std::string& text) {
  // Binary mode leaves the bytes as written, so a carriage return would stay in its line and keep
  // a verdict from matching.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

// Checks one result file; `text` receives its contents. False when it fails.
bool CheckResultFile(const SelfTestRun& run, const char* name, std::string& text, std::FILE* err) {
  const std::filesystem::path path = std::filesystem::path(run.folder) / name;
  std::error_code ec;
  // The error_code overload reports a missing file through ec instead of throwing.
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec || !ReadFile(path, text)) {
    std::fprintf(err, "%s: missing (%s)\n", name, path.c_str());
    return false;
  }
  if (written < run.start) {
    std::fprintf(err, "%s: older than this run (%s)\n", name, path.c_str());
    return false;
  }
  const std::vector<std::string> lines = SplitLines(text);
  long long failLines = 0;
  // FAIL lines are printed before the verdict is examined, so they reach err even when the file
  // turns out to be cut short.
  for (const std::string& line : lines) {
    if (!StartsWith(line, "FAIL  ")) continue;
    ++failLines;
    std::fprintf(err, "%s: %s\n", name, line.c_str());
  }
  // The ending must be "\n\nALL PASSED\n" or the same with a failure count. The final line feed
  // shows that the last line was written out whole, and the size test guards the access to the
  // line before it.
  const bool endsInVerdict = !text.empty() && text.back() == '\n' && lines.size() >= 2 &&
                             lines[lines.size() - 2].empty() && VerdictFailures(lines.back()) >= 0;
  if (!endsInVerdict) {
    std::fprintf(err, "%s: does not end in a verdict\n", name);
    return false;
  }
  const long long failures = VerdictFailures(lines.back());
  std::fprintf(err, "%s: %s\n", name, lines.back().c_str());
  // The count is a cross-check: two FAIL lines under "3 FAILURE(S)" fail here with a message of
  // their own.
  if (failures != failLines) {
    std::fprintf(err, "%s: %lld FAIL line(s), but the verdict says %lld\n", name, failLines, failures);
    return false;
  }
  return failures == 0;
}

}  // namespace

std::string SelfTestFolder(const std::vector<std::string>& hostArgs) {
  const std::string folderPrefix = std::string(kFolderOption) + "=";
  const std::string scenePrefix = std::string(kSceneOption) + "=";
  std::string folder;
  for (size_t i = 0; i < hostArgs.size(); ++i) {
    const std::string& arg = hostArgs[i];
    if (arg == kFolderOption) {
      // Advancing i swallows the value, so a folder that looks like an option is not read as one.
      // As the last argument, the option leaves an earlier folder in place.
      if (i + 1 < hostArgs.size()) folder = hostArgs[++i];
    } else if (StartsWith(arg, folderPrefix)) {
      // Nothing after "=" sets an empty folder, which cancels one named earlier.
      folder = arg.substr(folderPrefix.size());
    } else if (arg == kSceneOption) {
      // The scene's value is skipped so that it cannot be mistaken for the folder option.
      if (i + 1 < hostArgs.size()) ++i;
    }
  }
  if (folder.empty()) return folder;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  // Normalising works on the text alone: "out/../x" under /w becomes /w/x. If no absolute path can
  // be formed, the folder is returned as given.
  return ec ? folder : absolute.lexically_normal().string();
}

bool CheckSelfTestVerdict(const SelfTestRun& run, std::FILE* out, std::FILE* err) {
  std::string report;
  bool passed = CheckResultFile(run, "report_test.txt", report, err);
  const bool windowOpened = report.find(std::string(kWindowOpened) + "\n") != std::string::npos;
  if (windowOpened) {
    std::string dialog;
    // The call stands left of && so that the dialog file is checked and its lines printed even
    // when the report has already failed.
    passed = CheckResultFile(run, "dialog_test.txt", dialog, err) && passed;
  }
  if (run.windowStopped) {
    std::string progress;
    std::vector<std::string> lines;
    // The progress file only feeds the message; if it can't be read, lines stays empty and
    // "(none)" is printed.
    if (ReadFile(std::filesystem::path(run.folder) / "dialog_progress.txt", progress)) lines = SplitLines(progress);
    std::fprintf(err, "report self-test: the window did not finish within %d s; last progress line: %s\n",
                 run.limitSeconds, lines.empty() ? "(none)" : lines.back().c_str());
    // A stopped window fails the run even if both result files passed.
    passed = false;
  }
  if (passed) {
    std::fprintf(out, "report self-test: ALL PASSED (%s)\n", run.folder.c_str());
  } else {
    std::fprintf(err, "report self-test: FAILED (%s)\n", run.folder.c_str());
  }
  std::fflush(out);
  std::fflush(err);
  return passed;
}

}  // namespace runner
