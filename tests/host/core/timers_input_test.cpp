// One-shot timers, the polled left mouse button and counted view redraws: timers fire only inside
// Advance and Pump, in due order, on the main thread, and a destroyed handle cancels; the button
// follows its script over virtual time and a read can fail.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::Input;

namespace {

// Records "<name>@<clock>" when it fires.
std::function<void()> Mark(std::vector<std::string>& fired, const char* name) {
  // The vector is captured by reference and must outlive the timer. The clock is read when the job
  // runs, not when it is created, so the text shows the actual firing time.
  return [&fired, name] { fired.push_back(std::string(name) + "@" + std::to_string(GeGetTimer())); };
}

}  // namespace

TEST(Timers, FireInDueOrderWithTheClockAtTheirDueTime) {
  Host::Reset();
  std::vector<std::string> fired;
  auto c = CreateTimer(0.3, Mark(fired, "c"));
  auto a = CreateTimer(0.1, Mark(fired, "a"));
  auto b = CreateTimer(0.2, Mark(fired, "b"));
  auto a2 = CreateTimer(0.1, Mark(fired, "a2"));  // same due time: creation order
  ASSERT_TRUE(a && b && c && a2);
  // This takes the clock to 500, past all four due times, without firing anything. Setting it back
  // to 0 makes the timers not due again, so the Pump below returns 0.
  GeSleep(500);  // a blocking sleep sees no timer
  Host::SetClock(0);
  EXPECT_EQ(Host::Pump(), 0);
  // The clock stops at each due time on the way, so both jobs read 100, and then goes on to 150.
  // The next call runs from 150 to 1150 and passes 200 and 300.
  Host::Advance(150);
  EXPECT_EQ(fired, (std::vector<std::string>{"a@100", "a2@100"}));
  EXPECT_EQ(GeGetTimer(), 150);
  Host::Advance(1000);
  EXPECT_EQ(fired, (std::vector<std::string>{"a@100", "a2@100", "b@200", "c@300"}));
  EXPECT_EQ(GeGetTimer(), 1150);
  EXPECT_FALSE(a->IsPending());
  EXPECT_EQ(Host::FiredTimers(), 4);
  EXPECT_EQ(Host::PendingTimers(), 0);
}

TEST(Timers, DestroyingOrReplacingTheHandleCancels) {
  Host::Reset();
  std::vector<std::string> fired;
  auto kept = CreateTimer(0.1, Mark(fired, "kept"));
  auto dropped = CreateTimer(0.1, Mark(fired, "dropped"));
  auto replaced = CreateTimer(0.1, Mark(fired, "old"));
  // The new timer exists before the assignment destroys the old handle, which cancels the old
  // timer. With dropped reset as well, "kept" and "new" are the two left pending.
  replaced = CreateTimer(0.2, Mark(fired, "new"));
  dropped.reset();
  EXPECT_EQ(Host::PendingTimers(), 2);
  Host::Advance(1000);
  EXPECT_EQ(fired, (std::vector<std::string>{"kept@100", "new@200"}));
  kept.reset();  // after firing: nothing left to cancel
  // Counts "old" and "dropped"; resetting kept after it fired adds nothing.
  EXPECT_EQ(Host::CountOf("timerCancelled"), 2);
}

TEST(Timers, ATimerArmedByAFiringJobFiresInTheSameAdvanceWhenDue) {
  Host::Reset();
  std::vector<std::string> fired;
  std::unique_ptr<HostTimer> again;
  auto first = CreateTimer(0.12, [&] {
    fired.push_back("first@" + std::to_string(GeGetTimer()));
    // The handle is stored outside the job because a local one would cancel the timer on return.
    // The delay counts from the firing time: 120 + 120 = 240, beyond the first Advance, which ends
    // at 200, but within the second, which ends at 300.
    again = CreateTimer(0.12, Mark(fired, "again"));
  });
  Host::Advance(200);
  EXPECT_EQ(fired, (std::vector<std::string>{"first@120"}));
  Host::Advance(100);
  EXPECT_EQ(fired, (std::vector<std::string>{"first@120", "again@240"}));
}

