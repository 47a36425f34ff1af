// Set Up Viewport And Render: the console line piece by piece, the live projector count behind the
// target ceiling, one preferences save, the anti-aliasing's own undo step, the check mark, and the
// pieces the host cannot give or take ("not available", "(not saved)").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "scenehook/projector_scenehook.h"
#include "tools/beam_overlay_command.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::RenderSettings;
using cinema_test::Undo;

namespace {

// Key in the render data's container. The fixture starts it at 0, and a run that prints "render
// anti-aliasing -> Best" leaves 2 there.
constexpr Int32 kAntiAliasing = 5002;
// GetState returns a bit field: this bit is expected even without a view or a document, while
// kChecked joins it once the command finds its settings in place.
constexpr Int32 kEnabled = 1 << 30;
constexpr Int32 kChecked = 1;

// Starts with the full stop that closes the last setting's text, so it can be appended directly
// after "Best". Two tests compare the complete console line, so a wording change in the command
// has to be matched here.
const std::string kTail =
    ". Merged shadows cannot keep one projector's mask apart from another's, and a light past the ceiling gets no mask "
    "at all, so beams bleed through each other's enclosures. Geometry anti-aliasing gives a projected slide one sample "
    "per pixel, so the test card's thin strokes fray in the render.";

class ViewportSetupTest : public ::testing::Test {
 protected:
  // Host::Reset comes first so that registrations, preferences and logs of an earlier test are
  // gone before the plugins register again. Some tests also call this by hand inside a loop, so it
  // has to rebuild doc_ and view_ completely.
  void SetUp() override {
    Host::Reset();
    ASSERT_TRUE(RegisterProjectorGenerator());
    ASSERT_TRUE(RegisterProjectorInteractionHook());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    view_ = doc_->GetActiveBaseDraw();
    ASSERT_NE(view_, nullptr);
    // A fresh view: shadows off, high quality off, a 1024 map, no supersampling; Geometry AA.
    SetView(0, 0, 1024, 1);
    RenderSettings::Restore(doc_)->GetDataInstance()->SetInt32(kAntiAliasing, 0);
  }
  void TearDown() override { Host::Reset(); }

  void SetView(Int32 shadows, Int32 quality, Int32 map, Int32 samples) {
    BaseContainer* bc = view_->GetDataInstance();
    bc->SetInt32(BASEDRAW_DATA_SHADOW_MODE, shadows);
    bc->SetInt32(BASEDRAW_DATA_HQ_SHADOWS, quality);
    bc->SetInt32(BASEDRAW_DATA_SHADOW_MAP_SIZE, map);
    bc->SetInt32(BASEDRAW_DATA_SUPERSAMPLING, samples);
  }
  // Lists the values in the parameter order of SetView, so {3, 1, 2048, 2} reads as shadow mode,
  // high quality, map size, supersampling.
  std::vector<Int32> View() const {
    const BaseContainer* bc = view_->GetDataInstance();
    return {bc->GetInt32(BASEDRAW_DATA_SHADOW_MODE), bc->GetInt32(BASEDRAW_DATA_HQ_SHADOWS),
            bc->GetInt32(BASEDRAW_DATA_SHADOW_MAP_SIZE), bc->GetInt32(BASEDRAW_DATA_SUPERSAMPLING)};
  }
  // Shadow-casting lights first, viewport lights second. Both stand at 8 after a host reset, which
  // is where the "8 -> 30" in the expected lines comes from.
  static std::vector<Int32> Ceilings() {
    const BaseContainer* prefs = GetWorldContainerInstance();
    return {prefs->GetInt32(WPREF_MAX_SHADOW_LIGHTS), prefs->GetInt32(WPREF_MAX_VIEWPORT_LIGHTS)};
  }
  Int32 AntiAliasing() const { return doc_->GetActiveRenderData()->GetDataInstance()->GetInt32(kAntiAliasing); }

  // `count` projectors that joined the hook's registry, as their execution pass does.
  std::vector<BaseObject*> AddProjectors(int count) {
    std::vector<BaseObject*> added;
    for (int i = 0; i < count; ++i) {
      BaseObject* op = BaseObject::Alloc(kProjectorId);
      doc_->InsertObject(op);
      // The projector count comes from the hook's registry, so inserting the object into the
      // document is not enough for these tests.
      RegisterProjectorWithHook(op);
      added.push_back(op);
    }
    return added;
  }
  // Runs the command; the console line it wrote (empty when none).
  std::string Run() {
    // Clearing first limits the console lines, saves and events checked afterwards to this run.
    // Checks on a run's log must therefore come before the next Run().
    Host::ClearLog();
    EXPECT_TRUE(command_.Execute(doc_, nullptr));
    const auto lines = Host::ConsoleLines();
    EXPECT_LE(lines.size(), 1u);
    return lines.empty() ? std::string() : lines.back();
  }
  static int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    // Resumes one character past the last match, so the search always advances and ends at npos.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  // Counts attempts, not successes: a failed save is logged too, with id 0 instead of 1.
  static int Saves() { return static_cast<int>(Host::Log("savePrefs").size()); }

