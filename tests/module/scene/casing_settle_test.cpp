// The casing settle on the virtual clock, also across the 32-bit clock's wrap: a run of edits
// settles once 515 ms after the last one, a single edit 500 ms after arming, a projector outside
// the active document waits for a later edit; the timer holds a link, never the projector, and the
// module's end cancels it.
#include <gtest/gtest.h>

#include <limits>

#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scene/casing_settle_timer.h"
#include "scene_fixture.h"
#include "shader/testpattern_shader.h"

namespace scene_test {
namespace {

using namespace cinema;
using cinema_test::Host;

// Clock starts: an ordinary one and one 1 s before the 32-bit clock turns negative.
constexpr Int32 kStarts[] = {1000, std::numeric_limits<Int32>::max() - 1000};

Int32 After(Int32 start, Int32 ms) { return static_cast<Int32>(static_cast<UInt32>(start) + static_cast<UInt32>(ms)); }

class CasingSettleTest : public SceneTest, public ::testing::WithParamInterface<Int32> {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ASSERT_TRUE(RegisterTestPatternShader());
    SetActiveDocument(doc_);
  }
  // A custom-casing edit as the projector records it: the body width, the edit time, the arming.
  static void Edit(BaseObject* op, Float width) {
    op->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, width);
    ProjectorGenerator* node = ProjectorGenerator::From(op);
    node->SetSettleStartTime(GeGetTimer());
    node->ScheduleCasingSettle(op);
  }
  // The host clock (32 bits) of every settle that stored a casing: each redraws the active view
  // (1026), and nothing else here redraws.
  static std::vector<Int32> SettleTimes() {
    std::vector<Int32> times;
    for (const cinema_test::LogEntry& e : Host::Log("drawViews")) {
      EXPECT_EQ(e.id, 1026);
      times.push_back(e.timeMs);
    }
    return times;
  }
};

TEST_P(CasingSettleTest, EditsEvery100MsSettleOnce515MsAfterTheLast) {
  {
    const Int32 start = GetParam();
    BaseObject* op = AddCustomProjector();
    Host::SetClock(start);
    for (int i = 0; i < 30; ++i) {
      Edit(op, 80 + i);
      Host::Advance(100);
    }
    Host::Advance(1000);
    EXPECT_EQ(SettleTimes(), std::vector<Int32>{After(start, 2900 + 515)}) << start;
    ExpectVector(op->GetDataInstance()->GetVector(PROJECTOR_CASING_BODY), Vector(109, 40, 110));
    EXPECT_EQ(ProjectorGenerator::From(op)->GetSettleArmedTime(), 0);
    // One chain: the first timer and its re-arms, each with a tenth of its delay as tolerance.
    const std::vector<cinema_test::TimerRecord> timers = cinema_test::Timers::Created();
    ASSERT_GE(timers.size(), 2u);
    EXPECT_DOUBLE_EQ(timers[0].delaySeconds, 0.5);
    for (const cinema_test::TimerRecord& t : timers) {
      EXPECT_DOUBLE_EQ(t.toleranceSeconds, std::max(0.1 * t.delaySeconds, 0.01));
      EXPECT_LE(t.delaySeconds, 0.515);
    }
  }
}

TEST_P(CasingSettleTest, OneEditSettles500MsAfterArming) {
  {
    const Int32 start = GetParam();
    BaseObject* op = AddCustomProjector();
    Host::SetClock(start);
    Edit(op, 120);
    Host::Advance(499);
    EXPECT_TRUE(SettleTimes().empty()) << start;
    Host::Advance(1);
    EXPECT_EQ(SettleTimes(), std::vector<Int32>{After(start, 500)}) << start;
  }
}

TEST_P(CasingSettleTest, OutsideTheActiveDocumentNothingHappensUntilAnEditAfterTheWindow) {
  {
    const Int32 start = GetParam();
    BaseObject* op = AddCustomProjector();
    BaseDocument* other = BaseDocument::Alloc();
    InsertBaseDocument(other);
    SetActiveDocument(other);
    Host::SetClock(start);
    Edit(op, 120);
    Host::Advance(600);
    ProjectorGenerator* node = ProjectorGenerator::From(op);
    EXPECT_TRUE(SettleTimes().empty()) << start;
    EXPECT_EQ(node->GetSettleArmedTime(), start) << start;  // kept
    SetActiveDocument(doc_);
    Host::Advance(1399);
    Edit(op, 130);  // 1999 ms after arming: still blocked
    EXPECT_EQ(Host::PendingTimers(), 0) << start;
    Host::Advance(1);
    Edit(op, 140);  // 2000 ms after arming: armed again
    EXPECT_EQ(node->GetSettleArmedTime(), After(start, 2000)) << start;
    Host::Advance(500);
    EXPECT_EQ(SettleTimes(), std::vector<Int32>{After(start, 2500)}) << start;
  }
}

TEST_P(CasingSettleTest, ATimerOutlivingItsProjectorDoesNothing) {
  Host::SetClock(GetParam());
  BaseObject* op = AddCustomProjector();
  Edit(op, 120);
  // Moved into another document and back out of reach: the link no longer resolves in the active one.
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  op->Remove();
  other->InsertObject(op);
  Host::Advance(500);
  EXPECT_TRUE(SettleTimes().empty());
  EXPECT_FALSE(op->GetDataInstance()->GetBool(PROJECTOR_CASING_ASSIGNED));
  // A projector freed while its timer is pending takes the timer with it.
  BaseObject* gone = AddCustomProjector();
  Edit(gone, 120);
  EXPECT_EQ(Host::PendingTimers(), 1);
  gone->Remove();
  BaseObject::Free(gone);
  EXPECT_EQ(Host::PendingTimers(), 0);
}

TEST_P(CasingSettleTest, TheModuleEndCancelsPendingSettles) {
  Host::SetClock(GetParam());
  BaseObject* first = AddCustomProjector();
  BaseObject* second = AddCustomProjector();
  Edit(first, 120);
  Edit(second, 130);
  EXPECT_EQ(Host::PendingTimers(), 2);
  EndCasingSettleTimers();
  EXPECT_EQ(Host::PendingTimers(), 0);
  Host::Advance(1000);
  EXPECT_TRUE(SettleTimes().empty());
  // The projectors still work afterwards: a later edit arms and settles.
  Host::Advance(1000);
  Edit(first, 150);
  Host::Advance(500);
  EXPECT_EQ(SettleTimes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ClockStarts, CasingSettleTest, ::testing::ValuesIn(kStarts));

}  // namespace
}  // namespace scene_test
