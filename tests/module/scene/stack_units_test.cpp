// Stacked units and the body assembly: unit Nulls in slot order with their copies and projection
// parts, the unit keys their row and column give, the unstacked case, and a switched-off stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/openbox.h"
#include "projector/projector_params.h"
#include "scene/custom_body.h"
#include "scene/stack_units.h"
#include "scene_fixture.h"

namespace scene_test {
namespace {

using namespace cinema;

class StackUnitsTest : public SceneTest {
 protected:
  // A lit, active custom projector with a custom frame, stacked rows x columns (stacking on).
  BaseObject* StackedProjector(Int32 rows, Int32 columns) {
    // Mapping has to be off for the units to get a light of their own. A test that wants it on
    // must switch it after this call and before Build.
    SetCameraMapping(false);
    BaseObject* op = AddCustomProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetBool(PROJECTOR_STATE_ACTIVE, true);
    data->SetBool(PROJECTOR_STATE_LAMP_ON, true);
    // Choice 1 gives the body a chassis, and with it a chassis copy in each unit; choice 0 leaves
    // both out.
    data->SetInt32(PROJECTOR_FRAME_CHOICE, 1);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 300);
    data->SetBool(PROJECTOR_STACKING_ON, true);
    data->SetInt32(PROJECTOR_STACK_ROWS, rows);
    data->SetInt32(PROJECTOR_STACK_COLUMNS, columns);
    return op;
  }
  BaseObject* Build(BaseObject* op) {
    BaseObject* root = BuildCustomBody(op, nullptr);
    EXPECT_NE(root, nullptr);
    // The built root is not in the document, so the fixture takes it over and frees it at
    // teardown. The check above is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    KeepRoot(root);
    return root;
  }
};

TEST_F(StackUnitsTest, TwoByThreeStackHoldsSixUnitsInSlotOrderEachWithItsOwnParts) {
  BaseObject* root = Build(StackedProjector(2, 3));
  // Names carry row.column and run row by row: 2 rows of 3 columns give 0.0 to 0.2, then 1.0 to
  // 1.2.
  const std::vector<std::string> units{"Stack Unit 0.0", "Stack Unit 0.1", "Stack Unit 0.2",
                                       "Stack Unit 1.0", "Stack Unit 1.1", "Stack Unit 1.2"};
  EXPECT_EQ(ChildNames(root), units);
  for (BaseObject* unit = root->GetDown(); unit; unit = unit->GetNext()) {
    // Cuts the slot from the unit's name, so "Stack Unit 1.2" gives "1.2" and the body copy must
    // be "Stack Body 1.2".
    const std::string suffix = unit->GetName().ToUtf8().substr(std::string("Stack Unit ").size());
    EXPECT_EQ(ChildNames(unit), (std::vector<std::string>{"Custom_OpenBox", "ProjectionLight", "Stack Body " + suffix,
                                                          "Stack Lens " + suffix, "Stack Chassis " + suffix}));
    EXPECT_EQ(unit->GetDataInstance()->GetInt32(1000), 14);
    // Checks that the keys are present. Reading them as numbers would not do, because row 0 and
    // column 0 look the same as a missing key.
    EXPECT_TRUE(unit->GetDataInstance()->GetData(60020) && unit->GetDataInstance()->GetData(60021));
    // Every unit's light leaves out the body and lens copies of all units.
    auto* list = static_cast<InExcludeData*>(FindNamed(unit, "ProjectionLight")
                                                 ->GetDataInstance()
                                                 ->GetCustomDataType(100000, CUSTOMDATATYPE_INEXCLUDE_LIST));
    ASSERT_NE(list, nullptr);
    // 6 units with a body and a lens copy each make 12; the chassis copies are not in the list.
    EXPECT_EQ(list->GetObjectCount(), 12);
  }
}

TEST_F(StackUnitsTest, UnitRowsAndColumnsGiveTheUnitKeys) {
  BaseObject* root = Build(StackedProjector(2, 2));
  std::vector<Int32> keys;
  for (BaseObject* unit = root->GetDown(); unit; unit = unit->GetNext()) {
    const BaseContainer* data = unit->GetDataInstance();
    // Row times 64 plus column plus 33, so row 1, column 1 gives 64 + 1 + 33 = 98.
    keys.push_back(data->GetInt32(60020) * 64 + data->GetInt32(60021) + 33);
  }
  EXPECT_EQ(keys, (std::vector<Int32>{33, 34, 97, 98}));
}

TEST_F(StackUnitsTest, OneByOneIsBuiltUnstackedWithTheProjectorsShift) {
  // Stacking is on, but a single slot makes no unit Null: the parts sit directly under the root
  // with their plain names.
  BaseObject* op = StackedProjector(1, 1);
  op->GetDataInstance()->SetFloat(PROJECTOR_SHIFT_X, 0.25);
  BaseObject* root = Build(op);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Custom_OpenBox", "ProjectionLight", "Chassis (Custom)",
                                                        "Lens", "Body (Custom)"}));
  for (BaseObject* c = root->GetDown(); c; c = c->GetNext()) EXPECT_EQ(c->GetDataInstance()->GetData(60020), nullptr);
  BaseObject* box = FindNamed(root, "Custom_OpenBox");
  // The shift is a share of the box width, so the expected offset is a quarter of whatever width
  // the box was built with.
  EXPECT_NEAR(box->GetDataInstance()->GetFloat(kOpenBoxOffsetH), 0.25 * box->GetDataInstance()->GetFloat(kOpenBoxWidth),
              1e-12);
}

