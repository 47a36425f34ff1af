// The stand-in's one process-wide state and the internal helpers every area uses: the event log,
// the fault registry, the clock and the node tables. Internal to host/src.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cinema/cinema.h"
#include "host_control.h"

namespace cinema::host {

struct ObjectPluginEntry {
  Int32 id = 0;
  String name;
  Int32 info = 0;
  DataAllocator alloc = nullptr;
  String description;
  Int32 diskLevel = 0;
  std::string kind;
};

struct RamDiskStore {
  UInt64 generation = 0;
  std::map<std::string, std::vector<unsigned char>> files;
};

struct State {
  std::recursive_mutex mutex;  // registry, documents, world data, node table

  // Event log.
  std::mutex logMutex;
  std::vector<cinema_test::LogEntry> log;
  long long seq = 0;
  bool echo = false;

  // Faults.
  std::mutex faultMutex;
  struct Arm { int nth = 1; int count = 1; };
  std::map<std::string, Arm> faults;
  std::map<std::string, int> hits;

  // Clock and threads.
  std::atomic<Int64> clockMs{0};
  // Real-time mode (Host::SetRealTimeClock): the clock follows the monotonic clock plus this offset.
  std::atomic<bool> realClock{false};
  std::atomic<Int64> realOffsetMs{0};
  std::thread::id mainThread;
  std::mutex jobMutex;
  std::deque<std::function<void()>> jobs;

  // One-shot timers, ordered by (due time on the 64-bit clock, creation number).
  std::mutex timerMutex;
  std::map<std::pair<Int64, UInt64>, std::function<void()>> timers;
  std::map<UInt64, Int64> timerDue;  // pending timer id -> due time
  UInt64 nextTimerId = 1;
  int firedTimers = 0;
  std::vector<cinema_test::TimerRecord> createdTimers;  // since Reset, in creation order

  // Input timeline: intervals [from, until) in which the left mouse button is down.
  std::mutex inputMutex;
  std::vector<std::pair<Int64, Int64>> leftButtonDown;
  struct QualifierSpan { Int64 from = 0, until = 0; Int32 bits = 0; };
  std::vector<QualifierSpan> qualifiersHeld;
  struct PointerPoint { Int64 from = 0; Float x = 0, y = 0; };
  std::vector<PointerPoint> pointer;  // in time order of `from`
  int inputReads = 0;

  // DrawViews calls (flags, in order; guarded by inputMutex).
  std::vector<Int32> drawViewsCalls;

  // Registry.
  int registrationAttempts = 0;
  std::vector<cinema_test::RegistrationRecord> registrations;
  std::map<Int32, ObjectPluginEntry> nodePlugins;
  std::map<Int32, String> descriptions;
  std::vector<std::unique_ptr<CommandData>> commands;
  std::map<Int32, CommandData*> commandsById;  // the registered commands above, by id
  std::vector<std::unique_ptr<ToolData>> tools;
  std::map<Int32, ToolData*> toolsById;  // the registered tools above, by id
  Int32 activeTool = 0;                   // Tools::SetActive; 0 for none
  std::map<Int32, BaseContainer> toolSettings;  // one settings container per tool id, made on first use
  std::vector<std::unique_ptr<CustomGuiData>> customGuis;
  std::map<Int32, CustomDataTypeClass*> customTypes;
  std::map<Int32, BaseList2D*> preferencePages;

  // Nodes and documents.
  UInt64 nextSerial = 1;
  UInt64 nextGuid = 0x5eed000000000001ull;
  std::map<UInt64, BaseList2D*> liveNodes;
  BaseDocument* firstDocument = nullptr;
  BaseDocument* activeDocument = nullptr;

  // World data.
  std::map<Int32, BaseContainer> worldPluginData;
  bool worldKeepsNone = false;
  // World preferences (GetWorldContainerInstance): made with the defaults on first use.
  BaseContainer worldPrefs;
  bool worldPrefsMade = false;
  bool worldPrefsMissing = false;