TEST(Timers, PumpFiresOnlyWhatIsDueAndRunsJobsTheyPost) {
  Host::Reset();
  std::vector<std::string> fired;
  auto now = CreateTimer(0, [&] {
    fired.push_back("now");
    PostMainThreadJob([&] { fired.push_back("job"); });
  });
  auto later = CreateTimer(0.001, Mark(fired, "later"));
  // The result adds timers and jobs: one timer plus the job it posted. Pump does not move the
  // virtual clock, so the timer due at 1 ms stays pending.
  EXPECT_EQ(Host::Pump(), 2);
  EXPECT_EQ(fired, (std::vector<std::string>{"now", "job"}));
  EXPECT_TRUE(later->IsPending());
}

TEST(Timers, CreationFailsOnTheFaultAndOnUnusableDelays) {
  Host::Reset();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The last value is 2147483648 ms, one more than an Int32 can hold. NaN needs a check of its
  // own, because a comparison such as delay < 0 is false for it.
  for (double delay : {-0.001, nan, inf, 2147483.648}) EXPECT_EQ(CreateTimer(delay, [] {}), nullptr) << delay;
  EXPECT_EQ(CreateTimer(1.0, nullptr), nullptr);
  Faults::Arm("Timer.Create");
  // The armed fault is used up by this call, so the same arguments succeed on the next line.
  EXPECT_EQ(CreateTimer(0.12, [] {}), nullptr);
  EXPECT_NE(CreateTimer(0.12, [] {}), nullptr);
  EXPECT_EQ(Host::PendingTimers(), 0);  // the handle above went out of scope and cancelled
}

// The tolerance is a hint the stand-in records: the timer still fires at its exact due time, also
// when the Int32 clock wraps at 2^31 on the way.
TEST(Timers, ToleranceIsRecordedWhileTheTimerFiresAtItsDueTime) {
  Host::Reset();
  // The start is 2147483447, so a 500 ms delay ends 300 ms past the largest Int32.
  const Int32 start = 2147483647 - 200;
  Host::SetClock(start);
  std::vector<Int32> firedAt;
  auto timer = CreateTimer(0.5, [&] { firedAt.push_back(GeGetTimer()); }, 0.05);
  auto plain = CreateTimer(0.25, [] {});
  ASSERT_TRUE(timer && plain);
  const std::vector<cinema_test::TimerRecord> created = cinema_test::Timers::Created();
  ASSERT_EQ(created.size(), 2u);
  EXPECT_DOUBLE_EQ(created[0].delaySeconds, 0.5);
  EXPECT_DOUBLE_EQ(created[0].toleranceSeconds, 0.05);
  // The due time is kept in 64 bits and does not wrap: 2147483947, while the Int32 clock reads
  // -2147483349 at that moment.
  EXPECT_EQ(created[0].dueMs, static_cast<long long>(start) + 500);
  EXPECT_DOUBLE_EQ(created[1].toleranceSeconds, 0.0);  // the default
  // Stops 1 ms before the due time, so firing early within the 50 ms tolerance would show up here.
  // The next Advance passes the due time by 99 ms, which would expose a late firing.
  Host::Advance(499);
  EXPECT_TRUE(firedAt.empty());
  Host::Advance(100);
  ASSERT_EQ(firedAt.size(), 1u);
  EXPECT_EQ(static_cast<UInt32>(firedAt[0]) - static_cast<UInt32>(start), 500u);  // across the wrap
  EXPECT_EQ(cinema_test::Timers::Created().size(), 2u);  // fired timers stay on record until Reset

  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double tolerance : {-0.01, nan}) EXPECT_EQ(CreateTimer(0.1, [] {}, tolerance), nullptr) << tolerance;
  Host::Reset();
  EXPECT_TRUE(cinema_test::Timers::Created().empty());
}

