// Stacking and the lens-shift envelope read from a projector's parameters and record, the
// generator's envelope copy, slot offsets and shift clamping, and image circles too long to use.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host_control.h"
#include "optics/projector_shift_envelope.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/stacking_and_envelope.h"
#include "projector_fixture.h"

namespace {

using namespace cinema;
using vellum_core::Point2;

// Feeds projector parameters and model records to the stacking and shift envelope code and checks
// the numbers that come out. The envelope is a polygon, in image widths, that the shifted image
// has to stay within: an octagon made from the custom limits, or the image circle of the record.
// The generator keeps its own copy. GetModelRecord builds it, UpdateStackSlotOffsets works out how
// far each stacked machine sits from the centre, and ClampShiftToEnvelope uses both, so the tests
// call them in that order.
class StackingTest : public projector_test::ProjectorTest {
 protected:
  // A valid record of a 50 x 30 cm body with a datasheet row pitch of 0.45 m and a catalogue frame 7.
  static ModelRecord Record() {
    ModelRecord modelRecord;
    modelRecord.valid = true;
    modelRecord.bodyWidth = 50;
    modelRecord.bodyHeight = 30;
    modelRecord.stackMaxWNF = 4;
    // In metres, while the body sizes are in centimetres, so the expected row pitch is 45; the
    // frame's 0.42 likewise becomes 42.
    modelRecord.stackHeightWNF = 0.45;
    modelRecord.hasCatalogueFrame = true;
    // A projector picks this frame with the choice 1007, which is 1000 plus the accessory id.
    modelRecord.frameAccessoryId = 7;
    modelRecord.frameName = "Rigging Frame";
    modelRecord.frameStackHeight = 0.42;
    modelRecord.frameStackMaxTable = 3;
    return modelRecord;
  }
  BaseObject* Stacked(Int32 rows, Int32 columns, double gap) {
    BaseObject* op = NewCatalogueProjector(1, 0);
    BaseContainer* data = op->GetDataInstance();
    data->SetBool(PROJECTOR_STACKING_ON, true);
    data->SetInt32(PROJECTOR_STACK_ROWS, rows);
    data->SetInt32(PROJECTOR_STACK_COLUMNS, columns);
    data->SetFloat(PROJECTOR_STACK_GAP, gap);
    return op;
  }
};

TEST_F(StackingTest, StackingReadsTheProjectorAndItsRecord) {
  const ModelRecord record = Record();
  ModelRecord noDatasheet = record;
  // A negative height means the datasheet gives none, so the pitch comes from the typed value or
  // the body height.
  noDatasheet.stackHeightWNF = -1;
  struct Case {
    const char* what;
    std::function<void(BaseContainer&)> set;
    const ModelRecord* modelRecord;
    double rowPitch, columnPitch;
    vellum_core::RowPitchSource source;
    double count;
  };
  // Each row starts from 2 rows by 3 columns with a gap of 2 cm. The column pitch is the width
  // plus the gap, 50 + 2 = 52, or 72 with the 70 cm custom frame, while the row pitch takes no
  // gap. A chosen catalogue frame goes before the datasheet. With stacking off the count is 1 and
  // the column pitch 0, yet the row pitch is still reported.
  const Case cases[] = {
      {"datasheet pitch", [](BaseContainer&) {}, &record, 45, 52, vellum_core::RowPitchDatasheet, 6},
      {"body height without datasheet or typed pitch", [](BaseContainer&) {}, &noDatasheet, 30, 52,
       vellum_core::RowPitchBodyHeight, 6},
      {"typed pitch", [](BaseContainer& d) { d.SetFloat(PROJECTOR_STACK_ROW_PITCH, 33); }, &noDatasheet, 33, 52,
       vellum_core::RowPitchTyped, 6},
      {"catalogue frame pitch", [](BaseContainer& d) { d.SetInt32(PROJECTOR_FRAME_CHOICE, 1007); }, &record, 42, 52,
       vellum_core::RowPitchFrame, 6},
      {"custom projector ignores the record",
       [](BaseContainer& d) {
         d.SetInt32(PROJECTOR_CUSTOM_MODE, 1);
         d.SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 60);
         d.SetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT, 25);
       },
       &record, 25, 62, vellum_core::RowPitchBodyHeight, 6},
      {"custom frame of its own height",
       [](BaseContainer& d) {
         d.SetBool(PROJECTOR_CUSTOM_FRAME_ON, true);
         d.SetFloat(PROJECTOR_CUSTOM_FRAME_WIDTH, 70);
         d.SetFloat(PROJECTOR_CUSTOM_FRAME_HEIGHT, 40);
       },
       &record, 40, 72, vellum_core::RowPitchCustomFrame, 6},
      {"stacking off", [](BaseContainer& d) { d.SetBool(PROJECTOR_STACKING_ON, false); }, &record, 45, 0,
       vellum_core::RowPitchDatasheet, 1},
  };
  for (const Case& c : cases) {
    BaseObject* op = Stacked(2, 3, 2);
    c.set(*op->GetDataInstance());
    const vellum_core::StackInfo stack = ResolveStacking(op, c.modelRecord);
    EXPECT_DOUBLE_EQ(stack.rowPitch, c.rowPitch) << c.what;
    EXPECT_DOUBLE_EQ(stack.columnPitch, c.columnPitch) << c.what;
    EXPECT_EQ(stack.rowPitchSource, c.source) << c.what;
    EXPECT_DOUBLE_EQ(stack.machineCount, c.count) << c.what;
  }
  const vellum_core::StackInfo framed = [&] {
    BaseObject* op = Stacked(2, 3, 2);
    op->GetDataInstance()->SetInt32(PROJECTOR_FRAME_CHOICE, 1007);
    return ResolveStacking(op, &record);
  }();
  EXPECT_TRUE(framed.hasFrame);
  EXPECT_EQ(framed.frameName, "Rigging Frame");
  // With the frame chosen, the record's stackMaxWNF of 4 does not reach this limit.
  EXPECT_EQ(framed.modelStackLimit, 0);
  EXPECT_EQ(ResolveStacking(nullptr, &record).machineCount, 1);
}

