// A projector's body materials made ahead of its build on the main thread: the settled casing of a
// custom projector, the settle that a body edit arms, the slide of an unresolved model, and no
// material ever made by an evaluation thread.
#include <gtest/gtest.h>

#include "objects/plugin_materials.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scene/body_materials.h"
#include "scene/casing_settle_timer.h"
#include "scene_fixture.h"
#include "shader/testpattern_shader.h"

namespace scene_test {
namespace {

using namespace cinema;
using cinema_test::Host;

// Checks when a projector's materials are made, reused or put off. EnsureBodyMaterials does the
// work on the main thread: it stores the casing, makes what is missing, marks the object dirty and
// queues a redraw. After a body edit it keeps the settled casing and arms a timer, and the casing
// changes when that timer runs. The tests read the host's job and timer counts to see this, so
// jobs left from an earlier step must be drained before the next count.
class BodyMaterialsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The test pattern shader must be registered before a test makes materials. A failed assertion
    // here keeps the test body from running.
    ASSERT_TRUE(RegisterTestPatternShader());
    SetActiveDocument(doc_);
  }
  int MaterialCount() const {
    int count = 0;
    for (BaseMaterial* m = doc_->GetFirstMaterial(); m; m = m->GetNext()) ++count;
    return count;
  }
  // Lens size and colour are the same in both tests that call this, so a body edit must leave them
  // as they are.
  static void ExpectSettled(const BaseContainer& data, const Vector& body) {
    EXPECT_TRUE(data.GetBool(PROJECTOR_CASING_ASSIGNED));
    ExpectVector(data.GetVector(PROJECTOR_CASING_BODY), body);
    ExpectVector(data.GetVector(PROJECTOR_CASING_LENS), Vector(0, 0, 10));
    ExpectVector(data.GetVector(PROJECTOR_CASING_COLOUR), Vector(1, 1, 1));
  }
  BaseMaterial* CasingMaterial(const CasingKey& key) { return FindPluginMaterial(doc_, CasingName(key)); }
};

TEST_F(BodyMaterialsTest, AFreshCustomProjectorStoresItsCasingAndMakesItsMaterial) {
  BaseObject* op = AddCustomProjector();
  // The counter is read before the call, because dirty marks show up only as a difference between
  // two readings.
  const UInt32 dirty = op->GetDirty(DIRTYFLAGS_DATA);
  ProjectorGenerator* node = ProjectorGenerator::EnsureBodyMaterials(op, doc_);
  ASSERT_EQ(node, ProjectorGenerator::From(op));
  const BaseContainer& data = *op->GetDataInstance();
  ExpectSettled(data, Vector(80, 40, 110));
  EXPECT_NE(CasingMaterial(GetCasingKey(&data)), nullptr);
  EXPECT_NE(data.GetLink(PROJECTOR_SLIDE_MATERIAL, doc_), nullptr);
  EXPECT_EQ(Host::PendingTimers(), 0);  // the casing is current: nothing to settle
  EXPECT_TRUE(node->AreBodyMaterialsReady());
  // Materials were made: the body is rebuilt and the view redrawn.
  EXPECT_NE(op->GetDirty(DIRTYFLAGS_DATA), dirty);
  // The dirty mark was there before this drain, so the call set it directly, while the redraw
  // waits in the job queue until now.
  EXPECT_EQ(Host::DrainJobs(), 1);
  EXPECT_EQ(Host::DrawViewsCalls().size(), 1u);
}

TEST_F(BodyMaterialsTest, ABodyEditKeepsTheSettledCasingUntilTheSettleRuns) {
  BaseObject* op = AddCustomProjector();
  ProjectorGenerator::EnsureBodyMaterials(op, doc_);
  // Takes the first call's redraw out of the queue, so that the later count of zero speaks for the
  // second call alone.
  Host::DrainJobs();
  BaseContainer& data = *op->GetDataInstance();
  const CasingKey settled = GetCasingKey(&data);
  data.SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 100);
  // This is the key the casing will have after settling: the stored one with its width changed
  // from 80 to 100. It serves to show that no material of that name exists too early.
  CasingKey edited = settled;
  edited.width = 100;
  const int materials = MaterialCount();
  const UInt32 dirty = op->GetDirty(DIRTYFLAGS_DATA);
  ProjectorGenerator::EnsureBodyMaterials(op, doc_);
  // The settled casing's material is there already: nothing new, no dirty mark, no redraw.
  EXPECT_EQ(MaterialCount(), materials);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), dirty);
  EXPECT_EQ(Host::DrainJobs(), 0);
  EXPECT_EQ(Host::PendingTimers(), 1);
  ExpectSettled(data, Vector(80, 40, 110));
  EXPECT_EQ(CasingMaterial(edited), nullptr);
  // Moving the clock by the full delay fires the timer. The settle takes over the new width and
  // makes the material by itself, without another call to EnsureBodyMaterials.
  Host::Advance(kCasingSettleDelayMs);
  ExpectSettled(data, Vector(100, 40, 110));
  EXPECT_NE(CasingMaterial(edited), nullptr);
}

