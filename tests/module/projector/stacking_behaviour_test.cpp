// Stacking on the projector: re-anchoring keeps the machines in place, the anchor row of older
// files, refusing a stack the lens shift cannot serve (also for absurd typed counts), the unit list
// and the custom frame's body box.
#include <gtest/gtest.h>

#include <cmath>

#include "host_control.h"
#include "optics/stack_geometry.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/stacking_and_envelope.h"
#include "projector/stacking_behaviour.h"
#include "projector_fixture.h"

using namespace cinema;

namespace {


// Builds a one-machine stack, changes its counts, image width or reference straight in the
// container, then calls the stacking functions directly and reads back position, lens shift and
// counts. ReanchorStack works from the offset stored under PROJECTOR_STACK_REFERENCE, so the
// result of one call depends on the call before it. It needs a loaded pivot state and a cached
// tree first, which StackedProjector provides. RefuseStackChange corrects the container at once,
// but its message appears only after host time has advanced with the left mouse button up.
class StackingBehaviourTest : public projector_test::ProjectorTest {
 protected:
  // A custom projector 500 cm wide with a stack of one row at a typed pitch of 50 cm, its pivot
  // state loaded and a generated tree, turned so that its local y axis is world -x.
  BaseObject* StackedProjector() {
    BaseObject* op = NewCustomProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 500);
    data->SetBool(PROJECTOR_STACKING_ON, true);
    data->SetInt32(PROJECTOR_STACK_ROWS, 1);
    data->SetInt32(PROJECTOR_STACK_COLUMNS, 1);
    data->SetFloat(PROJECTOR_STACK_ROW_PITCH, 50);
    data->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 80);
    // These limits are in half-image units: 0.5 sideways is a quarter of the image width, so 125
    // cm at 500 cm wide but only 50 cm once a test narrows the image to 200 cm.
    for (Int32 id : {PROJECTOR_CUSTOM_SHIFT_UP, PROJECTOR_CUSTOM_SHIFT_DOWN}) data->SetFloat(id, 1.0);
    for (Int32 id : {PROJECTOR_CUSTOM_SHIFT_LEFT, PROJECTOR_CUSTOM_SHIFT_RIGHT}) data->SetFloat(id, 0.5);
    Matrix turned;
    turned.v1 = Vector(0, 1, 0);
    turned.v2 = Vector(-1, 0, 0);
    turned.v3 = Vector(0, 0, 1);
    turned.off = Vector(10, 20, 30);
    op->SetMl(turned);
    // The cached null object stands for the generated tree. Without it, or without the pivot state
    // stored on the next line, ReanchorStack returns false and moves nothing.
    cinema_test::Nodes::SetCache(op, BaseObject::Alloc(Onull));
    ProjectorGenerator::From(op)->StorePivotRestore(true, false, Vector());
    return op;
  }
  // True means that the projector was moved; a first run that only stores the reference returns
  // false, just like a refused one.
  static Bool Reanchor(BaseObject* op) { return ProjectorGenerator::From(op)->ReanchorStack(op); }
  // Joins the texts of all recorded dialogs, so an empty result proves that none was shown and a
  // repeated message would show up twice.
  static std::string ShownMessages() {
    std::string texts;
    for (const auto& record : cinema_test::Modals::Records()) texts += record.text;
    return texts;
  }
};

TEST_F(StackingBehaviourTest, AddingRowsMovesAlongLocalYAndShiftsTheLensBack) {
  BaseObject* op = StackedProjector();
  EXPECT_FALSE(Reanchor(op));  // the first run only stores the reference
  EXPECT_EQ(op->GetDataInstance()->GetVector(PROJECTOR_STACK_REFERENCE), Vector());

  // The object sits at the centre of the stack. Three rows at 50 cm put that centre (3 - 1) / 2 x
  // 50 = 50 cm above row 0, so the object moves up by 50 and row 0 stays where it was. The lens
  // shift drops by 50 / 500 = 0.1 to hold the image still.
  op->GetDataInstance()->SetInt32(PROJECTOR_STACK_ROWS, 3);
  EXPECT_TRUE(Reanchor(op));
  EXPECT_NEAR(op->GetMg().off.x, 10 - 50, 1e-9);
  EXPECT_NEAR(op->GetMg().off.y, 20, 1e-9);
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(PROJECTOR_SHIFT_Y), -50.0 / 500, 1e-12);
  EXPECT_EQ(op->GetDataInstance()->GetVector(PROJECTOR_STACK_REFERENCE), Vector(0, 50, 0));

  // The move is the new offset less the stored one, 0 - 50, which cancels the first move exactly.
  // A reference left unsaved after the first move would break this way back.
  op->GetDataInstance()->SetInt32(PROJECTOR_STACK_ROWS, 1);
  EXPECT_TRUE(Reanchor(op));
  EXPECT_NEAR(op->GetMg().off.x, 10, 1e-9);
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(PROJECTOR_SHIFT_Y), 0, 1e-12);
}