  // Stays the same object when a test calls TearDown and SetUp by hand between its cases; the
  // document and view are replaced.
  ViewportSetupCommand command_;
  BaseDocument* doc_ = nullptr;
  BaseDraw* view_ = nullptr;
};

TEST_F(ViewportSetupTest, AFirstRunSetsEverythingUpAndSavesThePreferencesOnce) {
  AddProjectors(3);
  EXPECT_EQ(command_.GetState(doc_, nullptr), kEnabled);

  EXPECT_EQ(Run(),
            "[Projector] viewport set up for 3 projector(s): shadows -> Colored Layered, high quality -> on, shadow map "
            "1024 -> 2048, supersampling 1 -> 2x2, shadow-casting lights 8 -> 30 (saved), viewport lights 8 -> 30 "
            "(saved), render anti-aliasing -> Best" + kTail);
  EXPECT_EQ(View(), (std::vector<Int32>{3, 1, 2048, 2}));
  EXPECT_EQ(Ceilings(), (std::vector<Int32>{30, 30}));
  EXPECT_EQ(AntiAliasing(), 2);
  // Two ceilings were raised, yet one save is expected: the command writes both values before
  // saving.
  const auto saves = Host::Log("savePrefs");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].id, 1);
  EXPECT_EQ(Host::CountOf("eventAdd"), 1);
  EXPECT_EQ(command_.GetState(doc_, nullptr), kEnabled | kChecked);
}

TEST_F(ViewportSetupTest, ASecondRunFindsEverythingAlreadySet) {
  AddProjectors(3);
  Run();
  EXPECT_EQ(Run(),
            "[Projector] viewport set up for 3 projector(s): shadows already Colored Layered, high quality already on, "
            "shadow map already 2048, supersampling already 2x, shadow-casting lights already 30, viewport lights "
            "already 30, render anti-aliasing already Best" + kTail);
  EXPECT_EQ(Saves(), 0);
  // The one step is left from the first run. The second run changes nothing and so must not add an
  // empty step.
  EXPECT_EQ(Undo::StepCount(doc_), 1);
  EXPECT_EQ(command_.GetState(doc_, nullptr), kEnabled | kChecked);
}

// Only projectors whose registry link still resolves count, so deleted ones raise nothing.
TEST_F(ViewportSetupTest, TheTargetCeilingCountsLiveProjectors) {
  struct Case {
    int added, deleted;
    Int32 target;
  };
  // The target is the live count with a floor of 30: 0 projectors give 30, 45 give 45, and 45 with
  // 5 deleted give 40.
  for (const Case& c : {Case{0, 0, 30}, Case{45, 0, 45}, Case{45, 5, 40}}) {
    SCOPED_TRACE(c.added * 100 + c.deleted);
    // Without a fresh host the ceilings raised by the previous case would remain, and the line
    // would no longer start from 8.
    TearDown();
    SetUp();
    std::vector<BaseObject*> ops = AddProjectors(c.added);
    for (int i = 0; i < c.deleted; ++i) {
      ops[i]->Remove();
      BaseObject::Free(ops[i]);
    }
    // Deleted projectors keep their registry entries: in the last case Count() is still 45 while
    // CountLiveProjectors gives 40.
    ASSERT_EQ(GetProjectorRegistry(doc_)->Count(), c.added);
    EXPECT_EQ(CountLiveProjectors(doc_), c.added - c.deleted);

    const std::string line = Run();
    const std::string target = std::to_string(c.target);
    EXPECT_NE(line.find(" for " + std::to_string(c.added - c.deleted) + " projector(s): "), std::string::npos) << line;
    EXPECT_NE(line.find("shadow-casting lights 8 -> " + target + " (saved), viewport lights 8 -> " + target + " (saved)"),
              std::string::npos)
        << line;
    EXPECT_EQ(Ceilings(), (std::vector<Int32>{c.target, c.target}));
  }
}

TEST_F(ViewportSetupTest, ALargerMapAndMoreSupersamplingAreKept) {
  // Map size and supersampling are minimums: 4096 and 3 lie above the command's 2048 and 2, so
  // they count as already set and are not lowered.
  SetView(3, 1, 4096, 3);
  const std::string line = Run();
  EXPECT_NE(line.find(": shadows already Colored Layered, high quality already on, shadow map already 4096, "
                      "supersampling already 3x, "),
            std::string::npos)
      << line;
  EXPECT_EQ(View(), (std::vector<Int32>{3, 1, 4096, 3}));
}

