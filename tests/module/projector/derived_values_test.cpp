// The derived-values pass on custom projectors and on catalogue projectors with a hand-made model
// record (no catalogue installed): driving modes, aim distance, texts, status, gap holding, the
// shift pulled into the image circle with the stack's feasibility flag, and the refusal to read or
// write values that are not finite.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "projector/derived_values.h"
#include "projector/projector_params.h"
#include "projector/stack_checks.h"
#include "projector_fixture.h"
#include "ui/gadgets/am_gadgets.h"

namespace {

using namespace cinema;

// Runs the derived-values pass on one projector's parameter container and reads the results back
// from that same container. Custom() and Catalogue() set up the starting inputs, a test changes a
// few of them, calls UpdateDerivedValues, then checks numbers through Value() and sentences
// through Text(). The pass reads and writes the same fields, so a second call in a test starts
// from what the first one left. Lengths are stored in centimetres and shown in metres, which is
// why 625 reads "6.25 m". The envelope, lens count and width edit functions are also called
// directly, without the whole pass.
class DerivedValuesTest : public projector_test::ProjectorTest {
 protected:
  void SetUp() override {
    ProjectorTest::SetUp();
    // The pass stores custom data that the first test reads back by gadget data type, so
    // registration has to come first. A fatal failure here keeps the test body from running.
    ASSERT_TRUE(RegisterAmGadgets());
  }

  // The documented custom projector: 1920 x 1080, 5000 lm, throw ratio 0.8 in 0.8 .. 1.5, width and
  // distance 500, the distance driving.
  BaseObject* Custom() {
    BaseObject* op = NewCustomProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetFloat(PROJECTOR_CUSTOM_LUMENS, 5000);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.8);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 1.5);
    data->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 80);
    data->SetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT, 40);
    // Mode 2 lets the distance drive, so the stored width of 500 is only a starting value: the
    // pass replaces it with 500 / 0.8 = 625.
    data->SetInt32(PROJECTOR_INPUT_MODE, 2);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 500);
    data->SetFloat(PROJECTOR_THROW_DISTANCE, 500);
    data->SetFloat(PROJECTOR_THROW_RATIO, 0.8);
    return op;
  }

  // A catalogue projector 12 / 34 with a locked lens, whose record is `modelData`.
  BaseObject* Catalogue() {
    BaseObject* op = NewCatalogueProjector(12, 34);
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
    data->SetBool(PROJECTOR_LENS_LOCKED, true);
    // Width, distance and ratio match Custom(), so a run that changes none of them again ends at a
    // width of 625, which the pixel shift test counts on.
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 500);
    data->SetFloat(PROJECTOR_THROW_DISTANCE, 500);
    data->SetFloat(PROJECTOR_THROW_RATIO, 0.8);
    return op;
  }

  // Sets only the validity flags and the lumens. Everything else stays at the defaults of
  // ModelRecord, and the aim distance test depends on the default lens range being 0.8 .. 1.5.
  static ModelRecord Record() {
    ModelRecord modelData;
    modelData.valid = true;
    modelData.lensValid = true;
    modelData.ratedLumens = 8000;
    return modelData;
  }

  static std::string Text(const BaseObject* op, Int32 id) { return op->GetDataInstance()->GetString(id).ToUtf8(); }
  static double Value(const BaseObject* op, Int32 id) { return op->GetDataInstance()->GetFloat(id); }
};

