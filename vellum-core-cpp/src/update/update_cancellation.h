// A stop request for an update run that another thread can raise: it is seen between transfers and
// between body chunks, and it interrupts a transfer that waits on its connection.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace vellum_core {

class UpdateCancellation {
 public:
  // Raises the stop request and interrupts the transfer registered at that moment, if any. Any thread;
  // it does not wait for the run to end.
  void RequestStop();
  bool IsStopRequested() const { return stop_.load(std::memory_order_acquire); }

  // Registers the interrupt of the transfer that starts now. False (nothing registered) when a stop
  // was requested already. The caller unregisters before the transfer's resources go away.
  bool RegisterInterrupt(std::function<void()> interrupt);
  void UnregisterInterrupt();

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::function<void()> interrupt_;
};

}  // namespace vellum_core
