// The host's parallel loop (ParallelFor) with its test modes, and BaseThread's scripted break test.
// Relies on the event log, the virtual clock and the fault-free job model of host_state.
#include <atomic>
#include <exception>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "core/host_state.h"
#include "host_control.h"

namespace cinema {

namespace {

struct LoopSettings {
  std::mutex mutex;
  cinema_test::ParallelForMode mode = cinema_test::ParallelForMode::Sequential;
  int value = 0;
};

LoopSettings& Settings() {
  static LoopSettings settings;
  return settings;
}

// A scripted break thread: poll counter and the two break conditions.
struct ThreadRecord {
  std::atomic<long long> polls{0};
  long long breakAtPoll = 0;   // 0: never
  double breakAtMs = -1;       // below 0: never
};

struct ThreadStore {
  std::mutex mutex;
  std::list<std::pair<ThreadRecord, BaseThread*>> threads;
};

ThreadStore& BreakThreads() {
  static ThreadStore store;
  return store;
}

Error LoopError(const char* why) { return Error(Error::Kind::Generic, String(why)); }

}  // namespace

class HostThreadAccess {
 public:
  static BaseThread* Make(ThreadRecord* record) {
    auto* thread = new BaseThread();
    thread->impl_ = record;
    return thread;
  }
  static void Free(BaseThread* thread) { delete thread; }
  static ThreadRecord* Record(const BaseThread* thread) { return static_cast<ThreadRecord*>(thread->impl_); }
};

Bool BaseThread::TestBreak() {
  ThreadRecord* record = HostThreadAccess::Record(this);
  if (!record) return false;
  const long long poll = record->polls.fetch_add(1) + 1;
  if (record->breakAtPoll > 0 && poll >= record->breakAtPoll) return true;
  return record->breakAtMs >= 0 && GeGetMilliSeconds() >= record->breakAtMs;
}

Result<bool> ParallelFor(Int32 from, Int32 to, const std::function<void(Int32)>& fn, Int32 granularity) {
  if (!fn) return LoopError("ParallelFor: no function");
  if (to <= from) return true;
  const Int32 step = granularity < 1 ? 1 : granularity;
  cinema_test::ParallelForMode mode;
  int value;
  {
    auto& settings = Settings();
    std::lock_guard lock(settings.mutex);
    mode = settings.mode;
    value = settings.value;
  }
  if (mode == cinema_test::ParallelForMode::FailBeforeStart) return LoopError("ParallelFor: the job system refused the loop");

  std::atomic<Int32> next{from};
  std::atomic<int> chunksRun{0};
  std::atomic<bool> failed{false};
  // One job: takes chunks until none is left, the loop failed, or the scripted chunk budget is spent.
  auto job = [&]() {
    host::LogEvent("parallelForJob", "ParallelForJob");
    while (!failed.load()) {
      if (mode == cinema_test::ParallelForMode::FailAfterChunks && chunksRun.load() >= value) {
        failed = true;
        return;
      }
      const Int32 first = next.fetch_add(step);
      if (first >= to) return;
      const Int32 last = to - first < step ? to : first + step;
      host::LogEvent("parallelForChunk", "ParallelForJob", first);
      try {
        for (Int32 i = first; i < last; ++i) fn(i);
      } catch (const std::exception& e) {
        host::LogEvent("fatal", std::string("exception escaped a ParallelFor job: ") + e.what());
        failed = true;
      } catch (...) {
        host::LogEvent("fatal", "exception escaped a ParallelFor job");
        failed = true;
      }
      chunksRun.fetch_add(1);
    }
  };
  if (mode == cinema_test::ParallelForMode::Threads && value > 1) {
    std::vector<std::thread> workers;
    for (int t = 0; t < value; ++t) workers.emplace_back(job);
    for (auto& worker : workers) worker.join();
  } else {
    job();
  }
  if (failed.load()) return LoopError("ParallelFor: the loop stopped before its end");
  return true;
}

namespace host {

void ResetParallelFor() {
  {
    auto& settings = Settings();
    std::lock_guard lock(settings.mutex);
    settings.mode = cinema_test::ParallelForMode::Sequential;
    settings.value = 0;
  }
  auto& store = BreakThreads();
  std::lock_guard lock(store.mutex);
  for (auto& [record, thread] : store.threads) HostThreadAccess::Free(thread);
  store.threads.clear();
}

}  // namespace host
}  // namespace cinema

namespace cinema_test {

void Threads::SetParallelFor(ParallelForMode mode, int value) {
  auto& settings = cinema::Settings();
  std::lock_guard lock(settings.mutex);
  settings.mode = mode;
  settings.value = value;
}

cinema::BaseThread* Threads::MakeBreakThread(long long breakAtPoll, double breakAtMs) {
  auto& store = cinema::BreakThreads();
  std::lock_guard lock(store.mutex);
  auto& entry = store.threads.emplace_back();
  entry.first.breakAtPoll = breakAtPoll;
  entry.first.breakAtMs = breakAtMs;
  entry.second = cinema::HostThreadAccess::Make(&entry.first);
  return entry.second;
}

long long Threads::Polls(const cinema::BaseThread* thread) {
  const auto* record = thread ? cinema::HostThreadAccess::Record(thread) : nullptr;
  return record ? record->polls.load() : 0;
}

}  // namespace cinema_test
