// Pivot, aim and target handles: where the pivot goes for the body, target and axis-centre
// handles, the stored pivot state, the generated objects that stay put, and picking the body and
// a move axis in a view.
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

constexpr Int32 kCameraObject = 5103;

void ExpectNearPivot(const Vector& actual, const Vector& expected, Float tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class PivotTest : public projector_test::ProjectorTest {
 protected:
  // A projector at (20, 0, 0) throwing 600 cm (500 wide at 1.2) along its Z axis, aiming.
  BaseObject* Projector() {
    // The emptied container leaves PROJECTOR_FREE_ORIENTATION unset, and that is what makes this
    // projector aim.
    BaseObject* op = NewCustomProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 500);
    data->SetFloat(PROJECTOR_THROW_RATIO, 1.2);
    op->SetRelPos(Vector(20, 0, 0));
    return op;
  }
  static ProjectorGenerator* Generator(BaseObject* op) { return ProjectorGenerator::From(op); }
  static StoredPivotState Stored(BaseObject* op) {
    StoredPivotState stored;
    // A failed read is reported but does not stop the test; the caller then gets a default state.
    EXPECT_TRUE(ReadPivotState(op->GetDataInstance(), stored));
    return stored;
  }
};

// No target exists at first, so one is made at the image centre, 500 * 1.2 = 600 ahead of the
// body. The object's own origin then moves there, while the anchor keeps the body at (20, 0, 0).
// The stored offset is pivot minus body, (0, 0, 600).
TEST_F(PivotTest, TargetHandleCreatesTheTargetThenMovesThePivotOntoIt) {
  BaseObject* op = Projector();
  SetActiveHandle(op, 2);
  ProjectorGenerator* g = Generator(op);
  ASSERT_TRUE(g->HasTargetPoint());
  ExpectNearPivot(g->GetStoredTargetPoint(), Vector(20, 0, 600));
  ExpectNearPivot(ComputeGlobalMatrix(op).off, Vector(20, 0, 600));
  EXPECT_TRUE(g->IsPivotAnchored());
  ExpectNearPivot(g->GetAnchorPoint(), Vector(20, 0, 0));
  ExpectNearPivot(ProjectorBodyOrigin(op), Vector(20, 0, 0));
  ExpectNearPivot(g->GetStoredPivotOffset(), Vector(0, 0, 600));
  // The same state is also written to the object's container, so the test checks the stored copy
  // as well as the generator's members.
  const StoredPivotState stored = Stored(op);
  EXPECT_EQ(stored.handle, 2);
  EXPECT_TRUE(stored.hasAnchor);
  ExpectNearPivot(stored.bodyOrigin, Vector(20, 0, 0));
  ExpectNearPivot(stored.target, Vector(20, 0, 600));
}

TEST_F(PivotTest, BodyHandleAfterTargetReturnsToTheBody) {
  BaseObject* op = Projector();
  SetActiveHandle(op, 2);
  SetActiveHandle(op, 0);
  ProjectorGenerator* g = Generator(op);
  ExpectNearPivot(ComputeGlobalMatrix(op).off, Vector(20, 0, 0));
  // Compared exactly: returning to the body sets the offset to zero and leaves no rounding
  // remainder from the move there and back.
  EXPECT_EQ(g->GetStoredPivotOffset(), Vector());
  EXPECT_FALSE(g->IsPivotAnchored());
  EXPECT_EQ(g->GetActiveHandle(), 0);
  ExpectNearPivot(g->GetLastBodyOrigin(), Vector(20, 0, 0));
  const StoredPivotState stored = Stored(op);
  EXPECT_FALSE(stored.hasAnchor);
  // The anchor entry itself has to be gone from the container, not merely be reported as absent by
  // ReadPivotState.
  EXPECT_FALSE(op->GetDataInstance()->GetContainerInstance(kPivotStateContainerId)->GetData(PIVOT_STATE_ANCHOR));
  EXPECT_EQ(stored.handle, 0);
}

