// The texts of a self-test progress file, read back by the tests of the steps that write it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "report_test_support.h"

namespace selftest_test {

// The lines of the folder's "report_progress.txt" without their time stamps ("0.0 s  ").
inline std::vector<std::string> ProgressTexts(const std::filesystem::path& folder) {
  std::vector<std::string> texts;
  for (const std::string& line : report_test::SplitLines(report_test::ReadFile(folder / "report_progress.txt")))
    texts.push_back(line.substr(line.find(" s  ") + 4));
  return texts;
}

}  // namespace selftest_test
