// The projector's execution passes: the display scale and its hysteresis, the scene-extent slot,
// the light reach, the viewport pass over a generated tree, the pivot restore after a load, and the
// light-budget questions of the scene hook.
#include <gtest/gtest.h>

#include <cmath>

#include "core/projector_prefs.h"
#include "host_control.h"
#include "projector/execution_passes.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "projector_fixture.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::Nodes;

namespace {

// Drives the projector's execution passes one at a time against a small document and checks what
// each leaves on the object, its tree and the document. BuiltProjector() plants a ready tree as
// the generator's cache and Run() calls Execute with the priority that selects a pass; two tests
// evaluate the whole document instead. Host stands in for the surroundings: it advances the clock,
// decides the main-thread answer and runs queued jobs. Redraws are queued, so they show up only
// after the jobs have been pumped.
constexpr Int32 kLight = 5102, kNull = 5140, kCamera = 5103, kCube = 5159, kFloor = 5104;

BaseObject* Named(Int32 type, const char* name) {
  BaseObject* op = BaseObject::Alloc(type);
  op->SetName(String(name));
  return op;
}

// A light at the origin of its parent looking along +z (the host's light axis).
BaseObject* LightAlongZ() { return Named(kLight, "ProjectionLight"); }

class ExecutionPassTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    // The cached extent outlives a single test, so it is dropped before a new document is
    // measured.
    ForgetCachedSceneExtent();
    doc_ = BaseDocument::Alloc();
    SetActiveDocument(doc_);
  }
  // A projector in the document with a generated tree: root "BoxOrigin" holding a camera and a
  // light along +z.
  BaseObject* BuiltProjector() {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    doc_->InsertObject(op);
    BaseObject* root = Named(kNull, "BoxOrigin");
    // InsertUnder puts the camera first and InsertUnderLast puts the light behind it. The hiding
    // test walks the children in exactly this order.
    Named(kCamera, "ProjectorCamera")->InsertUnder(root);
    LightAlongZ()->InsertUnderLast(root);
    // The tree is handed over as the cache, so the passes find it through GetCache() without the
    // generator having to build one.
    Nodes::SetCache(op, root);
    return op;
  }
  // A box of half size 50 whose centre lies `z` cm ahead of the origin.
  BaseObject* BoxAhead(Float z) {
    // The far face lies at z + 50, which is why callers pass 10000 - 50 to get a reach of exactly
    // 10000.
    BaseObject* box = Named(kCube, "Wall");
    box->SetRelPos(Vector(0, 0, z));
    Nodes::SetBoundingBox(box, Vector(), Vector(50, 50, 50));
    doc_->InsertObject(box);
    return box;
  }
  static Int32 Run(BaseObject* op, BaseDocument* doc, Int32 priority) {
    return ProjectorGenerator::From(op)->Execute(op, doc, nullptr, priority, 0);
  }
  static Float Scale(BaseObject* op) { return op->GetDataInstance()->GetFloat(PROJECTOR_DISPLAY_SCALE); }

  BaseDocument* doc_ = nullptr;
};

TEST(DisplayScale, WantedScaleIsTheFirstStepReachingTheReach) {
  struct Case { Float reach; Float scale; };
  // Scales start at 2 and grow by 15 % a step: 2 x 1.15^5 = 4.023, 2 x 1.15^7 = 5.320, 2 x 1.15^8
  // = 6.118. The 25 is a cap and not a step, since 2 x 1.15^18 is only about 24.75.
  const Case cases[] = {{0, 2}, {2000, 2}, {10000, 2 * std::pow(1.15, 8)}, {9000, 2 * std::pow(1.15, 7)},
                        {7000, 2 * std::pow(1.15, 5)}, {1e9, 25}};
  for (const Case& c : cases) EXPECT_NEAR(WantedDisplayScale(c.reach), c.scale, 1e-9) << c.reach;
}

