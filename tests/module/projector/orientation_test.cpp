// Orientation and aim on the projector object: the stored aim reference and banking, the protected
// turn, moves by a world offset, the stored target distance and the placement after a lens change.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host_control.h"
#include "projector/orientation.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"

using namespace cinema;

namespace {


// Checks how a projector is turned, moved and placed again, by reading back the object's matrix,
// its data container and the aim state held by its generator. The aim state remembers world points
// and the last lens reference, so a move must carry the points along, and a lens change is worked
// out from the new model and what was recorded before. The lens tests therefore call RecordLens
// first and KeepImageOnLensChange second.
constexpr Float kNaN = std::numeric_limits<Float>::quiet_NaN();

void ExpectNear(const Vector& actual, const Vector& expected, Float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class OrientationTest : public projector_test::ProjectorTest {
 protected:
  // A catalogue-mode projector under a turned and moved parent, keeping its image on lens changes.
  BaseObject* PlacedProjector() {
    // The turned and shifted parent makes local and world coordinates differ, so code that mixes
    // them up fails the tests. Only the parent goes into objects_; the projector hangs below it.
    BaseObject* parent = BaseObject::Alloc(Onull);
    objects_.push_back(parent);
    Matrix pm = HPBToMatrix(Vector(0.4, -0.2, 0.1));
    pm.off = Vector(30, -40, 500);
    parent->SetMl(pm);
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    op->InsertUnder(parent);
    Matrix ml = HPBToMatrix(Vector(-0.3, 0.25, 0));
    ml.off = Vector(100, 20, -60);
    op->SetMl(ml);
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
    data->SetInt32(PROJECTOR_KEEP_IMAGE_ON_LENS, 1);
    data->SetBool(PROJECTOR_FREE_ORIENTATION, true);
    return op;
  }

  // A valid record whose lens point lies `length` in front of the body bottom centre.
  static ModelRecord LensModel(Float length, Float sideways = 0) {
    ModelRecord model;
    model.valid = true;
    model.hasLensOffset = true;
    // The lens looks along the local -z axis, so a longer lens has a more negative offset: a
    // length of 20 gives z -20.
    model.lensOffset = Vector(sideways, 0, -length);
    model.hasLensDirection = true;
    model.lensDirection = Vector(0, 0, -1);
    return model;
  }

  // Records the model's lens as the last lens reference, with its world point.
  static void RecordLens(BaseObject* op, const ModelRecord& model) {
    ProjectorAimState& aim = ProjectorGenerator::From(op)->AimState();
    ModelLensReference(model, aim.lastLensPoint, aim.lastLensAxis);
    aim.lastLensValid = true;
    const Matrix global = ComputeGlobalMatrix(op);
    // Only the rotation is applied to the local point, because the body origin already brings in
    // the position; the full matrix would add it twice.
    aim.worldLensPoint = ProjectorBodyOrigin(op) + RotationPart(global) * aim.lastLensPoint;
    aim.worldLensPointValid = true;
  }
};

TEST_F(OrientationTest, HostAimMatricesMatchTheFrames) {
  const Matrix look = LookAtMatrix(Vector(0, 0, -1), Vector(0, 1, 0));
  EXPECT_EQ(look.v1, Vector(-1, 0, 0));
  EXPECT_EQ(look.v2, Vector(0, 1, 0));
  EXPECT_EQ(look.v3, Vector(0, 0, -1));
  // The aim matrix points its v3 away from the given direction, opposite to LookAtMatrix, which
  // suits a lens that looks along -z. The length of 3 has no effect: the axes come out as unit
  // vectors.
  const Matrix aim = AimMatrixFromDirection(Vector(0, 0, 3));
  ExpectNear(aim.v3, Vector(0, 0, -1), 1e-15);
  ExpectNear(aim.v2, Vector(0, 1, 0), 1e-15);
  EXPECT_EQ(aim.off, Vector());
  const Matrix rolled = AimMatrixWithRoll(Vector(0, 0, 1), Vector(0, 1, 0), M_PI / 2);
  ExpectNear(rolled.v1, Vector(0, 1, 0), 1e-15);
}

TEST_F(OrientationTest, StoredAimReferenceAndBankingReadSafely) {
  struct Case {
    Vector axis;
    Float angle;
    bool valid;
  };
  const Case cases[] = {
      {Vector(1, 0, 0), 0.5, true},
      {Vector(0.5, 0, 0), 0, false},  // length 0.5: rebuilt
      {Vector(0, 0, 0), 0, false},
      {Vector(kNaN, 0, 1), 0, false},
      {Vector(1, 0, 0), std::numeric_limits<Float>::infinity(), false},
  };
  for (const Case& c : cases) {
    BaseContainer data;
    data.SetVector(PROJECTOR_AIM_AXIS, c.axis);
    data.SetFloat(PROJECTOR_AIM_ANGLE, c.angle);
    EXPECT_EQ(ReadAimReference(&data).valid, c.valid) << c.axis.x << " " << c.angle;
  }
  EXPECT_FALSE(ReadAimReference(nullptr).valid);

  BaseContainer data;
  // A reference whose axis is too short is not written at all; the count of 0 shows that no single
  // field is left behind to be read together with older ones.
  WriteAimReference(&data, vellum_core::MakeAimReference({0.2, 0, 0}, true, 1));
  EXPECT_EQ(data.GetCount(), 0);
  WriteAimReference(&data, vellum_core::MakeAimReference({0, 0, 1}, true, 1.5));
  EXPECT_EQ(data.GetVector(PROJECTOR_AIM_AXIS), Vector(0, 0, 1));
  EXPECT_TRUE(data.GetBool(PROJECTOR_AIM_FLIPPED));
  EXPECT_EQ(data.GetFloat(PROJECTOR_AIM_ANGLE), 1.5);

  data.SetFloat(PROJECTOR_BANKING, kNaN);
  EXPECT_EQ(ReadBanking(&data), 0);
  data.SetFloat(PROJECTOR_BANKING, 0.25);
  EXPECT_EQ(ReadBanking(&data), 0.25);
}

TEST_F(OrientationTest, TurnRelaxesAProtectionTagOnlyWhenItLocks) {
  for (const Int32 lock : {1, 0}) {
    BaseObject* op = NewProjector();
    BaseTag* tag = op->MakeTag(5629);
    ASSERT_NE(tag, nullptr);
    tag->SetParameter(DescID(1002), GeData(lock));
    // Read after the lock was set, so that only writes made by the turn count. With the lock at 1
    // the tag is released and then locked again, which restores its value but raises the dirty
    // count.
    const UInt32 before = tag->GetDirty(DIRTYFLAGS_DATA);
    const Vector hpb(0.3, -0.2, 0.1);
    SetMatrixUnprotected(op, hpb);
    ExpectNear(op->GetMl().v3, HPBToMatrix(hpb).v3, 1e-12);
    GeData value;
    tag->GetParameter(DescID(1002), value);
    EXPECT_EQ(value.GetInt32(), lock);
    if (lock == 0) {
      EXPECT_EQ(tag->GetDirty(DIRTYFLAGS_DATA), before);  // never written
    } else {
      EXPECT_GT(tag->GetDirty(DIRTYFLAGS_DATA), before);
    }
    const ProjectorAimState& aim = ProjectorGenerator::From(op)->AimState();
    EXPECT_TRUE(aim.orientationCached);
    EXPECT_EQ(aim.cachedRotation.off, Vector());
    ExpectNear(aim.cachedRotation.v1, op->GetMg().v1, 1e-12);
  }
  BaseObject* op = NewProjector();
  const Matrix before = op->GetMl();
  SetMatrixUnprotected(op, Vector(kNaN, 0, 0));
  EXPECT_EQ(op->GetMl(), before);
}

TEST_F(OrientationTest, MoveByWorldOffsetCarriesTheRememberedPoints) {
  BaseObject* op = PlacedProjector();
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  generator->StorePivot(Vector(1, 2, 3), true, Vector(0, 0, 10));
  generator->StoreTargetPoint(Vector(5, 5, 5), true);
  generator->AimState().worldLensPoint = Vector(7, 7, 7);
  generator->AimState().worldLensPointValid = true;
  const Vector start = ComputeGlobalMatrix(op).off;
  const Vector offset(10, -4, 2.5);

  // The offset is in world axes while the projector's matrix is relative to a turned parent, so it
  // has to be converted. The remembered points are world points and take it directly: (1, 2, 3) +
  // (10, -4, 2.5) = (11, -2, 5.5).
  MoveByWorldOffset(op, offset);
  ExpectNear(ComputeGlobalMatrix(op).off, start + offset, 1e-9);
  EXPECT_EQ(generator->GetAnchorPoint(), Vector(11, -2, 5.5));
  EXPECT_EQ(generator->GetStoredTargetPoint(), Vector(15, 1, 7.5));
  EXPECT_EQ(generator->AimState().worldLensPoint, Vector(17, 3, 9.5));
  EXPECT_TRUE(generator->AimState().selfMoved);
  EXPECT_TRUE(generator->IsBodyOriginKnown());
  ExpectNear(generator->GetLastBodyOrigin(), start + offset, 1e-9);
  StoredPivotState stored;
  // The moved anchor must reach the data container as well as the generator, or the two would
  // disagree.
  ASSERT_TRUE(ReadPivotState(op->GetDataInstance(), stored));
  EXPECT_EQ(stored.anchor, Vector(11, -2, 5.5));

  // Too small or not finite: nothing moves.
  for (const Vector& ignored : {Vector(1e-7, 0, 0), Vector(kNaN, 0, 0), Vector(0, std::numeric_limits<Float>::infinity(), 0)}) {
    const Matrix ml = op->GetMl();
    MoveByWorldOffset(op, ignored);
    EXPECT_EQ(op->GetMl(), ml);
    EXPECT_EQ(generator->GetAnchorPoint(), Vector(11, -2, 5.5));
  }
}

TEST_F(OrientationTest, TargetDistanceIsStoredAboveOneHundredthMillimetre) {
  BaseObject* op = NewProjector();
  op->SetRelPos(Vector(0, 100, 0));
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  BaseContainer* data = op->GetDataInstance();
  data->SetFloat(PROJECTOR_TARGET_DISTANCE, -1);
  StoreTargetDistance(op, false);
  EXPECT_EQ(data->GetFloat(PROJECTOR_TARGET_DISTANCE), -1);  // no target yet

  generator->StoreTargetPoint(Vector(0, 100, 300), true);
  StoreTargetDistance(op, true);
  EXPECT_EQ(data->GetFloat(PROJECTOR_TARGET_DISTANCE), -1);  // skipped
  StoreTargetDistance(op, false);
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_TARGET_DISTANCE), 300);
  // The scene unit is the centimetre, so 0.0005 is 0.005 mm and below the limit of 0.01 mm. The
  // earlier 300 is kept rather than replaced by a distance near zero.
  generator->StoreTargetPoint(Vector(0, 100, 0.0005), true);
  StoreTargetDistance(op, false);
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_TARGET_DISTANCE), 300);
}

