// The host runner: loads the module from a plugin root the way the host does (dlopen, c4d_main),
// drives start-up, the command line, main-thread jobs and shutdown, and prints the console.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host_control.h"

namespace {

constexpr const char* kModuleFile = "kestrove.so";

void Usage() {
  std::fprintf(stderr, "usage: kestrove_runner --plugin-root DIR [--scene FILE] [host options passed to the module...]\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  std::string scene;
  std::vector<std::string> hostArgs;
  hostArgs.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plugin-root") == 0 && i + 1 < argc) {
      root = argv[++i];
    } else if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc) {
      scene = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0) {
      Usage();
      return 0;
    } else {
      hostArgs.push_back(argv[i]);
    }
  }
  if (root.empty()) {
    Usage();
    return 2;
  }
  std::error_code ec;
  const auto absolute = std::filesystem::weakly_canonical(root, ec);
  if (!ec) root = absolute.string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();

  using cinema_test::Host;
  Host::Reset();
  Host::SetConsoleEcho(true);
  Host::SetPluginPath(root);

  const std::string modulePath = root + "/" + kModuleFile;
  void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "cannot load %s: %s\n", modulePath.c_str(), dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<cinema_test::EntryPoint>(dlsym(module, "c4d_main"));
  if (!entry) {
    std::fprintf(stderr, "%s has no c4d_main\n", modulePath.c_str());
    dlclose(module);
    return 1;
  }

  const bool started = Host::Boot(entry, hostArgs);
  bool sceneLoaded = true;
  if (started && !scene.empty()) {
    // The user opens a scene once the host has started.
    cinema::String error;
    cinema::BaseDocument* doc = cinema::LoadDocument(cinema::Filename(scene), 3, nullptr, &error);
    if (doc) {
      cinema::InsertBaseDocument(doc);
      cinema::SetActiveDocument(doc);
      int objects = 0;
      for (cinema::BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) ++objects;
      std::printf("Opened scene %s (%d top-level objects)\n", scene.c_str(), objects);
    } else {
      std::fprintf(stderr, "cannot open scene %s: %s\n", scene.c_str(), error.ToUtf8().c_str());
      sceneLoaded = false;
    }
  }
  // The host's main loop: run what the module posted until nothing is left.
  while (Host::Pump() > 0) {
  }
  Host::Shutdown(entry);
  // Free the host's nodes (their node data lives in the module) before the module goes.
  Host::Reset();
  dlclose(module);
  if (!started) std::fprintf(stderr, "the module did not start\n");
  return started && sceneLoaded ? 0 : 1;
}