TEST(DisplayScale, HysteresisKeepsASlightlySmallerScale) {
  const Float s8 = 2 * std::pow(1.15, 8), s7 = 2 * std::pow(1.15, 7), s5 = 2 * std::pow(1.15, 5);
  struct Case { Float wanted; Bool present; Float stored; Bool changes; };
  // The limit for staying is 1.15^2 x 1.01, about 1.336. One step too large is a factor of 1.15
  // and stays; three steps are 1.521 and shrink.
  const Case cases[] = {
      {s7, true, s8, false},  // less than two steps and 1 % too large: stays
      {s5, true, s8, true},   // three steps: follows
      {s8, true, s8, false},  // equal
      {s8, true, s7, true},   // growing always follows
      {2, false, 0, true},    // absent: written
  };
  for (const Case& c : cases) {
    Float next = -1;
    EXPECT_EQ(NextDisplayScale(c.wanted, c.present, c.stored, next), c.changes) << c.wanted << " " << c.stored;
    // The output is compared only when a change is reported; without one the caller has nothing to
    // write.
    if (c.changes) {
      EXPECT_DOUBLE_EQ(next, c.wanted);
    }
  }
}

TEST_F(ExecutionPassTest, ViewportPassSizesTheDrawingToTheSceneAndAsksForOneRedraw) {
  BaseObject* op = BuiltProjector();
  BaseObject* wall = BoxAhead(10000 - 50);  // farthest corner 100 m ahead
  EXPECT_EQ(Run(op, doc_, kPassViewport), EXECUTIONRESULT_OK);
  EXPECT_NEAR(Scale(op), 6.118, 1e-3);
  // The pass only queues the redraw. It takes a pump of the job queue before the view is drawn.
  Host::Pump();
  EXPECT_EQ(Host::DrawViewsCalls().size(), 1u);

  // The scene shrinks a little: the scale stays; much more: it follows.
  wall->SetRelPos(Vector(0, 0, 9000 - 50));
  // Without moving the clock past the validity time the old extent would be served again, and an
  // unchanged scale would prove nothing. At 9000 the wanted scale is 5.320, one step smaller, so
  // 6.118 stays.
  Host::Advance(kSceneExtentValidMs + 1);
  Run(op, doc_, kPassViewport);
  EXPECT_NEAR(Scale(op), 6.118, 1e-3);
  wall->SetRelPos(Vector(0, 0, 7000 - 50));
  Host::Advance(kSceneExtentValidMs + 1);
  Run(op, doc_, kPassViewport);
  // 7000 wants 4.023, three steps below the stored 6.118, which is beyond the hysteresis.
  EXPECT_NEAR(Scale(op), 4.023, 1e-3);
}

TEST_F(ExecutionPassTest, ALightPointingAwayKeepsTheScale) {
  BaseObject* op = BuiltProjector();
  // A reach of 0 would want a scale of 2, and 3.0 is 1.5 times that, more than the hysteresis
  // tolerates. The 3.0 therefore survives only if the pass leaves the scale alone when nothing
  // lies ahead.
  op->GetDataInstance()->SetFloat(PROJECTOR_DISPLAY_SCALE, 3.0);
  BoxAhead(-5000);
  Run(op, doc_, kPassViewport);
  EXPECT_DOUBLE_EQ(Scale(op), 3.0);
}

TEST_F(ExecutionPassTest, ViewportPassHidesCameraAndLightsAndTheTreeOfAnInactiveProjector) {
  BaseObject* op = BuiltProjector();
  BaseObject* root = op->GetCache();
  Run(op, doc_, kPassViewport);
  EXPECT_TRUE(root->GetDown()->GetNBit(NBIT_EHIDE));             // ProjectorCamera
  EXPECT_TRUE(root->GetDown()->GetNext()->GetNBit(NBIT_EHIDE));  // ProjectionLight
  EXPECT_FALSE(root->GetNBit(NBIT_EHIDE));

  // For an inactive projector the root itself is hidden, and switching it on again must clear that
  // bit, so the pass has to write both states.
  op->GetDataInstance()->SetBool(PROJECTOR_STATE_ACTIVE, false);
  Run(op, doc_, kPassViewport);
  EXPECT_TRUE(root->GetNBit(NBIT_EHIDE));
  op->GetDataInstance()->SetBool(PROJECTOR_STATE_ACTIVE, true);
  Run(op, doc_, kPassViewport);
  EXPECT_FALSE(root->GetNBit(NBIT_EHIDE));
}