TEST_F(DerivedValuesTest, DistanceDrivenDefaultsGiveTheDocumentedGeometry) {
  BaseObject* op = Custom();
  UpdateDerivedValues(op, nullptr, false);
  // Width is distance over throw ratio: 500 / 0.8 = 625. The distance itself drives and must come
  // out unchanged.
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_IMAGE_WIDTH), 625);
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_THROW_DISTANCE), 500);
  // The distance range belongs to the new width, not to the stored 500: 625 x 0.8 = 500 and 625 x
  // 1.5 = 937.5.
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_THROW_DISTANCE_MIN), 500);
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_THROW_DISTANCE_MAX), 937.5);
  // The height follows the pixel aspect, 1080 / 1920 = 0.5625, giving 351.5625 cm.
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_RESULT_HEIGHT), 625 * 0.5625);
  EXPECT_EQ(Text(op, PROJECTOR_INFO_WIDTH), "6.25 m");
  EXPECT_EQ(Text(op, PROJECTOR_INFO_DISTANCE), "5.00 m");
  EXPECT_EQ(Text(op, PROJECTOR_INFO_RESOLUTION), "1920 x 1080");
  EXPECT_EQ(Text(op, PROJECTOR_INFO_LUMENS), "5000 lumens");
  EXPECT_EQ(Text(op, PROJECTOR_INFO_LENS_RANGE), "N/A (Custom)");
  EXPECT_EQ(Text(op, PROJECTOR_STATUS), "Feasible");
  EXPECT_EQ(Text(op, PROJECTOR_TEXT_STACKING), "Stacking off -- one machine.");
  EXPECT_EQ(Text(op, PROJECTOR_TEXT_PHOTOMETRY), "5000 lm on screen (rated output).");
  EXPECT_EQ(Text(op, PROJECTOR_TEXT_WEIGHT_POWER), "Weight and power draw are not published for this model.");
  EXPECT_EQ(Text(op, PROJECTOR_SLOT_LINE_FIRST), "One machine: the shift on the Optics tab is the whole of it.");
  EXPECT_EQ(Text(op, PROJECTOR_DS_BRAND), "-");
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_LENS_CENTRE_X), 0);
  // The container returns a pointer to the general data type, so the cast is right only because
  // the id asked for is the one of CalcBlockData. The null check must precede the first access.
  const auto* block = static_cast<const CalcBlockData*>(
      op->GetDataInstance()->GetCustomDataType(PROJECTOR_CALC_BLOCK, CUSTOMDATATYPE_CALCBLOCK));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->drivingMode, 2);
  EXPECT_DOUBLE_EQ(block->width, 625);
  const auto* scale = static_cast<const ThrowRatioScaleData*>(
      op->GetDataInstance()->GetCustomDataType(PROJECTOR_THROW_SCALE, CUSTOMDATATYPE_TRSCALE));
  ASSERT_NE(scale, nullptr);
  EXPECT_DOUBLE_EQ(scale->scaleMin, 0.8);
  EXPECT_DOUBLE_EQ(scale->scaleMax, 1.5);
  EXPECT_EQ(scale->editable, 1);
}

TEST_F(DerivedValuesTest, DrivingModesPickTheRequestedWidth) {
  struct Case {
    const char* what;
    Int32 mode;
    std::function<void(BaseContainer&)> set;
    double width;
  };
  // Mode 3 multiplies pixel size by pixel count: 2 mm x 1920 = 3840 mm = 384 cm. Mode 1 takes the
  // requested width and needs a fallback when that is zero.
  const Case cases[] = {
      {"pixel size 2 mm on 1920 pixels", 3, [](BaseContainer& d) { d.SetFloat(PROJECTOR_PIXEL_SIZE, 2); }, 384},
      {"asked width 250", 1, [](BaseContainer& d) { d.SetFloat(PROJECTOR_REQUESTED_WIDTH, 250); }, 250},
      {"no asked width: the stored one", 1,
       [](BaseContainer& d) {
         // Zero counts as "not asked", so the width already stored is used instead of collapsing
         // the image.
         d.SetFloat(PROJECTOR_REQUESTED_WIDTH, 0);
         d.SetFloat(PROJECTOR_IMAGE_WIDTH, 300);
       },
       300},
      {"no width at all", 1,
       [](BaseContainer& d) {
         // With neither width usable the pass settles on 5 cm, so the image never ends up with a
         // zero width.
         d.SetFloat(PROJECTOR_REQUESTED_WIDTH, 0);
         d.SetFloat(PROJECTOR_IMAGE_WIDTH, 0);
       },
       5},
  };
  // Each case gets a new projector because the pass writes the width back, and a leftover width
  // would feed the fallback of the next case.
  for (const Case& c : cases) {
    BaseObject* op = Custom();
    op->GetDataInstance()->SetInt32(PROJECTOR_INPUT_MODE, c.mode);
    c.set(*op->GetDataInstance());
    UpdateDerivedValues(op, nullptr, false);
    EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_IMAGE_WIDTH), c.width) << c.what;
  }
  BaseObject* pixel = Custom();
  pixel->GetDataInstance()->SetInt32(PROJECTOR_INPUT_MODE, 3);
  pixel->GetDataInstance()->SetFloat(PROJECTOR_PIXEL_SIZE, 2);
  UpdateDerivedValues(pixel, nullptr, false);
  EXPECT_DOUBLE_EQ(Value(pixel, PROJECTOR_PIXEL_SIZE), 2);  // the driving value is not rewritten
}