TEST_F(StackingTest, EnvelopeIsTheCustomOctagonOrTheImageCircle) {
  BaseObject* custom = NewCustomProjector();
  BaseContainer* data = custom->GetDataInstance();
  for (Int32 id : {PROJECTOR_CUSTOM_SHIFT_UP, PROJECTOR_CUSTOM_SHIFT_DOWN, PROJECTOR_CUSTOM_SHIFT_LEFT,
                   PROJECTOR_CUSTOM_SHIFT_RIGHT}) {
    data->SetFloat(id, 1);
  }
  const vellum_core::ShiftEnvelope octagon = BuildShiftEnvelope(custom, nullptr);
  ASSERT_EQ(octagon.points.size(), 8u);
  // A limit of 1 lets the image move by half its own size, so its top edge goes from 0.28125 to
  // 0.5625 and its right edge from 0.5 to 1. The 1e-7 is slack outside the edge, which keeps an
  // image lying exactly on the limit inside.
  EXPECT_NEAR(octagon.points[4].y, 0.5625 + 1e-7, 1e-12);  // top edge
  EXPECT_NEAR(octagon.points[2].x, 1 + 1e-7, 1e-12);       // right edge
  EXPECT_DOUBLE_EQ(octagon.aspect, 0.5625);

  // A catalogue projector takes the polygon and the aspect from its record. An invalid or absent
  // record gives an empty envelope, which the clamp treats as no limit.
  ModelRecord modelRecord;
  modelRecord.valid = true;
  modelRecord.aspect = 0.625;
  modelRecord.imageCircle = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  BaseObject* catalogue = NewCatalogueProjector(1, 0);
  const vellum_core::ShiftEnvelope circle = BuildShiftEnvelope(catalogue, &modelRecord);
  EXPECT_EQ(circle.points.size(), 4u);
  EXPECT_DOUBLE_EQ(circle.aspect, 0.625);
  modelRecord.valid = false;
  EXPECT_TRUE(BuildShiftEnvelope(catalogue, &modelRecord).points.empty());
  EXPECT_TRUE(BuildShiftEnvelope(catalogue, nullptr).points.empty());
}

