// The aim and pivot upkeep of the scene build: the target made in front of the body, moves and
// turns carried to the target and anchor by the active handle, the pivot restored on the first
// build, and the body kept along the lens axis when the same lens moved its exit.
#include <gtest/gtest.h>

#include "projector/orientation.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scene/aim_pivot_upkeep.h"
#include "scene_fixture.h"

using namespace cinema;

namespace {

// Follows the target point, pivot anchor and body frame of a projector through repeated scene
// builds. A test builds a projector once, changes its position, rotation or stored state as a user
// would, evaluates again and compares what the generator now holds. The build compares the object
// with what it recorded last time, so the first build has to come before the change. The last test
// calls the lens upkeep functions directly and runs no build.
constexpr Float kPi = 3.14159265358979323846;

// The projectors built here have a throw of 200 x 1.5 = 300 cm, the distance at which the tests
// expect the target.
class AimPivotUpkeepTest : public scene_test::SceneTest {
 protected:
  // A custom projector at the origin, 200 cm wide at throw ratio 1.5, built once.
  BaseObject* BuiltProjector(Bool freeOrientation = false) {
    BaseObject* op = AddCustomProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(PROJECTOR_INPUT_MODE, 1);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 200);
    data->SetFloat(PROJECTOR_THROW_RATIO, 1.5);
    // The allowed throw range of 0.5 to 3 contains the ratio of 1.5, so the lens limits don't come
    // into play.
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.5);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 3);
    data->SetFloat(PROJECTOR_BANKING, 0.3);
    // Set before the first build, because that build decides whether a target is made.
    data->SetBool(PROJECTOR_FREE_ORIENTATION, freeOrientation);
    Evaluate();
    return op;
  }
  static ProjectorGenerator& Gen(BaseObject* op) { return *ProjectorGenerator::From(op); }
  static Float Throw(BaseObject* op) {
    const BaseContainer* data = op->GetDataInstance();
    return data->GetFloat(PROJECTOR_IMAGE_WIDTH) * data->GetFloat(PROJECTOR_THROW_RATIO);
  }
  // The move reaches the target and anchor through the build that follows, so a flag such as
  // shiftHeld must be set before this call.
  void MoveBy(BaseObject* op, const Vector& d) {
    op->SetRelPos(op->GetRelPos() + d);
    Evaluate();
  }
};

bool Near(const Vector& a, const Vector& b, Float tolerance = 1e-6) { return (a - b).GetLength() <= tolerance; }

TEST_F(AimPivotUpkeepTest, NewTargetLiesAtTheThrowDistanceInFrontOfTheBody) {
  BaseObject* op = BuiltProjector();
  ASSERT_TRUE(Gen(op).HasTargetPoint());
  // The projector stands unturned at the origin, so in front of it means along +Z: the target is
  // (0, 0, 300).
  EXPECT_TRUE(Near(Gen(op).GetStoredTargetPoint(), Vector(0, 0, Throw(op))));
  const BaseContainer* data = op->GetDataInstance();
  EXPECT_TRUE(data->GetBool(PROJECTOR_TARGET_WORLD_VALID));
  // The target is held in two places, in the generator and in the object's parameters, and both
  // must agree after a build.
  EXPECT_TRUE(Near(data->GetVector(PROJECTOR_TARGET_WORLD), Gen(op).GetStoredTargetPoint()));
  EXPECT_EQ(data->GetInt32(PROJECTOR_KEEP_IMAGE_ON_LENS), 1);
  EXPECT_NEAR(data->GetFloat(PROJECTOR_TARGET_DISTANCE), Throw(op), 1e-6);
}

TEST_F(AimPivotUpkeepTest, FreeOrientationMakesNoTargetAndNoBanking) {
  BaseObject* op = BuiltProjector(true);
  EXPECT_FALSE(Gen(op).HasTargetPoint());
  EXPECT_FALSE(op->GetDataInstance()->GetBool(PROJECTOR_TARGET_WORLD_VALID));
  const GeneratedBuildState& state = Gen(op).BuildState();
  // BuiltProjector sets a banking of 0.3 here too, so equal frames show that free orientation
  // ignores the value rather than that none was set.
  EXPECT_EQ(state.bodyFrame, state.bodyFrameWithoutBanking);
  EXPECT_NEAR(op->GetCache()->GetRelRot().z, 0, 1e-9);
}

TEST_F(AimPivotUpkeepTest, AimModeBanksTheBodyFrame) {
  BaseObject* op = BuiltProjector();
  const GeneratedBuildState& state = Gen(op).BuildState();
  EXPECT_FALSE(state.bodyFrame == state.bodyFrameWithoutBanking);
}