TEST_F(PivotTest, AxisCentreHandle) {
  // Aiming without a target: the target is made first, the pivot goes halfway.
  BaseObject* aiming = Projector();
  // Halfway between the body at z 0 and the new target at z 600 is z 300. The anchor keeps the
  // body in place, as with the target handle.
  SetActiveHandle(aiming, 6);
  ExpectNearPivot(ComputeGlobalMatrix(aiming).off, Vector(20, 0, 300));
  ExpectNearPivot(ProjectorBodyOrigin(aiming), Vector(20, 0, 0));
  EXPECT_TRUE(Generator(aiming)->IsPivotAnchored());

  // Free orientation: the pivot stays, the body is anchored where it is.
  BaseObject* free = Projector();
  free->GetDataInstance()->SetBool(PROJECTOR_FREE_ORIENTATION, true);
  SetActiveHandle(free, 6);
  ExpectNearPivot(ComputeGlobalMatrix(free).off, Vector(20, 0, 0));
  EXPECT_TRUE(Generator(free)->IsPivotAnchored());
  ExpectNearPivot(Generator(free)->GetAnchorPoint(), Vector(20, 0, 0));
  EXPECT_EQ(Generator(free)->GetActiveHandle(), 6);

  Vector centre, body;
  // A freely oriented projector has no target to measure to, so there is no axis centre even
  // though handle 6 is active and the body is anchored.
  EXPECT_FALSE(GetAxisCentre(free, free->GetDataInstance(), centre, body));
  ASSERT_TRUE(GetAxisCentre(aiming, aiming->GetDataInstance(), centre, body));
  ExpectNearPivot(centre, Vector(20, 0, 300));
  ExpectNearPivot(body, Vector(20, 0, 0));
}

TEST_F(PivotTest, OtherHandlesResetAnAnchoredPivotAndPrepareTheirDrags) {
  BaseObject* op = Projector();
  op->GetDataInstance()->SetFloat(PROJECTOR_SHIFT_X, 0.1);
  op->GetDataInstance()->SetFloat(PROJECTOR_SHIFT_Y, -0.05);
  SetActiveHandle(op, 2);
  // Set by hand to stand for a flag left over from an earlier drag; activating another handle has
  // to clear it.
  Generator(op)->HandleDrag().duplicateOnDrag = true;
  SetActiveHandle(op, 4);
  EXPECT_FALSE(Generator(op)->IsPivotAnchored());
  ExpectNearPivot(ComputeGlobalMatrix(op).off, Vector(20, 0, 0));
  // Activating handle 4 records the current shift as the start of the drag. Handle 3 below records
  // the image width and the throw distance, 500 * 1.2 = 600, in the same way.
  EXPECT_EQ(Generator(op)->GetDragStartShift().x, 0.1);
  EXPECT_EQ(Generator(op)->GetDragStartShift().y, -0.05);
  EXPECT_FALSE(Generator(op)->HandleDrag().duplicateOnDrag);

  SetActiveHandle(op, 3);
  EXPECT_EQ(Generator(op)->GetActiveHandle(), 3);
  EXPECT_DOUBLE_EQ(Generator(op)->HandleDrag().startWidth, 500);
  EXPECT_DOUBLE_EQ(Generator(op)->HandleDrag().startDistance, 600);
}

TEST_F(PivotTest, GeneratedObjectsAndMapCamerasDoNotJump) {
  BaseObject* op = Projector();
  BaseObject* body = BaseObject::Alloc(Onull);
  body->SetName("Body");
  body->SetRelPos(Vector(0, 10, 0));
  cinema_test::Nodes::SetCache(op, body);
  BaseObject* mapCamera = BaseObject::Alloc(kCameraObject);
  // The camera carries a kProjectorId entry, which the plain user child lacks. Generated objects
  // are moved back against the pivot, while the user child keeps its local position and so travels
  // with it.
  mapCamera->GetDataInstance()->SetInt32(kProjectorId, 1);
  mapCamera->InsertUnder(op);
  BaseObject* userChild = BaseObject::Alloc(Onull);
  userChild->InsertUnderLast(op);
  // World positions are taken before the handle changes, since the pivot move alters the parent
  // matrix of all three.
  const Vector bodyWorld = op->GetCache()->GetMg().off;
  const Vector cameraWorld = mapCamera->GetMg().off;
  const Vector userWorld = userChild->GetMg().off;

  SetActiveHandle(op, 2);
  ExpectNearPivot(op->GetCache()->GetMg().off, bodyWorld);
  ExpectNearPivot(mapCamera->GetMg().off, cameraWorld);
  ExpectNearPivot(userChild->GetMg().off, userWorld + Vector(0, 0, 600));  // not generated: moves along
}

