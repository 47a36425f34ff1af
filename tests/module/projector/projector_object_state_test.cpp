// Per-projector state, the solo rule, the document's group list and the deferred message box.
#include <gtest/gtest.h>

#include <thread>

#include "host_control.h"
#include "projector/deferred_message.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "projector/projector_state.h"
#include "projector_fixture.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::Input;
using cinema_test::Modals;

namespace {

// Checks the state kept in a projector's container and in the document's interaction scene hook,
// and the message box that waits for the mouse button. State tests compare the dirty count as well
// as the value read back, because a write that changes nothing must leave the count alone. The
// scene hook is registered before the document is made, as Hook() uses what it finds without a
// null check. The message tests need no document and move a simulated clock instead.
class ProjectorStateTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    ASSERT_TRUE(RegisterProjectorInteractionHook());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
  }
  // InsertObject puts the newest object first under its parent, so objects end up in the reverse
  // of the order of the calls.
  BaseObject* Add(BaseObject* parent = nullptr) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    doc_->InsertObject(op, parent);
    return op;
  }
  BaseContainer* Hook() { return doc_->FindSceneHook(kProjectorInteractionHookId)->GetDataInstance(); }
  static std::string Names(const std::vector<ProjectorGroup>& groups) {
    std::string out;
    for (const ProjectorGroup& g : groups) out += (out.empty() ? "" : ", ") + g.name + (g.collapsed ? " (collapsed)" : "");
    return out;
  }
  BaseDocument* doc_ = nullptr;
};

TEST_F(ProjectorStateTest, ObjectWithoutStateReadsTheDefaults) {
  BaseObject* op = Add();
  const ProjectorStateInfo state = ReadProjectorState(op);
  EXPECT_TRUE(state.active && state.lampOn && state.showSlide);
  EXPECT_FALSE(state.locked || state.solo || state.mutedBySolo || state.freeOrientation);
  EXPECT_DOUBLE_EQ(state.flatColour[0], 0.769);
  EXPECT_DOUBLE_EQ(state.flatColour[2], 0.184);
  EXPECT_TRUE(state.group.empty());
  EXPECT_DOUBLE_EQ(state.imageWidth, 500);
  EXPECT_TRUE(IsProjectorProjecting(op));
  EXPECT_FALSE(IsProjectorProjecting(nullptr));
  EXPECT_FALSE(IsProjectorActive(nullptr));
}

// Each row checks whether the entry was written and whether the dirty count moved. Setting active
// to true repeats the default, so nothing is written; lock and solo are written without a dirty
// mark; ids that hold no flag, such as the group, are refused.
TEST_F(ProjectorStateTest, FlagsMarkDirtyExceptLockAndSoloAndOnlyBoolStateIds) {
  struct Case {
    Int32 id;
    Bool value;
    bool written, dirty;
  };
  const Case cases[] = {
      {PROJECTOR_STATE_ACTIVE, false, true, true},  {PROJECTOR_STATE_ACTIVE, true, false, false},
      {PROJECTOR_STATE_LAMP_ON, false, true, true}, {PROJECTOR_STATE_SHOW_SLIDE, false, true, true},
      {PROJECTOR_STATE_LOCKED, true, true, false},  {PROJECTOR_STATE_SOLO, true, true, false},
      {PROJECTOR_STATE_MUTED, true, true, true},    {PROJECTOR_STATE_FLAT_COLOUR, true, false, false},
      {PROJECTOR_STATE_GROUP, true, false, false},  {PROJECTOR_IMAGE_WIDTH, true, false, false},
  };
  for (const Case& c : cases) {
    BaseObject* op = Add();
    const UInt32 before = op->GetDirty(DIRTYFLAGS_DATA);
    SetProjectorFlag(op, c.id, c.value);
    EXPECT_EQ(op->GetDataInstance()->GetData(c.id) != nullptr && op->GetDataInstance()->GetType(c.id) == DA_LONG &&
                  c.id != PROJECTOR_IMAGE_WIDTH,
              c.written)
        << c.id;
    EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA) != before, c.dirty) << c.id;
  }
}