TEST_F(AimPivotUpkeepTest, BodyHandleMoveCarriesTheTargetOnlyWithShift) {
  for (bool shift : {false, true}) {
    // Each pass uses a new projector, so the first move can't affect the second result.
    BaseObject* op = BuiltProjector();
    const Vector target = Gen(op).GetStoredTargetPoint();
    Gen(op).HandleDrag().shiftHeld = shift;
    MoveBy(op, Vector(10, 0, 0));
    EXPECT_TRUE(Near(Gen(op).GetStoredTargetPoint(), shift ? target + Vector(10, 0, 0) : target)) << shift;
  }
}

TEST_F(AimPivotUpkeepTest, SmallMovesAreNotFollowed) {
  BaseObject* op = BuiltProjector();
  // With shift held a real move would carry the target, so an unchanged target shows that 5e-5 cm
  // is below the threshold.
  Gen(op).HandleDrag().shiftHeld = true;
  const Vector target = Gen(op).GetStoredTargetPoint();
  MoveBy(op, Vector(5e-5, 0, 0));
  EXPECT_EQ(Gen(op).GetStoredTargetPoint(), target);
}

TEST_F(AimPivotUpkeepTest, AxisCentreHandleCarriesAnchorAndTarget) {
  BaseObject* op = BuiltProjector();
  SetActiveHandle(op, 6);
  // Choosing the handle takes effect in a build, which sets the anchor. Both points are read after
  // it, so the later difference comes from the move alone.
  Evaluate();
  ASSERT_TRUE(Gen(op).IsPivotAnchored());
  const Vector anchor = Gen(op).GetAnchorPoint();
  const Vector target = Gen(op).GetStoredTargetPoint();
  // Shift is not set in this test: with handle 6 the target follows a plain move, which with the
  // body handle it does only with shift.
  MoveBy(op, Vector(0, 7, 0));
  EXPECT_TRUE(Near(Gen(op).GetAnchorPoint(), anchor + Vector(0, 7, 0)));
  EXPECT_TRUE(Near(Gen(op).GetStoredTargetPoint(), target + Vector(0, 7, 0)));
}

TEST_F(AimPivotUpkeepTest, TurnRotatesTheTargetAboutTheObject) {
  BaseObject* op = BuiltProjector();
  op->SetRelPos(Vector(50, 0, 0));
  Evaluate();
  // The move without shift left the target at (0, 0, 300), so its distance from (50, 0, 0) is now
  // about 304.1 rather than 300. The turn must keep this distance.
  const Float reach = (Gen(op).GetStoredTargetPoint() - Vector(50, 0, 0)).GetLength();
  op->SetRelRot(Vector(kPi / 2, 0, 0));
  Evaluate();
  const Vector expected = Vector(50, 0, 0) + HPBToMatrix(Vector(kPi / 2, 0, 0)).v3 * reach;
  EXPECT_TRUE(Near(Gen(op).GetStoredTargetPoint(), expected, 1e-4));
  const Vector after = Gen(op).GetStoredTargetPoint();
  // Nothing changed since the last build, so the comparison is exact: a build that took the
  // recorded turn for a new one would rotate the target again.
  Evaluate();
  EXPECT_EQ(Gen(op).GetStoredTargetPoint(), after) << "the build's own state does not turn it again";
}

TEST_F(AimPivotUpkeepTest, OwnTurnTowardsTheTargetIsNotTakenForTheUser) {
  BaseObject* op = BuiltProjector();
  const Vector target(150, 0, 300);
  // The target is placed off the axis, so the build has to turn the object by itself. The test
  // sets no rotation.
  Gen(op).StoreTargetPoint(target, true);
  op->SetDirty(DIRTYFLAGS_DATA);
  Evaluate();
  EXPECT_GT(Dot(op->GetMg().v3, target.GetNormalized()), 0.9999) << "turned towards the target";
  // The further builds see an object whose rotation differs from where it started. Were that taken
  // for a user's turn, the target would swing away from (150, 0, 300).
  for (int i = 0; i < 2; ++i) {
    op->SetDirty(DIRTYFLAGS_DATA);
    Evaluate();
    EXPECT_TRUE(Near(Gen(op).GetStoredTargetPoint(), target)) << "build " << i;
  }
}

