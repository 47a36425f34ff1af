// Threads modules start through the host (C4DThread): a real thread per Start, a stop request Main
// polls, and the host-wide list of running threads by name that the runner waits on.
#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "cinema/threads.h"
#include "core/host_state.h"

namespace cinema {
namespace {

// Names of the threads whose Main has not returned yet, one entry per running thread. Never
// destroyed: a thread may still leave it while the process ends.
struct RunningThreads {
  std::mutex mutex;
  std::list<std::string> names;
};

RunningThreads& Running() {
  static RunningThreads* running = new RunningThreads();
  return *running;
}

}  // namespace

struct C4DThread::Impl {
  std::mutex mutex;  // guards `thread`
  std::thread thread;
  std::atomic<bool> running{false};
  std::atomic<bool> stop{false};
};

C4DThread::C4DThread() : impl_(std::make_unique<Impl>()) {}

C4DThread::~C4DThread() { End(true); }

Bool C4DThread::Start() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->running.load()) return false;
  if (impl_->thread.joinable()) impl_->thread.join();
  if (host::FaultHit("Thread.Start")) return false;
  impl_->stop = false;
  impl_->running = true;
  RunningThreads& running = Running();
  std::list<std::string>::iterator entry;
  {
    std::lock_guard listLock(running.mutex);
    const Char* name = GetThreadName();
    entry = running.names.insert(running.names.end(), name ? name : "");
  }
  try {
    impl_->thread = std::thread([this, entry] {
      try {
        Main();
      } catch (const std::exception& e) {
        host::LogEvent("fatal", std::string("exception escaped a thread's Main: ") + e.what());
      } catch (...) {
        host::LogEvent("fatal", "exception escaped a thread's Main");
      }
      {
        RunningThreads& list = Running();
        std::lock_guard listLock(list.mutex);
        list.names.erase(entry);
      }
      impl_->running = false;
    });
  } catch (const std::system_error&) {
    std::lock_guard listLock(running.mutex);
    running.names.erase(entry);
    impl_->running = false;
    return false;
  }
  return true;
}

void C4DThread::End(Bool wait) {
  impl_->stop = true;
  if (wait) Wait();
}

void C4DThread::Wait() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->thread.joinable() && impl_->thread.get_id() != std::this_thread::get_id()) impl_->thread.join();
}

Bool C4DThread::IsRunning() const { return impl_->running.load(); }

Bool C4DThread::TestBreak() const { return impl_->stop.load(); }

}  // namespace cinema

namespace cinema_test {

std::vector<std::string> Host::RunningThreadNames() {
  auto& running = cinema::Running();
  std::lock_guard lock(running.mutex);
  return {running.names.begin(), running.names.end()};
}

}  // namespace cinema_test
