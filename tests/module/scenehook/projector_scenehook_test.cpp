// The "Projector Interaction" scene hook: the unique-id hash, the projector registry under many
// threads, the draw pass, and the execution pass with its change tracking and jobs on the main
// thread and off it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "core/projector_prefs.h"
#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "projector/projector_state.h"
#include "projector_fixture.h"
#include "scene/slide_material.h"
#include "shader/test_pattern_ids.h"
#include "shader/testpattern_shader.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::Views;

namespace {

// Type for the hash test, which needs an object that can carry a marker but no projector.
constexpr Int32 kNull = 5140;

// Sets up an active document with its interaction hook and drives the hook by hand. Pass runs one
// execution with a chosen answer to the main-thread question, and jobs posted by it wait until
// DrainJobs runs them. Tests look at the hook's maps and at the pending flags in its shared job
// state, before and after draining.
class ScenehookTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    // Registered before the document is made, so that the hook can be found in it below.
    ASSERT_TRUE(RegisterProjectorInteractionHook());
    ASSERT_TRUE(RegisterTestPatternShader());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    hook_ = GetProjectorInteractionHook(doc_);
    ASSERT_NE(hook_, nullptr);
  }
  void TearDown() override {
    // Removes a forced main-thread answer, so that it cannot carry over into the next test.
    Host::SetMainThreadAnswer(std::nullopt);
    ProjectorTest::TearDown();
  }
  BaseObject* AddProjector(const char* name) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    op->SetName(String(name));
    doc_->InsertObject(op);
    return op;
  }
  // One execution pass of the hook, on the main thread or as an evaluation thread sees it.
  void Pass(bool mainThread, BaseDocument* doc = nullptr) {
    doc = doc ? doc : doc_;
    Host::SetMainThreadAnswer(mainThread);
    ProjectorInteractionHook* hook = GetProjectorInteractionHook(doc);
    EXPECT_EQ(hook->Execute(doc->FindSceneHook(kProjectorInteractionHookId), doc, nullptr,
                            kProjectorInteractionPriority, 0),
              EXECUTIONRESULT_OK);
    Host::SetMainThreadAnswer(std::nullopt);
  }
  static void SetCameraMapping(bool on) {
    BaseContainer prefs;
    prefs.SetFloat(PREF_CAMERA_MAPPED_PROJECTION, on ? 1.0 : 0.0);
    SetWorldPluginData(kPrefsId, prefs);
  }
  static String Label(BaseObject* op) {
    BaseMaterial* material =
        static_cast<BaseMaterial*>(op->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, op->GetDocument()));
    BaseShader* card = material ? material->GetFirstShader() : nullptr;
    return card ? card->GetDataInstance()->GetString(TESTPATTERN_LABEL_TEXT) : String("<none>");
  }
  // Two projectors with slide materials, their maps filled by main-thread passes, jobs drained.
  std::pair<BaseObject*, BaseObject*> TwoTrackedProjectors() {
    BaseObject* a = AddProjector("Alpha");
    BaseObject* b = AddProjector("Beta");
    EXPECT_NE(GetOrCreateSlideMaterial(a, doc_), nullptr);
    EXPECT_NE(GetOrCreateSlideMaterial(b, doc_), nullptr);
    SetCameraMapping(false);  // the first mapping job tears down, then no more are posted
    // Draining after each pass lets the second pass see the results of the first one's jobs and
    // leaves the queue empty, so tests can count the jobs they cause themselves.
    for (int i = 0; i < 2; ++i) {
      Pass(true);
      Host::DrainJobs();
    }
    return {a, b};
  }

  BaseDocument* doc_ = nullptr;
  ProjectorInteractionHook* hook_ = nullptr;
};

// Compares with fixed values rather than with a second implementation here, so a changed hash
// cannot pass unnoticed. Keys have to stay the same, as they identify a projector again after
// loading.
TEST(HashObjectUniqueId, IsFnv1aOverTheMarker) {
  EXPECT_EQ(HashObjectUniqueId(nullptr), 0u);
  struct Case { const char* marker; UInt64 key; };
  const Case cases[] = {{"", 0xcbf29ce484222325ULL}, {"a", 0xaf63dc4c8601ec8cULL}, {"foobar", 0x85944171f73967e8ULL}};
  // This test runs without the fixture, so it has to reset the host itself.
  Host::Reset();
  for (const Case& c : cases) {
    BaseObject* op = BaseObject::Alloc(kNull);
    op->SetUniqueMarker(c.marker);
    EXPECT_EQ(HashObjectUniqueId(op), c.key) << c.marker;
    BaseObject::Free(op);
  }
}

