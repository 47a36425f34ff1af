/*
 * Builds a private plugin root holding the built module and a sample catalogue, then loads and
 * boots the module from there. The root must exist before the plugin path is set and the module
 * loaded; tear-down shuts the module down, resets the host, unloads and deletes the root. The
 * document fixture adds an active empty document on top.
 */
#include "catalogue_booted_module.h"
#include "module_ids.h"

#include <dlfcn.h>
#include <unistd.h>

#include "sample_catalogue.h"
#include "shell_command.h"

namespace fs = std::filesystem;
using namespace cinema;
using cinema_test::Dialogs;
using cinema_test::Host;

void MakeSamplePluginRoot(const fs::path& pluginDir) {
  const fs::path db = pluginDir / "modules/vellum_core/data/db/projectors.db.enc";
  fs::create_directories(db.parent_path());
  integration_test::LinkBuiltModule(pluginDir);
  std::string error;
  ASSERT_TRUE(catalogue_maker::WriteSampleCatalogue(db, {}, &error)) << error;
}

void CatalogueBootedModule::SetUp() {
  Host::Reset();
  root_ = fs::temp_directory_path() / (rootName_ + "_" + std::to_string(::getpid()));
  fs::remove_all(root_);
  MakeSamplePluginRoot(root_);
  // A failed ASSERT in the helper returns only from the helper, so set-up has to stop here itself.
  if (HasFatalFailure()) return;
  Host::SetPluginPath(root_.string());
  handle_ = dlopen((root_ / "kestrove.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle_, nullptr) << dlerror();
  entry_ = reinterpret_cast<cinema_test::EntryPoint>(dlsym(handle_, "c4d_main"));
  ASSERT_NE(entry_, nullptr);
  ASSERT_TRUE(Host::Boot(entry_, {"host"}));
}

void CatalogueBootedModule::TearDown() {
  // gtest runs TearDown even after a fatal failure in SetUp, hence the null checks here and on
  // handle_.
  if (entry_) Host::Shutdown(entry_);
  Host::Reset();
  if (handle_) dlclose(handle_);
  fs::remove_all(root_);
}

void DocumentBootedModule::SetUp() {
  CatalogueBootedModule::SetUp();
  doc_ = BaseDocument::Alloc();
  InsertBaseDocument(doc_);
  SetActiveDocument(doc_);
}

void DocumentBootedModule::TearDown() {
  // Closed while the module, whose code may serve the dialog, is still loaded.
  if (GeDialog* dialog = Dialogs::Find(dialogId_)) dialog->Close();
  CatalogueBootedModule::TearDown();
}

BaseObject* DocumentBootedModule::AddProjector(const std::string& name, Int32 mode) {
  constexpr Int32 kCustomModeParameter = 5000;
  BaseObject* op = BaseObject::Alloc(integration_test::kProjector);
  op->SetName(String(name));
  op->GetDataInstance()->SetInt32(kCustomModeParameter, mode);
  doc_->InsertObject(op);
  return op;
}