TEST_F(OrientationTest, LensChangeKeepsTheWorldLensPointSlidingAlongTheOldAxis) {
  BaseObject* op = PlacedProjector();
  RecordLens(op, LensModel(20));
  const ProjectorAimState& aim = ProjectorGenerator::From(op)->AimState();
  const Vector worldLens = aim.worldLensPoint;
  const Vector start = ComputeGlobalMatrix(op).off;
  const Vector axis = (RotationPart(ComputeGlobalMatrix(op)) * Vector(0, 0, -1)).GetNormalized();

  const ModelRecord longer = LensModel(35);
  KeepImageOnLensChange(op, &longer);
  ExpectNear(aim.worldLensPoint, worldLens, 1e-6);
  const Vector moved = ComputeGlobalMatrix(op).off - start;
  // The body bottom centre lies at z 55, so the local lens point goes from 55 - 20 = 35 to 55 - 35
  // = 20. That is 15 further along the lens axis, and the projector moves back by 15 to hold the
  // point in the world.
  EXPECT_NEAR(Dot(moved, axis), -15, 1e-6);
  EXPECT_NEAR(moved.GetLength(), 15, 1e-6);
  EXPECT_TRUE(aim.selfMoved);
  EXPECT_EQ(aim.lastLensPoint, Vector(0, -20, 20));  // lens offset plus the body bottom centre

  // A lens that sits sideways moves the projector along the old axis only.
  const Vector second = ComputeGlobalMatrix(op).off;
  // The length stays at 35 and only x changes, by 12. Holding the point would take a move across
  // the axis; the check below shows that the move has no such part.
  const ModelRecord sideways = LensModel(35, 12);
  KeepImageOnLensChange(op, &sideways);
  const Vector along = ComputeGlobalMatrix(op).off - second;
  EXPECT_NEAR(along.GetLength(), std::fabs(Dot(along, axis)), 1e-9);
}

