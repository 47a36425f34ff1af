// Operations other subsystems call on projectors: collecting them, the aim target, lens shift and
// image width, the light record and its LuxSource, the rig record and the casing settle.
#include <gtest/gtest.h>

#include <cmath>

#include "host_control.h"
#include "optics/illuminance.h"
#include "projector/casing_settle.h"
#include "projector/derived_values.h"
#include "projector/projector_access.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/rig_record.h"
#include "projector_fixture.h"
#include "ui/gadgets/am_gadgets.h"

namespace {

using namespace cinema;

// HPBToMatrix takes radians, so a quarter turn is written 90 * kDegree; the rig record further
// down reports its angles in degrees instead.
constexpr double kDegree = 3.14159265358979323846 / 180;

// Each test gets its own document, while projectors made by the New... helpers are tracked in
// objects_. An object that goes into doc_ must first leave that list through Free(), because the
// document destroys what was inserted into it.
class DerivedAccessTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());
    doc_ = BaseDocument::Alloc();
  }
  void TearDown() override {
    // Teardown mirrors SetUp: the document goes before the base fixture that was set up ahead of
    // it.
    BaseDocument::Free(doc_);
    ProjectorTest::TearDown();
  }

  // A custom projector 500 cm wide at throw ratio 0.8, derived once.
  BaseObject* Custom() {
    // Width times throw ratio gives the 400 cm that many tests expect: 500 * 0.8. The ratio sits
    // on the lower end of the 0.8 to 1.5 range, so a narrower image at the same distance still
    // fits the lens.
    BaseObject* op = NewCustomProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetFloat(PROJECTOR_CUSTOM_LUMENS, 5000);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.8);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 1.5);
    data->SetInt32(PROJECTOR_INPUT_MODE, 1);
    data->SetFloat(PROJECTOR_REQUESTED_WIDTH, 500);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 500);
    data->SetFloat(PROJECTOR_THROW_RATIO, 0.8);
    // This has to come after the setters, since it works from the stored values. Fields that a
    // test changes later are not derived again unless the operation under test does it.
    UpdateDerivedValues(op, nullptr, false);
    return op;
  }

  BaseObject* Free(BaseObject* op) {
    // op must still be listed: erasing the end iterator is undefined, so call this once per
    // object. The pointer is returned so that the call can wrap an allocation.
    objects_.erase(std::find(objects_.begin(), objects_.end(), op));
    return op;
  }

  BaseDocument* doc_ = nullptr;
};

// Rotations go through sine and cosine and leave tiny residues where the exact answer is 0, hence
// a tolerance per component instead of equality.
void ExpectNear(const Vector& got, const Vector& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.z, want.z, 1e-9);
}

TEST_F(DerivedAccessTest, CollectGeneratorsIsDepthFirstThroughAnyObject) {
  BaseObject* group = BaseObject::Alloc(5140);
  ASSERT_NE(group, nullptr);
  BaseObject* a = Free(NewProjector());
  BaseObject* nested = Free(NewProjector());
  BaseObject* b = Free(NewProjector());
  BaseObject* underGroup = Free(NewProjector());
  doc_->InsertObject(a);
  doc_->InsertObject(group, nullptr, a);
  doc_->InsertObject(b, nullptr, group);
  // nested is inserted after b and yet expected before it, which shows that the order follows the
  // tree and not the insertions. The group itself is not collected, but the projector below it is.
  doc_->InsertObject(nested, a);
  doc_->InsertObject(underGroup, group);
  std::vector<BaseObject*> found;
  CollectGenerators(doc_->GetFirstObject(), found);
  EXPECT_EQ(found, (std::vector<BaseObject*>{a, nested, underGroup, b}));
}

TEST_F(DerivedAccessTest, TargetPointWithoutATargetLiesAtTheThrowDistance) {
  BaseObject* op = Custom();
  Vector point;
  ASSERT_TRUE(GetTargetPoint(op, point));
  // Without a stored target the point lies on the local z axis at 500 * 0.8 = 400.
  ExpectNear(point, Vector(0, 0, 400));
  Matrix moved = HPBToMatrix(Vector(90 * kDegree, 0, 0));
  moved.off = Vector(10, 20, 30);
  op->SetMg(moved);
  ASSERT_TRUE(GetTargetPoint(op, point));
  ExpectNear(point, moved * Vector(0, 0, 400));
  // A stored point is already in world space: it comes back unchanged although the projector is
  // still turned and moved.
  ProjectorGenerator::From(op)->StoreTargetPoint(Vector(1, 2, 3), true);
  ASSERT_TRUE(GetTargetPoint(op, point));
  ExpectNear(point, Vector(1, 2, 3));
  EXPECT_FALSE(GetTargetPoint(nullptr, point));
}

