// Render settings that follow the projector the active view looks through, evaluated in worker
// mode: the passes only read, the hook's tracking job writes on the main thread, and the values
// from before the first projector come back when the view looks elsewhere.
#include <gtest/gtest.h>

#include <filesystem>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "scenehook/render_follow.h"
#include "projector_fixture.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::Nodes;
using cinema_test::RenderSettings;

namespace {

constexpr Int32 kCamera = 5103;

// Fixture for driving the render-follow code against one active document. The tests pair
// AddProjector with LookThrough, run EvaluateInWorkers, then compare the five render settings
// through ExpectSettings.
class RenderFollowTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    ASSERT_TRUE(RegisterProjectorInteractionHook());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    BaseContainer& rd = Settings();
    // Each of these five values differs from what following a projector writes in most tests (0,
    // the projector's width and height, their ratio, 1.0), so a restored setting can be told from
    // one that was left behind. 800 / 600 matches the 4:3 ratio stored under 6006.
    rd.SetInt32(6002, 7);
    rd.SetInt32(5008, 800);
    rd.SetInt32(5009, 600);
    rd.SetFloat(6006, 4.0 / 3.0);
    rd.SetFloat(6008, 1.25);
  }
  // A projector with a generated root holding its "ProjectorCamera", at a resolution.
  BaseObject* AddProjector(Int32 width, Int32 height) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    doc_->InsertObject(op);
    BaseObject* root = BaseObject::Alloc(Onull);
    root->SetName(String("BoxOrigin"));
    BaseObject* camera = BaseObject::Alloc(kCamera);
    camera->SetName(String("ProjectorCamera"));
    camera->InsertUnder(root);
    // The cache is set by hand, so the projector has a generated camera before any pass has run.
    // CameraOf relies on this shape: the camera must be the first child of the cache root.
    Nodes::SetCache(op, root);
    SetResolution(op, width, height);
    return op;
  }
  static void SetResolution(BaseObject* op, Int32 width, Int32 height) {
    op->GetDataInstance()->SetInt32(PROJECTOR_EFFECTIVE_PIXELS_H, width);
    op->GetDataInstance()->SetInt32(PROJECTOR_EFFECTIVE_PIXELS_V, height);
  }
  static BaseObject* CameraOf(BaseObject* op) { return op->GetCache()->GetDown(); }
  void LookThrough(BaseObject* camera) { doc_->GetActiveBaseDraw()->SetSceneCamera(camera); }
  // Looked up again on every call, so after a test points doc_ at a loaded document the same
  // helpers read that document's settings.
  BaseContainer& Settings() { return *doc_->GetActiveRenderData()->GetDataInstance(); }
  // One evaluation on two worker threads (projector passes register, the hook's pass only reads),
  // then the main-thread jobs it posted.
  void EvaluateInWorkers() {
    Host::SetEvaluationWorkers(2);
    ASSERT_TRUE(doc_->ExecutePasses(nullptr, false, true, false, 0));
    Host::SetEvaluationWorkers(0);
    // Checked before the jobs are drained, so a write counted here can only come from the passes
    // themselves.
    EXPECT_EQ(RenderSettings::OffMainThreadWrites(), 0);
    Host::DrainJobs();
  }
  void ExpectSettings(Int32 cleared, Int32 width, Int32 height, Float film, Float pixel) {
    EXPECT_EQ(Settings().GetInt32(6002), cleared);
    EXPECT_EQ(Settings().GetInt32(5008), width);
    EXPECT_EQ(Settings().GetInt32(5009), height);
    EXPECT_DOUBLE_EQ(Settings().GetFloat(6006), film);
    EXPECT_DOUBLE_EQ(Settings().GetFloat(6008), pixel);
  }
  void ExpectOriginalSettings() { ExpectSettings(7, 800, 600, 4.0 / 3.0, 1.25); }

  BaseDocument* doc_ = nullptr;
};

