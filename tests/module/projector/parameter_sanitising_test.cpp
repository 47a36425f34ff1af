// Sanitising a projector's parameters and migrating shift limits stored by older versions.
#include <gtest/gtest.h>

#include "projector/parameter_sanitising.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"

namespace {

using namespace cinema;

class SanitisingTest : public projector_test::ProjectorTest {
 protected:
  // NewCustomProjector empties the container first, so a parameter not listed in `values` is
  // absent rather than at its object default. The "empty range" case depends on that.
  BaseObject* Custom(std::initializer_list<std::pair<Int32, Float>> values) {
    BaseObject* op = NewCustomProjector();
    for (const auto& [id, value] : values) op->GetDataInstance()->SetFloat(id, value);
    return op;
  }
  static Float Get(BaseObject* op, Int32 id) { return op->GetDataInstance()->GetFloat(id); }
};

TEST_F(SanitisingTest, CustomProjectorTable) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<Int32, Float>> set;
    std::initializer_list<std::pair<Int32, Float>> want;
  };
  // In the reversed range the throw ratio is unset, reads as 0 and is raised to the new minimum
  // 0.5. The lens of 25 is cut to the smaller body side, 20; it then fills the height, so the
  // mount offset 4 becomes 0. A shift limit of 1 allows a stored shift of 0.5 across and 0.5 *
  // 1080 / 1920 = 0.28125 up. Using both in full adds up to twice the diamond, so both are halved,
  // to 0.25 and 0.140625.
  const Case cases[] = {
      {"range typed reversed", {{PROJECTOR_CUSTOM_THROW_MIN, 2.0}, {PROJECTOR_CUSTOM_THROW_MAX, 0.5}},
       {{PROJECTOR_CUSTOM_THROW_MIN, 0.5}, {PROJECTOR_CUSTOM_THROW_MAX, 2.0}, {PROJECTOR_THROW_RATIO, 0.5}}},
      {"empty range", {}, {{PROJECTOR_CUSTOM_THROW_MIN, 0.01}, {PROJECTOR_CUSTOM_THROW_MAX, 1.5}}},
      {"throw ratio clamped into the range",
       {{PROJECTOR_CUSTOM_THROW_MIN, 1}, {PROJECTOR_CUSTOM_THROW_MAX, 2}, {PROJECTOR_THROW_RATIO, 5}},
       {{PROJECTOR_THROW_RATIO, 2}}},
      {"lens larger than the body",
       {{PROJECTOR_CUSTOM_BODY_WIDTH, 30}, {PROJECTOR_CUSTOM_BODY_HEIGHT, 20}, {PROJECTOR_CUSTOM_LENS_DIAMETER, 25},
        {PROJECTOR_CUSTOM_MOUNT_Y, 4}},
       {{PROJECTOR_CUSTOM_LENS_DIAMETER, 20}, {PROJECTOR_CUSTOM_MOUNT_Y, 0}}},
      {"diamond of the largest shifts",
       {{PROJECTOR_CUSTOM_SHIFT_UP, 1}, {PROJECTOR_CUSTOM_SHIFT_DOWN, 1}, {PROJECTOR_CUSTOM_SHIFT_LEFT, 1},
        {PROJECTOR_CUSTOM_SHIFT_RIGHT, 1}, {PROJECTOR_SHIFT_X, 0.5}, {PROJECTOR_SHIFT_Y, 0.28125}},
       {{PROJECTOR_SHIFT_X, 0.25}, {PROJECTOR_SHIFT_Y, 0.140625}}},
      {"shift on one limit stays",
       {{PROJECTOR_CUSTOM_SHIFT_RIGHT, 1}, {PROJECTOR_SHIFT_X, 0.5}}, {{PROJECTOR_SHIFT_X, 0.5}}},
      {"bent180 lens length grows past the lens",
       {{PROJECTOR_CUSTOM_LENS_TYPE, 2}, {PROJECTOR_CUSTOM_LENS_DIAMETER, 10}, {PROJECTOR_CUSTOM_MOUNT_Y, -3},
        {PROJECTOR_CUSTOM_LENS_L2, 5}},
       {{PROJECTOR_CUSTOM_LENS_L2, 13.1}}},
  };
  for (const Case& c : cases) {
    BaseObject* op = Custom(c.set);
    // The record may be null here because a custom projector takes its limits from its own
    // parameters.
    SanitizeProjectorParams(op, nullptr);
    // `want` names just the values of interest; other parameters that sanitising may have written
    // are not compared.
    for (const auto& [id, value] : c.want) EXPECT_NEAR(Get(op, id), value, 1e-12) << c.what << " " << id;
  }
}

TEST_F(SanitisingTest, LensLengthOfAStraightLensIsNotWritten) {
  BaseObject* op = Custom({{PROJECTOR_CUSTOM_LENS_L2, 1}});
  SanitizeProjectorParams(op, nullptr);
  EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_CUSTOM_LENS_L2), 1);
  // GetData tells an absent entry from a stored zero, which Get could not: sanitising must not
  // create the length while the lens is straight.
  EXPECT_EQ(op->GetDataInstance()->GetData(PROJECTOR_CUSTOM_LENS_L1), nullptr);
}