// The rule returns true when it changed a mute. With a solo, b and c are muted; adding b's solo
// frees b, while c, muted before and after, gets no new dirty mark. Once nobody is solo the mutes
// go, and a repeat finds nothing to change and returns false.
TEST_F(ProjectorStateTest, SoloMutesTheOthersAndMarksOnlyChangedOnes) {
  BaseObject* a = Add();
  BaseObject* b = Add();
  BaseObject* c = Add();
  auto muted = [](BaseObject* op) { return ReadProjectorState(op).mutedBySolo; };
  SetProjectorFlag(a, PROJECTOR_STATE_SOLO, true);
  EXPECT_TRUE(ApplySoloRuleToDocument(doc_));
  EXPECT_FALSE(muted(a));
  EXPECT_TRUE(muted(b) && muted(c));
  EXPECT_FALSE(IsProjectorProjecting(b));

  SetProjectorFlag(b, PROJECTOR_STATE_SOLO, true);
  const UInt32 cDirty = c->GetDirty(DIRTYFLAGS_DATA);
  EXPECT_TRUE(ApplySoloRuleToDocument(doc_));
  EXPECT_FALSE(muted(b));
  EXPECT_TRUE(muted(c));
  EXPECT_EQ(c->GetDirty(DIRTYFLAGS_DATA), cDirty);

  SetProjectorFlag(a, PROJECTOR_STATE_SOLO, false);
  SetProjectorFlag(b, PROJECTOR_STATE_SOLO, false);
  EXPECT_TRUE(ApplySoloRuleToDocument(doc_));
  EXPECT_FALSE(muted(a) || muted(b) || muted(c));
  EXPECT_FALSE(ApplySoloRuleToDocument(doc_));
  EXPECT_FALSE(ApplySoloRule({}));
}

TEST_F(ProjectorStateTest, ProjectorsAreListedDepthFirst) {
  BaseObject* top = Add();
  BaseObject* second = Add();  // inserted first: becomes the first top-level object
  BaseObject* child = Add(second);
  // A child comes straight after its parent and before the parent's next sibling.
  EXPECT_EQ(ListDocumentProjectors(doc_), (std::vector<BaseObject*>{second, child, top}));
  EXPECT_TRUE(ListDocumentProjectors(nullptr).empty());
}

TEST_F(ProjectorStateTest, GroupListTable) {
  struct Stored {
    Int32 index;
    const char* name;
    bool collapsed;
  };
  struct Case {
    const char* what;
    std::vector<Stored> stored;
    std::vector<const char*> projectorGroups;
    const char* listed;
  };
  // Stored groups come first, read from index 0 until an index is missing; projector groups not
  // yet listed follow, once each. In the first row B is already there and C is used twice, which
  // gives A, B, C. An empty name at index 1 is skipped without ending the reading, while a missing
  // index 1 ends it.
  const Case cases[] = {
      {"stored, empty name and projector groups", {{0, "A", true}, {1, "", false}, {2, "B", false}}, {"B", "C", "C"},
       "A (collapsed), B, C"},
      {"a gap stops the reading", {{0, "A", false}, {2, "B", false}}, {}, "A"},
      {"duplicates kept", {{0, "A", false}, {1, "A", true}}, {"A"}, "A, A (collapsed)"},
      {"nothing stored", {}, {"", "Z"}, "Z"},
  };
  for (const Case& c : cases) {
    BaseDocument* doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    BaseContainer stored;
    for (const Stored& s : c.stored) {
      BaseContainer group;
      group.SetString(kGroupName, String(s.name));
      group.SetBool(kGroupCollapsed, s.collapsed);
      stored.SetContainer(s.index, group);
    }
    if (!c.stored.empty()) doc->FindSceneHook(kProjectorInteractionHookId)->GetDataInstance()->SetContainer(kProjectorGroupsId, stored);
    for (const char* name : c.projectorGroups) {
      BaseObject* op = BaseObject::Alloc(kProjectorId);
      doc->InsertObject(op);
      SetProjectorGroup(op, name);
    }
    EXPECT_EQ(Names(ListProjectorGroups(doc)), c.listed) << c.what;
  }
}

TEST_F(ProjectorStateTest, StoringLeavesOutEmptyNamesAndKeepsDuplicates) {
  StoreProjectorGroups(doc_, {{"A", false}, {"", true}, {"A", true}});
  const BaseContainer stored = Hook()->GetContainer(kProjectorGroupsId);
  // The two kept groups get indexes 0 and 1, not 0 and 2: a gap in the numbering would hide the
  // second one from ListProjectorGroups.
  EXPECT_EQ(stored.GetCount(), 2);
  EXPECT_EQ(stored.GetContainer(0).GetString(kGroupName).ToUtf8(), "A");
  EXPECT_EQ(stored.GetContainer(1).GetString(kGroupName).ToUtf8(), "A");
  EXPECT_TRUE(stored.GetContainer(1).GetBool(kGroupCollapsed));
  EXPECT_EQ(Names(ListProjectorGroups(doc_)), "A, A (collapsed)");
}

