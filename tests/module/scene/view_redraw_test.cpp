// The one pending redraw of the active view: concurrent askers post one job, a refused post or the
// module's end leaves no stuck flag, and an ended job draws nothing.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host_control.h"
#include "scene/active_view_redraw.h"

namespace {

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

class ViewRedrawTest : public ::testing::Test {
 protected:
  void SetUp() override { Host::Reset(); }
  void TearDown() override {
    Host::Reset();
    EndActiveViewRedraw();
  }
  static void AskFromThreads(int count) {
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) threads.emplace_back([] { RequestActiveViewRedraw(); });
    for (std::thread& t : threads) t.join();
  }
};

TEST_F(ViewRedrawTest, EightThreadsAskingAtOncePostOneJobAndALaterAskPostsAnother) {
  AskFromThreads(8);
  EXPECT_EQ(Host::DrainJobs(), 1);
  EXPECT_EQ(Host::DrawViewsCalls(), std::vector<Int32>{1026});  // only the active view, no thread
  AskFromThreads(8);
  EXPECT_EQ(Host::DrainJobs(), 1);
  EXPECT_EQ(Host::DrawViewsCalls().size(), 2u);
}

TEST_F(ViewRedrawTest, ARefusedPostClearsTheFlag) {
  Faults::Arm("Job.Post");
  RequestActiveViewRedraw();
  EXPECT_EQ(Host::DrainJobs(), 0);
  RequestActiveViewRedraw();
  EXPECT_EQ(Host::DrainJobs(), 1);
  EXPECT_EQ(Host::DrawViewsCalls().size(), 1u);
}

TEST_F(ViewRedrawTest, AfterTheModuleEndThePendingJobDrawsNothing) {
  RequestActiveViewRedraw();
  EndActiveViewRedraw();
  EXPECT_EQ(Host::DrainJobs(), 1);  // the host still runs it: it does nothing
  EXPECT_TRUE(Host::DrawViewsCalls().empty());
  RequestActiveViewRedraw();  // the flag did not stay set
  EXPECT_EQ(Host::DrainJobs(), 1);
  EXPECT_EQ(Host::DrawViewsCalls().size(), 1u);
}

}  // namespace