TEST_F(DerivedValuesTest, IlluminanceOfTenThousandLumensOnFourMetres) {
  BaseObject* op = Custom();
  BaseContainer* data = op->GetDataInstance();
  data->SetFloat(PROJECTOR_CUSTOM_LUMENS, 10000);
  data->SetInt32(PROJECTOR_INPUT_MODE, 1);
  data->SetFloat(PROJECTOR_REQUESTED_WIDTH, 400);
  UpdateDerivedValues(op, nullptr, false);
  // A 4 m wide image at 0.5625 is 2.25 m high, so 9 square metres share 10000 lm: 10000 / 9 =
  // 1111.11 lux. The text rounds this to whole lux.
  EXPECT_NEAR(Value(op, PROJECTOR_ILLUMINANCE), 1111.11, 0.01);
  EXPECT_EQ(Text(op, PROJECTOR_INFO_ILLUMINANCE), "1111 lux");

  // Without lumens the illuminance mode keeps the width and shows its target, unwritten.
  data->SetFloat(PROJECTOR_CUSTOM_LUMENS, 0);
  data->SetInt32(PROJECTOR_INPUT_MODE, 4);
  data->SetFloat(PROJECTOR_ILLUMINANCE, 250);
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, 320);
  UpdateDerivedValues(op, nullptr, false);
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_IMAGE_WIDTH), 320);
  EXPECT_EQ(Text(op, PROJECTOR_INFO_ILLUMINANCE), "250 lux");
  // Zero lumens over the image would compute to 0 lux, so a value still at 250 shows that the
  // target was left alone.
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_ILLUMINANCE), 250);
}

TEST_F(DerivedValuesTest, PixelShiftDoublesTheEffectiveResolution) {
  ModelRecord modelData = Record();
  modelData.quadPixelDrive = true;
  BaseObject* op = Catalogue();
  op->GetDataInstance()->SetBool(PROJECTOR_USE_XPR, true);
  UpdateDerivedValues(op, &modelData, false);
  // The factor applies to both axes, 1920 x 2 and 1080 x 2, while the resolution text below keeps
  // the native pixel count.
  EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_EFFECTIVE_PIXELS_H), 3840);
  EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_EFFECTIVE_PIXELS_V), 2160);
  EXPECT_EQ(Text(op, PROJECTOR_INFO_RESOLUTION), "1920 x 1080");
  // Pixel size is in millimetres and uses the doubled count: 625 cm x 10 / 3840 is about 1.63 mm,
  // half of what the native 1920 would give.
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_PIXEL_SIZE), 625 * 10.0 / 3840);
  EXPECT_EQ(XprFactor(op->GetDataInstance(), &modelData), 2);
  // The record still offers the quad pixel drive here. The factor needs the user's switch as well,
  // so clearing the switch alone brings it back to 1.
  op->GetDataInstance()->SetBool(PROJECTOR_USE_XPR, false);
  EXPECT_EQ(XprFactor(op->GetDataInstance(), &modelData), 1);
}

TEST_F(DerivedValuesTest, AimDistanceClampsTheWidthToTheLensRange) {
  const ModelRecord modelData = Record();  // lens range 0.8 .. 1.5
  BaseObject* op = Catalogue();
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_INPUT_MODE, 1);
  data->SetFloat(PROJECTOR_REQUESTED_WIDTH, 100);
  data->SetFloat(PROJECTOR_TARGET_DISTANCE, 300);
  UpdateDerivedValues(op, &modelData, false);
  // At 300 cm a width of 100 would need a ratio of 3, beyond the lens maximum of 1.5. The
  // narrowest image possible is 300 / 1.5 = 200.
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_IMAGE_WIDTH), 200);
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_THROW_RATIO), 1.5);
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_THROW_DISTANCE), 300);
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_REQUESTED_WIDTH), 100);  // the asked width is remembered

  // During an aim drag the asked width is not rewritten.
  data->SetInt32(PROJECTOR_INPUT_MODE, 3);
  data->SetFloat(PROJECTOR_PIXEL_SIZE, 2);
  data->SetFloat(PROJECTOR_REQUESTED_WIDTH, 123);
  UpdateDerivedValues(op, &modelData, true);
  // The pixel size asks for 384 cm, but at 300 cm the widest image is 300 / 0.8 = 375, so this
  // clamp works at the other end of the range.
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_IMAGE_WIDTH), 375);
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_REQUESTED_WIDTH), 123);
  UpdateDerivedValues(op, &modelData, false);
  // Outside a drag the width that was asked for is stored before clamping, 384 and not 375, so the
  // wish survives a change of aim distance.
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_REQUESTED_WIDTH), 384);
}