TEST(Timers, ArmedOrCancelledOnAnotherThreadTheJobRunsOnTheMainThread) {
  Host::Reset();
  std::unique_ptr<HostTimer> armed, cancelled;
  bool onMain = false;
  int runs = 0;
  std::thread worker([&] {
    armed = CreateTimer(0.05, [&] {
      onMain = GeIsMainThread();
      ++runs;
    });
    cancelled = CreateTimer(0.05, [&] { ++runs; });
    // Cancelled on the worker before the clock moves; if its job still ran, runs would be 2.
    cancelled.reset();
  });
  // After the join, the handle and the counters are no longer shared with the worker when Advance
  // fires the job on this thread.
  worker.join();
  Host::Advance(100);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(onMain);
}

TEST(Timers, ResetDropsPendingTimers) {
  Host::Reset();
  int runs = 0;
  auto t = CreateTimer(0.1, [&] { ++runs; });
  Host::Reset();
  // The handle outlives the timer that Reset dropped and must still answer, here with false.
  EXPECT_FALSE(t->IsPending());
  Host::Advance(1000);
  EXPECT_EQ(runs, 0);
}

TEST(InputState, LeftButtonFollowsItsScriptOverVirtualTime) {
  Host::Reset();
  // The press time is included and the release time is not: the button is down at 100 and 3099 and
  // up again at 3100.
  Input::PressLeftButton(100, 3100);
  struct Case {
    Int32 atMs;
    bool down;
  };
  for (const Case& c : {Case{0, false}, Case{100, true}, Case{3099, true}, Case{3100, false}}) {
    Host::SetClock(c.atMs);
    BaseContainer state;
    ASSERT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
    EXPECT_EQ(state.GetBool(BFM_INPUT_VALUE), c.down) << c.atMs;
    EXPECT_EQ(state.GetInt32(BFM_INPUT_CHANNEL), BFM_INPUT_MOUSELEFT);
  }
  // Replaces the finished script with a press that has no end, so the button is still down 10
  // seconds later.
  Input::SetLeftButton(true);
  GeSleep(10000);  // held until released
  BaseContainer state;
  ASSERT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
  EXPECT_TRUE(state.GetBool(BFM_INPUT_VALUE));
  Input::SetLeftButton(false);
  ASSERT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
  EXPECT_FALSE(state.GetBool(BFM_INPUT_VALUE));
  // Four reads in the loop and two after it; changing the button does not count as a read.
  EXPECT_EQ(Input::Reads(), 6);
}

TEST(InputState, AFailedReadLeavesTheResultUntouched) {
  Host::Reset();
  Input::SetLeftButton(true);
  BaseContainer state;
  state.SetInt32(1, 42);
  // The fault fails the first read. The second fails for another reason, its device argument, and
  // the last succeeds, which shows that the fault was used up.
  Faults::Arm("Input.Read");
  EXPECT_FALSE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
  EXPECT_FALSE(GetInputState(/*device=*/0, BFM_INPUT_MOUSELEFT, state));
  // Still just the entry set above, so neither failed read added a value or a channel.
  EXPECT_EQ(state.GetCount(), 1);
  EXPECT_TRUE(GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state));
  EXPECT_TRUE(state.GetBool(BFM_INPUT_VALUE));
}

TEST(DrawViews, CallsAreCountedWithTheirFlagsOnlyOnTheMainThread) {
  Host::Reset();
  EXPECT_TRUE(DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD));
  EXPECT_TRUE(DrawViews());
  // Starts as true so that the false below must come from the refused call.
  bool offMain = true;
  std::thread([&] { offMain = DrawViews(DRAWFLAGS_NONE); }).join();
  EXPECT_FALSE(offMain);
  // The call from the other thread is missing from this list and is logged as a thread violation
  // instead. The 0 comes from the call without arguments.
  EXPECT_EQ(Host::DrawViewsCalls(), (std::vector<Int32>{DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_THREAD, 0}));
  EXPECT_EQ(Host::CountOf("threadViolation"), 1);
}
