// Test control of the host stand-in: resets state, boots a module through its entry, drives the
// clock and the main-thread queue, arms faults and reads what the host recorded. Only tests and the
// runner use it; module code never includes it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cinema/cinema.h"

namespace cinema_test {

using cinema::Int32;

// One entry of the host's ordered event log.
struct LogEntry {
  long long seq = 0;
  Int32 timeMs = 0;
  bool mainThread = true;
  std::string kind;  // "registration", "console", "job", "formatError", "fatal", "event", "updateUI", ...
  std::string text;
  Int32 id = 0;
};

// One accepted registration, in the order the module made them.
struct RegistrationRecord {
  std::string kind;  // "object", "shader", "icon", "scenehook", "tool", "command", "videopost",
                     // "preference", "description", "customdatatype", "customgui"
  Int32 id = 0;
  std::string name;
  std::string description;  // description resource name, or help line for tools and commands
  Int32 info = 0;
  bool hasIcon = false;
  Int32 iconWidth = 0, iconHeight = 0;
  Int32 priority = 0;
  Int32 diskLevel = 0;
  Int32 parentId = 0, sortId = 0;
};

// Failure injection. A site is a string constant beside the call it breaks, e.g. "Register#4" (the
// 4th registration attempt), "Register:1069639" (the registration of an id), "RamDisk.Create",
// "BaseBitmap.Save", "BaseBitmap.Init", "Job.Post", "Gradient.InitRender", "File.Write".
class Faults {
 public:
  // The nth hit of the site (1-based) and the count-1 hits after it fail.
  static void Arm(const std::string& site, int nth = 1, int count = 1);
  static void Clear();
  // How often a site was consulted.
  static int Hits(const std::string& site);
};

using EntryPoint = Int32 (*)(Int32, void*, void*, void*);

class Host {
 public:
  // Frees documents (node data destructors run), then clears the registry, world data, logs,
  // queues, faults, RAM disks and the clock. The calling thread becomes the main thread.
  static void Reset();

  // Starts a module the way the host does: system start (c4d_main 1), plugin messages 0 and 1,
  // plugin start (2), message 1002 with the arguments, message 450000215. False when the entry
  // refused the system start or the plugin start failed (the later steps are then skipped).
  static bool Boot(EntryPoint entry, const std::vector<std::string>& args = {},
                   Int32 apiVersion = cinema::HOST_API_VERSION);
  // Ends a module: plugin message 1001, then c4d_main 3.
  static void Shutdown(EntryPoint entry);

  // Runs main-thread jobs until none is left (bounded); returns how many ran.
  static int DrainJobs();
  // Drains jobs and fires due work until idle; returns how many jobs ran.
  static int Pump();
  // Advances the virtual clock and runs what became due.
  static void Advance(Int32 ms);
  static void SetClock(Int32 ms);
  // Forces GeIsMainThread's answer for the calling thread (nullopt: the real answer).
  static void SetMainThreadAnswer(std::optional<bool> answer);

  static void SetPluginPath(const std::string& path);
  // World plugin data: the host keeps none (GetWorldPluginData is null even after a set).
  static void SetWorldDataKeepsNone(bool keepsNone);
  // Write time of a file cannot be read.
  static void SetFileTimeUnreadable(const std::string& path, bool unreadable);

  static std::vector<RegistrationRecord> Registrations();
  static std::vector<LogEntry> Log(const std::string& kind = "");
  // Console lines as UTF-8, in order.
  static std::vector<std::string> ConsoleLines();
  static void ClearLog();
  // Echo console lines to standard output as they are written (the runner does).
  static void SetConsoleEcho(bool echo);
  static int CountOf(const std::string& kind);
  // Files of a RAM disk (empty when it does not exist).
  static std::vector<std::string> RamDiskFiles(const std::string& id);
  static bool RamDiskExists(const std::string& id);
};

}  // namespace cinema_test
