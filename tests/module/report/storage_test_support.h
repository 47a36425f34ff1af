// Shared helpers of the report storage tests: scratch and output folders, whole-file reads and
// running a command-line checker.
#pragma once

#include <filesystem>
#include <string>

#include "report_test_support.h"

namespace storage_test {

// Scratch folders and whole-file reads and writes are the report tests' own.
using report_test::ReadFile;
using report_test::ScratchFolder;
using report_test::WriteFile;

// Folder below KESTROVE_TEST_OUTPUT_DIR for files people look at; created on demand.
std::filesystem::path OutputFolder();

// Runs a shell command; returns its exit status and puts standard output and error in `output`.
int RunCommand(const std::string& command, std::string& output);

}  // namespace storage_test
