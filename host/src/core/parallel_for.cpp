// The host's parallel loop (ParallelFor) with its test modes, and BaseThread's scripted break test.
// Relies on the event log, the virtual clock and the fault-free job model of host_state.
#include <atomic>
#include <condition_variable>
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

// The stand-in's job system: worker threads started on first use and kept for later loops, so a
// loop costs a wake-up instead of starting and joining threads. The calling thread runs one of the
// loop's jobs itself (it would only wait otherwise). One loop at a time uses the pool; a loop
// started while it is busy (from another thread, or from inside a job) starts threads of its own.
class WorkerPool {
 public:
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // Runs `job` `count` times at once: on the calling thread and on count - 1 workers (the caller
  // runs those a worker has not taken by the time its own job ends), and returns when all finished.
  void Run(int count, const std::function<void()>& job) {
    std::unique_lock runLock(runMutex_, std::try_to_lock);
    if (!runLock.owns_lock()) {
      RunOnNewThreads(count, job);
      return;
    }
    const int workers = count - 1;
    {
      std::lock_guard lock(mutex_);
      while (static_cast<int>(threads_.size()) < workers) {
        const size_t index = threads_.size();
        served_.push_back(generation_);
        threads_.emplace_back([this, index] { Loop(index); });
      }
      job_ = &job;
      tokens_ = workers;
      ++generation_;
    }
    wake_.notify_all();
    job();
    // Jobs no worker has taken yet would find nothing left to do: the caller runs them at once
    // rather than wait for late workers to wake.
    int untaken = 0;
    {
      std::lock_guard lock(mutex_);
      untaken = tokens_;
      tokens_ = 0;
    }
    for (int i = 0; i < untaken; ++i) job();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
  }

  static void RunOnNewThreads(int count, const std::function<void()>& job) {
    std::vector<std::thread> workers;
    for (int t = 1; t < count; ++t) workers.emplace_back(job);
    job();
    for (auto& worker : workers) worker.join();
  }

 private:
  // A worker takes at most one job per loop (generation).
  void Loop(size_t index) {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || (tokens_ > 0 && served_[index] != generation_); });
      if (stopping_) return;
      served_[index] = generation_;
      --tokens_;
      ++running_;
      const std::function<void()>* job = job_;
      lock.unlock();
      (*job)();
      lock.lock();
      if (--running_ == 0) done_.notify_all();
    }
  }

  std::mutex runMutex_;  // held by the loop that uses the pool
  std::mutex mutex_;     // guards everything below
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  std::vector<unsigned long long> served_;  // per worker: the last generation it ran a job of
  unsigned long long generation_ = 0;
  const std::function<void()>* job_ = nullptr;
  int tokens_ = 0;   // jobs of the current loop not yet taken
  int running_ = 0;  // jobs taken and not yet finished
  bool stopping_ = false;
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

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
    Pool().Run(value, job);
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
