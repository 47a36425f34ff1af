// Lens ranges, candidates, counts, fitting, the lens loss and the illuminance solve over a projector's
// parameters, with a sample-catalogue projector cut down to two lenses of known ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "core/projector_prefs.h"
#include "projector/lens_fit_and_illuminance.h"
#include "projector/lens_ranges.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"

namespace {

using namespace cinema;

// Projector() puts each object on catalogue id 1, whose lenses the two-lens catalogue cuts down to
// A (0.8 to 1.5) and B (2.0 to 3.0). The throw ratio tests play on these two ranges and the gap
// between them, 1.5 to 2.0.
class LensTest : public projector_test::ProjectorTest {
 protected:
  BaseObject* Projector(Int32 lens, bool locked = false) {
    BaseObject* op = NewCatalogueProjector(1, lens);
    op->GetDataInstance()->SetBool(PROJECTOR_LENS_LOCKED, locked);
    return op;
  }
  static void SetLensLossPreference(bool on) {
    // ASSERT_NE leaves only this helper, not the test that called it, and needs the void return
    // type.
    BaseContainer* prefs = EnsurePrefsContainer();
    ASSERT_NE(prefs, nullptr);
    prefs->SetBool(PREF_LENS_LUMINOSITY_LOSS, on);
  }

};

TEST_F(LensTest, CandidatesComeSortedWithTheirRanges) {
  InstallTwoLensCatalogue();
  std::vector<vellum_core::LensThrowRange> list;
  ASSERT_TRUE(CollectLensCandidates(Projector(lensA_), 300, 1920, 1080, list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].lensId, lensA_);
  EXPECT_DOUBLE_EQ(list[0].throwRatioMax, 1.5);
  EXPECT_EQ(list[1].lensId, lensB_);
  EXPECT_DOUBLE_EQ(list[1].throwRatioMin, 2.0);

  // The list still holds two lenses from the call above, so finding it empty at the end shows that
  // a failing call clears its output.
  EXPECT_FALSE(CollectLensCandidates(nullptr, 300, 1920, 1080, list));
  EXPECT_FALSE(CollectLensCandidates(NewCatalogueProjector(0, 0), 300, 1920, 1080, list));
  EXPECT_TRUE(list.empty());
}

TEST_F(LensTest, NoCandidatesWithoutACatalogue) {
  std::vector<vellum_core::LensThrowRange> list{{1, 1, 2, 0}};
  EXPECT_FALSE(CollectLensCandidates(NewCatalogueProjector(1, 0), 300, 1920, 1080, list));
  EXPECT_TRUE(list.empty());
  // -1 says that no count could be made, unlike 0, which says that lenses are known and none of
  // them fits.
  EXPECT_EQ(CountUsableLenses(NewCatalogueProjector(1, 0), 300, 1920, 1080, 1.2), -1);
}

TEST_F(LensTest, ThrowRatioRangeFollowsTheLensChoice) {
  // Lens B's wide end at an image width comes from a formula with a decimal comma; its wide end by
  // distance from another.
  InstallTwoLensCatalogue("'0,5 * SW + 1,5', '', '0,22 * L', ''");
  struct Case {
    const char* what;
    bool custom;
    double customMin, customMax;
    bool locked, formulas;
    int inputMode;
    double distance;
    double wantMin, wantMax;
    bool wantResult;
  };
  // At width 200 the formula sees SW = 2, so the low end is 0.5 * 2 + 1.5 = 2.5; at distance 1000
  // it sees L = 10, giving 0.22 * 10 = 2.2. Lengths are thus passed in centimetres and reach the
  // formulas in metres. The high end stays at the commercial 3.0 in each locked row.
  const Case cases[] = {
      {"automatic lens: over every candidate", false, 0, 0, false, false, 0, 0, 0.8, 3.0, true},
      {"locked lens B: its commercial range", false, 0, 0, true, false, 0, 0, 2.0, 3.0, true},
      {"locked lens B with formulas by width", false, 0, 0, true, true, 0, 0, 2.5, 3.0, true},
      {"locked lens B with formulas by distance", false, 0, 0, true, true, 2, 1000, 2.2, 3.0, true},
      {"distance below 1 mm: commercial range", false, 0, 0, true, true, 2, 0.05, 2.0, 3.0, true},
      {"custom range stored reversed", true, 2.0, 1.2, false, false, 0, 0, 1.2, 2.0, true},
      {"custom range without a minimum", true, 0, 1.5, false, false, 0, 0, 1.0, 1.0, false},
  };
  for (const Case& c : cases) {
    BaseObject* op = Projector(lensB_, c.locked);
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(PROJECTOR_CUSTOM_MODE, c.custom ? 1 : 0);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, c.customMin);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, c.customMax);
    data->SetBool(PROJECTOR_USE_LENS_FORMULAS, c.formulas);
    data->SetInt32(PROJECTOR_INPUT_MODE, c.inputMode);
    data->SetFloat(PROJECTOR_THROW_DISTANCE, c.distance);
    // Starting values that no range can have, so an output left unwritten shows; the failing row
    // expects 1 to 1.
    double lo = -1, hi = -1;
    EXPECT_EQ(ThrowRatioRangeAtWidth(op, nullptr, 200, lo, hi), c.wantResult) << c.what;
    EXPECT_NEAR(lo, c.wantMin, 1e-9) << c.what;
    EXPECT_NEAR(hi, c.wantMax, 1e-9) << c.what;
    // A record handed in gives the same answer as one filled from the catalogue.
    auto modelRecord = ProjectorGenerator::From(op)->GetModelRecord(op);
    double lo2 = -1, hi2 = -1;
    ThrowRatioRangeAtWidth(op, modelRecord.get(), 200, lo2, hi2);
    EXPECT_DOUBLE_EQ(lo2, lo) << c.what;
    EXPECT_DOUBLE_EQ(hi2, hi) << c.what;
  }
  double lo = 0, hi = 0;
  EXPECT_FALSE(ThrowRatioRangeAtWidth(nullptr, nullptr, 200, lo, hi));
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 1);
}