TEST_F(ExecutionPassTest, MaterialsAreMadeOnlyOnTheMainThread) {
  BaseObject* op = BuiltProjector();
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  // Makes the pass believe it runs on a worker thread. It may then only ask for a redraw, and the
  // materials have to wait for a later run on the main thread.
  Host::SetMainThreadAnswer(false);
  Run(op, doc_, kPassBodyMaterials);
  Run(op, doc_, kPassBodyMaterials);
  // Withdraws the forced answer before the queue is pumped and the pass is run again.
  Host::SetMainThreadAnswer(std::nullopt);
  EXPECT_EQ(doc_->GetFirstMaterial(), nullptr);
  EXPECT_FALSE(generator->AreBodyMaterialsReady());
  EXPECT_EQ(Host::Pump(), 1);  // one redraw job for both requests
  EXPECT_EQ(Host::DrawViewsCalls().size(), 1u);
  Run(op, doc_, kPassBodyMaterials);
  EXPECT_TRUE(generator->AreBodyMaterialsReady());
  EXPECT_NE(op->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, doc_), nullptr);
}

TEST_F(ExecutionPassTest, RegistryPassPutsALoadedProjectorBackAtItsStoredBodyOrigin) {
  ASSERT_TRUE(RegisterProjectorInteractionHook());
  BaseObject* parent = Named(kNull, "Rig");
  parent->SetRelPos(Vector(100, 0, 0));
  doc_->InsertObject(parent);
  BaseObject* op = BaseObject::Alloc(kProjectorId);
  op->InsertUnder(parent);
  BaseContainer pivot;
  // The stored origin is in world space. Under a parent at x = 100 the local offset becomes 150 -
  // 100 = 50.
  pivot.SetVector(PIVOT_STATE_BODY_ORIGIN, Vector(150, 20, -30));
  op->GetDataInstance()->SetContainer(kPivotStateContainerId, pivot);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  // The recovered origin (1, 2, 3) is deliberately different: a valid stored origin must win over
  // it.
  generator->StorePivotRestore(true, true, Vector(1, 2, 3));

  Run(op, doc_, kPassRegistryAndPivot);
  EXPECT_EQ(op->GetMl().off, Vector(50, 20, -30));
  // The restore happens once. If it stayed pending, every later pass would pull a moved projector
  // back.
  EXPECT_FALSE(generator->IsPivotRestorePending());
  EXPECT_TRUE(generator->IsBodyOriginKnown());
  EXPECT_EQ(generator->GetLastBodyOrigin(), Vector(150, 20, -30));
  EXPECT_EQ(GetProjectorRegistry(doc_)->Count(), 1);
}

TEST_F(ExecutionPassTest, RegistryPassFallsBackToTheRecoveredOriginAndIgnoresNonFiniteState) {
  BaseObject* op = BaseObject::Alloc(kProjectorId);
  doc_->InsertObject(op);
  BaseContainer pivot;
  // One component that is not a number spoils the whole stored vector, so the recovered origin is
  // taken in full instead of being mixed in.
  pivot.SetVector(PIVOT_STATE_BODY_ORIGIN, Vector(NAN, 0, 0));
  op->GetDataInstance()->SetContainer(kPivotStateContainerId, pivot);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  generator->StorePivotRestore(true, true, Vector(7, 8, 9));
  Run(op, doc_, kPassRegistryAndPivot);
  EXPECT_EQ(op->GetMl().off, Vector(7, 8, 9));

  // Nothing stored at all: the projector stays and its position becomes the known origin.
  op->SetRelPos(Vector(4, 5, 6));
  op->GetDataInstance()->RemoveData(kPivotStateContainerId);
  // Arms the restore again after the first run used it up. A zero recovered origin counts as
  // nothing stored, so the projector must not jump to the world origin.
  generator->StorePivotRestore(true, true, Vector());
  Run(op, doc_, kPassRegistryAndPivot);
  EXPECT_EQ(op->GetMl().off, Vector(4, 5, 6));
  EXPECT_EQ(generator->GetLastBodyOrigin(), Vector(4, 5, 6));
}

