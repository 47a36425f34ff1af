// Threads, main-thread jobs and the host's clock. Nothing runs by itself: jobs run only when the
// host pumps (tests drive it); a job is never run inline, even when posted from the main thread.
#pragma once

#include <functional>
#include <memory>

#include "cinema/types.h"

namespace cinema {

// True on the host's main thread (tests can override the answer per thread).
Bool GeIsMainThread();
// Queues a job for the main thread; callable from any thread. False when the host refuses it.
Bool PostMainThreadJob(std::function<void()> job);
// Milliseconds of the host's clock (wraps at 2^31). The clock is virtual in tests and real time in
// the runner (Host::SetRealTimeClock in host_control.h documents both modes).
Int32 GeGetTimer();
Float64 GeGetMilliSeconds();
// Advances the virtual clock, or really sleeps on the real-time one; fires no timers and runs no jobs.
void GeSleep(Int32 ms);

// A thread a module starts through the host: derive, implement Main and GetThreadName, call Start.
// The host knows every such thread from Start until its Main has returned, by the name it gives.
// Our choice: that knowledge is how the host runner tells background work (a catalogue download)
// from an idle module; it keeps pumping jobs and the clock while one runs, up to its limit (see
// Host::RunningThreadNames in host_control.h). The object must outlive its thread: End(true) or
// Wait before it is destroyed (the destructor ends and joins as a last resort).
class C4DThread {
 public:
  C4DThread();
  virtual ~C4DThread();
  C4DThread(const C4DThread&) = delete;
  C4DThread& operator=(const C4DThread&) = delete;

  // Runs Main on a new thread. False when this thread still runs or the host could not start one
  // (fault site "Thread.Start"). A thread that has ended is joined first and can be started again.
  Bool Start();
  // Asks Main to stop (TestBreak answers true from now until the next Start); with `wait`, also
  // waits for Main to return. Not from the thread itself.
  void End(Bool wait = true);
  // Waits for Main to return; at once when the thread is not running. Not from the thread itself.
  void Wait();
  // True from Start until Main has returned. Any thread.
  Bool IsRunning() const;
  // True once End asked the thread to stop. Any thread; Main polls it.
  Bool TestBreak() const;

  // The thread's work; runs on the new thread.
  virtual void Main() = 0;
  // A short name for what the thread does, shown to the user while the host waits for it.
  virtual const Char* GetThreadName() = 0;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A one-shot timer's handle. Destroying the handle (or replacing it in its owner) cancels a timer
// that has not fired yet; after the timer fired, destroying it does nothing. Any thread may
// destroy a handle; the job itself always runs on the main thread.
class HostTimer {
 public:
  ~HostTimer();
  HostTimer(const HostTimer&) = delete;
  HostTimer& operator=(const HostTimer&) = delete;
  // True until the job ran or the timer was cancelled.
  Bool IsPending() const;

 private:
  friend std::unique_ptr<HostTimer> CreateTimer(Float64 delaySeconds, std::function<void()> job,
                                                Float64 toleranceSeconds);
  explicit HostTimer(UInt64 id) : id_(id) {}
  UInt64 id_ = 0;
};

// Arms a one-shot timer that runs `job` once on the main thread when the host's clock has advanced
// by `delaySeconds` (rounded to whole milliseconds; 0 makes it due at once). Nothing fires by
// itself: due timers fire inside Host::Advance and Host::Pump, in order of their due time (equal
// times in creation order), each with the clock set to its due time. Callable from any thread.
// Null on failure: fault site "Timer.Create", no job, or a delay that is negative, non-finite or
// longer than 2^31 - 1 ms (our choice). Log kinds "timerCreated", "timerFired", "timerCancelled". The
// job owns its captured data and is destroyed after it ran or when the timer is cancelled.
// `toleranceSeconds` is how late the caller lets the host fire it (a real host may batch timers
// within it). Our choice: the stand-in records the tolerance (test control Timers::Created) and
// still fires at the exact due time, so tests stay deterministic; a negative or non-finite
// tolerance fails the call like a bad delay (null).
std::unique_ptr<HostTimer> CreateTimer(Float64 delaySeconds, std::function<void()> job,
                                       Float64 toleranceSeconds = 0.0);

// ---- Parallel loops and break tests ----

template <typename T>
class Result;

// Runs fn(i) for every i in [from, to) on the host's job system: the range is cut into chunks of
// `granularity` indices (at least 1) that the jobs take one after another as they become free
// (dynamic distribution). Blocks until every started chunk has finished. The result is true, or an
// error when the loop could not run all chunks; chunks that ran before the error stay done and the
// others never run. `fn` must not throw (an escaping exception is logged as "fatal" and the loop
// answers an error). Jobs are named "ParallelForJob" (log kind "parallelForJob", one entry per job,
// and "parallelForChunk" per chunk with the chunk's first index as id).
// Stand-in modes (test control Threads::SetParallelFor, our choice): sequential on the calling
// thread (the default: one job), n real threads (n jobs), an error before any chunk runs, and an
// error after k chunks ran (sequentially). Our choice for the n threads: the calling thread runs
// one of the n jobs and, like the host's job system, n - 1 workers started on first use and kept for
// later loops run the others (a loop wakes them instead of starting threads; a job no worker has
// taken when the caller's own job ends, and so would find no chunk left, runs on the caller); a
// loop started while another one uses them (from a second thread, or from inside a job) starts
// n - 1 threads of its own for its duration.
Result<bool> ParallelFor(Int32 from, Int32 to, const std::function<void(Int32)>& fn, Int32 granularity = 16);

// A thread as the host hands it to long work so the work can poll for a user break. The host makes
// scripted ones (test control Threads::MakeBreakThread); a module may derive its own break test
// (our choice: TestBreak is virtual, and a derived thread is made and freed by its owner).
class BaseThread {
 public:
  BaseThread() = default;
  virtual ~BaseThread() = default;
  BaseThread(const BaseThread&) = delete;
  BaseThread& operator=(const BaseThread&) = delete;
  // True when the user asked to stop. Thread-safe; every call counts as one poll. A scripted thread
  // answers true from its n-th poll on (counting from 1) or once the host's clock
  // (GeGetMilliSeconds) reached its break time; otherwise false. A derived thread answers its own.
  virtual Bool TestBreak();

 private:
  friend class HostThreadAccess;
  void* impl_ = nullptr;  // the host's record of a scripted thread
};

}  // namespace cinema
