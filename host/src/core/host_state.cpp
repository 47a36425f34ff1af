// The process-wide host state, the event log, the fault registry, the clock, main-thread jobs,
// the console and world plugin data, plus the test-control face over them.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "core/address_reuse.h"
#include "core/host_state.h"
#include "documents/viewport_input.h"
#include "core/parameter_trace.h"
#include "gui/gadget_hosting.h"

namespace cinema {
namespace host {

namespace {
// Thread-local, so an override affects only the thread that set it. Host::Reset likewise clears it
// only for its own caller.
thread_local std::optional<bool> mainThreadAnswer;
}

// The first thread to call this counts as the main thread until Host::Reset names its own caller.
// The initialiser must not lead back into GetState, since the static is still being built.
State& GetState() {
  static State* state = [] {
    auto* s = new State();  // never destroyed: module static destructors may still log at exit
    s->mainThread = std::this_thread::get_id();
    s->customTypes[CUSTOMDATATYPE_GRADIENT] = HostGradientClass();
    s->customTypes[CUSTOMDATATYPE_INEXCLUDE_LIST] = HostInExcludeClass();
    return s;
  }();
  return *state;
}

// Counts each call, even for a site that is not armed, so Faults::Hits can report it. Calls nth up
// to nth + count - 1 fail: with nth 2 and count 3 these are calls 2, 3 and 4.
bool FaultHit(const std::string& site) {
  auto& st = GetState();
  std::lock_guard lock(st.faultMutex);
  const int hit = ++st.hits[site];
  auto it = st.faults.find(site);
  if (it == st.faults.end()) return false;
  return hit >= it->second.nth && hit < it->second.nth + it->second.count;
}

bool AllocFaultHit(const std::string& kind, Int32 type) {
  // Both results are taken before they are combined. A direct || would skip the second call after
  // a hit on the first, and the count for the single type would fall behind.
  const bool all = FaultHit(kind);
  const bool one = FaultHit(kind + ":" + std::to_string(type));
  return all || one;
}

namespace {
Int64 MonotonicMs() {
  // The steady clock does not jump when the system time is changed.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Int64 ClockNow() {
  auto& st = GetState();
  if (!st.realClock.load()) return st.clockMs.load();
  const Int64 real = MonotonicMs() + st.realOffsetMs.load();
  Int64 current = st.clockMs.load();
  // Raises the shared clock but never lowers it. A failed exchange reloads current: if this thread
  // wants 120 and another has just stored 130, the loop ends and 130 is returned.
  while (current < real && !st.clockMs.compare_exchange_weak(current, real)) {
  }
  return st.clockMs.load();
}

// Keeps the low 32 bits, so the timer wraps: 2147483648 ms, about 24.8 days, reads as -2147483648.
// Differences over long runs have to allow for that.
Int32 NowMs() { return static_cast<Int32>(static_cast<UInt32>(ClockNow())); }

void LogEvent(const std::string& kind, const std::string& text, Int32 id) {
  auto& st = GetState();
  // Held from numbering to appending, so the log is in order of seq. Clearing the log does not
  // restart the numbers.
  std::lock_guard lock(st.logMutex);
  cinema_test::LogEntry e;
  e.seq = ++st.seq;
  e.timeMs = NowMs();
  e.mainThread = GeIsMainThread();
  e.kind = kind;
  e.text = text;
  e.id = id;
  st.log.push_back(std::move(e));
  if (st.echo && kind == "console") {
    std::cout << text << std::endl;
  }
}

}  // namespace host

// Threads and the clock.

Bool GeIsMainThread() {
  // The override comes first, so a test can make any thread pass for the main thread, or not.
  if (host::mainThreadAnswer) return *host::mainThreadAnswer;
  return std::this_thread::get_id() == host::GetState().mainThread;
}

Bool PostMainThreadJob(std::function<void()> job) {
  // An empty job is refused before the fault site is asked and so does not count as a hit there.
  if (!job || host::FaultHit("Job.Post")) return false;
  auto& st = host::GetState();
  {
    std::lock_guard lock(st.jobMutex);
    st.jobs.push_back(std::move(job));
  }
  host::LogEvent("jobPosted", "", 0);
  return true;
}

Int32 GeGetTimer() { return host::NowMs(); }
Float64 GeGetMilliSeconds() { return static_cast<Float64>(host::ClockNow()); }
void GeSleep(Int32 ms) {
  if (ms <= 0) return;
  auto& st = host::GetState();
  // On the real clock the thread truly waits, and ClockNow then brings the shared value up to
  // date. On the virtual clock the time is just added and nothing waits; timers that became due
  // are not fired here.
  if (st.realClock.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    host::ClockNow();
  } else {
    st.clockMs += ms;
  }
}

// Console.

void ApplicationOutputLine(const String& format, std::initializer_list<ConsoleArg> args) {
  std::u32string out;
  const std::u32string& f = format.Chars();
  auto next = args.begin();
  bool formatError = false;
  for (char32_t c : f) {
    // Each @ takes the next argument. When none is left the @ stays in the text and a format error
    // is logged: "a@b@" with the one argument X prints "aXb@". Surplus arguments are dropped, and
    // an @ inside an argument is not expanded.
    if (c == U'@') {
      if (next != args.end()) {
        out += next->text.Chars();
        ++next;
      } else {
        out.push_back(c);
        formatError = true;
      }
    } else {
      out.push_back(c);
    }
  }
  if (formatError) host::LogEvent("formatError", format.ToUtf8());
  host::LogEvent("console", EncodeUtf8(out));
}

void GePrint(const String& text) { host::LogEvent("console", text.ToUtf8()); }

// World plugin data.

BaseContainer* GetWorldPluginData(Int32 id) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  if (st.worldKeepsNone) return nullptr;
  auto it = st.worldPluginData.find(id);
  return it == st.worldPluginData.end() ? nullptr : &it->second;
}

Bool SetWorldPluginData(Int32 id, const BaseContainer& bc, Bool add) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  // Reports success although nothing is kept, so a caller can notice only by reading the data
  // back.
  if (st.worldKeepsNone) return true;
  auto it = st.worldPluginData.find(id);
  // With add, the given ids are set over the existing container and its other ids stay. Without
  // add, or when nothing is stored yet, the container is taken over whole.
  if (add && it != st.worldPluginData.end()) {
    for (Int32 i = 0; i < bc.GetCount(); ++i) it->second.SetData(bc.GetIndexId(i), *bc.GetIndexData(i));
  } else {
    st.worldPluginData[id] = bc;
  }
  return true;
}

