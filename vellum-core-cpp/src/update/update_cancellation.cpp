// UpdateCancellation: the flag and the interrupt of the running transfer share one mutex, so an
// interrupt is never called after its transfer unregistered it.
#include "update/update_cancellation.h"

namespace vellum_core {

void UpdateCancellation::RequestStop() {
  std::lock_guard lock(mutex_);
  stop_.store(true, std::memory_order_release);
  if (interrupt_) interrupt_();
}

bool UpdateCancellation::RegisterInterrupt(std::function<void()> interrupt) {
  std::lock_guard lock(mutex_);
  if (stop_.load(std::memory_order_acquire)) return false;
  interrupt_ = std::move(interrupt);
  return true;
}

void UpdateCancellation::UnregisterInterrupt() {
  std::lock_guard lock(mutex_);
  interrupt_ = nullptr;
}

}  // namespace vellum_core
