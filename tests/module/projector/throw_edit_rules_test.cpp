// Throw edit rules, driven as the Attribute Manager makes an edit (set, then message 19): typed
// illuminance, pixel size and distance with their floors, a distance typed while aiming, the main
// thread rule, and lens-shift edits kept inside the envelope and on their steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host_control.h"
#include "optics/projector_shift_envelope.h"
#include "optics/stack_geometry.h"
#include "projector/orientation.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/throw_edit_rules.h"
#include "projector_fixture.h"
#include "ui/gadgets/am_gadgets.h"

using namespace cinema;

namespace {

// Sends edits to a projector in a document and checks what reaches its container, its position and
// its lens shift. Some tests go through the simulated Attribute Manager to cover the whole path
// from typed value to stored one, while others call the generator directly to see its return value
// or to keep the edit itself out of the container. Shift tests add one step: the envelope must be
// built from the custom limits before an edit can be constrained by it.
constexpr Float kNaN = std::numeric_limits<Float>::quiet_NaN();

class ThrowEditRulesTest : public projector_test::ProjectorTest {
 protected:
  // The gadgets are registered before any test creates a Calculation Block value. If that fails,
  // the assertion ends the setup and the test body does not run.
  void SetUp() override {
    ProjectorTest::SetUp();
    ASSERT_TRUE(RegisterAmGadgets());
    doc_ = BaseDocument::Alloc();
    InsertBaseDocument(doc_);
  }
  BaseObject* DocumentProjector() {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    // Inserting hands the object to the document, so tests must not free it.
    doc_->InsertObject(op);
    return op;
  }
  // A Calculation Block edit in driving mode `mode` as the gadget hands it over.
  static bool EditBlock(BaseObject* op, Int32 mode, const CalcBlockData& typed) {
    // Works on a copy because the driving mode is overwritten; the caller's block stays as it was.
    CalcBlockData block = typed;
    block.drivingMode = mode;
    return cinema_test::Am::Set(op, PROJECTOR_CALC_BLOCK, GeData(CUSTOMDATATYPE_CALCBLOCK, block));
  }
  BaseDocument* doc_ = nullptr;
};

TEST_F(ThrowEditRulesTest, TypedValuesKeepTheirFloors) {
  struct Case {
    const char* name;
    Int32 mode;
    // A pointer to member lets one table reach different fields of the block. Each row must pair
    // the field with the mode that reads it, or the typed value would be ignored.
    Float CalcBlockData::*field;
    Float typed;
    Int32 stored;
    Float expected;
  } cases[] = {
      {"0 lux", 4, &CalcBlockData::targetIlluminance, 0, PROJECTOR_ILLUMINANCE, 0.1},
      {"250 lux", 4, &CalcBlockData::targetIlluminance, 250, PROJECTOR_ILLUMINANCE, 250},
      {"0 mm", 3, &CalcBlockData::targetPixelSize, 0, PROJECTOR_PIXEL_SIZE, 0.001},
      {"0.5 cm free", 2, &CalcBlockData::distance, 0.5, PROJECTOR_THROW_DISTANCE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseObject* op = DocumentProjector();
    // With free orientation a typed distance is stored as the throw distance. While aiming it
    // would move the projector instead.
    op->GetDataInstance()->SetBool(PROJECTOR_FREE_ORIENTATION, true);
    CalcBlockData block;
    block.*c.field = c.typed;
    EXPECT_TRUE(EditBlock(op, c.mode, block));
    EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(c.stored), c.expected);
  }
}

TEST_F(ThrowEditRulesTest, NonFiniteTypedTargetsChangeNothing) {
  for (Int32 mode : {1, 2, 3, 4}) {
    SCOPED_TRACE(mode);
    BaseObject* op = DocumentProjector();
    op->GetDataInstance()->SetInt32(PROJECTOR_INPUT_MODE, mode);
    op->GetDataInstance()->SetBool(PROJECTOR_FREE_ORIENTATION, true);
    CalcBlockData block;
    block.drivingMode = mode;
    // All four targets are NaN, so whichever one the mode reads is unusable. A lower limit alone
    // need not stop NaN, because every ordering comparison with it is false.
    block.targetWidth = block.targetPixelSize = block.targetIlluminance = block.distance = kNaN;
    const BaseContainer before = *op->GetDataInstance();
    // Called directly, since setting the block through the Attribute Manager would itself change
    // the container and spoil the comparison with the copy.
    EXPECT_FALSE(ProjectorGenerator::From(op)->ApplyCalcBlockEdit(op, block));
    EXPECT_TRUE(*op->GetDataInstance() == before);
  }
}

TEST_F(ThrowEditRulesTest, TypingTheShownDistanceDoesNothing) {
  BaseObject* op = DocumentProjector();
  BaseContainer* data = op->GetDataInstance();
  CalcBlockData shown;
  shown.drivingMode = 2;
  shown.distance = 350;
  data->SetData(PROJECTOR_CALC_BLOCK, GeData(CUSTOMDATATYPE_CALCBLOCK, shown));
  // The stored 500 differs from the shown 350 on purpose. The edit is compared with the shown
  // value; a comparison with the stored one would see a change and overwrite 500 with 350.
  data->SetFloat(PROJECTOR_THROW_DISTANCE, 500);
  data->SetBool(PROJECTOR_FREE_ORIENTATION, true);
  EXPECT_FALSE(ProjectorGenerator::From(op)->ApplyDistanceEdit(op, shown));
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_THROW_DISTANCE), 500);
}

