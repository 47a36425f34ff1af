// Main-thread jobs and the virtual clock: nothing runs by itself, jobs run first in first out in
// the pump (also jobs posted while draining), never inline, and sleeping fires nothing.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

TEST(Scheduling, JobsRunOnlyInThePumpInOrder) {
  Host::Reset();
  std::vector<int> ran;
  ASSERT_TRUE(PostMainThreadJob([&] {
    ran.push_back(1);
    PostMainThreadJob([&] { ran.push_back(3); });
  }));
  std::thread worker([&] { PostMainThreadJob([&] { ran.push_back(2); }); });
  worker.join();
  EXPECT_TRUE(ran.empty());  // never inline
  GeSleep(500);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(Host::DrainJobs(), 3);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(GeGetTimer(), 500);
}

TEST(Scheduling, PostingCanBeRefused) {
  Host::Reset();
  Faults::Arm("Job.Post");
  EXPECT_FALSE(PostMainThreadJob([] {}));
  EXPECT_TRUE(PostMainThreadJob([] {}));
}

TEST(Scheduling, MainThreadIsTheResettingThread) {
  Host::Reset();
  EXPECT_TRUE(GeIsMainThread());
  bool other = true;
  std::thread([&] { other = GeIsMainThread(); }).join();
  EXPECT_FALSE(other);
  Host::SetMainThreadAnswer(false);
  EXPECT_FALSE(GeIsMainThread());
  Host::SetMainThreadAnswer(std::nullopt);
}

TEST(Scheduling, ClockWrapsAtTwoToTheThirtyOne) {
  Host::Reset();
  Host::SetClock(2147483647 - 10);
  GeSleep(20);
  EXPECT_LT(GeGetTimer(), 0);
  EXPECT_EQ(static_cast<UInt32>(GeGetTimer()) - static_cast<UInt32>(2147483647 - 10), 20u);
}