TEST_F(ScenehookTest, HashNamesTheSameProjectorAfterSaveAndLoad) {
  BaseObject* op = AddProjector("P");
  const UInt64 key = HashObjectUniqueId(op);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "scenehook_hash.scene.json";
  ASSERT_TRUE(SaveDocument(doc_, Filename(file.string())));
  BaseDocument* loaded = LoadDocument(Filename(file.string()));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(HashObjectUniqueId(loaded->GetFirstObject()), key);
  // The loaded projector is another object in memory, so the equal key must come from saved data
  // and not from the address.
  EXPECT_NE(loaded->GetFirstObject(), op);
  BaseDocument::Free(loaded);
  std::filesystem::remove(file);
}

TEST_F(ScenehookTest, EightThreadsRegisteringOneHundredProjectorsGiveOneHundredEntries) {
  std::vector<BaseObject*> projectors;
  for (int i = 0; i < 100; ++i) projectors.push_back(AddProjector("P"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&projectors, t] {
      // Thread t starts at index 13 x t, so thread 1 starts at 13 and thread 7 at 91. The threads
      // meet the projectors in different places, and each projector is registered eight times but
      // may be entered once.
      for (int i = 0; i < 100; ++i) RegisterProjectorWithHook(projectors[(i + 13 * t) % 100]);
    });
  }
  // All threads must be done before the registry is counted.
  for (std::thread& thread : threads) thread.join();
  ProjectorRegistry* registry = GetProjectorRegistry(doc_);
  // The lookup by document has to return the hook's own registry and not a copy, otherwise the
  // count would say nothing about the hook.
  ASSERT_EQ(registry, &hook_->registry);
  EXPECT_EQ(registry->Count(), 100);

  // A deleted projector keeps its entry; walks skip it.
  BaseObject* gone = projectors[42];
  gone->Remove();
  BaseObject::Free(gone);
  int visited = 0;
  registry->ForEachProjector(doc_, [&](BaseObject* op) {
    EXPECT_NE(op->GetSerial(), 0u);
    ++visited;
    // Returning true asks the walk to go on to the next projector.
    return true;
  });
  EXPECT_EQ(registry->Count(), 100);
  EXPECT_EQ(visited, 99);
}

TEST_F(ScenehookTest, AFailedLinkAllocationLeavesTheRegistryAsItWasAndTheLockFree) {
  BaseObject* a = AddProjector("A");
  BaseObject* b = AddProjector("B");
  RegisterProjectorWithHook(a);
  // Armed after the first projector is registered, so the failure hits the link for the second
  // one.
  Faults::Arm("BaseLink.Alloc");
  RegisterProjectorWithHook(b);
  // The failed projector leaves no half-made entry behind.
  EXPECT_EQ(hook_->registry.Count(), 1);
  RegisterProjectorWithHook(b);  // the lock was released: the next add goes through
  EXPECT_EQ(hook_->registry.Count(), 2);
  // Null is ignored and adds no entry.
  RegisterProjectorWithHook(nullptr);
  EXPECT_EQ(hook_->registry.Count(), 2);
}

TEST_F(ScenehookTest, DrawReachesTheOverlayOnlyInTheActiveViewsNormalPass) {
  BaseDraw* active = doc_->GetActiveBaseDraw();
  BaseDraw* other = Views::Add(doc_);
  ASSERT_NE(active, other);
  struct Case { BaseDraw* view; Int32 flags; int calls; };
  // Flag value 1 in the active view is the one combination that draws. The other rows change
  // either the flags or the view, including no view at all.
  const Case cases[] = {{active, 1, 1}, {active, 0, 0}, {active, 2, 0}, {other, 1, 0}, {nullptr, 1, 0}};
  BaseSceneHook* node = doc_->FindSceneHook(kProjectorInteractionHookId);
  for (const Case& c : cases) {
    // The cases share one overlay, so its counter starts again at 0 for each.
    hook_->lumaMapOverlay.drawCalls = 0;
    // The call reports success even when nothing is drawn, also for a missing view.
    EXPECT_TRUE(hook_->Draw(node, doc_, c.view, nullptr, nullptr, c.flags));
    EXPECT_EQ(hook_->lumaMapOverlay.drawCalls, c.calls) << c.flags;
  }
}

TEST_F(ScenehookTest, APassOfAnInactiveDocumentDoesNothing) {
  AddProjector("P");
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  SetActiveDocument(other);
  // The hook of the first document runs while another one is active, once for each kind of thread,
  // as both paths have to stop early.
  Pass(true, doc_);
  Pass(false, doc_);
  EXPECT_TRUE(hook_->dirtyMap.empty());
  EXPECT_TRUE(hook_->nameMap.empty());
  EXPECT_FALSE(hook_->jobs->mappingJobPending.load());
  // The flag and the queue are checked separately, since a job could be posted without its flag
  // being set.
  EXPECT_EQ(Host::DrainJobs(), 0);
}

