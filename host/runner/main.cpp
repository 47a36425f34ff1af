// The host runner: loads the module from a plugin root the way the host does (dlopen, c4d_main),
// drives start-up, the command line, main-thread jobs, the clock, menu commands and shutdown, and
// prints the console and every message box. While the module has background work (a thread it
// started through the host) the host stays up, as the real one does while a person works.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host_control.h"

namespace {

constexpr const char* kModuleFile = "kestrove.so";
constexpr int kDefaultWaitLimitSeconds = 120;
// How often the waiting host looks at its queue; the clock advances by the time that really passed.
constexpr auto kPumpInterval = std::chrono::milliseconds(20);

void Usage() {
  std::fprintf(stderr,
               "usage: kestrove_runner --plugin-root DIR [--scene FILE] [--command NAME|ID]... [--wait-limit SECONDS]\n"
               "                       [host options passed to the module...]\n"
               "  --command     runs a menu command once the host has started, e.g. \"Force Database Update\"\n"
               "  --wait-limit  how long the host stays up for the module's background work (default %d s)\n",
               kDefaultWaitLimitSeconds);
}

// A whole number of seconds from 0 to one day; false for anything else.
bool ParseSeconds(const char* text, int& seconds) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 86400) return false;
  seconds = static_cast<int>(value);
  return true;
}

// Prints the message boxes shown since the last call, as the user would read them.
void PrintNewMessages(size_t& shown) {
  const auto records = cinema_test::Modals::Records();
  for (; shown < records.size(); ++shown) std::printf("[message box] %s\n", records[shown].text.c_str());
  std::fflush(stdout);
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The host's main loop: runs what the module posted, and while the module has threads running
// keeps pumping jobs and advancing the clock until they end or `limitSeconds` have passed.
void RunUntilIdle(int limitSeconds, size_t& shownMessages) {
  using cinema_test::Host;
  using Clock = std::chrono::steady_clock;
  while (Host::Pump() > 0) {
  }
  PrintNewMessages(shownMessages);
  std::vector<std::string> running = Host::RunningThreadNames();
  if (running.empty()) return;
  const auto start = Clock::now();
  auto last = start;
  std::vector<std::string> announced;
  while (!running.empty()) {
    if (running != announced) {
      std::printf("Waiting up to %d s for background work to finish: %s\n", limitSeconds, JoinNames(running).c_str());
      std::fflush(stdout);
      announced = running;
    }
    if (Clock::now() - start >= std::chrono::seconds(limitSeconds)) {
      std::printf("Background work still running after %d s, ending the host: %s\n", limitSeconds,
                  JoinNames(running).c_str());
      std::fflush(stdout);
      return;
    }
    std::this_thread::sleep_for(kPumpInterval);
    const auto now = Clock::now();
    Host::Advance(static_cast<cinema::Int32>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count()));
    last = now;
    while (Host::Pump() > 0) {
    }
    PrintNewMessages(shownMessages);
    running = Host::RunningThreadNames();
  }
  // Jobs the work posted right before it ended.
  while (Host::Pump() > 0) {
  }
  PrintNewMessages(shownMessages);
}

// The id of a registered command given by its menu name or its id; 0 when none matches.
cinema::Int32 FindCommand(const std::string& nameOrId) {
  for (const auto& record : cinema_test::Host::Registrations()) {
    if (record.kind != "command") continue;
    if (record.name == nameOrId || std::to_string(record.id) == nameOrId) return record.id;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  std::string scene;
  std::vector<std::string> commands;
  int waitLimit = kDefaultWaitLimitSeconds;
  std::vector<std::string> hostArgs;
  hostArgs.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plugin-root") == 0 && i + 1 < argc) {
      root = argv[++i];
    } else if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc) {
      scene = argv[++i];
    } else if (std::strcmp(argv[i], "--command") == 0 && i + 1 < argc) {
      commands.push_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--wait-limit") == 0 && i + 1 < argc) {
      if (!ParseSeconds(argv[++i], waitLimit)) {
        std::fprintf(stderr, "--wait-limit takes a whole number of seconds from 0 to 86400, not \"%s\"\n", argv[i]);
        return 2;
      }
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
  size_t shownMessages = 0;
  RunUntilIdle(waitLimit, shownMessages);
  bool commandsRan = true;
  for (const std::string& name : commands) {
    if (!started) break;
    // A person picks the command from the menu once the host has settled.
    const cinema::Int32 id = FindCommand(name);
    if (id == 0) {
      std::fprintf(stderr, "no command named %s\n", name.c_str());
      commandsRan = false;
      continue;
    }
    std::printf("Running command %s\n", name.c_str());
    std::fflush(stdout);
    if (!cinema::CallCommand(id)) {
      std::fprintf(stderr, "command %s did not run\n", name.c_str());
      commandsRan = false;
    }
    PrintNewMessages(shownMessages);
    RunUntilIdle(waitLimit, shownMessages);
  }
  Host::Shutdown(entry);
  // Free the host's nodes (their node data lives in the module) before the module goes.
  Host::Reset();
  dlclose(module);
  if (!started) std::fprintf(stderr, "the module did not start\n");
  return started && sceneLoaded && commandsRan ? 0 : 1;
}