TEST_F(ThrowEditRulesTest, DistanceTypedWhileAimingMovesTowardTheTarget) {
  BaseObject* op = DocumentProjector();
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  op->GetDataInstance()->SetBool(PROJECTOR_FREE_ORIENTATION, false);
  op->SetRelPos(Vector(100, 0, 0));
  // The target lies 500 cm from the projector along -z. Typing 300 must leave it at z = -500 + 300
  // = -200, still on the same line.
  generator->StoreTargetPoint(Vector(100, 0, -500), true);
  CalcBlockData block;
  block.distance = 300;
  block.drivingMode = 2;

  // Off the main thread the edit is refused before anything moves. The empty answer set afterwards
  // ends this override, so that the same edit can then succeed.
  cinema_test::Host::SetMainThreadAnswer(false);
  EXPECT_FALSE(generator->ApplyDistanceEdit(op, block));
  EXPECT_EQ(op->GetMg().off, Vector(100, 0, 0));
  cinema_test::Host::SetMainThreadAnswer(std::nullopt);

  EXPECT_TRUE(generator->ApplyDistanceEdit(op, block));
  EXPECT_NEAR(op->GetMg().off.x, 100, 1e-9);
  EXPECT_NEAR(op->GetMg().off.z, -200, 1e-9);
  EXPECT_EQ(generator->GetStoredTargetPoint(), Vector(100, 0, -500));
  // Taking the flag also clears it, so one edit asks for a single new lens choice and the second
  // call finds nothing.
  EXPECT_TRUE(generator->TakeLensChoicePending());
  EXPECT_FALSE(generator->TakeLensChoicePending());
}

TEST_F(ThrowEditRulesTest, PlacingAtADistanceKeepsTheLineToTheTarget) {
  Bool moved = false;
  // The arguments are position, target and distance. At 0.0005 cm from the target there is no
  // usable direction, so the position comes back unchanged.
  EXPECT_EQ(PlaceAtDistance(Vector(0, 0, 0), Vector(0, 0, 0.0005), 300, moved), Vector());
  EXPECT_FALSE(moved);
  EXPECT_EQ(PlaceAtDistance(Vector(0, 0, 0), Vector(300, 0, 0), 300, moved), Vector());
  EXPECT_FALSE(moved);
  // The target is 500 cm away, so ending 100 short of it means going 400 along (0.6, 0.8), which
  // gives (240, 320).
  const Vector placed = PlaceAtDistance(Vector(0, 0, 0), Vector(300, 400, 0), 100, moved);
  EXPECT_TRUE(moved);
  EXPECT_NEAR(placed.x, 240, 1e-9);
  EXPECT_NEAR(placed.y, 320, 1e-9);
}