TEST_F(ScenehookTest, NoProjectorClearsBothMaps) {
  BaseObject* op = AddProjector("P");
  Pass(true);
  EXPECT_EQ(hook_->dirtyMap.size(), 1u);
  EXPECT_EQ(hook_->nameMap.size(), 1u);
  op->Remove();
  BaseObject::Free(op);
  // With no projector left, the pass has to empty the maps rather than skip its work, or they
  // would keep entries for freed objects.
  Pass(true);
  EXPECT_TRUE(hook_->dirtyMap.empty());
  EXPECT_TRUE(hook_->nameMap.empty());
  EXPECT_TRUE(hook_->trackedProjectors.empty());
}

TEST_F(ScenehookTest, TheFirstMainThreadPassRefreshesEverySlideShader) {
  std::vector<BaseMaterial*> materials;
  for (const char* name : {"A", "B", "C"}) {
    BaseObject* op = AddProjector(name);
    materials.push_back(GetOrCreateSlideMaterial(op, doc_));
    ASSERT_NE(materials.back(), nullptr);
    // Changes the projector's data alone. The material keeps its old shader until a pass brings it
    // into step, which is what the checks below watch for.
    op->GetDataInstance()->SetFilename(PROJECTOR_SLIDE_FILE, Filename("/slides/stage.png"));
  }
  Pass(false);  // evaluation threads never touch materials
  // The evaluation pass leaves the shaders as they were, and must not use up the first refresh
  // that the main-thread pass still has to do.
  for (BaseMaterial* material : materials) EXPECT_NE(material->GetFirstShader()->GetType(), Xbitmap);
  Pass(true);
  for (BaseMaterial* material : materials) EXPECT_EQ(material->GetFirstShader()->GetType(), Xbitmap);
}

TEST_F(ScenehookTest, RenamingOneProjectorResynchronisesEveryLabelOnTheMainThread) {
  auto [a, b] = TwoTrackedProjectors();
  EXPECT_EQ(Label(a).ToUtf8(), "Alpha");
  BaseMaterial* slideB = static_cast<BaseMaterial*>(b->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, doc_));
  // Plants a text that no projector name would produce. Whether it survives shows if a label
  // synchronisation has run.
  slideB->GetFirstShader()->GetDataInstance()->SetString(TESTPATTERN_LABEL_TEXT, String("stale"));
  Pass(true);  // no name changed: nothing re-synchronised
  EXPECT_EQ(Label(b).ToUtf8(), "stale");

  a->SetName(String("Gamma"));
  Pass(true);
  EXPECT_EQ(Label(a).ToUtf8(), "Gamma");
  // Only the other projector was renamed, yet the planted text is gone here too: one changed name
  // rewrites the labels of both.
  EXPECT_EQ(Label(b).ToUtf8(), "Beta");
}

TEST_F(ScenehookTest, ARenameSeenFirstOffTheMainThreadIsWrittenByOneTrackingJob) {
  auto [a, b] = TwoTrackedProjectors();
  BaseMaterial* slideB = static_cast<BaseMaterial*>(b->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, doc_));
  slideB->GetFirstShader()->GetDataInstance()->SetString(TESTPATTERN_LABEL_TEXT, String("stale"));
  a->SetName(String("Gamma"));
  hook_->jobs->storedSignature.store(ComputeSceneSignature(doc_));  // no redraw job in the way
  Pass(false);
  // The second pass sees the same rename while the job is still waiting, and the pending flag
  // keeps it from posting another.
  Pass(false);
  EXPECT_EQ(Label(a).ToUtf8(), "Alpha");  // nothing written off the main thread
  // The map keeps the old name until the job runs. If the evaluation pass stored the new one, the
  // rename would no longer be seen as a change.
  EXPECT_EQ(hook_->nameMap[HashObjectUniqueId(a)].ToUtf8(), "Alpha");
  EXPECT_TRUE(hook_->jobs->trackingJobPending.load());
  EXPECT_EQ(Host::DrainJobs(), 1);
  EXPECT_EQ(Label(a).ToUtf8(), "Gamma");
  EXPECT_EQ(Label(b).ToUtf8(), "Beta");
  EXPECT_FALSE(hook_->jobs->trackingJobPending.load());
}

