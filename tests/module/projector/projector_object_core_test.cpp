// The projector object's node data: defaults written by Init, the file state and its level rule,
// copies, the dirty check after a move and the pivot offset while anchored.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"

using namespace cinema;

namespace {

// Checks the state a projector's generator keeps beside its parameters: what Init writes, what
// survives Write and Read, what a clone carries over and what CheckDirty compares. State is put in
// through the Store methods, passed through a byte stream, a clone or a matrix change, and read
// back through the getters. Read needs the fields in the order they were written, and takes either
// the complete state or none of it. The dirty check needs a build matrix to be set first, because
// it compares the object's present matrix with that one.
class ProjectorObjectTest : public projector_test::ProjectorTest {
 protected:
  // A projector with a pivot and aim state worth keeping.
  BaseObject* AimedProjector() {
    // The values are non-zero and differ from one another, so a field that is lost, left at its
    // default or swapped with another shows up when the state is read back.
    BaseObject* op = NewProjector();
    ProjectorGenerator* generator = ProjectorGenerator::From(op);
    generator->StoreActiveHandle(2);
    generator->StoreTargetPoint(Vector(10, 20, 30), true);
    generator->StorePivot(Vector(-5, 1, 2), true, Vector(0.5, 0.25, -4));
    return op;
  }
  static std::vector<unsigned char> WriteState(BaseObject* op) {
    HyperFile out;
    EXPECT_TRUE(ProjectorGenerator::From(op)->Write(op, &out));
    return out.GetBytes();
  }
};

TEST_F(ProjectorObjectTest, NewProjectorIsTheDefaultCustomProjector) {
  const BaseContainer* data = NewProjector()->GetDataInstance();
  EXPECT_EQ(data->GetInt32(PROJECTOR_CUSTOM_MODE), 1);
  EXPECT_EQ(data->GetInt32(PROJECTOR_CUSTOM_PIXELS_H), 1920);
  EXPECT_EQ(data->GetInt32(PROJECTOR_CUSTOM_PIXELS_V), 1080);
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_CUSTOM_LUMENS), 5000);
  // The fallback of -1 comes back, which shows that Init leaves this key out instead of writing a
  // zero size. A casing is stored later, once body edits have settled.
  EXPECT_EQ(data->GetVector(PROJECTOR_CASING_BODY, Vector(-1)), Vector(-1));
  EXPECT_EQ(Vector(data->GetFloat(PROJECTOR_CUSTOM_BODY_WIDTH), data->GetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT),
                   data->GetFloat(PROJECTOR_CUSTOM_BODY_DEPTH)),
            Vector(80, 40, 110));
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_THROW_RATIO), 0.8);
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_CUSTOM_THROW_MIN), 0.8);
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_CUSTOM_THROW_MAX), 1.5);
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 500);
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_THROW_DISTANCE), 500);
  EXPECT_EQ(data->GetInt32(PROJECTOR_INPUT_MODE), 2);
  // The largest Int32 has its 31 lower bits set, so a new projector has no parameter group masked
  // out.
  EXPECT_EQ(data->GetInt32(PROJECTOR_VISIBILITY_MASK), std::numeric_limits<Int32>::max());
  EXPECT_EQ(data->GetString(PROJECTOR_INFO_WIDTH).ToUtf8(), "-");
  EXPECT_EQ(data->GetString(PROJECTOR_DS_BRAND).ToUtf8(), "-");
}

// Init runs three ways here: fresh, again on a used object, and as a clone. The second run puts
// the custom mode back from 0 to 1 but leaves the lens L2 switch and the mask 4 alone.
TEST_F(ProjectorObjectTest, InitWritesItsKeysInOrderAndKeepsPanelSwitches) {
  BaseObject* op = NewProjector();
  BaseContainer* data = op->GetDataInstance();
  const Int32 expectedHead[] = {5000, 1010, 2001, 7007, 7030, 7001, 7009, 7004, 7013, 7008, 5001, 5002, 5003};
  // The container is read by position, so inserting a new default ahead of these thirteen keys
  // breaks the test even when the values are right.
  for (Int32 i = 0; i < Int32(std::size(expectedHead)); ++i) EXPECT_EQ(data->GetIndexId(i), expectedHead[i]) << i;
  EXPECT_LT(data->FindIndex(PROJECTOR_THROW_RATIO), data->FindIndex(PROJECTOR_IMAGE_WIDTH));
  EXPECT_LT(data->FindIndex(PROJECTOR_IMAGE_WIDTH), data->FindIndex(PROJECTOR_REQUESTED_WIDTH));
  EXPECT_LT(data->FindIndex(PROJECTOR_CUSTOM_FRAME_BAR), data->FindIndex(PROJECTOR_INFO_RESOLUTION));

  data->SetBool(PROJECTOR_SHOW_LENS_L2, false);
  data->SetInt32(PROJECTOR_VISIBILITY_MASK, 4);
  data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  ASSERT_TRUE(ProjectorGenerator::From(op)->Init(op, false));
  EXPECT_FALSE(data->GetBool(PROJECTOR_SHOW_LENS_L2));
  EXPECT_EQ(data->GetInt32(PROJECTOR_VISIBILITY_MASK), 4);
  EXPECT_EQ(data->GetInt32(PROJECTOR_CUSTOM_MODE), 1);

  // A clone's Init writes nothing; a containerless object is refused.
  data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  // The mode was set to 0 just before. It stays 0 because a clone's values come from its source,
  // and defaults written here would overwrite them.
  EXPECT_TRUE(ProjectorGenerator::From(op)->Init(op, true));
  EXPECT_EQ(data->GetInt32(PROJECTOR_CUSTOM_MODE), 0);
  cinema_test::Nodes::SetContainerless(op, true);
  EXPECT_FALSE(ProjectorGenerator::From(op)->Init(op, false));
  // The container is given back before the fixture deals with the object again.
  cinema_test::Nodes::SetContainerless(op, false);
}

