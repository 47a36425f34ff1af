// The booted-module fixture of the integration tests.
#include "booted_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
  // The start's background work (the catalogue check) reads the process's environment, which tests
  // change after the boot: it ends first, as the runner waits for it before its commands.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!Host::RunningThreadNames().empty() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(Host::RunningThreadNames(), std::vector<std::string>{}) << "the module's start-up work did not end";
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