TEST_F(OrientationTest, LensChangeLeavesTheseProjectorsInPlace) {
  struct Case {
    const char* name;
    Int32 keep, custom, handle;
    bool anchored, moves;
  };
  // Keeping the image needs the option on and custom mode off. An anchor at the target then still
  // blocks the move, while one at the axis centre does not, so the last two rows move.
  const Case cases[] = {
      {"keep off", 0, 0, 0, false, false},
      {"custom", 1, 1, 0, false, false},
      {"anchored at the target", 1, 0, 2, true, false},
      {"anchored at the axis centre", 1, 0, 6, true, true},
      {"free", 1, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    BaseObject* op = PlacedProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(PROJECTOR_KEEP_IMAGE_ON_LENS, c.keep);
    data->SetInt32(PROJECTOR_CUSTOM_MODE, c.custom);
    ProjectorGenerator* generator = ProjectorGenerator::From(op);
    generator->StoreActiveHandle(c.handle);
    if (c.anchored) generator->StorePivot(ComputeGlobalMatrix(op).off, true, Vector());
    RecordLens(op, LensModel(20));
    const Vector start = ComputeGlobalMatrix(op).off;
    const ModelRecord other = LensModel(40);
    KeepImageOnLensChange(op, &other);
    // Going from length 20 to 40 moves the projector by 20, a squared length of 400, while one
    // left in place gives 0; the limit of 1 separates the two clearly.
    EXPECT_EQ((ComputeGlobalMatrix(op).off - start).GetSquaredLength() > 1, c.moves) << c.name;
  }
}

}  // namespace