TEST_F(DerivedAccessTest, LensShiftIsClampedIntoTheEnvelopeAndReset) {
  BaseObject* op = Custom();
  BaseContainer* data = op->GetDataInstance();
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_LEFT, 0.5);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_RIGHT, 0.5);
  // Both side limits were edited after Custom() derived its values, so the model record is fetched
  // again before the drag begins; the clamp below is expected to use the new limits.
  ProjectorGenerator::From(op)->GetModelRecord(op);  // the custom envelope
  BeginShiftDrag(op);
  SetLensShiftClamped(op, 0.9, 0, true);
  Float x = 0, y = 0;
  ASSERT_TRUE(GetLensShift(op, x, y));
  // The limit 0.5 counts in half widths while the shift counts in whole widths, so the request of
  // 0.9 stops at 0.5 * 0.5 = 0.25.
  EXPECT_NEAR(x, 0.25, 1e-4);  // half the half width
  // NaN compares false with both limits and could slip through an ordinary clamp; the previous
  // shift has to survive it.
  SetLensShiftClamped(op, NAN, 0, true);
  ASSERT_TRUE(GetLensShift(op, x, y));
  EXPECT_NEAR(x, 0.25, 1e-4);
  EXPECT_TRUE(ResetLensShift(op));
  ASSERT_TRUE(GetLensShift(op, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_FALSE(ResetLensShift(nullptr));
}

TEST_F(DerivedAccessTest, ImageWidthKeepsTheDistanceAndDerivesAgain) {
  BaseObject* op = Custom();  // 500 wide, 400 away
  // The distance stays at 400, so the ratio becomes 400 / 400 = 1.0, up from 0.8.
  ASSERT_TRUE(SetProjectorImageWidth(op, 400));
  EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(PROJECTOR_IMAGE_WIDTH), 400);
  EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(PROJECTOR_THROW_RATIO), 1.0);
  // The test never calls UpdateDerivedValues after the change, so this text can only be current if
  // the setter derived again.
  EXPECT_EQ(op->GetDataInstance()->GetString(PROJECTOR_INFO_WIDTH).ToUtf8(), "4.00 m");
  // Width 0 is refused; the ratio is distance divided by width and would have no value.
  EXPECT_FALSE(SetProjectorImageWidth(op, 0));
}

TEST_F(DerivedAccessTest, NoLightRecordWhenMutedLampOffOrNoLensFits) {
  ProjectorLightRecord record;
  BaseObject* lit = Custom();
  EXPECT_TRUE(GetProjectorLightRecord(lit, record));
  EXPECT_DOUBLE_EQ(record.lumens, 5000);
  EXPECT_DOUBLE_EQ(record.width, 500);
  EXPECT_DOUBLE_EQ(record.throwDistance, 400);
  // No target is set, so the target distance equals the throw distance.
  EXPECT_DOUBLE_EQ(record.targetDistance, 400);
  EXPECT_DOUBLE_EQ(record.aspect, 0.5625);

  // Each switch is tried on a fresh projector, so a refusal has just one possible cause.
  BaseObject* muted = Custom();
  muted->GetDataInstance()->SetBool(PROJECTOR_STATE_MUTED, true);
  EXPECT_FALSE(GetProjectorLightRecord(muted, record));
  BaseObject* off = Custom();
  off->GetDataInstance()->SetBool(PROJECTOR_STATE_LAMP_ON, false);
  EXPECT_FALSE(GetProjectorLightRecord(off, record));
  BaseObject* lensless = NewCatalogueProjector(12, 34);
  lensless->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  // The lens count is stored as text, not as a number. With "0" no lens fits and the record is
  // refused, until the lens lock below overrides that.
  lensless->GetDataInstance()->SetString(PROJECTOR_LENS_COUNT, String("0"));
  EXPECT_FALSE(GetProjectorLightRecord(lensless, record));
  lensless->GetDataInstance()->SetBool(PROJECTOR_LENS_LOCKED, true);
  EXPECT_TRUE(GetProjectorLightRecord(lensless, record));
  EXPECT_FALSE(GetProjectorLightRecord(nullptr, record));
}