TEST_F(DerivedValuesTest, StatusAndCatalogueFallbackTexts) {
  struct Case {
    const char* what;
    Int32 projectorId;
    const char* lensCount;  // null: absent
    const char* status;
  };
  // The count is stored as text. Only a readable zero means that no lens fits; a missing or empty
  // count is unknown and must not turn the status into "Out of range".
  const Case cases[] = {{"no model", 0, nullptr, "Unknown"},
                        {"no lens can make it", 12, "0", "Out of range"},
                        {"count never written", 12, nullptr, "Feasible"},
                        {"unreadable count", 12, "", "Feasible"},
                        {"two lenses", 12, "2", "Feasible"}};
  for (const Case& c : cases) {
    BaseObject* op = Catalogue();
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(PROJECTOR_CATALOGUE_ID, c.projectorId);
    // Removing the entry first makes the null cases truly absent, whatever the fixture may have
    // written.
    data->RemoveData(PROJECTOR_LENS_COUNT);
    if (c.lensCount) data->SetString(PROJECTOR_LENS_COUNT, String(c.lensCount));
    UpdateDerivedValues(op, nullptr, false);
    EXPECT_EQ(Text(op, PROJECTOR_STATUS), c.status) << c.what;
  }
  BaseObject* op = Catalogue();
  UpdateDerivedValues(op, nullptr, false);
  // Without a record the texts fall back to the ids stored on the projector, 12 and 34, and the
  // resolution says that it is a fallback.
  EXPECT_EQ(Text(op, PROJECTOR_INFO_THROW_RANGE), "Projector #12 / Lens #34");
  EXPECT_EQ(Text(op, PROJECTOR_INFO_RESOLUTION), "1920 x 1080 (DB fallback)");
  EXPECT_EQ(Text(op, PROJECTOR_INFO_LENS_RANGE), "-");
}

TEST_F(DerivedValuesTest, ValuesThatAreNotFiniteReadAsAbsentAndAreNeverWritten) {
  BaseObject* op = Custom();
  BaseContainer* data = op->GetDataInstance();
  // Even the driving value, the distance in mode 2, is broken here. NaN compares false with every
  // number, so a check such as x <= 0 would let it through; finiteness has to be tested
  // explicitly.
  data->SetFloat(PROJECTOR_IMAGE_WIDTH, NAN);
  data->SetFloat(PROJECTOR_THROW_DISTANCE, INFINITY);
  data->SetFloat(PROJECTOR_THROW_RATIO, NAN);
  data->SetFloat(PROJECTOR_TARGET_DISTANCE, INFINITY);
  data->SetFloat(PROJECTOR_CUSTOM_LUMENS, NAN);
  data->SetFloat(PROJECTOR_SHIFT_X, NAN);
  UpdateDerivedValues(op, nullptr, false);
  const Int32 written[] = {PROJECTOR_IMAGE_WIDTH, PROJECTOR_THROW_DISTANCE, PROJECTOR_THROW_RATIO, PROJECTOR_PIXEL_SIZE,
                           PROJECTOR_ILLUMINANCE, PROJECTOR_THROW_DISTANCE_MIN, PROJECTOR_THROW_DISTANCE_MAX,
                           PROJECTOR_RESULT_WIDTH, PROJECTOR_RESULT_HEIGHT, PROJECTOR_REQUESTED_WIDTH};
  // Only finiteness is required, not particular values: what replaces a broken input is left open
  // here.
  for (const Int32 id : written) EXPECT_TRUE(std::isfinite(Value(op, id))) << id;
  EXPECT_EQ(Text(op, PROJECTOR_INFO_WIDTH).find("nan"), std::string::npos);
  EXPECT_EQ(Text(op, PROJECTOR_INFO_ILLUMINANCE).find("inf"), std::string::npos);
}

