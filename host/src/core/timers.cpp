// One-shot timers on the virtual clock: armed from any thread, fired on the main thread inside
// Host::Advance and Host::Pump in order of due time (equal times in creation order).
#include <cmath>

#include "core/host_state.h"

namespace cinema {

namespace {

// Takes the pending timer out of the tables; its job is handed back so that it is destroyed
// outside the lock (captured data may cancel other timers in its destructor).
std::function<void()> TakeTimer(host::State& st, UInt64 id) {
  std::function<void()> job;
  std::lock_guard lock(st.timerMutex);
  auto due = st.timerDue.find(id);
  if (due == st.timerDue.end()) return job;
  auto it = st.timers.find({due->second, id});
  if (it != st.timers.end()) {
    job = std::move(it->second);
    st.timers.erase(it);
  }
  st.timerDue.erase(due);
  return job;
}

}  // namespace

HostTimer::~HostTimer() {
  std::function<void()> job = TakeTimer(host::GetState(), id_);
  if (job) host::LogEvent("timerCancelled", "", static_cast<Int32>(id_));
}

Bool HostTimer::IsPending() const {
  auto& st = host::GetState();
  std::lock_guard lock(st.timerMutex);
  return st.timerDue.count(id_) != 0;
}

std::unique_ptr<HostTimer> CreateTimer(Float64 delaySeconds, std::function<void()> job, Float64 toleranceSeconds) {
  if (!job || !std::isfinite(delaySeconds) || delaySeconds < 0 || delaySeconds * 1000.0 > 2147483647.0) return nullptr;
  if (!std::isfinite(toleranceSeconds) || toleranceSeconds < 0) return nullptr;
  if (host::FaultHit("Timer.Create")) return nullptr;
  auto& st = host::GetState();
  const Int64 due = host::ClockNow() + static_cast<Int64>(std::llround(delaySeconds * 1000.0));
  UInt64 id = 0;
  {
    std::lock_guard lock(st.timerMutex);
    id = st.nextTimerId++;
    st.timers.emplace(std::make_pair(due, id), std::move(job));
    st.timerDue[id] = due;
    cinema_test::TimerRecord record;
    record.id = id;
    record.dueMs = due;
    record.delaySeconds = delaySeconds;
    record.toleranceSeconds = toleranceSeconds;
    record.mainThread = GeIsMainThread();
    st.createdTimers.push_back(record);
  }
  host::LogEvent("timerCreated", std::to_string(due), static_cast<Int32>(id));
  return std::unique_ptr<HostTimer>(new HostTimer(id));
}

namespace host {

bool FireNextTimer(Int64 until) {
  auto& st = GetState();
  std::function<void()> job;
  UInt64 id = 0;
  {
    std::lock_guard lock(st.timerMutex);
    if (st.timers.empty() || st.timers.begin()->first.first > until) return false;
    auto it = st.timers.begin();
    const Int64 due = it->first.first;
    id = it->first.second;
    job = std::move(it->second);
    st.timers.erase(it);
    st.timerDue.erase(id);
    ++st.firedTimers;
    if (st.clockMs.load() < due) st.clockMs = due;
  }
  LogEvent("timerFired", "", static_cast<Int32>(id));
  try {
    job();
  } catch (const std::exception& e) {
    LogEvent("fatal", std::string("exception escaped a timer job: ") + e.what());
  } catch (...) {
    LogEvent("fatal", "exception escaped a timer job");
  }
  return true;
}

// Timer ids are not reused across resets, so a handle kept from before a reset (a module static)
// can never cancel a newer timer.
void ResetTimers() {
  auto& st = GetState();
  std::map<std::pair<Int64, UInt64>, std::function<void()>> dropped;
  {
    std::lock_guard lock(st.timerMutex);
    dropped.swap(st.timers);
    st.timerDue.clear();
    st.createdTimers.clear();
    st.firedTimers = 0;
  }
  std::lock_guard lock(st.inputMutex);
  st.drawViewsCalls.clear();
}

}  // namespace host

}  // namespace cinema

namespace cinema_test {

int Host::PendingTimers() {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.timerMutex);
  return static_cast<int>(st.timers.size());
}

std::vector<TimerRecord> Timers::Created() {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.timerMutex);
  return st.createdTimers;
}

int Host::FiredTimers() {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.timerMutex);
  return st.firedTimers;
}

}  // namespace cinema_test