TEST_F(StackingBehaviourTest, OlderFileAnchoredAtTheTopRowMovesHalfAPitchDown) {
  BaseObject* op = StackedProjector();
  op->GetDataInstance()->SetInt32(PROJECTOR_STACK_ROWS, 2);
  // With an anchor row and no stored reference, even the first run moves. The object stood at the
  // top row, 25 cm above the centre of two rows, so it goes down by 25 and the shift rises by 25 /
  // 500 = 0.05.
  op->GetDataInstance()->SetInt32(PROJECTOR_STACK_ANCHOR_ROW, 2);
  EXPECT_TRUE(Reanchor(op));
  EXPECT_NEAR(op->GetMg().off.x, 10 + 25, 1e-9);  // local -y is world +x here
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(PROJECTOR_SHIFT_Y), 25.0 / 500, 1e-12);
}

TEST_F(StackingBehaviourTest, NothingMovesWithoutLoadedPivotOrGeneratedTree) {
  BaseObject* op = StackedProjector();
  op->GetDataInstance()->SetInt32(PROJECTOR_STACK_ROWS, 3);
  cinema_test::Nodes::SetCache(op, nullptr);
  EXPECT_FALSE(Reanchor(op));
  // A refused call must not leave a reference behind, or the next run would no longer count as the
  // first.
  EXPECT_EQ(op->GetDataInstance()->GetData(PROJECTOR_STACK_REFERENCE), nullptr);
  ProjectorGenerator::From(op)->StorePivotRestore(false, false, Vector());
  cinema_test::Nodes::SetCache(op, BaseObject::Alloc(Onull));
  EXPECT_FALSE(Reanchor(op));
  EXPECT_EQ(op->GetMg().off, Vector(10, 20, 30));
}

TEST_F(StackingBehaviourTest, NonFiniteStoredReferenceReadsAsAbsent) {
  BaseObject* op = StackedProjector();
  // A NaN used in the subtraction would spread into the position. It is treated as a missing
  // reference instead: the run stores the zero offset of a single row and moves nothing.
  op->GetDataInstance()->SetVector(PROJECTOR_STACK_REFERENCE, Vector(NAN, 0, 0));
  EXPECT_FALSE(Reanchor(op));
  EXPECT_EQ(op->GetDataInstance()->GetVector(PROJECTOR_STACK_REFERENCE), Vector());
  EXPECT_EQ(op->GetMg().off, Vector(10, 20, 30));
}

// At 200 cm wide and 80 cm columns the lens (a quarter image width each side) serves two columns.
TEST_F(StackingBehaviourTest, TooManyColumnsAreLoweredUntilTheStackFits) {
  // Two columns stand 40 cm off the centre, within the 50 cm reach, while three would need 80.
  // With a shift of 0.1 the reach is only 10 cm, so a single column is left.
  struct Case {
    Int32 typed;
    Float rightShift;
    Int32 kept;
  } cases[] = {{4, 0.5, 2}, {2, 0.1, 1}, {2000000000, 0.5, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    cinema_test::Modals::Clear();
    BaseObject* op = StackedProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 200);
    data->SetFloat(PROJECTOR_CUSTOM_SHIFT_LEFT, c.rightShift);
    data->SetFloat(PROJECTOR_CUSTOM_SHIFT_RIGHT, c.rightShift);
    data->SetInt32(PROJECTOR_STACK_COLUMNS, c.typed);
    // The counter runs on across calls, so only its growth is compared. Lowering two billion
    // columns one at a time would go far past the limit below.
    const uint64_t tests = vellum_core::ShiftRectangleTests();
    RefuseStackChange(op, PROJECTOR_STACK_COLUMNS, nullptr);
    EXPECT_EQ(data->GetInt32(PROJECTOR_STACK_COLUMNS), c.kept);
    EXPECT_TRUE(data->GetBool(PROJECTOR_STACKING_ON));
    // At most 64 reachability tests of at most five rectangles each.
    EXPECT_LE(vellum_core::ShiftRectangleTests() - tests, 64u * 5u);
    cinema_test::Input::SetLeftButton(false);
    cinema_test::Host::Advance(500);
    // rfind with position 0 can match only at the start, so this checks how the message begins and
    // leaves the rest open.
    EXPECT_EQ(ShownMessages().rfind("Cannot add a projector to the stack: its lens shift cannot reach", 0), 0u);
  }
}

