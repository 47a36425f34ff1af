// Main-thread jobs and the virtual clock: nothing runs by itself, jobs run first in first out in
// the pump (also jobs posted while draining), never inline, and sleeping fires nothing.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

// The worker's job is queued before anything is drained, while the nested job is not posted until
// job 1 runs. It therefore joins the queue behind job 2, giving 1, 2, 3, and the drain count of 3
// includes it.
TEST(Scheduling, JobsRunOnlyInThePumpInOrder) {
  Host::Reset();
  std::vector<int> ran;
  ASSERT_TRUE(PostMainThreadJob([&] {
    ran.push_back(1);
    PostMainThreadJob([&] { ran.push_back(3); });
  }));
  // The join puts job 2 in the queue before the checks below and keeps the worker from overlapping
  // with the drain.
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
  // Arming the site fails one post; the second post below is accepted without clearing the fault.
  Faults::Arm("Job.Post");
  EXPECT_FALSE(PostMainThreadJob([] {}));
  EXPECT_TRUE(PostMainThreadJob([] {}));
}

TEST(Scheduling, MainThreadIsTheResettingThread) {
  Host::Reset();
  EXPECT_TRUE(GeIsMainThread());
  // Starts as true so that the false expected below must have been written by the worker.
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
  // The clock goes from 2147483637 to 2147483657, which reads as -2147483639 in Int32. Subtracting
  // as UInt32 wraps modulo 2^32 and still gives 20, whereas the signed subtraction would overflow.
  EXPECT_EQ(static_cast<UInt32>(GeGetTimer()) - static_cast<UInt32>(2147483647 - 10), 20u);
}

namespace {

class ThrowingData : public NodeData {
 public:
  Bool Message(GeListNode*, Int32, void*) override { throw std::runtime_error("Matrix4x4: singular matrix, cannot invert"); }
};

}  // namespace

TEST(CallbackBoundary, AnExceptionFromAPluginIsLoggedAsFatalAndNeverLeaves) {
  Host::Reset();
  ASSERT_TRUE(RegisterObjectPlugin(990002, String("Thrower"), 0, [] { return static_cast<NodeData*>(new ThrowingData()); },
                                   String(), nullptr, 0));
  BaseObject* op = BaseObject::Alloc(990002);
  ASSERT_NE(op, nullptr);
  // The throw inside Message reaches the caller as a plain false, and the exception text survives
  // in a single fatal log entry.
  EXPECT_FALSE(op->Message(MSG_UPDATE));
  const auto fatal = Host::Log("fatal");
  ASSERT_EQ(fatal.size(), 1u);
  EXPECT_NE(fatal[0].text.find("singular matrix"), std::string::npos);
  BaseObject::Free(op);
}
