// The casing-settle timer, the custom frame that follows the body and the one pending redraw of
// the active view.
#include <gtest/gtest.h>

#include <thread>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"
#include "scene/active_view_redraw.h"
#include "scene/casing_settle_timer.h"

using namespace cinema;
using cinema_test::Host;

namespace {

// Each test runs on the host's virtual clock, so a settle happens only when the test advances it.
// The fixture makes doc_ the active document, because a settle stores nothing for a projector that
// lives elsewhere.
class CasingSettleTimerTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
  }
  // The document is a parameter so that a test can also place the projector outside the active
  // document. Inserting hands the object to that document.
  BaseObject* DocumentProjector(BaseDocument* doc) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    doc->InsertObject(op);
    return op;
  }
  BaseDocument* doc_ = nullptr;
};

TEST_F(CasingSettleTimerTest, ASingleEditSettlesAfterHalfASecond) {
  BaseObject* op = DocumentProjector(doc_);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  Host::SetClock(1000);
  // The edit time is stamped before arming, the order a real edit uses. Armed at 1000, the settle
  // is due at 1500: advancing 499 stops one millisecond short, and one more reaches it.
  generator->SetSettleStartTime(GeGetTimer());
  generator->ScheduleCasingSettle(op);
  generator->ScheduleCasingSettle(op);  // within the window: no second timer
  EXPECT_EQ(Host::PendingTimers(), 1);
  Host::Advance(499);
  EXPECT_FALSE(op->GetDataInstance()->GetBool(PROJECTOR_CASING_ASSIGNED));
  Host::Advance(1);
  EXPECT_TRUE(op->GetDataInstance()->GetBool(PROJECTOR_CASING_ASSIGNED));
  EXPECT_EQ(generator->GetSettleArmedTime(), 0);
}

TEST_F(CasingSettleTimerTest, AProjectorOutsideTheActiveDocumentWaitsForANewEdit) {
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  BaseObject* op = DocumentProjector(other);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  // Starting away from zero matters: an armed time of 0 means that nothing is armed, so the armed
  // time must be distinguishable from it.
  Host::SetClock(1000);
  generator->ScheduleCasingSettle(op);
  Host::Advance(600);
  EXPECT_FALSE(op->GetDataInstance()->GetBool(PROJECTOR_CASING_ASSIGNED));
  EXPECT_NE(generator->GetSettleArmedTime(), 0);
  generator->ScheduleCasingSettle(op);
  EXPECT_EQ(Host::PendingTimers(), 0);  // armed 600 ms ago: still blocks
  // 600 + 1500 puts the clock 2100 ms after arming, past the 2000 ms during which an arming that
  // never settled still blocks a new one.
  Host::Advance(1500);
  SetActiveDocument(other);
  generator->ScheduleCasingSettle(op);
  Host::Advance(500);
  EXPECT_TRUE(op->GetDataInstance()->GetBool(PROJECTOR_CASING_ASSIGNED));
}

TEST_F(CasingSettleTimerTest, OffTheMainThreadNothingIsArmed) {
  BaseObject* op = DocumentProjector(doc_);
  // The forced answer covers just the scheduling call and is lifted again before the timers are
  // counted.
  Host::SetMainThreadAnswer(false);
  ProjectorGenerator::From(op)->ScheduleCasingSettle(op);
  Host::SetMainThreadAnswer(std::nullopt);
  EXPECT_EQ(Host::PendingTimers(), 0);
}

TEST_F(CasingSettleTimerTest, CustomFrameScalesWithTheBody) {
  BaseContainer data;
  data.SetInt32(PROJECTOR_CUSTOM_MODE, 1);
  data.SetInt32(PROJECTOR_FRAME_CHOICE, 1);
  data.SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 80);
  data.SetFloat(PROJECTOR_CUSTOM_FRAME_HEIGHT, 30);
  // The first fit has no earlier box to scale from, so it records the body and reports no change.
  // Height 40 and depth 110 are the defaults, since only the width is set.
  EXPECT_FALSE(FitCustomFrameToBody(&data));  // first fit: only the box
  EXPECT_EQ(data.GetVector(PROJECTOR_FRAME_FITTED_BOX), Vector(80, 40, 110));
  EXPECT_FALSE(data.GetData(PROJECTOR_CUSTOM_FRAME_WIDTH));
  EXPECT_FALSE(FitCustomFrameToBody(&data));  // unchanged body
  data.SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 160);
  data.SetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT, 20);
  // Width doubles (80 to 160) and height halves (40 to 20). The unset frame width counts as 1.2 x
  // 80 = 96 and becomes 192; the stored height 30 becomes 15.
  EXPECT_TRUE(FitCustomFrameToBody(&data));
  EXPECT_DOUBLE_EQ(data.GetFloat(PROJECTOR_CUSTOM_FRAME_WIDTH), 192);  // 160 x (80 x 1.2) / 80
  EXPECT_DOUBLE_EQ(data.GetFloat(PROJECTOR_CUSTOM_FRAME_HEIGHT), 15);
  data.SetInt32(PROJECTOR_FRAME_CHOICE, 0);  // no custom frame
  data.SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 100);
  // Without a custom frame the fit leaves the recorded box alone, so it still holds width 160
  // although the body is now 100 wide.
  EXPECT_FALSE(FitCustomFrameToBody(&data));
  EXPECT_EQ(data.GetVector(PROJECTOR_FRAME_FITTED_BOX), Vector(160, 20, 110));
}

TEST_F(CasingSettleTimerTest, ConcurrentRedrawRequestsPostOneJob) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([] { RequestActiveViewRedraw(); });
  // All threads are joined before the queue is drained, so all eight requests are made before the
  // job can run and they have to share it.
  for (auto& t : threads) t.join();
  EXPECT_EQ(Host::DrainJobs(), 1);
  ASSERT_EQ(Host::DrawViewsCalls().size(), 1u);
  EXPECT_EQ(Host::DrawViewsCalls()[0], 1026);
  RequestActiveViewRedraw();  // after it ran, a new request posts again
  EXPECT_EQ(Host::DrainJobs(), 1);
}

TEST_F(CasingSettleTimerTest, ARedrawJobTheHostDroppedDoesNotBlockTheNextRequest) {
  RequestActiveViewRedraw();
  // If the pending state were cleared only by the job running, a dropped job would leave it set
  // for good and the request below would post nothing.
  Host::Reset();  // the queue goes without running the job
  RequestActiveViewRedraw();
  EXPECT_EQ(Host::DrainJobs(), 1);
}

}  // namespace