TEST_F(ExecutionPassTest, SceneExtentSkipsHiddenEndlessAndEmptyObjectsButNotTheirChildren) {
  BaseObject* hidden = Named(kCube, "Hidden");
  hidden->SetEditorMode(MODE_OFF);
  Nodes::SetBoundingBox(hidden, Vector(), Vector(1000, 1000, 1000));
  doc_->InsertObject(hidden);
  BaseObject* floor = Named(kFloor, "Floor");
  Nodes::SetBoundingBox(floor, Vector(), Vector(5000, 0, 5000));
  doc_->InsertObject(floor);
  BaseObject* child = Named(kCube, "Child");
  child->SetRelPos(Vector(10, 0, 0));
  Nodes::SetBoundingBox(child, Vector(0, 1, 0), Vector(1, 2, 3));
  child->InsertUnder(hidden);

  Vector min, max;
  ASSERT_TRUE(GetCachedSceneExtent(doc_, min, max));
  // Only the child counts. Its box centre is at (10, 1, 0) with half sizes (1, 2, 3), giving x 9
  // .. 11, y -1 .. 3 and z -3 .. 3. The hidden parent drops its own box but is still searched for
  // children.
  EXPECT_EQ(min, Vector(9, -1, -3));
  EXPECT_EQ(max, Vector(11, 3, 3));
}

TEST_F(ExecutionPassTest, RotatedBoxesWidenTheExtentByTheirProjectedHalfSizes) {
  BaseObject* box = Named(kCube, "Turned");
  Matrix m;
  m.v1 = Vector(0, 0, -1);
  m.v3 = Vector(1, 0, 0);  // a quarter turn about y
  m.off = Vector(0, 0, 100);
  box->SetMl(m);
  Nodes::SetBoundingBox(box, Vector(), Vector(10, 20, 30));
  doc_->InsertObject(box);
  Vector min, max;
  ASSERT_TRUE(GetCachedSceneExtent(doc_, min, max));
  // The turn swaps the x and z half sizes: 30 now lies along x and 10 along z, so z runs from 100
  // - 10 to 100 + 10.
  EXPECT_EQ(min, Vector(-30, -20, 90));
  EXPECT_EQ(max, Vector(30, 20, 110));
}

TEST_F(ExecutionPassTest, EachDocumentGetsItsOwnExtentByIdentity) {
  BoxAhead(0);
  Vector min, max;
  ASSERT_TRUE(GetCachedSceneExtent(doc_, min, max));
  BaseDocument* other = BaseDocument::Alloc();
  EXPECT_FALSE(GetCachedSceneExtent(other, min, max));  // within 200 ms, yet recomputed
  ASSERT_TRUE(GetCachedSceneExtent(doc_, min, max));
  // A new empty document, possibly where a freed one lived, never gets the old extent.
  BaseDocument::Free(doc_);
  doc_ = BaseDocument::Alloc();
  EXPECT_FALSE(GetCachedSceneExtent(doc_, min, max));
  BaseDocument::Free(other);
}

TEST(LightReach, FarthestCornerAlongTheLightDirection) {
  BaseObject* light = BaseObject::Alloc(kLight);
  Matrix m;
  m.off = Vector(0, 0, -100);
  light->SetMl(m);
  // The reach is measured along the light axis, 50 - (-100) = 150. The straight distance to the
  // corner would be about 150.7.
  EXPECT_DOUBLE_EQ(MaxLightReachInBox(light, Vector(-10, -10, 0), Vector(10, 10, 50)), 150);
  m.v3 = Vector(0, 0, -2);  // looking away, an unnormalised axis
  light->SetMl(m);
  EXPECT_DOUBLE_EQ(MaxLightReachInBox(light, Vector(-10, -10, 0), Vector(10, 10, 50)), 0);
  EXPECT_DOUBLE_EQ(MaxLightReachInBox(nullptr, Vector(), Vector(1, 1, 1)), 0);
  BaseObject::Free(light);
}

