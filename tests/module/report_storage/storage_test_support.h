// Shared helpers of the report storage tests: scratch and output folders, whole-file reads and
// running a command-line checker.
#pragma once

#include <filesystem>
#include <string>

namespace storage_test {

// A fresh empty folder for one test's scratch files.
std::filesystem::path ScratchFolder(const std::string& name);

// Folder below KESTROVE_TEST_OUTPUT_DIR for files people look at; created on demand.
std::filesystem::path OutputFolder();

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Runs a shell command; returns its exit status and puts standard output and error in `output`.
int RunCommand(const std::string& command, std::string& output);

}  // namespace storage_test