TEST_F(DerivedAccessTest, LuxSourceIsTheRecordInMetres) {
  ProjectorLightRecord record;
  // Record lengths are centimetres and LuxSource wants metres: 500 becomes 5 and the aperture 12
  // becomes 0.12, while lumens, aspect and shift are ratios or amounts that carry over unchanged.
  record.position = Vector(100, 200, 300);
  record.width = 500;
  record.aspect = 0.5625;
  record.throwDistance = 400;
  record.targetDistance = 600;
  record.shiftH = 0.1;
  record.lumens = 8000;
  record.aperture = 12;
  const vellum_core::LuxSource source = MakeLuxSource(record);
  EXPECT_DOUBLE_EQ(source.width, 5);
  EXPECT_DOUBLE_EQ(source.throwDistance, 4);
  EXPECT_DOUBLE_EQ(source.referenceDistance, 6);
  EXPECT_DOUBLE_EQ(source.lumens, 8000);
  EXPECT_DOUBLE_EQ(source.aperture, 0.12);
  EXPECT_FALSE(source.verticalShiftInHeights);

  // The matrix is checked indirectly: a source built by hand at (1, 2, 3) m must light the same
  // point equally, so a wrong position or axis in the converted one shows up as a different lux or
  // distance.
  vellum_core::LuxSource byHand;
  byHand.matrix = vellum_core::Matrix4x4::FromAxes({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  byHand.width = 5;
  byHand.aspect = 0.5625;
  byHand.throwDistance = 4;
  byHand.referenceDistance = 6;
  byHand.shiftH = 0.1;
  byHand.lumens = 8000;
  byHand.aperture = 0.12;
  const vellum_core::Vec3 point{1.2, 2.1, -3};  // 6 m in front of the lens, thrown along -z
  double luxA = 0, distanceA = 0, luxB = 0, distanceB = 0;
  ASSERT_TRUE(vellum_core::LuxAtPoint(source, point, luxA, distanceA));
  ASSERT_TRUE(vellum_core::LuxAtPoint(byHand, point, luxB, distanceB));
  // Without this, two sources that both miss the point with 0 lux would pass the equality below.
  EXPECT_GT(luxA, 0);
  EXPECT_DOUBLE_EQ(luxA, luxB);
  EXPECT_DOUBLE_EQ(distanceA, distanceB);
}

TEST_F(DerivedAccessTest, RigRecordOfATurnedStack) {
  BaseObject* op = Custom();
  BaseContainer* data = op->GetDataInstance();
  data->SetBool(PROJECTOR_STACKING_ON, true);
  data->SetInt32(PROJECTOR_STACK_ROWS, 1);
  data->SetInt32(PROJECTOR_STACK_COLUMNS, 2);
  data->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 80);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_UP, 1);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_DOWN, 1);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_LEFT, 0.5);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_RIGHT, 0.5);
  // 270 degrees must be reported as the equivalent -90, for the rig and for each machine in it.
  op->SetMg(HPBToMatrix(Vector(270 * kDegree, 0, 0)));
  ProjectorRigInfo rig;
  ASSERT_TRUE(FillRigInfo(op, rig));
  EXPECT_TRUE(rig.stacked);
  EXPECT_NEAR(rig.angleH, -90, 1e-9);
  ASSERT_EQ(rig.slots.size(), 2u);
  EXPECT_NEAR(rig.slots[1].angleH, -90, 1e-9);
  EXPECT_TRUE(rig.envelopeUsable);

  // Stored feasibility wins over the computed one.
  data->SetBool(PROJECTOR_STACK_FEASIBLE, false);
  ASSERT_TRUE(FillRigInfo(op, rig));
  EXPECT_FALSE(rig.shiftFeasible);
  // The key has to be removed, not set to true: only its absence lets the computed answer through.
  data->RemoveData(PROJECTOR_STACK_FEASIBLE);
  ASSERT_TRUE(FillRigInfo(op, rig));
  EXPECT_TRUE(rig.shiftFeasible);

  // Without generated objects the machines stand at the stored lens point 60016 plus their offsets
  // turned with the projector (a half turn mirrors them); the projector's own position plays no part.
  Matrix halfTurn = HPBToMatrix(Vector(180 * kDegree, 0, 0));
  // This position differs from the stored lens point on every axis, so a slot placed relative to
  // the projector's own position would fail.
  halfTurn.off = Vector(300, 20, 40);
  op->SetMg(halfTurn);
  data->SetVector(PROJECTOR_BODY_ORIGIN_WORLD, Vector(1000, 50, -200));
  ASSERT_TRUE(FillRigInfo(op, rig));
  ASSERT_EQ(rig.slots.size(), 2u);
  for (const RigSlot& slot : rig.slots) {
    EXPECT_NEAR(std::fabs(slot.slotOffset[0]), rig.columnPitch / 2, 1e-9);
    // The half turn sends x to -x. Slot 0 has a negative offset of half a pitch and therefore
    // stands at 1000 plus half a pitch, slot 1 at 1000 minus it.
    EXPECT_NEAR(slot.worldPosition[0], 1000 - slot.slotOffset[0], 1e-9) << slot.column;
    EXPECT_NEAR(slot.worldPosition[1], 50, 1e-9) << slot.column;
    EXPECT_NEAR(slot.worldPosition[2], -200, 1e-9) << slot.column;
  }
  EXPECT_LT(rig.slots[0].slotOffset[0], 0);
  data->RemoveData(PROJECTOR_BODY_ORIGIN_WORLD);

  // Unit positions come from the generated units under the generated root.
  op->SetMg(Matrix());
  BaseObject* root = BaseObject::Alloc(5140);
  BaseObject* unit = BaseObject::Alloc(5140);
  ASSERT_TRUE(root && unit);
  // The two ids mark this unit as the counterpart of slots[1], in row 0 and column 1. No unit is
  // made for slots[0].
  unit->GetDataInstance()->SetInt32(kStackUnitIdFirst, 0);
  unit->GetDataInstance()->SetInt32(kStackUnitIdSecond, 1);
  Matrix unitMatrix;
  unitMatrix.off = Vector(55, 0, 7);
  unit->SetMl(unitMatrix);
  unit->InsertUnder(root);
  Matrix rootMatrix;
  rootMatrix.off = Vector(0, 100, 0);
  root->SetMl(rootMatrix);
  cinema_test::Nodes::SetCache(op, root);
  ASSERT_TRUE(FillRigInfo(op, rig));
  ASSERT_EQ(rig.slots.size(), 2u);
  // Root and unit offsets add up: (0, 100, 0) + (55, 0, 7). Slot 0, having no unit, falls back to
  // the root position plus its own offset.
  EXPECT_EQ(rig.slots[1].worldPosition, (std::array<Float, 3>{55, 100, 7}));
  EXPECT_EQ(rig.slots[0].worldPosition, (std::array<Float, 3>{rig.slots[0].slotOffset[0], 100, 0}));

  ProjectorRigInfo other;
  BaseObject* plain = BaseObject::Alloc(5140);
  EXPECT_FALSE(FillRigInfo(plain, other));
  EXPECT_TRUE(other.slots.empty());
  // Allocated directly, this object is neither in objects_ nor in doc_, so the test frees it.
  BaseObject::Free(plain);
}