TEST_F(BodyMaterialsTest, AnUnresolvedCatalogueModelOnlyGetsItsSlide) {
  InstallCatalogue();
  // The catalogue is installed but has no model to resolve for this id, so there is nothing to
  // derive body materials from.
  BaseObject* op = AddProjector(NewCatalogueProjector(987654, 0));
  op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  ProjectorGenerator::EnsureBodyMaterials(op, doc_);
  ASSERT_EQ(MaterialCount(), 1);
  EXPECT_EQ(op->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, doc_), doc_->GetFirstMaterial());
  // The projector counts as ready with the slide alone, so an unresolved model does not leave it
  // waiting.
  EXPECT_TRUE(ProjectorGenerator::From(op)->AreBodyMaterialsReady());
}

TEST_F(BodyMaterialsTest, ACatalogueModelGetsItsBodyLensAndLitCopy) {
  InstallCatalogue();
  BaseObject* op = AddProjector(NewCatalogueProjector(1, 0));
  op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  ProjectorGenerator* node = ProjectorGenerator::EnsureBodyMaterials(op, doc_);
  const std::shared_ptr<const ModelRecord> model = node->GetModelRecord(op);
  ASSERT_TRUE(model && model->valid);
  EXPECT_GT(MaterialCount(), 1);
  for (BaseMaterial* m = doc_->GetFirstMaterial(); m; m = m->GetNext()) {
    // The slide material is recognised by the object's link to it, the others by a plugin kind
    // other than zero. A material that is neither would be a stray.
    EXPECT_TRUE(GetPluginMaterialKind(m) != 0 || m == op->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, doc_))
        << m->GetName().ToUtf8();
  }
  // Running again makes nothing new.
  const int materials = MaterialCount();
  // Without this drain the redraw from the first call would be counted against the second one.
  Host::DrainJobs();
  ProjectorGenerator::EnsureBodyMaterials(op, doc_);
  EXPECT_EQ(MaterialCount(), materials);
  EXPECT_EQ(Host::DrainJobs(), 0);
}

TEST_F(BodyMaterialsTest, WorkerEvaluationsMakeNoMaterialAndTheMainThreadCatchesUp) {
  BaseObject* custom = AddCustomProjector();
  BaseObject* plain = AddProjector(NewProjector());
  // With workers on, the builds run outside the main thread. They must leave the document's
  // materials and the casing parameters alone and can only ask for the main thread to come back to
  // them.
  Host::SetEvaluationWorkers(4);
  Evaluate();
  Evaluate();
  Host::SetEvaluationWorkers(0);
  EXPECT_EQ(doc_->GetFirstMaterial(), nullptr);
  EXPECT_FALSE(custom->GetDataInstance()->GetBool(PROJECTOR_CASING_ASSIGNED));
  // Two projectors in two passes found no materials, yet a single job is queued, so repeated
  // requests are merged.
  EXPECT_EQ(Host::DrainJobs(), 1);  // one redraw asked for by every pass that found no materials
  // The workers are off by now, so this build runs on the main thread and makes up for what the
  // earlier passes had to leave.
  Evaluate();
  EXPECT_TRUE(ProjectorGenerator::From(custom)->AreBodyMaterialsReady());
  EXPECT_TRUE(ProjectorGenerator::From(plain)->AreBodyMaterialsReady());
  EXPECT_NE(CasingMaterial(GetCasingKey(custom->GetDataInstance())), nullptr);
}

}  // namespace
}  // namespace scene_test