TEST_F(ViewportSetupTest, OneUndoRevertsTheAntiAliasingAndNotTheView) {
  Run();
  const auto step = Undo::LastStep(doc_);
  ASSERT_EQ(Undo::StepCount(doc_), 1);
  ASSERT_EQ(step.size(), 1u);
  EXPECT_EQ(step[0].type, UNDOTYPE_CHANGE_SMALL);
  EXPECT_EQ(step[0].serial, doc_->GetActiveRenderData()->GetSerial());

  ASSERT_TRUE(doc_->DoUndo());
  EXPECT_EQ(AntiAliasing(), 0);
  // View parameters and world preferences are not part of the undo step, so they keep the
  // command's values after the undo.
  EXPECT_EQ(View(), (std::vector<Int32>{3, 1, 2048, 2}));
  EXPECT_EQ(Ceilings(), (std::vector<Int32>{30, 30}));
}

// Values the host lacks or will not take are reported as not available, nothing is written for
// them, the rest of the line reads as usual, and the check mark stays off even once all else is set.
TEST_F(ViewportSetupTest, WhatTheHostCannotGiveOrTakeIsReportedNotAvailable) {
  struct Case {
    const char* name;
    void (*arrange)(BaseDocument*);
    std::string expected;  // the part of the line that says so
    bool saves;            // the ceilings were raised and saved
    int undoSteps;         // the anti-aliasing's step
    Int32 viewId, kept;    // a view value left as it was (0: none)
  };
  // The punctuation in each expected part pins its place in the line: the closing full stop, for
  // example, shows that anti-aliasing comes last. Without render settings there are 0 undo steps,
  // since anti-aliasing is the one change recorded for undo.
  const Case cases[] = {
      {"no render settings", [](BaseDocument* doc) { RenderSettings::Remove(doc); },
       ", render anti-aliasing not available.", true, 0, 0, 0},
      {"no world preferences", [](BaseDocument*) { Host::SetWorldPreferencesMissing(true); },
       ", shadow-casting lights not available, viewport lights not available, render anti-aliasing -> Best.", false,
       1, 0, 0},
      {"the view lacks supersampling", [](BaseDocument*) { Faults::Arm("BaseDraw.GetParameter:8010", 1, 1000); },
       ", shadow map 1024 -> 2048, supersampling not available, shadow-casting lights 8 -> 30 (saved)", true, 1,
       BASEDRAW_DATA_SUPERSAMPLING, 1},
      {"the view refuses a larger map", [](BaseDocument*) { Faults::Arm("BaseDraw.SetParameter:6222", 1, 1000); },
       ", high quality -> on, shadow map not available, supersampling 1 -> 2x2", true, 1,
       BASEDRAW_DATA_SHADOW_MAP_SIZE, 1024},
      {"the view lacks its shadow mode", [](BaseDocument*) { Faults::Arm("BaseDraw.GetParameter:6221", 1, 1000); },
       " 0 projector(s): shadows not available, high quality -> on", true, 1, BASEDRAW_DATA_SHADOW_MODE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.arrange(doc_);
    const std::string line = Run();
    EXPECT_NE(line.find(c.expected), std::string::npos) << line;
    // Guards against the fault spreading to other settings: missing preferences must give exactly
    // two "not available", the other cases one.
    EXPECT_EQ(Occurrences(line, "not available"), Occurrences(c.expected, "not available")) << line;
    EXPECT_EQ(Saves(), c.saves ? 1 : 0);
    EXPECT_EQ(Undo::StepCount(doc_), c.undoSteps);
    if (c.viewId) {
      EXPECT_EQ(view_->GetDataInstance()->GetInt32(c.viewId), c.kept);
    }
    // A second run, after the checks on the first one's log, gives the command another chance to
    // set the rest; the check mark must still be missing.
    Run();
    EXPECT_EQ(command_.GetState(doc_, nullptr), kEnabled);
  }
}

TEST_F(ViewportSetupTest, AFailedSaveSaysNotSaved) {
  Faults::Arm("SaveWorldPreferences");
  const std::string line = Run();
  // Both ceilings share one save, so its failure marks both. The new values are still reported as
  // 8 -> 30.
  EXPECT_NE(line.find(", shadow-casting lights 8 -> 30 (not saved), viewport lights 8 -> 30 (not saved), "),
            std::string::npos)
      << line;
  const auto saves = Host::Log("savePrefs");
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].id, 0);
}

TEST_F(ViewportSetupTest, WithoutAViewNothingIsSetUp) {
  cinema_test::Views::RemoveAll(doc_);
  // Run() also expects Execute to return true here, so a missing view is a quiet no-op rather than
  // an error.
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(command_.GetState(doc_, nullptr), kEnabled);
  EXPECT_EQ(command_.GetState(nullptr, nullptr), kEnabled);
  EXPECT_TRUE(command_.Execute(nullptr, nullptr));
  // The ceilings do not belong to a view, yet they stay at 8: without one the command leaves the
  // preferences alone too.
  EXPECT_EQ(Ceilings(), (std::vector<Int32>{8, 8}));
  EXPECT_EQ(Host::CountOf("eventAdd"), 0);
}

}  // namespace