TEST_F(ScenehookTest, TheSoloRuleIsAppliedOnTheMainThreadOnly) {
  auto [a, b] = TwoTrackedProjectors();
  a->GetDataInstance()->SetBool(PROJECTOR_STATE_SOLO, true);
  // Stored after the edit, because setting the solo state also changes the signature. Without this
  // a redraw job would join the queue and the count below would be 2.
  hook_->jobs->storedSignature.store(ComputeSceneSignature(doc_));
  Pass(false);
  EXPECT_FALSE(b->GetDataInstance()->GetBool(PROJECTOR_STATE_MUTED));
  EXPECT_EQ(Host::DrainJobs(), 1);
  // The job mutes the other projector and leaves the solo one audible to the rule, so the two
  // checks together show both sides of it.
  EXPECT_TRUE(b->GetDataInstance()->GetBool(PROJECTOR_STATE_MUTED));
  EXPECT_FALSE(a->GetDataInstance()->GetBool(PROJECTOR_STATE_MUTED));
}

TEST_F(ScenehookTest, TwoEvaluationPassesWithAChangedSignaturePostOneRedrawJob) {
  auto [a, b] = TwoTrackedProjectors();
  // Makes the stored signature match the scene, so the next pass has no difference to react to.
  hook_->jobs->storedSignature.store(ComputeSceneSignature(doc_));
  Pass(false);
  EXPECT_EQ(Host::DrainJobs(), 0);  // quiet scene: nothing posted

  doc_->SetActiveObject(b);  // a selection changes the signature
  Pass(false);
  // Finds the redraw flag already set, so the two passes share one job.
  Pass(false);
  EXPECT_TRUE(hook_->jobs->redrawJobPending.load());
  const size_t drawsBefore = Host::DrawViewsCalls().size();
  EXPECT_EQ(Host::DrainJobs(), 1);
  EXPECT_FALSE(hook_->jobs->redrawJobPending.load());
  // Exactly one more call than before the drain: the job redraws once, however many passes asked
  // for it.
  ASSERT_EQ(Host::DrawViewsCalls().size(), drawsBefore + 1);
  EXPECT_EQ(Host::DrawViewsCalls().back(), 1026);
}

// The signature follows a projector's matrix, data and cache counters and its selection, and no
// other counter.
TEST_F(ScenehookTest, TheSignatureFollowsEachProjectorsMatrixDataAndCacheCounts) {
  BaseObject* op = AddProjector("P");
  // A second projector makes sure that a change to one of several still shows in the value for the
  // whole scene.
  AddProjector("Q");
  struct Case {
    const char* what;
    std::function<void()> change;
    bool changes;
  };
  const Case cases[] = {
      {"moved", [&] { op->SetDirty(DIRTYFLAGS_MATRIX); }, true},
      {"edited", [&] { op->SetDirty(DIRTYFLAGS_DATA); }, true},
      {"rebuilt", [&] { op->SetDirty(DIRTYFLAGS_CACHE); }, true},
      {"selected", [&] { doc_->SetActiveObject(op); }, true},
      {"children counter", [&] { op->SetDirty(DIRTYFLAGS_CHILDREN); }, false},
      {"description counter", [&] { op->SetDirty(DIRTYFLAGS_DESCRIPTION); }, false},
      {"selection counter without a new selection", [&] { op->SetDirty(DIRTYFLAGS_SELECT); }, false},
      {"nothing", [] {}, false},
  };
  // The cases run in order on the same projector. When the selection counter is raised, P is
  // already selected from an earlier case, so the counter changes without the selection itself
  // changing.
  for (const Case& c : cases) {
    const UInt64 before = ComputeSceneSignature(doc_);
    c.change();
    EXPECT_EQ(ComputeSceneSignature(doc_) != before, c.changes) << c.what;
  }
}

TEST_F(ScenehookTest, ARefusedPostClearsTheFlagAndTheNextPassPostsAgain) {
  TwoTrackedProjectors();
  // A value that does not match the scene, so the next evaluation pass wants a redraw.
  hook_->jobs->storedSignature.store(1);
  Faults::Arm("Job.Post");
  Pass(false);
  // A flag left set after a refused post would block all later ones, as passes do not post while
  // it is set.
  EXPECT_FALSE(hook_->jobs->redrawJobPending.load());
  EXPECT_EQ(Host::DrainJobs(), 0);
  Pass(false);
  // The second pass still sees a difference, so the refused post did not store the new signature
  // as handled.
  EXPECT_TRUE(hook_->jobs->redrawJobPending.load());
  EXPECT_EQ(Host::DrainJobs(), 1);
}

