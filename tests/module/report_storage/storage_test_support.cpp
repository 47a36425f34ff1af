// Scratch folders, file helpers and command runs for the report storage tests.
#include "storage_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace storage_test {

// Gives the storage tests their folders, whole-file reads and writes, and a way to run a command
// and capture what it prints. Scratch folders carry the process id, so test processes running side
// by side don't delete each other's files; asking again for the same name in one process empties
// that folder.
std::filesystem::path ScratchFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("kestrove-report-storage-" + std::to_string(::getpid())) / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::filesystem::path OutputFolder() {
  const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "report_storage";
  std::filesystem::create_directories(folder);
  return folder;
}

// Binary mode keeps the bytes unchanged. A file that can't be opened reads as an empty string, the
// same as an empty file.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  // pclose waits for the shell and returns a wait status, which must be unpacked to get the exit
  // code. A command ended by a signal gives -1, like a pipe that could not be opened.
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace storage_test