// Limits up to 1 are taken as fractions and doubled: 0.5 becomes 1 and 1 becomes 2. The 25 is read
// as a percentage, so 0.25 doubled gives 0.5, and the negative limit ends at 0. The vertical shift
// changes its base from height to width: 0.16 * 1080 / 1920 = 0.09.
TEST_F(SanitisingTest, LegacyShiftLimitsAreMigratedOnce) {
  BaseObject* op = Custom({{PROJECTOR_CUSTOM_SHIFT_UP, 0.5}, {PROJECTOR_CUSTOM_SHIFT_DOWN, 25},
                           {PROJECTOR_CUSTOM_SHIFT_LEFT, -3}, {PROJECTOR_CUSTOM_SHIFT_RIGHT, 1},
                           {PROJECTOR_SHIFT_Y, 0.16}});
  op->GetDataInstance()->SetInt32(PROJECTOR_LEGACY_SHIFT_MARK_A, 1);
  MigrateLegacyShift(op);
  EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_CUSTOM_SHIFT_UP), 1);
  EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_CUSTOM_SHIFT_DOWN), 0.5);
  EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_CUSTOM_SHIFT_LEFT), 0);
  EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_CUSTOM_SHIFT_RIGHT), 2);
  EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_SHIFT_Y), 0.16 * 1080 / 1920);
  // Removing the mark is what makes the migration run once. If it stayed, the next run would
  // double the upper limit again to 2 and scale the shift from 0.09 to 0.050625.
  EXPECT_EQ(op->GetDataInstance()->GetData(PROJECTOR_LEGACY_SHIFT_MARK_A), nullptr);
  // Without the marks a second run changes nothing.
  MigrateLegacyShift(op);
  EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_CUSTOM_SHIFT_UP), 1);
  EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_SHIFT_Y), 0.16 * 1080 / 1920);
}

TEST_F(SanitisingTest, LegacyMigrationOfACatalogueProjectorKeepsItsShift) {
  BaseObject* op = NewCatalogueProjector(1, 0);
  BaseContainer* data = op->GetDataInstance();
  data->SetFloat(PROJECTOR_CUSTOM_SHIFT_UP, 0.5);
  data->SetFloat(PROJECTOR_SHIFT_Y, 0.16);
  // Mark B alone starts the migration just as mark A does in the test before. The limit is still
  // doubled, but the shift is not rescaled for a catalogue projector.
  data->SetInt32(PROJECTOR_LEGACY_SHIFT_MARK_B, 1);
  MigrateLegacyShift(op);
  EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_CUSTOM_SHIFT_UP), 1);
  EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_SHIFT_Y), 0.16);
  EXPECT_EQ(data->GetData(PROJECTOR_LEGACY_SHIFT_MARK_B), nullptr);
}

TEST_F(SanitisingTest, CatalogueProjectorClampsOnlyALockedThrowRatio) {
  ModelRecord modelRecord;
  // Both flags are needed for the limits to apply; the next test shows that `valid` without
  // `lensValid` changes nothing.
  modelRecord.valid = modelRecord.lensValid = true;
  modelRecord.throwRatioMin = 1.2;
  modelRecord.throwRatioMax = 2.0;
  for (bool locked : {false, true}) {
    BaseObject* op = NewCatalogueProjector(1, 0);
    BaseContainer* data = op->GetDataInstance();
    data->SetBool(PROJECTOR_LENS_LOCKED, locked);
    data->SetFloat(PROJECTOR_THROW_RATIO, 3.5);
    data->SetFloat(PROJECTOR_SHIFT_X, 1.7);
    data->SetFloat(PROJECTOR_SHIFT_Y, -4);
    SanitizeProjectorParams(op, &modelRecord);
    // The lens range 1.2 to 2.0 binds the ratio 3.5 only while the lens is locked. The shifts are
    // held to -1..1 in both passes.
    EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_THROW_RATIO), locked ? 2.0 : 3.5) << locked;
    EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_SHIFT_X), 1) << locked;
    EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_SHIFT_Y), -1) << locked;
  }
}

TEST_F(SanitisingTest, CatalogueProjectorWithoutARecordIsLeftAsItIs) {
  BaseObject* op = NewCatalogueProjector(1, 0);  // no catalogue
  op->GetDataInstance()->SetFloat(PROJECTOR_SHIFT_X, 1.7);
  SanitizeProjectorParams(op, nullptr);
  EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_SHIFT_X), 1.7);
  ModelRecord noLens;
  noLens.valid = true;
  SanitizeProjectorParams(op, &noLens);
  EXPECT_DOUBLE_EQ(Get(op, PROJECTOR_SHIFT_X), 1.7);
  SanitizeProjectorParams(nullptr, nullptr);  // nothing to do, no crash
}

}  // namespace