TEST_F(PivotTest, TargetHandleWithoutAnyTargetLeavesThePivotOnTheBody) {
  BaseObject* op = Projector();
  // A width of 0 gives a throw distance of 0, so no target is created. The handle still becomes
  // active, and the pivot must not use the unset target as a position.
  op->GetDataInstance()->SetFloat(PROJECTOR_IMAGE_WIDTH, 0);  // no image centre to make a target at
  SetActiveHandle(op, 2);
  EXPECT_FALSE(Generator(op)->HasTargetPoint());
  ExpectNearPivot(ComputeGlobalMatrix(op).off, Vector(20, 0, 0));  // not moved to the world origin
  EXPECT_EQ(Generator(op)->GetActiveHandle(), 2);
}

TEST_F(PivotTest, StoredStateReadsZeroAndNonFiniteVectorsAsAbsent) {
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  BaseContainer data;
  BaseContainer state;
  // A zero vector counts as not stored, so a body exactly at the world origin also reads back as
  // absent. One NaN or infinite component is enough to reject a whole vector, and the handle
  // number 12 falls back to 0.
  state.SetVector(PIVOT_STATE_BODY_ORIGIN, Vector());
  state.SetVector(PIVOT_STATE_TARGET, Vector(nan, 0, 0));
  state.SetVector(PIVOT_STATE_ANCHOR, Vector(1, std::numeric_limits<Float>::infinity(), 0));
  state.SetInt32(PIVOT_STATE_HANDLE, 12);
  data.SetContainer(kPivotStateContainerId, state);
  StoredPivotState stored;
  ASSERT_TRUE(ReadPivotState(&data, stored));
  EXPECT_FALSE(stored.hasBodyOrigin);
  EXPECT_FALSE(stored.hasTarget);
  EXPECT_FALSE(stored.hasAnchor);
  EXPECT_EQ(stored.handle, 0);
  EXPECT_FALSE(ReadPivotState(nullptr, stored));
  // Here the inner container is passed where the outer one belongs. It has no entry under
  // kPivotStateContainerId, so the read fails as it does for null.
  EXPECT_FALSE(ReadPivotState(&state, stored));
}

TEST_F(PivotTest, ActivationsIgnoreWhatIsNotAProjector) {
  BaseObject* other = BaseObject::Alloc(Onull);
  // Registering the object with the fixture lets TearDown free it, as it was not made by
  // NewProjector.
  objects_.push_back(other);
  other->SetRelPos(Vector(1, 2, 3));
  ActivateTargetHandle(other);
  ActivateAxisCentreHandle(other);
  SetActiveHandle(other, 2);
  SetActiveHandle(nullptr, 2);
  EXPECT_EQ(other->GetRelPos(), Vector(1, 2, 3));

  BaseObject* op = Projector();
  ActivateTargetHandle(op);
  EXPECT_EQ(Generator(op)->GetActiveHandle(), 2);
  ActivateAxisCentreHandle(op);
  EXPECT_EQ(Generator(op)->GetActiveHandle(), 6);
}

class PickTest : public PivotTest {
 protected:
  void SetUp() override {
    // The base set-up resets the host, so the document and its view have to be made after it.
    PivotTest::SetUp();
    doc_ = BaseDocument::Alloc();
    view_ = cinema_test::Views::Add(doc_);  // camera at the origin looking along +Z, 640 x 480
  }
  void TearDown() override {
    // The document is freed before the base tear-down frees the projectors and resets the host.
    BaseDocument::Free(doc_);
    PivotTest::TearDown();
  }
  BaseDocument* doc_ = nullptr;
  BaseDraw* view_ = nullptr;
};