// Four different reaches, so that each edge of the custom octagon can only come from its own
// parameter: every corner, and the shift clamped towards each side, follows that side's limit.
TEST_F(StackingTest, EachEdgeOfTheCustomOctagonFollowsItsOwnLimit) {
  BaseObject* op = NewCustomProjector();
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_CUSTOM_PIXELS_H, 1920);
  data->SetInt32(PROJECTOR_CUSTOM_PIXELS_V, 1080);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_UP, 0.4);     // half image heights
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_DOWN, 20);    // stored as a percentage: 0.2
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_LEFT, 0.6);   // half image widths
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_RIGHT, 0.8);
  const double h = 0.28125, e = 1e-7;  // half the image height (1080 / 1920 / 2) and the slack
  // Each edge is half the image plus the reach: up 0.28125 * 1.4 = 0.39375, down 0.28125 * 1.2 =
  // 0.3375, right 0.5 + 0.8 / 2 = 0.9, left 0.5 + 0.6 / 2 = 0.8.
  const double top = h * 1.4 + e, bottom = -h * 1.2 - e, right = 0.5 + 0.4 + e, left = -0.5 - 0.3 - e;

  const vellum_core::ShiftEnvelope octagon = BuildShiftEnvelope(op, nullptr);
  // Counter-clockwise with y up, from the left end of the bottom edge. Other tests depend on this
  // order when they take index 4 for the top and index 2 for the right.
  const Point2 expected[] = {{-0.5, bottom}, {0.5, bottom}, {right, -h}, {right, h},
                             {0.5, top},     {-0.5, top},   {left, h},   {left, -h}};
  ASSERT_EQ(octagon.points.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_NEAR(octagon.points[i].x, expected[i].x, 1e-12) << "corner " << i;
    EXPECT_NEAR(octagon.points[i].y, expected[i].y, 1e-12) << "corner " << i;
  }

  // A shift far out towards each side stops where the image's edge meets that side's limit.
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, 1000);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  EXPECT_EQ(generator->GetModelRecord(op), nullptr);  // builds the custom envelope
  generator->UpdateStackSlotOffsets(op);
  struct Case {
    const char* side;
    Point2 asked, reached;
  };
  // The shift reached is the edge minus half the image: to the right 0.9 - 0.5 = 0.4, and up 1.4 h
  // - h = 0.4 h.
  const Case cases[] = {
      {"right", {2, 0}, {0.4, 0}},
      {"left", {-2, 0}, {-0.3, 0}},
      {"up", {0, 2}, {0, 0.4 * h}},
      {"down", {0, -2}, {0, -0.2 * h}},
  };
  for (const Case& c : cases) {
    const Point2 got = generator->ClampShiftToEnvelope(c.asked.x, c.asked.y);
    EXPECT_NEAR(got.x, c.reached.x, 1e-4) << c.side;
    EXPECT_NEAR(got.y, c.reached.y, 1e-4) << c.side;
  }
}

TEST_F(StackingTest, ClampKeepsEveryStackedMachineInsideTheCustomEnvelope) {
  BaseObject* op = NewCustomProjector();
  BaseContainer* data = op->GetDataInstance();
  for (Int32 id : {PROJECTOR_CUSTOM_SHIFT_UP, PROJECTOR_CUSTOM_SHIFT_DOWN, PROJECTOR_CUSTOM_SHIFT_LEFT,
                   PROJECTOR_CUSTOM_SHIFT_RIGHT}) {
    data->SetFloat(id, 1);
  }
  data->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 100);
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, 1000);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  EXPECT_EQ(generator->GetModelRecord(op), nullptr);  // builds the custom envelope

  // One machine: the image may move half a width to the right.
  generator->UpdateStackSlotOffsets(op);
  EXPECT_TRUE(generator->GetSlotShiftOffsets().empty());
  // The image's right edge may go out to 1, so a shift of 2 is cut to 0.5. The result is exactly
  // 0.5, without the envelope's slack, and 0.2 passes unchanged.
  EXPECT_EQ(generator->ClampShiftToEnvelope(2, 0), (Point2{0.5, 0}));
  EXPECT_EQ(generator->ClampShiftToEnvelope(0.2, 0), (Point2{0.2, 0}));

  // Two columns 100 cm apart at a 1000 cm image: each machine sits 0.05 widths off the centre.
  data->SetBool(PROJECTOR_STACKING_ON, true);
  data->SetInt32(PROJECTOR_STACK_COLUMNS, 2);
  generator->UpdateStackSlotOffsets(op);
  ASSERT_EQ(generator->GetSlotShiftOffsets().size(), 2u);
  const Point2 clamped = generator->ClampShiftToEnvelope(2, 0);
  // One of the two machines needs 0.05 more shift than the centre of the stack, so its limit of
  // 0.5 leaves 0.45 for both.
  EXPECT_NEAR(clamped.x, 0.45, 1e-4);
  EXPECT_NEAR(clamped.y, 0, 1e-4);

  // A null object clears the offsets of the former stack, which would otherwise go on narrowing
  // the clamp.
  generator->UpdateStackSlotOffsets(nullptr);
  EXPECT_TRUE(generator->GetSlotShiftOffsets().empty());
}

TEST_F(StackingTest, ShiftWithoutAnyFitFallsBackToTheDragStart) {
  BaseObject* op = NewCustomProjector();
  BaseContainer* data = op->GetDataInstance();
  // No room to move at all, and two columns far apart: no shift fits both machines.
  data->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 500);
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, 100);
  data->SetBool(PROJECTOR_STACKING_ON, true);
  data->SetInt32(PROJECTOR_STACK_COLUMNS, 2);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  generator->GetModelRecord(op);
  generator->UpdateStackSlotOffsets(op);
  // The fallback is this shift, rounded to the steps, and not the asked shift or the point nearest
  // to it. It has to be set before the clamp is called.
  generator->SetDragStartShift({0.1, -0.05});
  EXPECT_EQ(generator->ClampShiftToEnvelope(0.3, 0.2), generator->RoundShift(0.1, -0.05));
}