TEST_F(LensTest, UsableLensCountFollowsTheLensFitRule) {
  InstallTwoLensCatalogue();
  BaseObject* op = Projector(lensA_);
  // 1.5 is lens A's high end and still counts, so the ends are inclusive; 1.667 lies in the gap
  // between the lenses and 3.5 beyond lens B.
  const struct {
    double throwRatio;
    int want;
  } cases[] = {{1.2, 1}, {1.5, 1}, {1.667, 0}, {2.5, 1}, {3.5, 0}};
  for (const auto& c : cases) EXPECT_EQ(CountUsableLenses(op, 300, 1920, 1080, c.throwRatio), c.want) << c.throwRatio;
  EXPECT_EQ(CountUsableLenses(NewCatalogueProjector(0, 0), 300, 1920, 1080, 1.2), -1);
}

TEST_F(LensTest, FitWidthToLensesMovesToTheNearestLensEnd) {
  InstallTwoLensCatalogue();
  struct Case {
    const char* what;
    bool useLensB, locked, custom;
    double width, distance, want;
  };
  // 500 / 200 = 2.5 lies in lens B's range, while 500 / 300 = 1.667 lies in the gap. From lens A
  // the ratio drops to 1.5 and the width grows to about 333.3; from lens B it rises to 2.0 and the
  // width shrinks to about 250. The factors 0.999999 and 1.000001 put the ratio just inside the
  // range, so rounding cannot push it out again.
  const Case cases[] = {
      {"a lens makes the throw: unchanged", false, false, false, 200, 500, 200},
      {"current lens below with the largest high end", false, false, false, 300, 500, 500 / (1.5 * 0.999999)},
      {"current lens above with the smallest low end", true, false, false, 300, 500, 500 / (2.0 * 1.000001)},
      {"locked lens: unchanged", false, true, false, 300, 500, 300},
      {"custom projector: unchanged", false, false, true, 300, 500, 300},
      {"no distance: unchanged", false, false, false, 300, 0, 300},
  };
  for (const Case& c : cases) {
    BaseObject* op = Projector(c.useLensB ? lensB_ : lensA_, c.locked);
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, c.custom ? 1 : 0);
    EXPECT_NEAR(FitWidthToLenses(op, nullptr, c.width, c.distance), c.want, 1e-9) << c.what;
  }
  // An unknown projector has no valid record: unchanged.
  EXPECT_DOUBLE_EQ(FitWidthToLenses(NewCatalogueProjector(987654, 0), nullptr, 300, 500), 300);
}