TEST_F(StackingBehaviourTest, SwitchingStackingOnIsRefusedOnceTheButtonIsUp) {
  BaseObject* op = StackedProjector();
  BaseContainer* data = op->GetDataInstance();
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, 200);
  // Four columns put the outer machines 1.5 x 80 = 120 cm off the centre, well beyond the 50 cm
  // reach.
  data->SetInt32(PROJECTOR_STACK_COLUMNS, 4);
  cinema_test::Input::SetLeftButton(true);
  // The id names the edit to undo. Here that is the switch, so stacking goes off and the typed
  // count survives, whereas an edit of the count lowers the count and keeps stacking on.
  RefuseStackChange(op, PROJECTOR_STACKING_ON, nullptr);
  EXPECT_FALSE(data->GetBool(PROJECTOR_STACKING_ON));
  EXPECT_EQ(data->GetInt32(PROJECTOR_STACK_COLUMNS), 4);
  // Waiting alone must not bring up the dialog while the button is held; it stays pending until
  // the release below.
  cinema_test::Host::Advance(500);
  EXPECT_EQ(ShownMessages(), "");
  cinema_test::Input::SetLeftButton(false);
  cinema_test::Host::Advance(500);
  EXPECT_EQ(ShownMessages(),
            "This projector cannot be stacked as asked: its lens shift cannot reach the image from where it would "
            "stand.\n\nThe projectors already in place and the image are left untouched. Use a wider image, a lens "
            "with more shift, or fewer machines.");
}

TEST_F(StackingBehaviourTest, ReachableStackIsLeftAlone) {
  BaseObject* op = StackedProjector();
  op->GetDataInstance()->SetInt32(PROJECTOR_STACK_ROWS, 3);
  EXPECT_TRUE(IsStackReachable(op, nullptr));
  RefuseStackChange(op, PROJECTOR_STACK_ROWS, nullptr);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_STACK_ROWS), 3);
  cinema_test::Host::Advance(500);
  EXPECT_EQ(ShownMessages(), "");
}

TEST_F(StackingBehaviourTest, UnitsListEveryMachineWithItsOffset) {
  BaseObject* op = StackedProjector();
  std::vector<StackUnit> units;
  StackUnitOffsets(op, nullptr, ResolveStacking(op, nullptr), 500, false, units);
  EXPECT_TRUE(units.empty());  // a single machine has no units

  op->GetDataInstance()->SetInt32(PROJECTOR_STACK_ROWS, 2);
  op->GetDataInstance()->SetInt32(PROJECTOR_STACK_COLUMNS, 3);
  StackUnitOffsets(op, nullptr, ResolveStacking(op, nullptr), 500, true, units);
  ASSERT_EQ(units.size(), 6u);
  EXPECT_EQ(units[0].row, 0);
  EXPECT_EQ(units[0].column, 0);
  // Offsets are measured from the centre: columns at -80, 0 and 80 from the 80 cm body width, rows
  // at -25 and 25 from the typed pitch. The last unit's shift is its 80 cm over the 500 cm image,
  // 0.16.
  EXPECT_EQ(units[0].offset, Vector(-80, -25, 0));
  EXPECT_EQ(units[5].offset, Vector(80, 25, 0));
  EXPECT_NEAR(units[5].shiftX, 80.0 / 500, 1e-12);
}

TEST_F(StackingBehaviourTest, FrameBoxTakesTheBodyOrItsDefaults) {
  BaseObject* op = NewCustomProjector();
  ResetCustomFrameBox(op);
  EXPECT_EQ(op->GetDataInstance()->GetVector(PROJECTOR_FRAME_FITTED_BOX), Vector(80, 40, 110));
  op->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 120);
  // Each side is judged by itself: the NaN depth falls back to 110 while the typed width of 120 is
  // kept.
  op->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_BODY_DEPTH, NAN);
  ResetCustomFrameBox(op);
  EXPECT_EQ(op->GetDataInstance()->GetVector(PROJECTOR_FRAME_FITTED_BOX), Vector(120, 40, 110));
}

}  // namespace
