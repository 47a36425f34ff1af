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
  friend std::unique_ptr<HostTimer> CreateTimer(Float64 delaySeconds, std::function<void()> job);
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
std::unique_ptr<HostTimer> CreateTimer(Float64 delaySeconds, std::function<void()> job);

}  // namespace cinema