// A typed width far past any stage (the width has no maximum): the texts keep every digit of the
// values they show, never a number cut to another one.
TEST_F(DerivedValuesTest, HugeValuesAreShownWithAllTheirDigits) {
  BaseObject* op = Custom();
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_INPUT_MODE, 1);
  data->SetFloat(PROJECTOR_REQUESTED_WIDTH, 1e70);
  data->SetFloat(PROJECTOR_CUSTOM_LUMENS, 1e70);
  UpdateDerivedValues(op, nullptr, false);
  // Makes sure the huge width really went through unclamped; otherwise the text checks below would
  // pass on an ordinary number.
  ASSERT_GT(Value(op, PROJECTOR_IMAGE_WIDTH), 1e69);
  // Lengths are divided by 100 because the texts show metres. The expected width and distance come
  // from the stored results, so the test compares text with value and does not repeat the
  // geometry.
  const struct {
    Int32 id;
    double value;
    std::string unit;
  } texts[] = {
      {PROJECTOR_INFO_WIDTH, Value(op, PROJECTOR_IMAGE_WIDTH) / 100, " m"},
      {PROJECTOR_INFO_DISTANCE, Value(op, PROJECTOR_THROW_DISTANCE) / 100, " m"},
      {PROJECTOR_INFO_LUMENS, 1e70, " lumens"},
  };
  for (const auto& t : texts) {
    const std::string text = Text(op, t.id);
    // Guards the subtraction in the next check: with a text shorter than its unit the unsigned
    // difference would wrap and substr would throw.
    ASSERT_GT(text.size(), t.unit.size()) << t.id;
    EXPECT_EQ(text.substr(text.size() - t.unit.size()), t.unit) << text;
    // strtod stops at the space before the unit. A number that lost digits at its end would be
    // smaller by powers of ten, far outside the tolerance of the comparison.
    EXPECT_DOUBLE_EQ(std::strtod(text.c_str(), nullptr), t.value) << text;
  }
}

TEST_F(DerivedValuesTest, StackedMachinesExplainTheirLumens) {
  BaseObject* op = Custom();
  BaseContainer* data = op->GetDataInstance();
  data->SetFloat(PROJECTOR_CUSTOM_LUMENS, 10000);
  data->SetBool(PROJECTOR_STACKING_ON, true);
  data->SetInt32(PROJECTOR_STACK_ROWS, 2);
  data->SetInt32(PROJECTOR_STACK_COLUMNS, 2);
  UpdateDerivedValues(op, nullptr, false);
  // Two rows by two columns make 4 machines, and 4 x 10000 = 40000 lm. The lumens text shows the
  // sum, not the rating of one machine.
  EXPECT_EQ(Text(op, PROJECTOR_TEXT_PHOTOMETRY), "4 x 10000 lm = 40000 lm on screen. Black level adds up too.");
  EXPECT_EQ(Text(op, PROJECTOR_INFO_LUMENS), "40000 lumens");
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(Text(op, PROJECTOR_TEXT_STACKING).rfind("2 piled up x 2 side by side", 0), 0u);
}

// A stack of bodies far past any stage: the stacking sentence keeps the pitches' every digit.
TEST_F(DerivedValuesTest, AHugeStackPitchIsExplainedWhole) {
  BaseObject* op = Custom();
  BaseContainer* data = op->GetDataInstance();
  // The pitch has to be at least the body size, so 1e300 cm should appear as roughly 1e298 m, a
  // number of about 300 digits in the middle of a sentence.
  data->SetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT, 1e300);
  data->SetFloat(PROJECTOR_CUSTOM_BODY_WIDTH, 1e300);
  data->SetBool(PROJECTOR_STACKING_ON, true);
  data->SetInt32(PROJECTOR_STACK_ROWS, 2);
  data->SetInt32(PROJECTOR_STACK_COLUMNS, 2);
  UpdateDerivedValues(op, nullptr, false);
  const std::string text = Text(op, PROJECTOR_TEXT_STACKING);
  const std::string head = "2 piled up x 2 side by side, ";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  char* end = nullptr;
  // The row pitch starts right after the head. strtod leaves `end` on the first character behind
  // the number, where the wording must continue without a gap.
  const double rowPitch = std::strtod(text.c_str() + head.size(), &end);
  EXPECT_GT(rowPitch, 1e290) << text;
  EXPECT_EQ(std::string(end).rfind(" m apart (", 0), 0u) << text;
  const size_t across = text.find(") and ");
  ASSERT_NE(across, std::string::npos) << text;
  // The searched text ") and " has six characters, so + 6 lands on the first digit of the column
  // pitch.
  const double columnPitch = std::strtod(text.c_str() + across + 6, &end);
  EXPECT_GT(columnPitch, 1e290) << text;
  EXPECT_EQ(std::string(end).rfind(" m across.", 0), 0u) << text;
}