TEST_F(ScenehookTest, NoMappingJobAfterTheTeardownWithTheModeOffUntilItIsOnAgain) {
  AddProjector("P");
  SetCameraMapping(false);
  // Describes a finished teardown: this document's serial is recorded and the last mode seen was
  // off. With the mode still off, nothing is left for a mapping job to do.
  hook_->jobs->tornDownDocument.store(doc_->GetSerial());
  hook_->jobs->lastMode.store(0);
  Pass(true);
  EXPECT_FALSE(hook_->jobs->mappingJobPending.load());

  struct Case { bool modeOn; UInt64 tornDown; Int32 lastMode; };
  // Each row breaks one of the three conditions: the mode is on, the teardown was not for this
  // document, or the last mode seen was on. Any one of them is enough to post.
  const Case posting[] = {{true, doc_->GetSerial(), 0}, {false, 0, 0}, {false, doc_->GetSerial(), 1}};
  for (const Case& c : posting) {
    SetCameraMapping(c.modeOn);
    hook_->jobs->tornDownDocument.store(c.tornDown);
    hook_->jobs->lastMode.store(c.lastMode);
    Pass(true);
    EXPECT_TRUE(hook_->jobs->mappingJobPending.load()) << c.modeOn << " " << c.lastMode;
    // Cleared by hand so the next row can post again; the job already posted stays in the queue.
    hook_->jobs->mappingJobPending.store(false);
  }
}

TEST_F(ScenehookTest, AJobRunAfterItsHookWasFreedOnlyClearsItsFlag) {
  TwoTrackedProjectors();
  hook_->jobs->storedSignature.store(1);
  Pass(false);
  // This copy of the shared pointer keeps the job state readable after the document, and the hook
  // with it, is gone.
  std::shared_ptr<HookJobState> jobs = hook_->jobs;
  ASSERT_TRUE(jobs->redrawJobPending.load());
  BaseDocument* doc = doc_;
  KillDocument(doc);
  // Both pointers refer to freed objects now and are cleared so that nothing uses them later.
  doc_ = nullptr;
  hook_ = nullptr;
  // The hook takes itself out of the shared state when it goes, and that is how a waiting job
  // learns that it must not touch it.
  EXPECT_EQ(jobs->hook.load(), nullptr);
  const size_t draws = Host::DrawViewsCalls().size();
  // The job still runs and clears its flag. The lower bound allows for other jobs in the queue.
  EXPECT_GE(Host::DrainJobs(), 1);
  EXPECT_FALSE(jobs->redrawJobPending.load());
  EXPECT_EQ(Host::DrawViewsCalls().size(), draws);
}

TEST_F(ScenehookTest, TheLabelRefreshJobIsPostedOnceAndSyncsTheActiveDocument) {
  auto [a, b] = TwoTrackedProjectors();
  BaseMaterial* slideB = static_cast<BaseMaterial*>(b->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, doc_));
  slideB->GetFirstShader()->GetDataInstance()->SetString(TESTPATTERN_LABEL_TEXT, String("stale"));
  ScheduleTestPatternLabelRefresh();
  // The first request is still waiting, so this one adds no second job.
  ScheduleTestPatternLabelRefresh();
  EXPECT_EQ(Host::DrainJobs(), 1);
  EXPECT_EQ(Label(b).ToUtf8(), "Beta");
}

}  // namespace

namespace {

TEST_F(ScenehookTest, JobsPostedBeforeTheModulesEndOnlyClearTheirFlags) {
  TwoTrackedProjectors();
  hook_->jobs->storedSignature.store(1);
  Pass(false);
  // Adds a job that does not depend on a pass, so both kinds are waiting when the module ends.
  ScheduleTestPatternLabelRefresh();
  ASSERT_TRUE(hook_->jobs->redrawJobPending.load());
  EndSceneHookJobs();
  // Counts are taken after the end call, so any increase could come from the drained jobs alone.
  const size_t draws = Host::DrawViewsCalls().size();
  const int events = Host::CountOf("eventAdd");
  // Both jobs are still run by the queue, but neither redraws nor sends an event; they just clear
  // their flags.
  EXPECT_EQ(Host::DrainJobs(), 2);
  EXPECT_FALSE(hook_->jobs->redrawJobPending.load());
  EXPECT_EQ(Host::DrawViewsCalls().size(), draws);
  EXPECT_EQ(Host::CountOf("eventAdd"), events);
  // A new module run posts again.
  Pass(false);
  // The stored signature still differs from the scene because the drained job did not update it,
  // so this pass has a reason to post.
  EXPECT_TRUE(hook_->jobs->redrawJobPending.load());
}

}  // namespace