TEST_F(ExecutionPassTest, StackUnitsAreTheMarkedNullsOfTheRoot) {
  EXPECT_EQ(CountStackUnits(nullptr), 1);
  BaseObject* op = NewProjector();
  EXPECT_EQ(CountStackUnits(op), 1);
  BaseObject* root = Named(kNull, "BoxOrigin");
  for (int i = 0; i < 6; ++i) {
    BaseObject* unit = Named(kNull, "Stack Unit");
    // i / 3 marks three units with 0 and three with 1, and all six count: the presence of the id
    // matters, not a value other than zero.
    unit->GetDataInstance()->SetInt32(kStackUnitIdFirst, i / 3);
    unit->InsertUnderLast(root);
  }
  // An ordinary null beside the units must not raise the count.
  Named(kNull, "Unmarked")->InsertUnder(root);
  Nodes::SetCache(op, root);
  EXPECT_EQ(CountStackUnits(op), 6);
  BaseObject* single = Named(kNull, "BoxOrigin");
  BaseObject* unit = Named(kNull, "Stack Unit");
  unit->GetDataInstance()->SetInt32(kStackUnitIdFirst, 0);
  unit->InsertUnder(single);
  Nodes::SetCache(op, single);
  EXPECT_EQ(CountStackUnits(op), 1);
}

TEST_F(ExecutionPassTest, CameraMappingFollowsThePreferenceAndTheRealLight) {
  BaseObject* op = NewProjector();
  EXPECT_TRUE(IsCameraMappingMode());
  EXPECT_TRUE(UsesCameraMapping(nullptr));
  EXPECT_TRUE(UsesCameraMapping(op));
  op->GetDataInstance()->SetBool(PROJECTOR_KEEP_REAL_LIGHT, true);
  EXPECT_FALSE(UsesCameraMapping(op));
  BaseContainer prefs;
  // The preference is stored as a number, with 0.0 meaning off. It is global, so it also decides
  // the answer for a null projector.
  prefs.SetFloat(PREF_CAMERA_MAPPED_PROJECTION, 0.0);
  SetWorldPluginData(kPrefsId, prefs);
  EXPECT_FALSE(IsCameraMappingMode());
  EXPECT_FALSE(UsesCameraMapping(nullptr));
}

TEST_F(ExecutionPassTest, AnEvaluationRunsThePassesOfEveryProjector) {
  ASSERT_TRUE(RegisterProjectorInteractionHook());
  BaseObject* op = BuiltProjector();
  BoxAhead(10000 - 50);
  // Uses the document's own evaluation instead of Run(), so the passes must really be scheduled
  // and reach the projector without being called by priority.
  ASSERT_TRUE(doc_->ExecutePasses(nullptr, false, true, false, 0));
  EXPECT_TRUE(ProjectorGenerator::From(op)->AreBodyMaterialsReady());
  EXPECT_EQ(GetProjectorRegistry(doc_)->Count(), 1);
  EXPECT_NEAR(Scale(op), 6.118, 1e-3);
}

TEST_F(ExecutionPassTest, WorkerThreadsNeverMakeMaterialsAndShareOneExtent) {
  ASSERT_TRUE(RegisterProjectorInteractionHook());
  std::vector<BaseObject*> projectors;
  for (int i = 0; i < 12; ++i) {
    BaseObject* op = BuiltProjector();
    BaseObject* map = Named(kCamera, "Map");
    map->GetDataInstance()->SetInt32(1067157, 1);
    map->InsertUnder(op);
    projectors.push_back(op);
  }
  BoxAhead(10000 - 50);
  // Spreads the evaluation over worker threads, so the registry and the cached extent are used
  // from several threads at once.
  Host::SetEvaluationWorkers(4);
  ASSERT_TRUE(doc_->ExecutePasses(nullptr, false, true, false, 0));
  Host::SetEvaluationWorkers(0);
  EXPECT_EQ(doc_->GetFirstMaterial(), nullptr);
  EXPECT_EQ(GetProjectorRegistry(doc_)->Count(), 12);
  for (BaseObject* op : projectors) {
    // All the lights sit at the origin and see the same wall, so a projector with another scale
    // would have worked from a different extent.
    EXPECT_NEAR(Scale(op), 6.118, 1e-3);
    EXPECT_FALSE(ProjectorGenerator::From(op)->AreBodyMaterialsReady());
  }
  // One view redraw for every pass that asked, and the hook's redraw and tracking jobs.
  EXPECT_EQ(Host::DrainJobs(), 3);
}

}  // namespace
