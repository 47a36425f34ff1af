// The runner's real-time clock: it follows the monotonic clock from where the virtual one stood,
// sleeping really waits, timers fire in the pump once their time has passed, and Reset goes back
// to the virtual clock tests use.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

TEST(RealTimeClock, FollowsTheMonotonicClockFromTheVirtualValue) {
  Host::Reset();
  Host::SetClock(5000);
  Host::SetRealTimeClock(true);
  ASSERT_TRUE(Host::RealTimeClock());
  const Float64 before = GeGetMilliSeconds();
  EXPECT_GE(before, 5000.0);
  EXPECT_LT(before, 5000.0 + 1000.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const Float64 after = GeGetMilliSeconds();
  EXPECT_GE(after - before, 55.0);
  // A test step may still move it forward; it never goes back.
  Host::SetRealTimeClock(false);
  const Float64 frozen = GeGetMilliSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(GeGetMilliSeconds(), frozen);
  GeSleep(10000);
  Host::SetRealTimeClock(true);
  EXPECT_GE(GeGetMilliSeconds(), frozen + 10000.0);
  Host::Reset();
  EXPECT_FALSE(Host::RealTimeClock());
  EXPECT_EQ(GeGetMilliSeconds(), 0.0);
}

TEST(RealTimeClock, SleepWaitsAndThePumpFiresWhatFellDue) {
  Host::Reset();
  Host::SetRealTimeClock(true);
  int fired = 0;
  // Half a second, so that a loaded machine does not make it due before the first pump.
  auto timer = CreateTimer(0.5, [&] { ++fired; }, 0.0);
  ASSERT_TRUE(timer);
  Host::Pump();
  EXPECT_EQ(fired, 0);  // not due yet
  const auto start = std::chrono::steady_clock::now();
  GeSleep(500);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(fired, 0);  // sleeping fires nothing
  Host::Pump();
  EXPECT_EQ(fired, 1);
  // Advance waits too, then fires what fell due.
  auto second = CreateTimer(0.03, [&] { ++fired; }, 0.0);
  Host::Advance(40);
  EXPECT_EQ(fired, 2);
  Host::Reset();
}

// A timer that is due again as soon as its slow tick ends fires once per pump pass (and per
// Advance), so the runner can look at its limit between passes.
TEST(RealTimeClock, APumpPassFiresOnlyWhatWasDueWhenItBegan) {
  Host::Reset();
  Host::SetRealTimeClock(true);
  int fired = 0;
  std::vector<std::unique_ptr<HostTimer>> timers;
  // It stops re-arming after 20 ticks, so a loop that fires it without end stops too.
  std::function<void()> tick = [&] {
    GeSleep(5);
    if (++fired < 20) timers.push_back(CreateTimer(0.0, tick));
  };
  timers.push_back(CreateTimer(0.0, tick));
  GeSleep(2);
  Host::Pump();
  EXPECT_EQ(fired, 1);
  GeSleep(2);
  Host::Pump();
  EXPECT_EQ(fired, 2);
  // Advance too fires what was due when its wait ended, once.
  Host::Advance(2);
  EXPECT_EQ(fired, 3);
  Host::Reset();
  // The virtual clock keeps firing what falls due inside the pass: the same timer at delay 0 with
  // no time passing runs until the pump's bound, so here it stops itself after three ticks.
  int virtualFired = 0;
  std::function<void()> virtualTick = [&] {
    if (++virtualFired < 3) timers.push_back(CreateTimer(0.0, virtualTick));
  };
  timers.push_back(CreateTimer(0.0, virtualTick));
  Host::Pump();
  EXPECT_EQ(virtualFired, 3);
  timers.clear();
}