TEST_F(DerivedValuesTest, ColumnGapIsHeldToWhatTheLensShiftCanMakeUp) {
  // Two machines 80 cm wide on a 500 cm image; the sideways shift limit lets the columns be at most
  // 0.18468 x 500 = 92.34 cm apart, so a typed gap of 20 cm can only be 12.34 cm.
  BaseObject* op = Custom();
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_INPUT_MODE, 1);
  data->SetFloat(PROJECTOR_REQUESTED_WIDTH, 500);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_UP, 0);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_DOWN, 0);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_LEFT, 0.18468);
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_RIGHT, 0.18468);
  data->SetBool(PROJECTOR_STACKING_ON, true);
  // With a single row no vertical shift is needed, so the zero up and down limits do not interfere
  // and only the columns are tested.
  data->SetInt32(PROJECTOR_STACK_ROWS, 1);
  data->SetInt32(PROJECTOR_STACK_COLUMNS, 2);
  data->SetFloat(PROJECTOR_STACK_GAP, 20);
  UpdateDerivedValues(op, nullptr, false);
  // 92.34 - 80 = 12.34 is cut down to the next tenth, 12.3. Rounding up to 12.4 would put the
  // columns 92.4 cm apart, beyond the limit.
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_STACK_GAP), 12.3);
  EXPECT_TRUE(data->GetBool(PROJECTOR_GAP_HELD));
  EXPECT_TRUE(data->GetBool(PROJECTOR_STACK_FEASIBLE));
  // This run starts from 12.3, which fits as it is. The held flag must stay set nevertheless, or
  // the explanation would vanish at the next update.
  UpdateDerivedValues(op, nullptr, false);  // 12.5 cm would still not fit
  EXPECT_TRUE(data->GetBool(PROJECTOR_GAP_HELD));
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_STACK_GAP), 12.3);
  EXPECT_NE(Text(op, PROJECTOR_TEXT_STACKING).find(" Horizontal gap held to what the lens shift can make up."),
            std::string::npos);
}

// An image circle that is the square of half side 0.97123 (aspect 0.5): one image (half sizes 0.5
// and 0.25) fits while |x| < 0.47123 and |y| < 0.72123. Two machines 150 cm apart on a 500 cm image
// sit 0.15 image widths either side, so together they fit while |x| < 0.32123; 600 cm apart they
// never fit. A shift outside is pulled back along the line toward the centre and then down to the
// 0.01 % steps (5e-5 across, 2.5e-5 up); a single custom projector is never pulled.
TEST_F(DerivedValuesTest, ShiftIsPulledIntoTheImageCircleAndAnImpossibleStackIsFlagged) {
  ModelRecord record = Record();
  const double half = 0.97123;
  record.imageCircle = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  record.aspect = 0.5;
  vellum_core::StackInfo single;
  vellum_core::StackInfo pair;
  pair.enabled = true;
  pair.columns = 2;
  pair.columnPitch = 150;
  // Copied from `pair` after its fields are set, so both stacks are enabled with two columns and
  // differ only in pitch.
  vellum_core::StackInfo apart = pair;
  apart.columnPitch = 600;
  struct Case {
    const char* what;
    const vellum_core::StackInfo* stack;
    bool custom, withCircle;
    double x, y;
    double wantX, wantY;
    bool feasible;
  };
  // In the second case x = 1.5 shrinks to 0.47123 and y by the same factor to 0.094246; stepping
  // down gives 0.4712 and 0.094225. For the pair, 0.32123 steps down to 0.3212. At 600 cm each
  // machine sits 0.6 widths off centre, more than the 0.47123 available, so no shift can help.
  const Case cases[] = {
      {"inside stays", &single, false, true, 0.2, 0.1, 0.2, 0.1, true},
      {"outside comes back along the line", &single, false, true, 1.5, 0.3, 0.4712, 0.094225, true},
      {"a single custom projector stays", &single, true, true, 1.5, 0.3, 1.5, 0.3, true},
      {"a stack fits only nearer the middle", &pair, false, true, 0.6, 0, 0.3212, 0, true},
      {"a stack that cannot fit keeps its shift", &apart, false, true, 0.6, 0, 0.6, 0, false},
      {"a stack without an image circle stays", &apart, false, false, 0.6, 0, 0.6, 0, true},
  };
  for (const Case& c : cases) {
    BaseObject* op = c.custom ? Custom() : Catalogue();
    BaseContainer* data = op->GetDataInstance();
    data->SetFloat(PROJECTOR_SHIFT_X, c.x);
    data->SetFloat(PROJECTOR_SHIFT_Y, c.y);
    // Each case works on its own copy, so clearing the circle for one does not take it away from
    // the others.
    ModelRecord modelData = record;
    if (!c.withCircle) modelData.imageCircle.clear();
    // The pull comes first because it may rewrite the shift, and feasibility is then judged on the
    // stored result. The 500 is the image width that turns a pitch in centimetres into image
    // widths: 150 / 500 = 0.3.
    PullShiftIntoEnvelope(op, &modelData, *c.stack, 500);
    UpdateShiftFeasibility(op, &modelData, *c.stack, 500);
    EXPECT_NEAR(Value(op, PROJECTOR_SHIFT_X), c.wantX, 1e-12) << c.what;
    EXPECT_NEAR(Value(op, PROJECTOR_SHIFT_Y), c.wantY, 1e-12) << c.what;
    // A missing flag would read as false and pass for "not feasible", so its presence is checked
    // before its value.
    ASSERT_NE(data->GetData(PROJECTOR_STACK_FEASIBLE), nullptr) << c.what;
    EXPECT_EQ(data->GetBool(PROJECTOR_STACK_FEASIBLE), c.feasible) << c.what;
  }
}

