// Camera-mapped projection over several mapping runs in an active document: one marked texture tag
// per unit on the objects inside its map camera's volume, departures after two stable runs, the
// aspect and material kept in step, the teardown when the mode goes off (nothing of the user
// deleted), and the two jobs' pending flags.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "core/projector_prefs.h"
#include "host_control.h"
#include "objects/frame.h"
#include "objects/lens_generator.h"
#include "objects/openbox.h"
#include "scenehook/camera_mapping.h"
#include "scenehook/light_budget.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "scene/cache_lookups.h"
#include "projector_fixture.h"
#include "shader/testpattern_shader.h"

namespace projector_test {
namespace {

using namespace cinema;
using cinema_test::Host;

constexpr Int32 kPolygonType = 5100;

class CameraMappingTest : public ProjectorTest {
 public:
  void SetUp() override {
    ProjectorTest::SetUp();
    ASSERT_TRUE(RegisterOpenBox());
    ASSERT_TRUE(RegisterLensGenerator());
    ASSERT_TRUE(RegisterFrame());
    ASSERT_TRUE(RegisterTestPatternShader());
    ASSERT_TRUE(RegisterProjectorInteractionHook());
    doc_ = BaseDocument::Alloc();
    ASSERT_NE(doc_, nullptr);
    InsertBaseDocument(doc_);
    SetActiveDocument(doc_);
    SetMode(true);
    hook_ = GetProjectorInteractionHook(doc_);
    ASSERT_NE(hook_, nullptr);
  }
  void TearDown() override {
    Host::Reset();
    ProjectorTest::TearDown();
  }

  void SetMode(bool on, Int32 lightBudget = 0) {
    BaseContainer prefs;
    prefs.SetFloat(PREF_CAMERA_MAPPED_PROJECTION, on ? 1.0 : 0.0);
    prefs.SetFloat(PREF_LIGHT_BUDGET, lightBudget);
    SetWorldPluginData(kPrefsId, prefs);
  }

  // A custom projector at the top level, built; free orientation, so a move does not re-aim it.
  BaseObject* AddProjector() {
    BaseObject* op = NewCustomProjector();
    op->GetDataInstance()->SetBool(PROJECTOR_FREE_ORIENTATION, true);
    std::erase(objects_, op);
    doc_->InsertObject(op);
    Host::Evaluate(doc_);
    return op;
  }

  // A polygon object with a box of half size `rad` at `pos`.
  BaseObject* AddBox(const Vector& pos, Float rad = 10) {
    BaseObject* op = PolygonObject::Alloc(0, 0);
    EXPECT_NE(op, nullptr);
    cinema_test::Nodes::SetBoundingBox(op, Vector(0), Vector(rad));
    doc_->InsertObject(op);
    Move(op, pos);
    return op;
  }

  static void Move(BaseObject* op, const Vector& pos) {
    Matrix m = op->GetMg();
    m.off = pos;
    op->SetMg(m);
  }

  // One mapping run after an evaluation, as the hook's job runs it.
  void Run() {
    Host::Evaluate(doc_);
    RunCameraMappingJob(hook_, doc_);
  }
  void Runs(int n) {
    for (int i = 0; i < n; ++i) Run();
  }

  static BaseObject* MapCamera(BaseObject* projector) {
    for (BaseObject* c = projector->GetDown(); c; c = c->GetNext()) {
      if (c->GetType() == kCameraObjectId && c->GetDataInstance()->GetInt32(kCameraMappingMarkerId) == 1) return c;
    }
    return nullptr;
  }
  // A point `distance` in front of the projector's map camera, on its axis.
  static Vector InFront(BaseObject* projector, Float distance) {
    const Matrix m = MapCamera(projector)->GetMg();
    return m.off + m.v3 * (distance / std::sqrt(m.v3.x * m.v3.x + m.v3.y * m.v3.y + m.v3.z * m.v3.z));
  }