TEST_F(ProjectorStateTest, ColourIsWrittenOnlyWhenItChanges) {
  BaseObject* op = Add();
  // These are the default components, so a projector with no stored colour already counts as
  // having this one.
  const Float same[3] = {0.769, 0.275, 0.184};
  const UInt32 before = op->GetDirty(DIRTYFLAGS_DATA);
  SetProjectorColour(op, same);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), before);
  const Float red[3] = {1, 0, 0};
  SetProjectorColour(op, red);
  EXPECT_NE(op->GetDirty(DIRTYFLAGS_DATA), before);
  EXPECT_EQ(op->GetDataInstance()->GetVector(PROJECTOR_STATE_FLAT_COLOUR), Vector(1, 0, 0));
}

// The pending text and its timer are not part of the fixture, so they are ended before and after
// each test to keep one test's message out of the next.
class DeferredMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    EndDeferredMessages();
  }
  void TearDown() override {
    EndDeferredMessages();
    Host::Reset();
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& r : Modals::Records()) texts.push_back(r.text);
    return texts;
  }
};

// The button is down from 0 to 1000 ms. At 900 ms nothing may show; by 1200 ms a poll has found
// the button up, and the one box holds the later text.
TEST_F(DeferredMessageTest, TwoTextsInOneDragShowOneBoxWithTheSecond) {
  Host::SetClock(0);
  Input::PressLeftButton(0, 1000);
  ShowMessageLater(String("first"));
  Host::Advance(500);
  ShowMessageLater(String("second"));
  Host::Advance(400);
  EXPECT_TRUE(Shown().empty());
  Host::Advance(300);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"second"}));
  EXPECT_EQ(Modals::Records().front().flags, MESSAGE_OK | MESSAGE_ICON_WARNING);
}

TEST_F(DeferredMessageTest, WithoutAButtonTheBoxShowsAfterAPoll) {
  Host::SetClock(0);
  ShowMessageLater(String("now"));
  Host::Advance(119);
  EXPECT_TRUE(Shown().empty());
  // The first poll falls at 120 ms, so 119 ms is one too few. Showing the box also ends the timer.
  Host::Advance(1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"now"}));
  EXPECT_EQ(Host::PendingTimers(), 0);
}

TEST_F(DeferredMessageTest, AHeldButtonDelaysTheBoxUntilAfterRelease) {
  Host::SetClock(0);
  // The release lies between the polls at 3000 and 3120 ms, so the box is due at 3120 ms.
  Input::PressLeftButton(0, 3050);
  ShowMessageLater(String("held"));
  Host::Advance(3110);
  EXPECT_TRUE(Shown().empty());  // the poll at 3000 ms still saw the button down
  Host::Advance(10);  // the next poll, 70 ms after the release
  EXPECT_EQ(Shown(), (std::vector<std::string>{"held"}));
}

TEST_F(DeferredMessageTest, NothingFromAnotherThread) {
  std::thread worker([] {
    Host::SetMainThreadAnswer(false);
    ShowMessageLater(String("worker"));
  });
  worker.join();
  Host::Advance(1000);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Host::PendingTimers(), 0);
}

TEST_F(DeferredMessageTest, AFailedTimerLeavesTheTextForTheNextCall) {
  // The armed fault fails the first timer, so no poll comes to show the first text. The second
  // call gets its timer, and only the newer text appears.
  cinema_test::Faults::Arm("Timer.Create");
  ShowMessageLater(String("lost"));
  Host::Advance(1000);
  EXPECT_TRUE(Shown().empty());
  ShowMessageLater(String("next"));
  Host::Advance(200);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"next"}));
}

TEST_F(DeferredMessageTest, EndingCancelsThePendingTimer) {
  ShowMessageLater(String("late"));
  EXPECT_EQ(Host::PendingTimers(), 1);
  // Ending drops the text along with the timer, so nothing shows later.
  EndDeferredMessages();
  EXPECT_EQ(Host::PendingTimers(), 0);
  Host::Advance(1000);
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