TEST_F(AimPivotUpkeepTest, FirstBuildRestoresThePivotState) {
  struct Case {
    Int32 handle;
    Vector bodyOrigin;
    bool restored;
    Float share;
  };
  // Handle 6 puts the pivot halfway along the 300 cm throw, an offset of 150, and handle 2 at its
  // full length, 300. In the last case the other fields are filled in as before, so the zero body
  // origin alone makes the build ignore the saved state.
  const Case cases[] = {{6, Vector(1, 2, 3), true, 0.5}, {2, Vector(1, 2, 3), true, 1.0}, {2, Vector(), false, 0}};
  for (const Case& c : cases) {
    BaseObject* op = AddCustomProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 200);
    data->SetFloat(PROJECTOR_THROW_RATIO, 1.5);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.5);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 3);
    BaseContainer state;
    state.SetVector(PIVOT_STATE_BODY_ORIGIN, c.bodyOrigin);
    state.SetVector(PIVOT_STATE_TARGET, Vector(0, 0, 500));
    state.SetInt32(PIVOT_STATE_HANDLE, c.handle);
    state.SetVector(PIVOT_STATE_ANCHOR, Vector(0, 0, -40));
    // The state must be in the object before its first build, which is the one that restores it.
    data->SetContainer(kPivotStateContainerId, state);
    Evaluate();
    EXPECT_EQ(Gen(op).IsPivotAnchored(), c.restored) << c.handle;
    if (c.restored) {
      EXPECT_EQ(Gen(op).GetActiveHandle(), c.handle);
      EXPECT_TRUE(Near(Gen(op).GetAnchorPoint(), Vector(0, 0, -40)));
      EXPECT_NEAR(Gen(op).GetStoredPivotOffset().z, 300 * c.share, 1e-6);
    } else {
      EXPECT_FALSE(Near(Gen(op).GetStoredTargetPoint(), Vector(0, 0, 500))) << "the saved target is not taken";
    }
  }
}

TEST_F(AimPivotUpkeepTest, SkipNextMoveIsOneShot) {
  BaseObject* op = BuiltProjector();
  Gen(op).HandleDrag().shiftHeld = true;
  // Shift is held and 10 cm is well above the threshold, so the target would follow if this flag
  // did not hold it back. The build clears the flag, so the next move counts again.
  Gen(op).AimState().selfMoved = true;
  const Vector target = Gen(op).GetStoredTargetPoint();
  MoveBy(op, Vector(10, 0, 0));
  EXPECT_FALSE(Gen(op).AimState().selfMoved);
  EXPECT_EQ(Gen(op).GetStoredTargetPoint(), target);
}

TEST_F(AimPivotUpkeepTest, SameLensWithAFartherExitMovesTheAnchorBack) {
  struct Case {
    const char* what;
    Int32 handle;
    bool anchored;
    Int32 keepImage;
    bool moves;
  };
  // The anchor moves when three things hold together: handle 2, an anchored pivot and the
  // keep-image setting on. Each later case takes away one of them.
  const Case cases[] = {
      {"target handle", 2, true, 1, true},
      {"axis centre handle", 6, true, 1, false},
      {"no anchor", 0, false, 1, false},
      {"1010 off", 2, true, 0, false},
  };
  const Vector axis(0, 0, -1);
  for (const Case& c : cases) {
    BaseObject* op = NewProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetBool(PROJECTOR_FREE_ORIENTATION, false);
    data->SetInt32(PROJECTOR_LENS_ID, 17);
    data->SetInt32(PROJECTOR_KEEP_IMAGE_ON_LENS, c.keepImage);
    ProjectorGenerator& gen = Gen(op);
    gen.StoreActiveHandle(c.handle);
    gen.StorePivot(Vector(0, 0, 100), c.anchored, Vector());
    const Matrix volume = AimMatrixFromDirection(axis);
    const Matrix body = volume;
    // The recorded lens has the same id as the pending one, and body and volume are passed
    // unchanged, so the exit position is the one difference between the two calls.
    RecordBuiltLens(op, body, volume, axis, Vector(0, 0, -5), true);
    gen.SetPendingLensId(17);
    // The exit goes from -5 to -8, which is 3 cm farther along the axis (0, 0, -1). The anchor
    // moves back by the same 3 cm, from 100 to 103.
    KeepImageOnLensSwitch(op, body, volume, axis, Vector(0, 0, -8), true);
    // The pending lens is used up in the cases that move nothing too, so it can't act on a later
    // build.
    EXPECT_EQ(gen.PivotUpkeep().pendingLensId, 0) << c.what;
    const Vector expected = c.moves ? Vector(0, 0, 103) : Vector(0, 0, 100);
    EXPECT_TRUE(Near(gen.GetAnchorPoint(), expected)) << c.what << ": " << gen.GetAnchorPoint().z;
  }
}

}  // namespace