TEST_F(RenderFollowTest, AProjectorCameraMakesTheRenderTakeItsResolutionWithABackup) {
  BaseObject* op = AddProjector(1920, 1080);
  LookThrough(CameraOf(op));
  const int events = Host::CountOf("eventAdd");
  // The steps of EvaluateInWorkers are spelled out here because the settings have to be inspected
  // between the passes and the posted job.
  Host::SetEvaluationWorkers(2);
  ASSERT_TRUE(doc_->ExecutePasses(nullptr, false, true, false, 0));
  Host::SetEvaluationWorkers(0);
  ExpectOriginalSettings();  // nothing written by the evaluation threads
  Host::DrainJobs();
  EXPECT_EQ(RenderSettings::OffMainThreadWrites(), 0);
  // Following turns 6002 from 7 to 0, takes over width and height, derives 6006 as 1920 / 1080
  // (about 1.778) and sets 6008 to 1.0.
  ExpectSettings(0, 1920, 1080, 1920.0 / 1080.0, 1.0);
  // The backup is a container nested in the render settings themselves, holding the old values
  // under the same keys.
  const BaseContainer* backup = Settings().GetContainerInstance(kRenderFollowBackupId);
  ASSERT_NE(backup, nullptr);
  EXPECT_EQ(backup->GetInt32(6002), 7);
  EXPECT_EQ(backup->GetInt32(5008), 800);
  EXPECT_EQ(backup->GetInt32(5009), 600);
  EXPECT_DOUBLE_EQ(backup->GetFloat(6006), 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(backup->GetFloat(6008), 1.25);
  EXPECT_GT(Host::CountOf("eventAdd"), events);

  // Nothing changed: the next evaluation posts no job and writes nothing.
  RenderSettings::ClearWrites();
  Host::SetEvaluationWorkers(2);
  ASSERT_TRUE(doc_->ExecutePasses(nullptr, false, true, false, 0));
  Host::SetEvaluationWorkers(0);
  // The flag is read before DrainJobs, while a job posted by this evaluation would still be
  // waiting.
  EXPECT_FALSE(GetProjectorInteractionHook(doc_)->jobs->trackingJobPending.load());
  Host::DrainJobs();
  EXPECT_TRUE(RenderSettings::Writes().empty());
}

TEST_F(RenderFollowTest, LeavingTheSecondProjectorRestoresTheValuesFromBeforeTheFirst) {
  BaseObject* a = AddProjector(1920, 1080);
  BaseObject* b = AddProjector(1280, 800);
  LookThrough(CameraOf(a));
  EvaluateInWorkers();
  LookThrough(CameraOf(b));
  EvaluateInWorkers();
  ExpectSettings(0, 1280, 800, 1.6, 1.0);
  // Still 800, not 1920: switching from one projector to another must not replace the backup with
  // the first projector's values, or leaving would restore the wrong ones.
  EXPECT_EQ(Settings().GetContainerInstance(kRenderFollowBackupId)->GetInt32(5008), 800);
  LookThrough(nullptr);
  EvaluateInWorkers();
  ExpectOriginalSettings();
  // The backup is removed once its values are back; its presence is what marks the settings as
  // following.
  EXPECT_EQ(Settings().GetContainerInstance(kRenderFollowBackupId), nullptr);
}

TEST_F(RenderFollowTest, AProjectorSetAsTheViewsCameraIsFollowedWithoutTheRegistry) {
  BaseObject* op = AddProjector(1024, 768);
  ProjectorInteractionHook* hook = GetProjectorInteractionHook(doc_);
  // No pass has run yet, so no projector has registered itself, and the lookups below start from
  // an empty registry.
  EXPECT_EQ(hook->registry.Count(), 0);
  EXPECT_EQ(FindViewedProjector(hook, op, doc_), op);
  EXPECT_EQ(FindViewedProjector(hook, nullptr, doc_), nullptr);
  // Its generated camera is found only through the registry.
  EXPECT_EQ(FindViewedProjector(hook, CameraOf(op), doc_), nullptr);
  RegisterProjectorWithHook(op);
  EXPECT_EQ(FindViewedProjector(hook, CameraOf(op), doc_), op);
  // This projector also has a generated camera but is never registered, so a non-empty registry
  // must still not match it to the wrong projector.
  BaseObject* stranger = AddProjector(640, 480);
  EXPECT_EQ(FindViewedProjector(hook, CameraOf(stranger), doc_), nullptr);

  LookThrough(op);
  EvaluateInWorkers();
  // 1024 / 768 equals the starting 4:3 ratio, so here the other four values are what show that
  // following took place.
  ExpectSettings(0, 1024, 768, 1024.0 / 768.0, 1.0);
}

TEST_F(RenderFollowTest, ASceneSavedWhileFollowingIsRestoredAtTheFirstPassAfterLoading) {
  BaseObject* op = AddProjector(1920, 1080);
  LookThrough(CameraOf(op));
  EvaluateInWorkers();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "render_follow_saved.scene.json";
  ASSERT_TRUE(SaveDocument(doc_, Filename(file.string())));
  doc_ = LoadDocument(Filename(file.string()));
  // Removed before the load is asserted, so a failed load leaves no file behind.
  std::filesystem::remove(file);
  ASSERT_NE(doc_, nullptr);
  InsertBaseDocument(doc_);
  SetActiveDocument(doc_);
  // The backup travels with the saved settings, and loading alone restores nothing: the
  // projector's values are still in place until the first evaluation.
  ASSERT_NE(Settings().GetContainerInstance(kRenderFollowBackupId), nullptr);
  ExpectSettings(0, 1920, 1080, 1920.0 / 1080.0, 1.0);
  EvaluateInWorkers();  // the view looks through its editor camera
  ExpectOriginalSettings();
  EXPECT_EQ(Settings().GetContainerInstance(kRenderFollowBackupId), nullptr);
}

TEST_F(RenderFollowTest, SettingsThatAlreadyHoldTheValuesStillGetTheBackupAndTheEvent) {
  // The settings are given exactly what a 1920 x 1080 projector would write, so comparing values
  // alone would find nothing to do.
  Settings().SetInt32(6002, 0);
  Settings().SetInt32(5008, 1920);
  Settings().SetInt32(5009, 1080);
  Settings().SetFloat(6006, 1920.0 / 1080.0);
  Settings().SetFloat(6008, 1.0);
  BaseObject* op = AddProjector(1920, 1080);
  // Registered by hand because no pass runs in this test; SyncRenderResolution is called directly.
  RegisterProjectorWithHook(op);
  LookThrough(CameraOf(op));
  const int events = Host::CountOf("eventAdd");
  RenderSettings::ClearWrites();
  SyncRenderResolution(GetProjectorInteractionHook(doc_), doc_);
  EXPECT_NE(Settings().GetContainerInstance(kRenderFollowBackupId), nullptr);
  EXPECT_EQ(Host::CountOf("eventAdd"), events + 1);
  // The backup is the only key written, since the five values already match.
  for (const RenderSettings::Write& write : RenderSettings::Writes()) EXPECT_EQ(write.key, kRenderFollowBackupId);
}

TEST_F(RenderFollowTest, AProjectorWithoutResolutionWritesNothing) {
  struct Case { Int32 width, height; };
  // One dimension at zero, then the other, then both negative: any of these must stop following
  // before a ratio is computed or a backup made.
  for (const Case c : {Case{0, 1080}, Case{1920, 0}, Case{-1, -1}}) {
    BaseObject* op = AddProjector(c.width, c.height);
    LookThrough(op);
    RenderSettings::ClearWrites();
    EvaluateInWorkers();
    EXPECT_TRUE(RenderSettings::Writes().empty()) << c.width << " x " << c.height;
    ExpectOriginalSettings();
  }
}

TEST_F(RenderFollowTest, OnlyTheValuesTheBackupHoldsAreWrittenBack) {
  BaseObject* op = AddProjector(1920, 1080);
  LookThrough(op);
  EvaluateInWorkers();
  // Leaves a backup with four of its five values, so the restore has to cope with a missing key.
  Settings().GetContainerInstance(kRenderFollowBackupId)->RemoveData(6008);
  LookThrough(nullptr);
  EvaluateInWorkers();
  // 6008 stays at the 1.0 that following wrote instead of returning to 1.25 or falling to zero,
  // while the other four come back.
  ExpectSettings(7, 800, 600, 4.0 / 3.0, 1.0);
}

TEST_F(RenderFollowTest, ApplyWritesOnlyWhatDiffers) {
  EXPECT_TRUE(ApplyProjectorResolution(doc_->GetActiveRenderData(), 1920, 1080));
  RenderSettings::ClearWrites();
  EXPECT_FALSE(ApplyProjectorResolution(doc_->GetActiveRenderData(), 1920, 1080));
  EXPECT_TRUE(RenderSettings::Writes().empty());
  // Only the height changes, from 1080 to 1200, which also moves the ratio from about 1.778 to
  // 1.6. That gives two writes, and the checks below fix their order: height first, then ratio.
  EXPECT_TRUE(ApplyProjectorResolution(doc_->GetActiveRenderData(), 1920, 1200));
  ASSERT_EQ(RenderSettings::Writes().size(), 2u);
  EXPECT_EQ(RenderSettings::Writes()[0].key, 5009);
  EXPECT_EQ(RenderSettings::Writes()[1].key, 6006);
  // Null render data is accepted and reported as no change.
  EXPECT_FALSE(ApplyProjectorResolution(nullptr, 1920, 1080));
}

}  // namespace
