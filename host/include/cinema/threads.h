// Threads, main-thread jobs and the host's clock. Nothing runs by itself: jobs run only when the
// host pumps (tests drive it); a job is never run inline, even when posted from the main thread.
#pragma once

#include <functional>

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

}  // namespace cinema