  static std::vector<BaseTag*> MarkedTags(BaseObject* op) {
    std::vector<BaseTag*> tags;
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) {
      if (t->GetType() == kTextureTagId && t->GetDataInstance()->GetInt32(kCameraMappingMarkerId) == 1) {
        tags.push_back(t);
      }
    }
    return tags;
  }

  static int EventAdds() { return Host::CountOf("eventAdd"); }

  BaseDocument* doc_ = nullptr;
  ProjectorInteractionHook* hook_ = nullptr;
};

TEST_F(CameraMappingTest, OnlyObjectsInsideTheVolumeCarryTheUnitsOneTag) {
  BaseObject* projector = AddProjector();
  Run();
  ASSERT_NE(MapCamera(projector), nullptr);
  BaseObject* inside = AddBox(InFront(projector, 500));
  BaseObject* behind = AddBox(InFront(projector, -500));
  Runs(3);

  EXPECT_TRUE(MarkedTags(behind).empty());
  const std::vector<BaseTag*> tags = MarkedTags(inside);
  ASSERT_EQ(tags.size(), 1u);
  const BaseContainer& data = *tags[0]->GetDataInstance();
  EXPECT_EQ(data.GetLink(kTextureTagMaterial, doc_), projector->GetDataInstance()->GetLink(PROJECTOR_SLIDE_MATERIAL, doc_));
  EXPECT_NE(data.GetLink(kTextureTagMaterial, doc_), nullptr);
  EXPECT_EQ(data.GetInt32(kTextureTagProjection), 8);
  EXPECT_EQ(data.GetLink(kTextureTagCamera, doc_), MapCamera(projector));
  EXPECT_EQ(data.GetInt32(1009), 1);
  EXPECT_EQ(data.GetInt32(1007), 0);
  EXPECT_EQ(data.GetInt32(1005), 1);
  EXPECT_DOUBLE_EQ(data.GetFloat(1020), 1.0);
  EXPECT_DOUBLE_EQ(data.GetFloat(kTextureTagAspect), 1920.0 / 1080.0);
  EXPECT_TRUE(tags[0]->GetNBit(78));
  EXPECT_TRUE(tags[0]->GetNBit(63));
  // A quiet scene: the run stores a signature and asks for nothing more.
  EXPECT_NE(hook_->jobs->storedSignature.load(), 0u);
}

TEST_F(CameraMappingTest, AProjectorMoveRemovesOldTagsOnlyAfterTwoStableRuns) {
  BaseObject* projector = AddProjector();
  Run();
  BaseObject* box = AddBox(InFront(projector, 500));
  Runs(2);
  ASSERT_EQ(MarkedTags(box).size(), 1u);

  Move(projector, projector->GetMg().off + Vector(0, 0, 5000));  // the boxes are behind it now
  Run();  // the frustum changed: the box departs but keeps its tag
  EXPECT_EQ(MarkedTags(box).size(), 1u);
  Run();  // first stable run
  EXPECT_EQ(MarkedTags(box).size(), 1u);
  Run();  // second stable run: the departure is due
  EXPECT_TRUE(MarkedTags(box).empty());
}

TEST_F(CameraMappingTest, AnObjectThatMovesOutLosesItsTagInTheSameRun) {
  BaseObject* projector = AddProjector();
  Run();
  BaseObject* box = AddBox(InFront(projector, 500));
  Runs(2);
  ASSERT_EQ(MarkedTags(box).size(), 1u);
  Move(box, InFront(projector, -500));
  Run();
  EXPECT_TRUE(MarkedTags(box).empty());
}

TEST_F(CameraMappingTest, AResolutionChangeRewritesTheAspect) {
  BaseObject* projector = AddProjector();
  Run();
  BaseObject* box = AddBox(InFront(projector, 500));
  Runs(2);
  ASSERT_EQ(MarkedTags(box).size(), 1u);
  projector->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, 1200);
  projector->SetDirty(DIRTYFLAGS_DATA);
  Runs(3);
  const std::vector<BaseTag*> tags = MarkedTags(box);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_DOUBLE_EQ(tags[0]->GetDataInstance()->GetFloat(kTextureTagAspect), 1920.0 / 1200.0);
}