TEST_F(StackUnitsTest, SwitchedOffStackKeepsOnlyEmptyUnits) {
  BaseObject* op = StackedProjector(2, 3);
  op->GetDataInstance()->SetBool(PROJECTOR_STATE_ACTIVE, false);
  BaseObject* root = Build(op);
  // The units are still made for all 2 x 3 slots; only their content is left out.
  EXPECT_EQ(ChildNames(root).size(), 6u);
  for (BaseObject* unit = root->GetDown(); unit; unit = unit->GetNext()) EXPECT_EQ(unit->GetDown(), nullptr);
}

TEST_F(StackUnitsTest, StackWithoutChassisCopiesBodyAndLensOnly) {
  BaseObject* op = StackedProjector(1, 2);
  op->GetDataInstance()->SetInt32(PROJECTOR_FRAME_CHOICE, 0);
  // Must follow StackedProjector, which switches mapping off, and precede Build, which depends on
  // it.
  SetCameraMapping(true);  // no own light or volume: only the copies remain
  BaseObject* root = Build(op);
  ASSERT_EQ(ChildNames(root), (std::vector<std::string>{"Stack Unit 0.0", "Stack Unit 0.1"}));
  EXPECT_EQ(ChildNames(root->GetDown()), (std::vector<std::string>{"Stack Body 0.0", "Stack Lens 0.0"}));
}

TEST_F(StackUnitsTest, UnitThatCannotBeAllocatedIsLeftOutWhole) {
  BaseObject* root = BaseObject::Alloc(5140);
  // The root is allocated before the fault is armed, so it does not count towards the allocations
  // that the fault tracks.
  KeepRoot(root);
  BaseObject* body = BaseObject::Alloc(5159);
  body->SetRelPos(Vector(1, 2, 3));
  std::vector<StackUnit> slots(3);
  for (Int32 i = 0; i < 3; ++i) slots[i].column = i;
  std::vector<BaseObject*> copies, chassisCopies;
  std::vector<StackUnitRecord> units;
  // The second Null allocation from here on fails, which hits the unit for column 1; the third
  // succeeds again.
  cinema_test::Faults::Arm("BaseObject.Alloc:5140", 2);
  BuildStackUnits(root, body, nullptr, slots, copies, chassisCopies, units, nullptr);
  // Cleared before the checks so that the fault cannot reach later allocations.
  cinema_test::Faults::Clear();
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"Stack Unit 0.0", "Stack Unit 0.2"}));
  ASSERT_EQ(units.size(), 2u);
  // The records have no gap for the failed unit, so index 1 holds column 2. A record's slot, not
  // its index, tells where it belongs.
  EXPECT_EQ(units[1].slot.column, 2);
  // Only a body was passed in, so each finished unit adds one copy, and the failed unit leaves no
  // stray copy behind.
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[1]->GetName().ToUtf8(), "Stack Body 0.2");
  EXPECT_EQ(copies[1]->GetRelPos(), Vector(1, 2, 3));
  // The units hold copies, so the body itself still belongs to the test and is freed here, while
  // the root goes with the kept roots.
  BaseObject::Free(body);
}

}  // namespace
}  // namespace scene_test