TEST_F(PickTest, StackBodyInsideAGroupPicksTheProjector) {
  BaseObject* op = Projector();
  op->SetRelPos(Vector(0, 0, 1000));
  BaseObject* root = BaseObject::Alloc(Onull);
  root->SetName("Stack");
  BaseObject* lens = BaseObject::Alloc(Onull);
  lens->SetName("Lens");
  lens->InsertUnder(root);
  // The lens box reaches 400 to each side of the axis and so covers x 300 on screen. This makes
  // the later miss there prove that a hit on the lens is not a hit on the body.
  cinema_test::Nodes::SetBoundingBox(lens, Vector(), Vector(400, 400, 10));
  BaseObject* unit = BaseObject::Alloc(Onull);
  unit->SetName("Stack Body 2");
  unit->InsertUnderLast(root);
  unit->SetRelPos(Vector(100, 0, 0));
  cinema_test::Nodes::SetBoundingBox(unit, Vector(), Vector(50, 50, 50));
  cinema_test::Nodes::SetCache(op, root);

  // The unit spans x 50..150 at depths 950..1050: screen x 320 + 640 x / z.
  EXPECT_TRUE(PickProjectorBody(op, view_, 320 + 640 * 100 / 1000.0, 240));
  // The near face at depth 950 reaches furthest out, to about 421.05; the far face at 1050 ends at
  // about 411.4. The point lies just inside that outline, and one pixel further misses.
  EXPECT_TRUE(PickProjectorBody(op, view_, 320 + 640 * 150 / 950.0 - 1e-9, 240));  // the nearest corner
  EXPECT_FALSE(PickProjectorBody(op, view_, 320 + 640 * 150 / 950.0 + 1, 240));
  EXPECT_FALSE(PickProjectorBody(op, view_, 300, 240));  // on the lens only
  EXPECT_FALSE(PickProjectorBody(op, nullptr, 384, 240));
  // This new projector has no cache, so there is no body to test against.
  EXPECT_FALSE(PickProjectorBody(Projector(), view_, 384, 240));  // nothing generated
}

TEST_F(PickTest, MoveAxisBands) {
  BaseObject* op = Projector();
  Matrix m = HPBToMatrix(Vector(0, 0, 0.5236));  // banked 30 degrees: own X leaves the world X
  m.off = Vector(0, 0, 1000);
  op->SetMl(m);
  const Vector ownX = m.v1.GetNormalized();
  struct Case {
    Float x, y;
    bool found;
    Vector axis;
  };
  // At this depth a direction without a Z part shows on screen as (x, -y).
  const Float ownLength = std::hypot(ownX.x, ownX.y);
  const Float ox = ownX.x / ownLength, oy = -ownX.y / ownLength;
  // An axis can be picked from 22 to 150 pixels along its direction and up to 9 pixels beside it,
  // limits included. World axes and the object's own axes both count.
  const Case cases[] = {
      {320 + 100, 240, true, Vector(1, 0, 0)},
      {320 + 22, 240, true, Vector(1, 0, 0)},
      {320 + 21.9, 240, false, Vector()},
      {320 + 150, 240, true, Vector(1, 0, 0)},
      {320 + 150.1, 240, false, Vector()},
      {320 + 100, 240 + 9, true, Vector(1, 0, 0)},
      {320 + 100, 240 + 9.1, false, Vector()},  // 9.1 beside world X, far from own X
      {320, 240 - 100, true, Vector(0, 1, 0)},
      {320 + 100 * ox, 240 + 100 * oy, true, ownX},
  };
  for (const Case& k : cases) {
    Vector axis;
    EXPECT_EQ(PickMoveAxis(op, view_, k.x, k.y, axis), k.found) << k.x << ", " << k.y;
    if (k.found) ExpectNearPivot(axis, k.axis, 1e-12);
  }
  op->SetRelPos(Vector(0, 0, -10));  // behind the camera
  Vector axis;
  // With the pivot in front of the camera, (420, 240) would lie 100 pixels along world X and be a
  // hit.
  EXPECT_FALSE(PickMoveAxis(op, view_, 420, 240, axis));
}

}  // namespace
