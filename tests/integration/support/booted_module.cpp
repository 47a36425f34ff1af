// The booted-module fixture of the integration tests.
#include "booted_module.h"

#include <dlfcn.h>
#include <unistd.h>

namespace integration_test {

using cinema_test::Host;

void BootedModuleTest::SetUp() {
  Host::Reset();
  Host::SetPluginPath(KESTROVE_PLUGIN_ROOT);
  handle_ = dlopen(KESTROVE_PLUGIN_ROOT "/kestrove.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle_, nullptr) << dlerror();
  entry_ = reinterpret_cast<cinema_test::EntryPoint>(dlsym(handle_, "c4d_main"));
  ASSERT_NE(entry_, nullptr);
  ASSERT_TRUE(Host::Boot(entry_, {"host"}));
  folder_ = std::filesystem::temp_directory_path() / (scratchName_ + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder_);
}

void BootedModuleTest::TearDown() {
  if (entry_) Host::Shutdown(entry_);
  Host::Reset();
  if (handle_) dlclose(handle_);
  std::filesystem::remove_all(folder_);
}

cinema::BaseDocument* BootedModuleTest::SaveAndReopen(cinema::BaseDocument* made, const std::string& fileName) {
  const cinema::Filename path((folder_ / fileName).string());
  const bool saved = cinema::SaveDocument(made, path);
  cinema::KillDocument(made);
  if (!saved) return nullptr;
  cinema::BaseDocument* doc = cinema::LoadDocument(path, 3, nullptr, nullptr);
  if (!doc) return nullptr;
  cinema::InsertBaseDocument(doc);
  cinema::SetActiveDocument(doc);
  if (cinema::BaseObject* first = doc->GetFirstObject()) doc->SetActiveObject(first);
  return doc;
}

}  // namespace integration_test