TEST_F(DerivedValuesTest, LensCountReadsLeadingDigitsAndSaturates) {
  struct Case {
    const char* text;  // null: absent
    Int32 count;
  };
  // Empty or absent text gives -1 for unknown, while text without leading digits gives 0, which is
  // a real count of none. Numbers past the 32-bit range stop at its ends instead of wrapping
  // round.
  const Case cases[] = {{nullptr, -1},       {"", -1},       {"7", 7},
                        {"12abc", 12},       {"abc", 0},     {"99999999999", INT32_MAX},
                        {"-99999999999", INT32_MIN}};
  for (const Case& c : cases) {
    BaseContainer data;
    if (c.text) data.SetString(PROJECTOR_LENS_COUNT, String(c.text));
    EXPECT_EQ(ReadLensCount(&data), c.count) << (c.text ? c.text : "absent");
  }
  EXPECT_EQ(ReadLensCount(nullptr), -1);
}

TEST_F(DerivedValuesTest, WidthEditKeepsTheThrowDistance) {
  BaseObject* op = Custom();
  BaseContainer* data = op->GetDataInstance();
  data->SetFloat(PROJECTOR_THROW_RATIO, 1.0);  // 500 cm away
  // The distance to keep is 500 x 1.0 = 500 cm, so a width of 400 needs the ratio 500 / 400 =
  // 1.25.
  ASSERT_TRUE(SetImageWidthKeepDistance(data, 400, op, nullptr));
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_IMAGE_WIDTH), 400);
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_THROW_RATIO), 1.25);
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_REQUESTED_WIDTH), 400);
  // Too wide for the 0.8 minimum at 500 cm: clamped to 625.
  ASSERT_TRUE(SetImageWidthKeepDistance(data, 900, op, nullptr));
  // The first edit left 400 x 1.25 = 500 cm, so the distance is still the same. 500 / 900 is about
  // 0.56, below the minimum, hence 500 / 0.8 = 625, while the requested width keeps the 900.
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_IMAGE_WIDTH), 625);
  EXPECT_DOUBLE_EQ(Value(op, PROJECTOR_REQUESTED_WIDTH), 900);
  // A zero width, a width that is not a number and a missing container are refused with false, so
  // a caller can tell that no edit was made.
  EXPECT_FALSE(SetImageWidthKeepDistance(data, 0, op, nullptr));
  EXPECT_FALSE(SetImageWidthKeepDistance(data, NAN, op, nullptr));
  EXPECT_FALSE(SetImageWidthKeepDistance(nullptr, 400, op, nullptr));
}

}  // namespace
