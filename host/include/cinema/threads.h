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
// Milliseconds of the host's clock (wraps at 2^31).
Int32 GeGetTimer();
Float64 GeGetMilliSeconds();
// Advances the clock; fires no timers and runs no jobs.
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

}  // namespace cinema