TEST_F(CameraMappingTest, SetTagRealIfChangedWritesOnlyARealDifference) {
  struct Case {
    Float stored, value;
    bool writes;
  };
  const Case cases[] = {
      {1.5, 1.5, false},
      {1.5, 1.5 + 5e-10, false},
      {1.5, 1.5 + 2e-9, true},
      {std::numeric_limits<Float>::quiet_NaN(), 1.5, true},
  };
  for (const Case& c : cases) {
    BaseTag* tag = BaseTag::Alloc(kTextureTagId);
    ASSERT_NE(tag, nullptr);
    tag->GetDataInstance()->SetFloat(kTextureTagAspect, c.stored);
    EXPECT_EQ(SetTagRealIfChanged(tag, kTextureTagAspect, c.value), c.writes) << c.stored << " -> " << c.value;
    const Float now = tag->GetDataInstance()->GetFloat(kTextureTagAspect);
    if (c.writes) {
      EXPECT_EQ(now, c.value);
    } else {
      EXPECT_EQ(now, c.stored);
    }
    BaseTag::Free(tag);
  }
  EXPECT_FALSE(SetTagRealIfChanged(nullptr, kTextureTagAspect, 1.0));
}

TEST_F(CameraMappingTest, AProjectorSwitchedOffOrKeepingItsLightLosesItsTags) {
  struct Case {
    const char* name;
    void (*apply)(CameraMappingTest&, BaseObject*);
  };
  const Case cases[] = {
      {"switched off",
       [](CameraMappingTest&, BaseObject* op) { op->GetDataInstance()->SetBool(PROJECTOR_STATE_ACTIVE, false); }},
      {"keeps its light by the budget",
       [](CameraMappingTest& t, BaseObject* op) {
         t.SetMode(true, 3);
         t.doc_->SetActiveObject(op, SELECTION_NEW);
       }},
  };
  for (const Case& c : cases) {
    SetMode(true);
    BaseObject* projector = AddProjector();
    Run();
    BaseObject* box = AddBox(InFront(projector, 500));
    Runs(2);
    ASSERT_EQ(MarkedTags(box).size(), 1u) << c.name;
    c.apply(*this, projector);
    projector->SetDirty(DIRTYFLAGS_DATA);
    Runs(4);
    EXPECT_TRUE(MarkedTags(box).empty()) << c.name;
    EXPECT_NE(MapCamera(projector), nullptr) << c.name;  // the map camera stays
    for (BaseObject* op : {box, projector}) {
      op->Remove();
      BaseObject::Free(op);
    }
    doc_->SetActiveObject(nullptr, SELECTION_NEW);
  }
}

TEST_F(CameraMappingTest, OfTwoMarkedTagsOfOneUnitTheFirstStays) {
  BaseObject* projector = AddProjector();
  Run();
  BaseObject* box = AddBox(InFront(projector, 500));
  Runs(2);
  ASSERT_EQ(MarkedTags(box).size(), 1u);
  BaseTag* first = MarkedTags(box)[0];
  BaseTag* copy = first->GetClone();
  ASSERT_NE(copy, nullptr);
  box->InsertTag(copy, first);
  hook_->mapping.forceFullPass = true;
  Run();
  const std::vector<BaseTag*> tags = MarkedTags(box);
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0], first);
}

