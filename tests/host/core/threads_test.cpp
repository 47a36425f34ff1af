// Threads modules start through the host: the host lists them by name exactly while Main runs,
// End's stop request reaches Main, a refused start leaves nothing behind, and commands run from
// the menu by id.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

namespace {

// Runs until released or asked to stop.
class HeldThread : public C4DThread {
 public:
  void Main() override {
    while (!release && !TestBreak()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sawBreak = TestBreak();
  }
  const Char* GetThreadName() override { return "held work"; }
  std::atomic<bool> release{false};
  std::atomic<bool> sawBreak{false};
};

}  // namespace

TEST(HostThreads, ListedByNameFromStartUntilMainReturns) {
  Host::Reset();
  HeldThread thread;
  EXPECT_TRUE(Host::RunningThreadNames().empty());
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_FALSE(thread.Start());  // one run at a time
  EXPECT_EQ(Host::RunningThreadNames(), std::vector<std::string>{"held work"});
  thread.release = true;
  thread.Wait();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_FALSE(thread.sawBreak);
  EXPECT_TRUE(Host::RunningThreadNames().empty());

  // An ended thread starts again; End asks Main to stop and waits for it.
  thread.release = false;
  ASSERT_TRUE(thread.Start());
  thread.End(true);
  EXPECT_TRUE(thread.sawBreak);
  EXPECT_TRUE(Host::RunningThreadNames().empty());
}

TEST(HostThreads, RefusedStartRunsNothingAndListsNothing) {
  Host::Reset();
  Faults::Arm("Thread.Start");
  HeldThread thread;
  EXPECT_FALSE(thread.Start());
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_TRUE(Host::RunningThreadNames().empty());
}

namespace {

struct CountingCommand : CommandData {
  explicit CountingCommand(int& runs, bool enabled) : runs(runs), enabled(enabled) {}
  Bool Execute(BaseDocument* doc, GeListNode*) override {
    ++runs;
    return true;
  }
  Int32 GetState(BaseDocument*, GeListNode*) override { return enabled ? 1 << 30 : 0; }
  int& runs;
  bool enabled;
};

}  // namespace

TEST(HostCommands, CallCommandRunsAnEnabledRegisteredCommandOnly) {
  Host::Reset();
  int enabledRuns = 0;
  int disabledRuns = 0;
  ASSERT_TRUE(RegisterCommandPlugin(1000001, String("On"), 0, nullptr, String(""), new CountingCommand(enabledRuns, true)));
  ASSERT_TRUE(RegisterCommandPlugin(1000002, String("Off"), 0, nullptr, String(""), new CountingCommand(disabledRuns, false)));
  EXPECT_TRUE(CallCommand(1000001));
  EXPECT_FALSE(CallCommand(1000002));
  EXPECT_FALSE(CallCommand(1000003));
  EXPECT_EQ(enabledRuns, 1);
  EXPECT_EQ(disabledRuns, 0);
  EXPECT_EQ(Host::CountOf("command"), 2);
  Host::Reset();
  EXPECT_FALSE(CallCommand(1000001));  // Reset forgets the registry
}
