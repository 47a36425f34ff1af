// The module loaded with dlopen and booted as the host boots it, on a plugin root of the test's own:
// the built module and its resources linked in, the sample catalogue installed as a plain file, so
// catalogue projectors resolve. Each test gets a fresh root under the temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_control.h"

class CatalogueBootedModule : public ::testing::Test {
 protected:
  // `rootName` names the plugin root's folder (the process id is appended).
  explicit CatalogueBootedModule(std::string rootName) : rootName_(std::move(rootName)) {}
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path root_;
  void* handle_ = nullptr;
  cinema_test::EntryPoint entry_ = nullptr;

 private:
  std::string rootName_;
};