TEST_F(CameraMappingTest, ModeOffRemovesMarkedCamerasAndTagsButNothingOfTheUser) {
  BaseObject* projector = AddProjector();
  Run();
  BaseObject* box = AddBox(InFront(projector, 500));
  Runs(2);
  ASSERT_EQ(MarkedTags(box).size(), 1u);
  BaseObject* mapCamera = MapCamera(projector);
  // A user's object under the map camera, a user camera under the projector, an unmarked tag.
  BaseObject* userChild = PolygonObject::Alloc(0, 0);
  doc_->InsertObject(userChild, mapCamera);
  BaseObject* userCamera = BaseObject::Alloc(kCameraObjectId);
  doc_->InsertObject(userCamera, projector);
  BaseTag* userTag = box->MakeTag(kTextureTagId);
  ASSERT_NE(userTag, nullptr);
  const UInt32 dirty = projector->GetDirty(DIRTYFLAGS_DATA);
  const int events = EventAdds();

  SetMode(false);
  RunCameraMappingJob(hook_, doc_);
  EXPECT_TRUE(MarkedTags(box).empty());
  EXPECT_EQ(MapCamera(projector), nullptr);
  EXPECT_EQ(box->GetFirstTag(), userTag);
  EXPECT_EQ(userCamera->GetUp(), projector);
  EXPECT_EQ(userChild->GetUp(), projector);  // handed to the map camera's parent
  EXPECT_NE(projector->GetDirty(DIRTYFLAGS_DATA), dirty);
  EXPECT_EQ(EventAdds() - events, 1);
  EXPECT_EQ(hook_->jobs->storedSignature.load(), 0u);
  EXPECT_EQ(hook_->jobs->tornDownDocument.load(), doc_->GetSerial());
  EXPECT_EQ(hook_->jobs->lastMode.load(), 0);

  // On again: map camera and tags come back with a full pass.
  SetMode(true);
  Runs(3);
  EXPECT_NE(MapCamera(projector), nullptr);
  EXPECT_EQ(MarkedTags(box).size(), 1u);
}

TEST_F(CameraMappingTest, ASceneSavedInMappedModeIsTornDownByTheFirstJobWithTheModeOff) {
  BaseObject* projector = AddProjector();
  Run();
  BaseObject* box = AddBox(InFront(projector, 500));
  Runs(2);
  ASSERT_EQ(MarkedTags(box).size(), 1u);
  const std::string file = (folder_ / "mapped.scene").string();
  ASSERT_TRUE(SaveDocument(doc_, Filename(file)));

  SetMode(false);
  BaseDocument* loaded = LoadDocument(Filename(file));
  ASSERT_NE(loaded, nullptr);
  InsertBaseDocument(loaded);
  SetActiveDocument(loaded);
  ProjectorInteractionHook* hook = GetProjectorInteractionHook(loaded);
  ASSERT_NE(hook, nullptr);
  ASSERT_EQ(hook->jobs->lastMode.load(), -1);
  Host::Evaluate(loaded);
  RunCameraMappingJob(hook, loaded);
  Int32 left = 0;
  RemovePluginMappings(loaded->GetFirstObject(), left);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(hook->jobs->tornDownDocument.load(), loaded->GetSerial());
}

TEST_F(CameraMappingTest, ADroppedCameraStateRevisitsItsDepartedObjects) {
  BaseObject* projector = AddProjector();
  Run();
  BaseObject* box = AddBox(InFront(projector, 500));
  Runs(2);
  ASSERT_EQ(MarkedTags(box).size(), 1u);
  Move(projector, projector->GetMg().off + Vector(0, 0, 5000));  // the boxes are behind it now
  Run();  // the box departs and keeps its tag for now
  ASSERT_EQ(MarkedTags(box).size(), 1u);
  projector->Remove();
  BaseObject::Free(projector);  // its map camera goes with it
  Run();
  EXPECT_TRUE(MarkedTags(box).empty());
}

TEST_F(CameraMappingTest, ADepartedObjectDeletedMeanwhileIsSkipped) {
  BaseObject* projector = AddProjector();
  Run();
  BaseObject* box = AddBox(InFront(projector, 500));
  BaseObject* other = AddBox(InFront(projector, 800));
  Runs(2);
  Move(projector, projector->GetMg().off + Vector(0, 0, 5000));  // the boxes are behind it now
  Run();
  box->Remove();
  BaseObject::Free(box);
  Runs(3);  // the departure of the freed box comes due: nothing to visit for it
  EXPECT_TRUE(MarkedTags(other).empty());
}