void GeUpdateUI() { host::LogEvent("updateUI", ""); }

BaseContainer* GetWorldContainerInstance() {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  if (st.worldPrefsMissing) return nullptr;
  // The flag limits the defaults to the first use, so later calls do not overwrite values changed
  // through the returned pointer.
  if (!st.worldPrefsMade) {
    st.worldPrefsMade = true;
    st.worldPrefs.SetInt32(WPREF_MAX_VIEWPORT_LIGHTS, 8);
    st.worldPrefs.SetInt32(WPREF_MAX_SHADOW_LIGHTS, 8);
  }
  return &st.worldPrefs;
}

Bool SaveWorldPreferences() {
  // When the preferences are missing the fault site is not asked, so that attempt does not count
  // as a hit. The logged id is 1 for success and 0 for failure.
  const bool saved = GetWorldContainerInstance() && !host::FaultHit("SaveWorldPreferences");
  host::LogEvent("savePrefs", "", saved ? 1 : 0);
  return saved;
}

}  // namespace cinema

namespace cinema_test {

using namespace cinema;

void Faults::Arm(const std::string& site, int nth, int count) {
  auto& st = host::GetState();
  std::lock_guard lock(st.faultMutex);
  st.faults[site] = {nth, count};
  // The count restarts, so nth is relative to the moment of arming and not to earlier calls.
  st.hits[site] = 0;
}

void Faults::Clear() {
  auto& st = host::GetState();
  std::lock_guard lock(st.faultMutex);
  st.faults.clear();
  st.hits.clear();
}

int Faults::Hits(const std::string& site) {
  auto& st = host::GetState();
  std::lock_guard lock(st.faultMutex);
  auto it = st.hits.find(site);
  return it == st.hits.end() ? 0 : it->second;
}

// Makes the calling thread the main thread and returns the host to its starting state. Nodes are
// freed first, while the plugin and custom type tables are still filled.
void Host::Reset() {
  auto& st = host::GetState();
  host::mainThreadAnswer.reset();
  st.mainThread = std::this_thread::get_id();
  host::ResetGadgetHosting();
  host::FreeAllNodes();
  host::ResetAddressReuse();
  {
    std::lock_guard lock(st.jobMutex);
    // Waiting jobs are dropped without being run.
    st.jobs.clear();
  }
  {
    std::lock_guard lock(st.mutex);
    st.registrationAttempts = 0;
    st.registrations.clear();
    st.nodePlugins.clear();
    st.descriptions.clear();
    st.commands.clear();
    st.commandsById.clear();
    st.toolsById.clear();
    st.activeTool = 0;
    st.toolSettings.clear();
    st.tools.clear();
    st.customGuis.clear();
    st.worldPluginData.clear();
    st.customTypes.clear();
    st.worldKeepsNone = false;
    st.worldPrefs = BaseContainer();
    st.worldPrefsMade = false;
    st.worldPrefsMissing = false;
    st.pluginPath.clear();
    st.hostFolders.clear();
    st.unreadableFileTimes.clear();
  }
  host::ResetTimers();
  host::ResetInput();
  host::ClearRamDisks();
  host::ResetFonts();
  host::ResetGuiColours();
  host::ResetModals();
  host::ResetEvaluation();
  host::ResetFileSelects();
  host::ResetConfig();
  host::ResetParallelFor();
  host::ResetViewport();
  host::ResetViewportInput();
  host::ResetRenderSettingsWrites();
  host::ResetParameterTrace();
  st.outOfBoundsPixelWrites = 0;
  // Has to follow the clearing of customTypes above, which removed the host's own types as well.
  host::RegisterHostCustomTypes();
  // Comes after the other resets, so the hits they cause are dropped too. A fault that is still
  // armed can strike during them.
  Faults::Clear();
  // Switched off before the clock is zeroed: on the real clock a ClockNow from another thread
  // could raise the value again.
  st.realClock = false;
  st.clockMs = 0;
  {
    std::lock_guard lock(st.logMutex);
    // Done last, so that events logged by the reset itself do not remain.
    st.log.clear();
  }
}

namespace {

// Calls the module entry behind the host's callback boundary: an escaping exception is logged as
// fatal and answers -1.
Int32 CallEntry(EntryPoint entry, Int32 action, void* p1, void* p2) {
  try {
    return entry(action, p1, p2, nullptr);
  } catch (const std::exception& e) {
    host::LogEvent("fatal", std::string("exception escaped the module entry: ") + e.what(), action);
  } catch (...) {
    host::LogEvent("fatal", "exception escaped the module entry", action);
  }
  return -1;
}

Int32 SendPluginMessage(EntryPoint entry, Int32 id, void* data) {
  // The message id travels by value in the first pointer argument. Widening it to intptr_t first
  // gives the integer the size of a pointer.
  return CallEntry(entry, C4DPL_MESSAGE, reinterpret_cast<void*>(static_cast<intptr_t>(id)), data);
}

}  // namespace

// The module must answer 1 to both C4DPL_INIT_SYS and C4DPL_INIT, or booting stops there. An
// exception counts as -1 and so as a refusal, while the answers to the messages in between are
// ignored.
bool Host::Boot(EntryPoint entry, const std::vector<std::string>& args, Int32 apiVersion) {
  // Static, so the address handed to the module stays valid after Boot returns.
  static HostEntryInfo info;
  if (!entry) return false;
  if (CallEntry(entry, C4DPL_INIT_SYS, reinterpret_cast<void*>(static_cast<intptr_t>(apiVersion)), &info) != 1)
    return false;
  SendPluginMessage(entry, C4DPL_STARTACTIVITY, nullptr);
  SendPluginMessage(entry, C4DPL_INIT_RESOURCE, nullptr);
  if (CallEntry(entry, C4DPL_INIT, nullptr, nullptr) != 1) return false;
  // Copied because argv needs writable characters. The list is complete before pointers into it
  // are taken, so none goes stale. Two arguments give argc 2 and three slots, the last one null.
  // The pointers are valid only until Boot returns.
  std::vector<std::string> owned = args;
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  C4DPL_CommandLineArgs cl;
  cl.argc = static_cast<Int32>(owned.size());
  cl.argv = argv.data();
  SendPluginMessage(entry, C4DPL_COMMANDLINEARGS, &cl);
  SendPluginMessage(entry, C4DPL_PROGRAM_STARTED, nullptr);
  return true;
}

void Host::Shutdown(EntryPoint entry) {
  if (!entry) return;
  SendPluginMessage(entry, C4DPL_ENDACTIVITY, nullptr);
  CallEntry(entry, C4DPL_END, nullptr, nullptr);
}

int Host::DrainJobs() {
  auto& st = host::GetState();
  // Stops a job that keeps posting itself from holding the caller forever.
  constexpr int kBound = 100000;
  int ran = 0;
  while (ran < kBound) {
    std::function<void()> job;
    {
      std::lock_guard lock(st.jobMutex);
      if (st.jobs.empty()) break;
      // The job leaves the queue and the lock ends before it runs, so it can post further jobs.
      // Those run in this same call.
      job = std::move(st.jobs.front());
      st.jobs.pop_front();
    }
    try {
      job();
    } catch (const std::exception& e) {
      host::LogEvent("fatal", std::string("exception escaped a main-thread job: ") + e.what());
    } catch (...) {
      host::LogEvent("fatal", "exception escaped a main-thread job");
    }
    host::LogEvent("jobRun", "");
    // A job that threw is counted too.
    ++ran;
  }
  return ran;
}

// Repeats jobs, then one timer, then core messages, until a round finds nothing to do. Because
// each timer or message starts a new round, the jobs it posted run before the next timer.
int Host::Pump() {
  constexpr int kBound = 100000;
  int ran = 0;
  // On the real-time clock one pass fires the timers due when it began: a timer that is due again
  // right after its slow tick waits for the next pass, so the caller can look at its own clock.
  const bool real = host::GetState().realClock.load();
  const Int64 passStart = host::ClockNow();
  host::StartCoreMessageRounds();
  while (ran < kBound) {
    const int jobs = DrainJobs();
    ran += jobs;
    if (host::FireNextTimer(real ? passStart : host::ClockNow())) {
      ++ran;
      continue;
    }
    if (host::DeliverCoreMessages()) {
      ++ran;
      continue;
    }
    // If jobs ran, another round follows, since they may have made a timer due or caused a
    // message.
    if (jobs == 0) break;
  }
  return ran;
}

void Host::Advance(Int32 ms) {
  auto& st = host::GetState();
  if (st.realClock.load()) {
    // Real time passes by waiting; then what was due at the end of the wait fires, as in the
    // virtual step (a slow tick that re-arms itself waits for the next call).
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const Int64 until = host::ClockNow();
    while (host::FireNextTimer(until)) DrainJobs();
    DrainJobs();
    return;
  }
  // Fixed before any timer fires, so ticks cannot extend the step. A negative ms counts as 0.
  const Int64 until = st.clockMs.load() + (ms > 0 ? ms : 0);
  while (host::FireNextTimer(until)) DrainJobs();
  // Only moves forward: a tick that calls GeSleep may have passed the target already. Advancing 50
  // from 1000 ends at 1050, or stays at 1080 if a tick slept that far.
  if (st.clockMs.load() < until) st.clockMs = until;
  DrainJobs();
}

// Can set a virtual clock back. On the real clock a value behind the running time is raised again
// by the next ClockNow.
void Host::SetClock(Int32 ms) { host::GetState().clockMs = ms; }

void Host::SetRealTimeClock(bool on) {
  auto& st = host::GetState();
  if (on == st.realClock.load()) return;
  if (on) {
    // Continues from the current value, so the clock never goes back.
    st.realOffsetMs = st.clockMs.load() - host::MonotonicMs();
    // Set after the offset, so a thread that sees the real clock on also uses the new offset. With
    // the clock at 500 and the monotonic time at 90000 the offset is -89500, and 10 ms later the
    // clock reads 510.
    st.realClock = true;
  } else {
    // Stores the time elapsed so far, so the virtual clock goes on from there.
    host::ClockNow();
    st.realClock = false;
  }
}

bool Host::RealTimeClock() { return host::GetState().realClock.load(); }

void Host::SetAddressReuse(bool on) { host::SetAddressReuse(on); }

// Applies to the calling thread only; an empty optional restores the comparison of thread ids.
void Host::SetMainThreadAnswer(std::optional<bool> answer) { host::mainThreadAnswer = answer; }

void Host::SetPluginPath(const std::string& path) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  st.pluginPath = path;
}