// The loaded flag tells the first build to use the pivot from the file, and no restore is left
// pending because the state is already complete.
TEST_F(ProjectorObjectTest, FileStateRoundTripsAtLevelOne) {
  BaseObject* source = AimedProjector();
  HyperFile in(WriteState(source));
  BaseObject* loaded = NewProjector();
  ProjectorGenerator* generator = ProjectorGenerator::From(loaded);
  ASSERT_TRUE(generator->Read(loaded, &in, 1));
  EXPECT_EQ(generator->GetActiveHandle(), 2);
  EXPECT_EQ(generator->GetStoredTargetPoint(), Vector(10, 20, 30));
  EXPECT_TRUE(generator->HasTargetPoint());
  EXPECT_EQ(generator->GetAnchorPoint(), Vector(-5, 1, 2));
  EXPECT_TRUE(generator->IsPivotAnchored());
  EXPECT_EQ(generator->GetStoredPivotOffset(), Vector(0.5, 0.25, -4));
  EXPECT_TRUE(generator->IsPivotStateLoaded());
  EXPECT_FALSE(generator->IsPivotRestorePending());
}

// Level 0 counts as success although the stream holds a full state. The values are left unread and
// the generator keeps its fresh defaults.
TEST_F(ProjectorObjectTest, LevelZeroReadsNothing) {
  HyperFile in(WriteState(AimedProjector()));
  BaseObject* loaded = NewProjector();
  ProjectorGenerator* generator = ProjectorGenerator::From(loaded);
  EXPECT_TRUE(generator->Read(loaded, &in, 0));
  EXPECT_EQ(generator->GetActiveHandle(), 0);
  EXPECT_FALSE(generator->HasTargetPoint());
  EXPECT_FALSE(generator->IsPivotStateLoaded());
}

// The handle comes first in the stream, so many cuts leave a readable handle of 2. The active
// handle must still be 0, which means the fields are gathered first and taken over after the last
// one was read.
TEST_F(ProjectorObjectTest, StreamCutAtEveryByteFailsTheRead) {
  const std::vector<unsigned char> bytes = WriteState(AimedProjector());
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    HyperFile in(std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
    // A fresh projector for each cut keeps anything taken over by one length from hiding in the
    // next.
    BaseObject* loaded = NewProjector();
    ProjectorGenerator* generator = ProjectorGenerator::From(loaded);
    EXPECT_FALSE(generator->Read(loaded, &in, 1)) << cut;
    EXPECT_FALSE(generator->IsPivotStateLoaded()) << cut;
    EXPECT_EQ(generator->GetActiveHandle(), 0) << cut;
  }
}

// Values of the right type but outside their range do not fail the read, so the file still loads.
// The whole state is dropped instead. Handles run from 0 to 9, and 10 and -1 are the nearest
// values outside.
TEST_F(ProjectorObjectTest, UnusableStateIsNotTaken) {
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  struct Case {
    const char* what;
    Int32 handle;
    Vector target, anchor, offset;
  };
  const Case cases[] = {
      {"NaN target", 0, Vector(nan, 0, 0), Vector(), Vector()},
      {"infinite anchor", 0, Vector(), Vector(0, std::numeric_limits<Float>::infinity(), 0), Vector()},
      {"NaN offset", 0, Vector(), Vector(), Vector(0, 0, nan)},
      {"handle 10", 10, Vector(), Vector(), Vector()},
      {"handle -1", -1, Vector(), Vector(), Vector()},
  };
  for (const Case& c : cases) {
    // The fields are written by hand in the order Read expects: handle, target, target flag,
    // anchor, anchored flag, offset. Both flags are true, so a missing target afterwards proves
    // that the state was rejected.
    HyperFile out;
    out.WriteInt32(c.handle);
    out.WriteVector(c.target);
    out.WriteBool(true);
    out.WriteVector(c.anchor);
    out.WriteBool(true);
    out.WriteVector(c.offset);
    HyperFile in(out.GetBytes());
    BaseObject* loaded = NewProjector();
    ProjectorGenerator* generator = ProjectorGenerator::From(loaded);
    EXPECT_TRUE(generator->Read(loaded, &in, 1)) << c.what;
    EXPECT_FALSE(generator->IsPivotStateLoaded()) << c.what;  // the first build recovers the pivot
    EXPECT_FALSE(generator->HasTargetPoint()) << c.what;
    EXPECT_EQ(generator->GetStoredPivotOffset(), Vector()) << c.what;
  }
}