TEST_F(DerivedAccessTest, CasingKeyClampsTheLensToTheBodyFace) {
  struct Case {
    double width, height, diameter, x, y;
    double keyX, keyY;
  };
  // The lens centre may move by half the body minus the lens radius: 80 / 2 - 10 / 2 = 35 sideways
  // and 40 / 2 - 5 = 15 vertically. A lens of 50 is taller than the body, 20 - 25 < 0, so y
  // becomes 0. Zero sizes still yield the limits 35 and 15, and a NaN coordinate becomes 0 without
  // touching the other one.
  const Case cases[] = {{80, 40, 10, 50, -50, 35, -15}, {80, 40, 10, -20, 5, -20, 5}, {80, 40, 50, 3, 9, 3, 0},
                        {0, 0, 0, 100, 100, 35, 15},    {80, 40, 10, NAN, 5, 0, 5}};
  for (const Case& c : cases) {
    BaseContainer data;
    data.SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, c.width);
    data.SetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT, c.height);
    data.SetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER, c.diameter);
    data.SetFloat(PROJECTOR_CUSTOM_MOUNT_X, c.x);
    data.SetFloat(PROJECTOR_CUSTOM_MOUNT_Y, c.y);
    const CasingKey key = WantedCasingKey(data);
    EXPECT_DOUBLE_EQ(key.lensX, c.keyX) << c.width << " " << c.x;
    EXPECT_DOUBLE_EQ(key.lensY, c.keyY) << c.height << " " << c.y;
  }
}

TEST_F(DerivedAccessTest, SecondSettleWithoutAnEditDoesNothing) {
  BaseObject* op = Free(Custom());
  doc_->InsertObject(op);
  BaseContainer* data = op->GetDataInstance();
  data->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 80);
  data->SetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT, 40);
  data->SetFloat(PROJECTOR_CUSTOM_LENS_DIAMETER, 10);
  data->SetFloat(PROJECTOR_CUSTOM_MOUNT_X, 50);
  CasingSettle(op, doc_);
  ASSERT_TRUE(data->GetBool(PROJECTOR_CASING_ASSIGNED));
  // x is clamped from 50 to 40 - 5 = 35, in the casing's own field.
  EXPECT_EQ(data->GetVector(PROJECTOR_CASING_LENS), Vector(35, 0, 10));
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_CUSTOM_MOUNT_X), 50);  // the parameter itself stays
  // Taken after the first settle, whose writes are expected. A data write by the second one would
  // raise the count and make the object look edited again.
  const UInt32 dirty = op->GetDirty(DIRTYFLAGS_DATA);
  CasingSettle(op, doc_);
  EXPECT_EQ(op->GetDirty(DIRTYFLAGS_DATA), dirty);
}

}  // namespace