TEST_F(StackingTest, NoEnvelopeMeansNoConstraint) {
  BaseObject* op = NewCatalogueProjector(1, 0);  // no catalogue: no record, no envelope
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  EXPECT_EQ(generator->GetModelRecord(op), nullptr);
  // The asked shift comes back with all its decimals: without an envelope even the rounding to
  // steps is left out.
  EXPECT_EQ(generator->ClampShiftToEnvelope(3.123456789, -2), (Point2{3.123456789, -2}));
  // Rounding alone snaps to the steps (toward zero).
  EXPECT_EQ(generator->RoundShift(0.123456, 0).x, 0.12345);
}

// A saw-tooth rim of `count` points around an ellipse of 1.2 x 0.9 image widths, as JSON.
std::string SawToothImageCircle(size_t count) {
  std::string json = "[";
  for (size_t i = 0; i < count; ++i) {
    // The points are spread evenly by angle, and the odd ones are pulled in to 0.9 of the radius,
    // so the rim goes in and out. The six decimals that to_string writes are much finer than the
    // spacing of 4096 points, so neighbours stay distinct.
    const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(count);
    const double r = i % 2 ? 0.9 : 1.0;
    json += (i ? ",{\"x\":" : "{\"x\":") + std::to_string(1.2 * r * std::cos(a)) +
            ",\"y\":" + std::to_string(0.9 * r * std::sin(a)) + "}";
  }
  return json + "]";
}

TEST_F(StackingTest, AnImageCircleOfTooManyPointsIsRefusedWithOneLogLine) {
  InstallCatalogue();
  Int32 projectorId = 0, lensId = 0;
  ASSERT_TRUE(projector_test::FindProjectorLens(
      *ReadCatalogue(), [](const auto&, const auto& r) { return r.ImageCirclePoints.size() >= 3; }, projectorId,
      lensId));
  // The row is changed before the projector's record is first read, because later calls get the
  // cached record.
  catalogue_test::ExecuteSql(CataloguePath(), "UPDATE Relations SET ImageCirclePolygon = '" +
                                                  SawToothImageCircle(4096) + "' WHERE IdProjector = " +
                                                  std::to_string(projectorId) + " AND IdLens = " +
                                                  std::to_string(lensId) + ";");
  BaseObject* op = NewCatalogueProjector(projectorId, lensId);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  const auto record = generator->GetModelRecord(op);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->imageCircle.size(), 4096u);
  // No envelope: the drawing, the stack checks and the shift edits take it as no limit.
  ASSERT_TRUE(generator->GetShiftEnvelope().points.empty());
  EXPECT_TRUE(BuildShiftEnvelope(op, record.get()).points.empty());
  generator->GetModelRecord(op);  // the cached record: nothing is logged again
  const auto lines = cinema_test::Host::Log("console");
  int refusals = 0;
  for (const auto& line : lines) refusals += line.text.find("image circle of projector") != std::string::npos;
  EXPECT_EQ(refusals, 1);
  const std::string expected = "[Projector] image circle of projector " + std::to_string(projectorId) + " with lens " +
                               std::to_string(lensId) + " ignored: 4096 points, more than " +
                               std::to_string(vellum_core::kMaxImageCirclePoints) + "; the lens shift is not limited";
  bool found = false;
  for (const auto& line : lines) found = found || line.text == expected;
  EXPECT_TRUE(found);
  // At a shift of 0.8 the image's right edge lies at 0.8 + 0.5 = 1.3, beyond the 1.2 that the rim
  // reaches, so a clamp would have changed the stored value.
  ASSERT_TRUE(cinema_test::Am::Set(op, PROJECTOR_SHIFT_X, GeData(1.6)));  // half-image units: 0.8 widths
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(PROJECTOR_SHIFT_X), 0.8, 1e-12);  // outside the rim: kept
}

TEST_F(StackingTest, UnchangedCustomEnvelopeIsLeftAlone) {
  BaseObject* op = NewCustomProjector();
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  generator->GetModelRecord(op);
  // The address of the points shows whether the polygon was replaced: with unchanged parameters it
  // has to stay the same.
  const Point2* before = generator->GetShiftEnvelope().points.data();
  generator->GetModelRecord(op);
  EXPECT_EQ(generator->GetShiftEnvelope().points.data(), before);
  // A changed limit does rebuild the envelope: its top edge moves to 0.28125 * (1 + 2) = 0.84375
  // plus the slack.
  op->GetDataInstance()->SetFloat(PROJECTOR_CUSTOM_SHIFT_UP, 2);
  generator->GetModelRecord(op);
  EXPECT_NEAR(generator->GetShiftEnvelope().points[4].y, 0.28125 * 3 + 1e-7, 1e-12);
}

}  // namespace