// The stream keeps a type with each value. A wrong type means the stream itself does not match, so
// here Read returns false, unlike the case of a bad number.
TEST_F(ProjectorObjectTest, MistypedStateFailsTheRead) {
  HyperFile out;
  out.WriteFloat(2.0);  // a Float where the handle (Int32) belongs
  HyperFile in(out.GetBytes());
  BaseObject* loaded = NewProjector();
  EXPECT_FALSE(ProjectorGenerator::From(loaded)->Read(loaded, &in, 1));
}

TEST_F(ProjectorObjectTest, CloneKeepsAimAndPivotAndResolvesItsModelAnew) {
  BaseObject* source = AimedProjector();
  ProjectorGenerator* original = ProjectorGenerator::From(source);
  // These calls set the restore request, the known body origin, the cached orientation and the
  // build matrix on the source. Without them the false results expected from the clone would prove
  // nothing.
  original->StorePivotRestore(true, true, Vector(3, 4, 5));
  original->StoreLastBodyOrigin(Vector(1, 1, 1), true);
  original->AimState().orientationCached = true;
  original->AimState().targetDistance = 321;
  original->SetBuildMatrix(Matrix());

  BaseObject* copy = source->GetClone();
  ASSERT_NE(copy, nullptr);
  // The clone is in no document, so it is added to the fixture's own list of objects.
  objects_.push_back(copy);
  const ProjectorGenerator* generator = ProjectorGenerator::From(copy);
  ASSERT_NE(generator, nullptr);
  EXPECT_EQ(generator->GetActiveHandle(), 2);
  EXPECT_EQ(generator->GetStoredTargetPoint(), Vector(10, 20, 30));
  EXPECT_EQ(generator->GetAnchorPoint(), Vector(-5, 1, 2));
  EXPECT_EQ(generator->GetStoredPivotOffset(), Vector(0.5, 0.25, -4));
  EXPECT_TRUE(generator->IsPivotRestorePending());
  EXPECT_EQ(generator->GetStoredBodyOrigin(), Vector(3, 4, 5));
  EXPECT_DOUBLE_EQ(generator->AimState().targetDistance, 321);
  // What was derived from the source's place in the scene is dropped, so the clone works it out
  // for itself. The target distance of 321 is kept, as are the aim and the pending restore.
  EXPECT_FALSE(generator->AimState().orientationCached);
  EXPECT_FALSE(generator->IsBodyOriginKnown());
  EXPECT_FALSE(generator->IsBuildMatrixValid());
  EXPECT_EQ(generator->CachedModelRecord(), nullptr);
  EXPECT_EQ(copy->GetDataInstance()->GetInt32(PROJECTOR_CUSTOM_MODE), 1);
}

// The target's type is checked before any state is copied, so plain node data and a null target
// both give false.
TEST_F(ProjectorObjectTest, CopyToNeedsProjectorNodeData) {
  BaseObject* op = NewProjector();
  NodeData plain;
  EXPECT_FALSE(ProjectorGenerator::From(op)->CopyTo(&plain, op, nullptr, 0));
  EXPECT_FALSE(ProjectorGenerator::From(op)->CopyTo(nullptr, op, nullptr, 0));
}

