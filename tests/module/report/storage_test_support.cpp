// The output folder and command runs of the report storage tests.
#include "storage_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

namespace storage_test {

// Gives the storage tests a lasting output folder and a way to run shell commands and read what
// they print.
std::filesystem::path OutputFolder() {
  const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "report_storage";
  std::filesystem::create_directories(folder);
  return folder;
}

int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  const int status = ::pclose(pipe);
  // A shell ended by a signal has no exit status and gives -1, like a failed popen; real statuses
  // are 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace storage_test