TEST_F(LensTest, FittedWidthIsMadeByALensWhenRangesMoveWithTheWidth) {
  // Lens B's ends depend on the image width, so the fit has to iterate.
  InstallTwoLensCatalogue("'2 + 0,5 / SW', '3 + 0,5 / SW', '', ''");
  BaseObject* op = Projector(lensA_);
  const double distance = 1100, width = 300;  // l = 3.67: above every lens
  // At 300 lens B ends at 3 + 0.5 / 3 = 3.167, which asks for a width of about 347.4; but at that
  // width the lens ends at 3.144, so one step falls short. The steps settle near 350, where 1100 /
  // 350 = 3.143 equals 3 + 0.5 / 3.5.
  const double fitted = FitWidthToLenses(op, nullptr, width, distance);
  EXPECT_NE(fitted, width);
  EXPECT_GE(CountUsableLenses(op, fitted, 1920, 1080, distance / fitted), 1);
}

TEST_F(LensTest, LensLossNeedsAValidRecordAndThePreference) {
  InstallTwoLensCatalogue();
  BaseObject* op = Projector(lensA_);
  auto modelRecord = ProjectorGenerator::From(op)->GetModelRecord(op);
  ASSERT_NE(modelRecord, nullptr);
  SetLensLossPreference(false);
  EXPECT_DOUBLE_EQ(LensLossAtThrowRatio(modelRecord.get(), 1.15), 0);
  SetLensLossPreference(true);
  EXPECT_DOUBLE_EQ(LensLossAtThrowRatio(modelRecord.get(), 1.15), 6);  // halfway from 2 % to 10 %
  // Outside the range the loss does not run on: a ratio of 0.5, under the low end 0.8, gets the
  // wide end's 2 %.
  EXPECT_DOUBLE_EQ(LensLossAtThrowRatio(modelRecord.get(), 0.5), 2);
  EXPECT_DOUBLE_EQ(LensLossAtThrowRatio(modelRecord.get(), 1.5), 10);
  EXPECT_DOUBLE_EQ(LensLossAtThrowRatio(nullptr, 1.15), 0);
  // The record is shared and const, so a copy is altered; its loss figures stay, and only the flag
  // can explain the 0.
  ModelRecord invalid = *modelRecord;
  invalid.valid = false;
  EXPECT_DOUBLE_EQ(LensLossAtThrowRatio(&invalid, 1.15), 0);
}

TEST_F(LensTest, IlluminanceSolveReachesTheTarget) {
  IlluminanceSolveInputs inputs;
  inputs.totalLumens = 9000;
  inputs.aspect = 0.5625;
  inputs.throwRatio = 1.2;
  // A width of 400 is 4 m, the area 4 * 4 * 0.5625 = 9 square metres, and 9000 / 9 gives the 1000
  // asked for.
  EXPECT_NEAR(SolveWidthForIlluminance(inputs, 1000), 400, 1e-9);

  // A constant 20 % lens loss: the width at which 80 % of the lumens give the target.
  SetLensLossPreference(true);
  ModelRecord modelRecord;
  modelRecord.valid = true;
  // Equal losses at both ends take the throw ratio out of the sum: 7200 / 562.5 = 12.8, whose root
  // gives a width of about 357.8.
  modelRecord.lossWide = modelRecord.lossTele = 20;
  inputs.modelRecord = &modelRecord;
  EXPECT_NEAR(SolveWidthForIlluminance(inputs, 1000), 100 * std::sqrt(9000 * 0.8 / 562.5), 1e-6);

  inputs.totalLumens = 0;
  // Without light no width reaches the target, and the answer is a tiny positive width instead of
  // 0.
  EXPECT_DOUBLE_EQ(SolveWidthForIlluminance(inputs, 1000), 0.01);
}

}  // namespace