  // Files.
  std::string pluginPath;
  std::map<Int32, std::string> hostFolders;  // GeGetHostFolder by kind (test-set)
  std::set<std::string> unreadableFileTimes;
  std::mutex ramDiskMutex;
  std::map<std::string, RamDiskStore> ramDisks;
  UInt64 nextRamDiskGeneration = 1;

  // Pictures.
  std::atomic<long long> liveBitmaps{0};
  std::atomic<long long> liveClipMaps{0};
  std::atomic<long long> outOfBoundsPixelWrites{0};
};

State& GetState();

// Consults the fault registry: true when this hit of the site must fail.
bool FaultHit(const std::string& site);
// Consults the allocation fault sites of one kind: "<kind>" and "<kind>:<type>", both on every call
// (so each site's hit count stays exact); true when either must fail.
bool AllocFaultHit(const std::string& kind, Int32 type);
// The live node with this serial, with the rules of a link: null for serial 0, a freed node, a node
// in another document than `doc` (when given) or not an instance of `instanceOf` (when not 0).
BaseList2D* ResolveSerial(UInt64 serial, const BaseDocument* doc = nullptr, Int32 instanceOf = 0);
// The host's InExclude class (1009290).
CustomDataTypeClass* HostInExcludeClass();
// Appends to the event log.
void LogEvent(const std::string& kind, const std::string& text, Int32 id = 0);
Int32 NowMs();
// The 64-bit clock now: in real-time mode first brought up to the monotonic clock (it never goes back).
Int64 ClockNow();

// Registers the host's own custom data types (gradient); called at start and after Reset.
void RegisterHostCustomTypes();
CustomDataTypeClass* HostGradientClass();
// Frees every document and page node (node data destructors run).
void FreeAllNodes();
// Drops every RAM disk's files.
void ClearRamDisks();
// Back to the default font folders and mode, and to the dark interface theme.
void ResetFonts();
void ResetGuiColours();
// An interface colour of the current theme (0..255); false for an unknown id. No fault site.
bool GuiColour(Int32 id, Int32& r, Int32& g, Int32& b);
// Largest description data file read (our bound): the module's files are a few KiB of JSON, so a
// larger one is no description of ours and is refused before it is read.
inline constexpr Int64 kMaxDescriptionFileBytes = Int64(1) << 20;
// The description resource of a plugin id or name, loaded from the module's data file
// "res/description/<name>.json" under the plugin path. A missing file gives no elements (true); a
// folder, FIFO, device or file over kMaxDescriptionFileBytes in its place is refused at once with the
// console line "[description refused] <path>: <reason>" (false), as is a file that does not parse.
Bool LoadDescriptionData(const String& name, std::vector<Description::Element>& out);

// Cancels every timer, forgets the input script and the DrawViews calls (for Host::Reset).
void ResetTimers();
void ResetInput();
// Fires the earliest timer due at or before `until` (the clock moves forward to its due time);
// false when none is due. Main thread.
bool FireNextTimer(Int64 until);

// Forget the modal records, scripted answers and configuration variables (for Host::Reset).
void ResetModals();
// Back to the default build priority and no worker threads (for Host::Reset; evaluation.cpp).
void ResetEvaluation();
void ResetFileSelects();
void ResetConfig();
// Back to the sequential ParallelFor and no break threads (for Host::Reset; parallel_for.cpp).
void ResetParallelFor();
// Viewport settings of the test control (host/src/documents/viewport_driver.cpp).
void ResetViewport();

// Render settings write record (test control RenderSettings::Writes; render_settings.cpp).
// Records one write of a marked container (BaseContainer's write record), unless the calling
// thread is inside a HostWriteScope. Thread-safe.
void RecordRenderSettingsWrite(UInt64 renderData, Int32 parent, Int32 key);
void ResetRenderSettingsWrites();
// While one lives on a thread, that thread's writes are the host's own and are not recorded
// (scene loading, clones).
class HostWriteScope {
 public:
  HostWriteScope();
  ~HostWriteScope();
  HostWriteScope(const HostWriteScope&) = delete;
  HostWriteScope& operator=(const HostWriteScope&) = delete;
};

}  // namespace cinema::host
