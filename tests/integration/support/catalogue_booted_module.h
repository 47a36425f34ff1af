// The module loaded with dlopen and booted as the host boots it, on a plugin root of the test's own:
// the built module and its resources linked in, the sample catalogue installed as a plain file, so
// catalogue projectors resolve. Each test gets a fresh root under the temporary folder; the panels'
// tests also get an empty active document.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_control.h"

// Makes `pluginDir` a plugin root: the built module and its resources linked in, the sample catalogue
// installed as a plain file. Fails the calling test when the catalogue cannot be written.
void MakeSamplePluginRoot(const std::filesystem::path& pluginDir);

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

// The booted module with an empty active document (doc_) that the tests fill with projector objects;
// the dialog `dialogId` is closed after each test when it is open.
class DocumentBootedModule : public CatalogueBootedModule {
 protected:
  DocumentBootedModule(std::string rootName, cinema::Int32 dialogId)
      : CatalogueBootedModule(std::move(rootName)), dialogId_(dialogId) {}
  void SetUp() override;
  void TearDown() override;
  // Inserts a projector object named `name` with the custom-mode value `mode` and returns it.
  cinema::BaseObject* AddProjector(const std::string& name, cinema::Int32 mode);

  cinema::BaseDocument* doc_ = nullptr;

 private:
  cinema::Int32 dialogId_;
};