class ShiftEditTest : public ThrowEditRulesTest {
 protected:
  // A custom 1920 x 1080 projector whose lens moves the image a quarter width sideways and about a
  // quarter width (one half height) up or down.
  BaseObject* ShiftingProjector() {
    BaseObject* op = DocumentProjector();
    BaseContainer* data = op->GetDataInstance();
    for (Int32 id : {PROJECTOR_CUSTOM_SHIFT_UP, PROJECTOR_CUSTOM_SHIFT_DOWN}) data->SetFloat(id, 1.0);
    for (Int32 id : {PROJECTOR_CUSTOM_SHIFT_LEFT, PROJECTOR_CUSTOM_SHIFT_RIGHT}) data->SetFloat(id, 0.5);
    // The limits set above take effect only once the envelope is rebuilt from them;
    // ConstrainShiftEdit works with the envelope and not with these fields.
    ProjectorGenerator::From(op)->UpdateCustomShiftEnvelope(op);
    return op;
  }
};

TEST_F(ShiftEditTest, TypedShiftIsStoredOnItsStep) {
  BaseObject* op = ShiftingProjector();
  // The typed 0.246912 is rounded to 0.2469 and then halved into a fraction of the image width,
  // 0.12345. Rounding after the halving to five decimals would give 0.12346.
  ASSERT_TRUE(cinema_test::Am::Set(op, PROJECTOR_SHIFT_X, GeData(0.123456 * 2)));  // half-image units
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(PROJECTOR_SHIFT_X), 0.12345, 1e-12);
}

TEST_F(ShiftEditTest, OtherAxisGivesWayWhenBothDoNotFit) {
  BaseObject* op = ShiftingProjector();
  const ProjectorGenerator* generator = ProjectorGenerator::From(op);
  const vellum_core::ShiftEnvelope& envelope = generator->GetShiftEnvelope();
  const Float hw = envelope.referenceWidth / 2;
  const Float hh = envelope.referenceWidth * envelope.aspect / 2;
  const auto fits = [&](vellum_core::Point2 s) {
    return vellum_core::ShiftFitsEnvelope(s.x, s.y, hw, hh, envelope.points, 0, nullptr);
  };

  // The arguments are whether x is edited, the current x and y, and the wanted value. This pair
  // fits, so y is not reduced, only put on its own step, which depends on the aspect.
  const vellum_core::Point2 inside = generator->ConstrainShiftEdit(true, 0, 0.1, 0.05);
  EXPECT_NEAR(inside.x, 0.05, 1e-12);
  EXPECT_NEAR(inside.y, vellum_core::RoundShiftToSteps(0, 0.1, envelope.aspect).y, 1e-12);

  // Guards the example: if this pair fitted, the shrinking checked below would never be needed.
  ASSERT_FALSE(fits({0.2, 0.25}));
  const vellum_core::Point2 shrunk = generator->ConstrainShiftEdit(true, 0, 0.25, 0.2);
  EXPECT_NEAR(shrunk.x, 0.2, 1e-12);
  EXPECT_GT(shrunk.y, 0);
  EXPECT_LT(shrunk.y, 0.25);
  // The returned pair must itself fit, so moving it onto its steps may not push it back outside
  // the envelope.
  EXPECT_TRUE(fits(shrunk));

  // Beyond the reach of the edited axis: it goes as far as it fits.
  const vellum_core::Point2 far = generator->ConstrainShiftEdit(true, 0, 0, 0.9);
  EXPECT_TRUE(fits(far));
  // The lens reaches 0.25 sideways, so 0.9 has to end close to that. The lower limit rules out a
  // result that gives up too early.
  EXPECT_GT(far.x, 0.2);
  EXPECT_LT(far.x, 0.26);
}

TEST_F(ShiftEditTest, WithoutAnEnvelopeTheWantedShiftIsTaken) {
  BaseObject* op = DocumentProjector();
  // No envelope was built for this projector. The edited y is taken without limit or rounding, and
  // x keeps its 0.3, hence the exact comparison.
  const vellum_core::Point2 taken = ProjectorGenerator::From(op)->ConstrainShiftEdit(false, 0.3, 0.1, 0.123456);
  EXPECT_EQ(taken, (vellum_core::Point2{0.3, 0.123456}));
}

}  // namespace
