// The built module loaded from the plugin root with dlopen and booted as the host boots it, with a
// scratch folder for the test's files. Tests that drive the module through the host derive from it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_control.h"

namespace integration_test {

class BootedModuleTest : public ::testing::Test {
 protected:
  // `scratchName` names the scratch folder below the temporary folder (the process id is appended).
  explicit BootedModuleTest(std::string scratchName) : scratchName_(std::move(scratchName)) {}
  // Resets the host, loads and boots the module, makes the scratch folder.
  void SetUp() override;
  // Ends the module, frees the host's nodes (their node data lives in the module) before the module
  // is unloaded, and removes the scratch folder.
  void TearDown() override;

  // Saves `made` (and frees it) as `fileName` in the scratch folder, then opens that file as the
  // active document with its first object selected, as a user reopens a saved scene; the opened
  // document (the caller frees it), or null when the save or the load fails.
  cinema::BaseDocument* SaveAndReopen(cinema::BaseDocument* made, const std::string& fileName);

  void* handle_ = nullptr;
  cinema_test::EntryPoint entry_ = nullptr;
  std::filesystem::path folder_;

 private:
  std::string scratchName_;
};

}  // namespace integration_test
