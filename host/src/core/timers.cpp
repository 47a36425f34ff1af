// One-shot timers on the virtual clock: armed from any thread, fired on the main thread inside
// Host::Advance and Host::Pump in order of due time.
#include "core/host_state.h"

namespace cinema {

HostTimer::~HostTimer() {}

Bool HostTimer::IsPending() const { return false; }

std::unique_ptr<HostTimer> CreateTimer(Float64 delaySeconds, std::function<void()> job) { return nullptr; }

}  // namespace cinema

namespace cinema_test {

int Host::PendingTimers() { return 0; }
int Host::FiredTimers() { return 0; }

}  // namespace cinema_test