void Host::SetWorldDataKeepsNone(bool keepsNone) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  st.worldKeepsNone = keepsNone;
}

void Host::SetWorldPreferencesMissing(bool missing) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  st.worldPrefsMissing = missing;
}

void Host::SetFileTimeUnreadable(const std::string& path, bool unreadable) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  if (unreadable) st.unreadableFileTimes.insert(path);
  else st.unreadableFileTimes.erase(path);
}

std::vector<RegistrationRecord> Host::Registrations() {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  return st.registrations;
}

// An empty kind returns the whole log. The result is a copy made under the lock, so events logged
// later do not change it.
std::vector<LogEntry> Host::Log(const std::string& kind) {
  auto& st = host::GetState();
  std::lock_guard lock(st.logMutex);
  if (kind.empty()) return st.log;
  std::vector<LogEntry> out;
  for (const auto& e : st.log)
    if (e.kind == kind) out.push_back(e);
  return out;
}

std::vector<std::string> Host::ConsoleLines() {
  std::vector<std::string> out;
  for (const auto& e : Log("console")) out.push_back(e.text);
  return out;
}

void Host::ClearLog() {
  auto& st = host::GetState();
  std::lock_guard lock(st.logMutex);
  st.log.clear();
}

void Host::SetConsoleEcho(bool echo) {
  auto& st = host::GetState();
  std::lock_guard lock(st.logMutex);
  st.echo = echo;
}

int Host::CountOf(const std::string& kind) { return static_cast<int>(Log(kind).size()); }

}  // namespace cinema_test