// The bounds of the candidates are kept in the walk's order and checked in place; an object added
// in front of the others, one deleted and one moved to another place in the tree change that order,
// and each object still gets exactly the tags of the volume it is in.
TEST_F(CameraMappingTest, ObjectsAddedDeletedOrReorderedKeepTheirTagsInStep) {
  BaseObject* projector = AddProjector();
  Run();
  BaseObject* a = AddBox(InFront(projector, 500));
  BaseObject* b = AddBox(InFront(projector, 600));
  BaseObject* c = AddBox(InFront(projector, 700));
  BaseObject* d = AddBox(InFront(projector, -500));
  Runs(2);
  ASSERT_EQ(MarkedTags(a).size(), 1u);
  ASSERT_EQ(MarkedTags(b).size(), 1u);
  ASSERT_TRUE(MarkedTags(d).empty());

  c->Remove();
  BaseObject::Free(c);
  BaseObject* added = AddBox(InFront(projector, 800));  // inserted first: every position shifts
  a->Remove();
  doc_->InsertObject(a, nullptr, d);  // same place in space, later in the walk
  Move(d, InFront(projector, 550));   // moves in
  Move(b, InFront(projector, -600));  // moves out
  Run();
  EXPECT_EQ(MarkedTags(a).size(), 1u);
  EXPECT_TRUE(MarkedTags(b).empty());
  EXPECT_EQ(MarkedTags(d).size(), 1u);
  EXPECT_EQ(MarkedTags(added).size(), 1u);

  Run();  // settles
  const int events = EventAdds();
  Run();  // nothing changed: no tag is touched, no event posted
  EXPECT_EQ(EventAdds(), events);
  for (BaseObject* op : {a, d, added}) EXPECT_EQ(MarkedTags(op).size(), 1u);
  EXPECT_TRUE(MarkedTags(b).empty());
}

// An object that is no candidate any more (now inside a generator-like object) but still in the
// document loses its tag when its unit's objects are revisited.
TEST_F(CameraMappingTest, AnObjectThatIsNoCandidateAnyMoreLosesItsTagWhenRevisited) {
  BaseObject* projector = AddProjector();
  Run();
  BaseObject* box = AddBox(InFront(projector, 500));
  Runs(2);
  ASSERT_EQ(MarkedTags(box).size(), 1u);

  BaseObject* generator = BaseObject::Alloc(Onull);
  ASSERT_NE(generator, nullptr);
  cinema_test::Nodes::SetInfo(generator, OBJECT_GENERATOR);
  doc_->InsertObject(generator);
  const Matrix mg = box->GetMg();
  box->Remove();
  box->InsertUnder(generator);
  box->SetMg(mg);
  Run();
  ASSERT_EQ(MarkedTags(box).size(), 1u);  // nothing asked for a visit yet

  projector->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, 1200);  // the unit's tags are revisited
  projector->SetDirty(DIRTYFLAGS_DATA);
  Runs(2);
  EXPECT_TRUE(MarkedTags(box).empty());
}

TEST_F(CameraMappingTest, JobsClearTheirFlagAndWorkOnlyForTheActiveDocument) {
  BaseObject* projector = AddProjector();
  BaseDocument* other = BaseDocument::Alloc();
  InsertBaseDocument(other);
  SetActiveDocument(other);
  hook_->jobs->mappingJobPending.store(true);
  hook_->jobs->redrawJobPending.store(true);
  const size_t draws = Host::DrawViewsCalls().size();
  RunCameraMappingJob(hook_, doc_);
  RunRedrawJob(hook_, doc_);
  EXPECT_FALSE(hook_->jobs->mappingJobPending.load());
  EXPECT_FALSE(hook_->jobs->redrawJobPending.load());
  EXPECT_EQ(MapCamera(projector), nullptr);
  EXPECT_EQ(hook_->jobs->lastMode.load(), -1);
  EXPECT_EQ(Host::DrawViewsCalls().size(), draws);

  SetActiveDocument(doc_);
  RunRedrawJob(hook_, doc_);
  ASSERT_EQ(Host::DrawViewsCalls().size(), draws + 1);
  EXPECT_EQ(Host::DrawViewsCalls().back(), 1026);
}

}  // namespace
}  // namespace projector_test