TEST_F(ProjectorObjectTest, CheckDirtySeesMovesAndTurnsButNotAYScale) {
  BaseDocument* doc = BaseDocument::Alloc();
  cinema::InsertBaseDocument(doc);
  BaseObject* parent = BaseObject::Alloc(5140);  // a null object
  ASSERT_NE(parent, nullptr);
  doc->InsertObject(parent);
  BaseObject* op = BaseObject::Alloc(kProjectorId);
  doc->InsertObject(op, parent);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);

  // The changes run in sequence on one object, each starting from the matrix the previous one
  // left. They capture op and parent by reference.
  struct Case {
    const char* what;
    std::function<void()> change;
    bool dirty;
  };
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"move", [&] { Matrix m = op->GetMl(); m.off.x += 1; op->SetMl(m); }, true},
      {"turn", [&] { op->SetMl(HPBToMatrix(Vector(0.1, 0, 0)) ); }, true},
      {"bank", [&] { op->SetMl(HPBToMatrix(Vector(0, 0, 0.1))); }, true},
      // A pitch about the projector's own X axis keeps that axis: only the Y and Z axes turn.
      {"pitch", [&] { op->SetMl(op->GetMl() * HPBToMatrix(Vector(0, 0.1, 0))); }, true},
      {"parent move", [&] { Matrix m = parent->GetMl(); m.off.z += 2; parent->SetMl(m); }, true},
      {"Y-only scale", [&] { Matrix m = op->GetMl(); m.v2 = m.v2 * 3; op->SetMl(m); }, false},
      // The limits: a squared distance above 1e-8, a squared axis change above 1e-10.
      {"move 9e-5", [&] { op->SetRelPos(op->GetRelPos() + Vector(9e-5, 0, 0)); }, false},
      {"move 1.1e-4", [&] { op->SetRelPos(op->GetRelPos() + Vector(0, 1.1e-4, 0)); }, true},
      {"turn 8e-6", [&] { op->SetRelRot(op->GetRelRot() + Vector(8e-6, 0, 0)); }, false},
      {"turn 1.2e-5", [&] { op->SetRelRot(op->GetRelRot() + Vector(1.2e-5, 0, 0)); }, true},
  };
  // The build matrix is taken anew before each change, so only that change is measured. For the
  // limits, 9e-5 squared is 8.1e-9 and passes unseen, while 1.1e-4 squared is 1.21e-8 and counts.
  // For turns, 8e-6 gives 6.4e-11 and 1.2e-5 gives 1.44e-10, on either side of 1e-10.
  for (const Case& c : cases) {
    generator->SetBuildMatrix(ComputeGlobalMatrix(op));
    c.change();
    // The count is read after the change, because setting a matrix may itself raise it. The
    // difference then belongs to CheckDirty.
    const UInt32 before = op->GetDirty(DIRTYFLAGS_DATA);
    generator->CheckDirty(op, doc);
    EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA) != before, c.dirty) << c.what;
  }
  // Before the first build nothing is compared.
  generator->InvalidateBuildMatrix();
  // A move of 5 is far above the limit, so only the invalid build matrix can explain that nothing
  // is marked dirty.
  Matrix m = op->GetMl();
  m.off.y += 5;
  op->SetMl(m);
  const UInt32 before = op->GetDirty(DIRTYFLAGS_DATA);
  generator->CheckDirty(op, doc);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), before);
}

TEST_F(ProjectorObjectTest, GlobalMatrixAndAnchoredPivotOffset) {
  BaseDocument* doc = BaseDocument::Alloc();
  cinema::InsertBaseDocument(doc);
  BaseObject* parent = BaseObject::Alloc(5140);
  doc->InsertObject(parent);
  Matrix pm;
  pm.off = Vector(100, 0, 0);
  parent->SetMl(pm);
  BaseObject* op = BaseObject::Alloc(kProjectorId);
  doc->InsertObject(op, parent);
  Matrix local = HPBToMatrix(Vector(0.5, 0, 0));
  local.off = Vector(0, 10, 0);
  op->SetMl(local);
  // The parent is not rotated, so its offset simply adds to the child's: (100, 0, 0) and (0, 10,
  // 0) give (100, 10, 0). The child's own turn does not affect its position.
  const Matrix global = ComputeGlobalMatrix(op);
  EXPECT_NEAR(global.off.x, 100, 1e-9);
  EXPECT_NEAR(global.off.y, 10, 1e-9);

  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  // Without an anchor the stored offset is returned unchanged, wherever the object stands.
  generator->StorePivot(Vector(0, 0, 0), false, Vector(1, 2, 3));
  EXPECT_EQ(generator->GetPivotOffset(op), Vector(1, 2, 3));
  // Anchored: the body origin, seen from the object, is minus the offset.
  const Vector body = global * Vector(-4, 0, 7);
  // The anchor is given in world space. Taken back through the object's matrix it is (-4, 0, 7),
  // so the offset is (4, 0, -7), and the stored (1, 2, 3) is ignored. This is what holds the body
  // still while the object moves.
  generator->StorePivot(body, true, Vector(1, 2, 3));
  const Vector offset = generator->GetPivotOffset(op);
  EXPECT_NEAR(offset.x, 4, 1e-9);
  EXPECT_NEAR(offset.y, 0, 1e-9);
  EXPECT_NEAR(offset.z, -7, 1e-9);
  // With no object there is no matrix to convert the anchor with, so the stored offset is returned
  // even while anchored.
  EXPECT_EQ(generator->GetPivotOffset(nullptr), Vector(1, 2, 3));
}

}  // namespace
