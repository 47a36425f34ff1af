// Automatic lens and target distance: the lens-choice rule, the lens picked on a catalogue
// projector, the stored target distance, the width fitted to the target and the aim toggle.
#include <gtest/gtest.h>

#include <cmath>

#include "projector/auto_lens.h"
#include "projector/orientation.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector_fixture.h"

using namespace cinema;

namespace {


// Only the id and the two ends are filled in; other fields keep their defaults. The cases below
// pass 0 for an end that has no value, so 0 here means "not given", not a throw ratio of zero.
vellum_core::LensThrowRange Lens(Int32 id, double lo, double hi) {
  vellum_core::LensThrowRange lens;
  lens.lensId = id;
  lens.throwRatioMin = lo;
  lens.throwRatioMax = hi;
  return lens;
}

// The tolerance applies to each axis on its own, not to the distance between the points. The same
// helper compares positions and matrix axes.
void ExpectNearLens(const Vector& actual, const Vector& expected, Float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Runs the choice rule on plain lens lists, with no projector involved. The order of a list
// matters: it settles ties between equal misses and between several fitting lenses.
TEST(AutoLensChoiceRule, FitsMissesAndTies) {
  struct Case {
    const char* name;
    std::vector<vellum_core::LensThrowRange> lenses;
    Float ratio;
    Int32 current;
    // `fitting` is the number of lenses that make the ratio. `chosen` is the lens id left after
    // Chosen() has weighed the current lens; a current id of 0 matches no lens in these lists.
    Int32 fitting, chosen;
  };
  // A fixed lens has a tolerance of 2 %: 2.0 gives 0.04 either way, so 2.03 fits and 2.05 does
  // not. A lens with only a maximum of 2.0 behaves as a fixed one, so 1.97 (0.03 off) fits. The
  // equal misses at 1.5 are 0.5 from both lenses. When nothing fits, the current lens stays even
  // if another is nearer: lens 2 is 2.0 away, lens 1 only 0.8.
  const Case cases[] = {
      {"fixed 2.0 fits 2.03", {Lens(1, 2.0, 2.0), Lens(2, 4, 5)}, 2.03, 2, 1, 1},
      {"fixed 2.0 misses 2.05", {Lens(1, 2.0, 2.0), Lens(2, 4, 5)}, 2.05, 0, 0, 1},
      {"zoom fits its low end", {Lens(1, 1.5, 3.0)}, 1.5, 0, 1, 1},
      {"zoom fits its high end", {Lens(1, 1.5, 3.0)}, 3.0, 0, 1, 1},
      // 1.4 is 0.1 below the zoom, nearer than the fixed 1.25 (0.15 away).
      {"nearest miss", {Lens(2, 1.25, 0), Lens(1, 1.5, 3.0)}, 1.4, 0, 0, 1},
      {"equal misses keep the earlier", {Lens(7, 2.0, 3.0), Lens(8, 1.0, 1.0)}, 1.5, 0, 0, 7},
      {"equal misses, other order", {Lens(8, 1.0, 1.0), Lens(7, 2.0, 3.0)}, 1.5, 0, 0, 8},
      {"own lens stays when nothing fits", {Lens(1, 1.0, 1.2), Lens(2, 4, 5)}, 2.0, 2, 0, 2},
      {"fitting own lens stays", {Lens(1, 1, 3), Lens(2, 1.5, 2.5)}, 2.0, 2, 2, 2},
      {"first fitting replaces a lens that does not fit", {Lens(3, 5, 6), Lens(1, 1, 3), Lens(2, 1.5, 2.5)}, 2.0, 3, 2, 1},
      {"only a maximum", {Lens(4, 0, 2.0)}, 1.97, 0, 1, 4},
      {"no range at all is the last resort", {Lens(5, 0, 0)}, 1.0, 0, 0, 5},
  };
  for (const Case& c : cases) {
    // The current lens goes in twice, once for the choice and once for Chosen(), which needs it to
    // keep the own lens when that is allowed.
    const AutoLensChoice choice = ChooseAutoLens(c.lenses, c.ratio, c.current);
    EXPECT_EQ(choice.fitting, c.fitting) << c.name;
    EXPECT_EQ(choice.Chosen(c.current), c.chosen) << c.name;
  }
}

// The tests differ in the lens the projector starts with and in the wanted ratio.
// InstallTwoLensCatalogue has to run before Projector(), because it provides the lens ids the
// tests pass in.
class AutoLensTest : public projector_test::ProjectorTest {
 protected:
  BaseObject* Projector(Int32 lens, Float ratio) {
    BaseObject* op = NewCatalogueProjector(1, lens);
    op->GetDataInstance()->SetFloat(PROJECTOR_THROW_RATIO, ratio);
    op->GetDataInstance()->SetFloat(PROJECTOR_IMAGE_WIDTH, 300);
    return op;
  }

};

TEST_F(AutoLensTest, PicksTheLensThatMakesTheRatio) {
  InstallTwoLensCatalogue();
  BaseObject* op = Projector(lensA_, 2.5);
  // Fills the cached record while lens A is still set. Without it, the check on the cached record
  // further down could not tell a refreshed record from one resolved for the first time.
  ProjectorGenerator::From(op)->GetModelRecord(op);
  EXPECT_TRUE(AutoPickLens(op, false));
  const BaseContainer* data = op->GetDataInstance();
  EXPECT_EQ(data->GetInt32(PROJECTOR_LENS_ID), lensB_);
  // The number of fitting lenses is stored as a text parameter, not as an integer, so it is read
  // back with GetString.
  EXPECT_EQ(data->GetString(PROJECTOR_LENS_COUNT).ToUtf8(), "1");
  EXPECT_EQ(ProjectorGenerator::From(op)->CachedModelRecord()->lensId, lensB_);  // resolved again
  EXPECT_EQ(ProjectorGenerator::From(op)->PivotUpkeep().pendingLensId, lensB_);  // for the next build
  // The return value tells whether the lens was changed, not whether one fits: on the second call
  // lens B still fits, yet the result is false.
  EXPECT_FALSE(AutoPickLens(op, false));  // already the right one
}

// At ratio 1.8 neither lens fits. The lens is kept and the result is false, but the count is still
// written as "0", which sets this case apart from projectors for which no choice is made at all.
TEST_F(AutoLensTest, OwnLensThatFitsNothingStaysWithCountZero) {
  InstallTwoLensCatalogue();
  BaseObject* op = Projector(lensA_, 1.8);
  EXPECT_FALSE(AutoPickLens(op, false));
  EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_LENS_ID), lensA_);
  EXPECT_EQ(op->GetDataInstance()->GetString(PROJECTOR_LENS_COUNT).ToUtf8(), "0");
}

// At 2.5 lens B would be picked, as the first test shows, so the lock and the custom mode alone
// hold the first two projectors on lens A. The third has a ratio too small to use, the fourth no
// model.
TEST_F(AutoLensTest, NoChoiceForLockedCustomOrUnknownProjectors) {
  InstallTwoLensCatalogue();
  BaseObject* locked = Projector(lensA_, 2.5);
  locked->GetDataInstance()->SetBool(PROJECTOR_LENS_LOCKED, true);
  BaseObject* custom = Projector(lensA_, 2.5);
  custom->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 1);
  BaseObject* zeroRatio = Projector(lensA_, 0.0005);
  BaseObject* noModel = NewCatalogueProjector(0, lensA_);
  for (BaseObject* op : {locked, custom, zeroRatio, noModel}) {
    // A marker no count could produce. Finding it unchanged after the call proves that the count
    // text was not touched, not even rewritten as "0".
    op->GetDataInstance()->SetString(PROJECTOR_LENS_COUNT, String("x"));
    EXPECT_FALSE(AutoPickLens(op, false));
    EXPECT_EQ(op->GetDataInstance()->GetInt32(PROJECTOR_LENS_ID), lensA_);
    EXPECT_EQ(op->GetDataInstance()->GetString(PROJECTOR_LENS_COUNT).ToUtf8(), "x");
  }
}

// Projectors here start with a consistent set of values: width 500 times ratio 1.2 is distance
// 600. A test then moves the target and checks which of the three gives way.
class TargetDistanceTest : public projector_test::ProjectorTest {
 protected:
  // A custom projector (throw range 0.8 to 1.5) at the origin aiming at a target straight ahead.
  BaseObject* Aiming(Int32 mode, Float targetZ) {
    BaseObject* op = NewCustomProjector();
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(PROJECTOR_INPUT_MODE, mode);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 500);
    data->SetFloat(PROJECTOR_THROW_RATIO, 1.2);
    data->SetFloat(PROJECTOR_THROW_DISTANCE, 600);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MIN, 0.8);
    data->SetFloat(PROJECTOR_CUSTOM_THROW_MAX, 1.5);
    // The target goes straight to the generator and the flag marks it as present; storing with
    // false, as later tests do, clears it. Nothing is recomputed here, so the distance stays at
    // 600 until a test calls an update.
    ProjectorGenerator::From(op)->StoreTargetPoint(Vector(0, 0, targetZ), true);
    return op;
  }
};

// In distance mode the ratio is kept and the width follows: 900 / 1.2 = 750. In width mode the
// width is kept and the ratio follows: 900 / 500 = 1.8. That lies above the range's end of 1.5, so
// this update does not clamp; FitToTargetDistance does.
TEST_F(TargetDistanceTest, UpdateFollowsTheDistanceByMode) {
  BaseObject* distanceMode = Aiming(2, 900);
  UpdateTargetDistance(distanceMode);
  const BaseContainer* d = distanceMode->GetDataInstance();
  EXPECT_DOUBLE_EQ(d->GetFloat(PROJECTOR_TARGET_DISTANCE), 900);
  EXPECT_DOUBLE_EQ(d->GetFloat(PROJECTOR_THROW_DISTANCE), 900);
  EXPECT_DOUBLE_EQ(d->GetFloat(PROJECTOR_IMAGE_WIDTH), 750);

  BaseObject* widthMode = Aiming(1, 900);
  UpdateTargetDistance(widthMode);
  EXPECT_DOUBLE_EQ(widthMode->GetDataInstance()->GetFloat(PROJECTOR_THROW_RATIO), 1.8);
  EXPECT_DOUBLE_EQ(widthMode->GetDataInstance()->GetFloat(PROJECTOR_IMAGE_WIDTH), 500);

  BaseObject* tooClose = Aiming(2, 0.0005);
  UpdateTargetDistance(tooClose);
  EXPECT_DOUBLE_EQ(tooClose->GetDataInstance()->GetFloat(PROJECTOR_THROW_DISTANCE), 600);
  // For a target practically at the lens nothing is written: the old throw distance stays and the
  // target distance has no entry at all, rather than a zero.
  EXPECT_FALSE(tooClose->GetDataInstance()->GetData(PROJECTOR_TARGET_DISTANCE));
}

TEST_F(TargetDistanceTest, FitKeepsTheRatioInsideTheLensRange) {
  // 1000 cm at 500 wide would need 2.0; the range stops at 1.5, so the image grows to 666.67.
  BaseObject* op = Aiming(1, 1000);
  FitToTargetDistance(op, nullptr);
  const BaseContainer* data = op->GetDataInstance();
  EXPECT_NEAR(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 1000 / 1.5, 1e-9);
  EXPECT_NEAR(data->GetFloat(PROJECTOR_THROW_RATIO), 1.5, 1e-12);
  EXPECT_DOUBLE_EQ(data->GetFloat(PROJECTOR_THROW_DISTANCE), 1000);

  // Inside the range the width stays.
  BaseObject* inside = Aiming(1, 600);
  // 600 / 500 = 1.2 lies between 0.8 and 1.5, so there is no reason to change the width.
  FitToTargetDistance(inside, nullptr);
  EXPECT_DOUBLE_EQ(inside->GetDataInstance()->GetFloat(PROJECTOR_IMAGE_WIDTH), 500);
  EXPECT_DOUBLE_EQ(inside->GetDataInstance()->GetFloat(PROJECTOR_THROW_RATIO), 1.2);
}

// Each of the three projectors must keep width 500 and distance 600. The first two have a target
// at 1000, which in width mode with aiming on would have widened the image, as the previous test
// shows.
TEST_F(TargetDistanceTest, FitLeavesDistanceModeFreeOrientationAndCloseTargets) {
  BaseObject* distanceMode = Aiming(2, 1000);
  BaseObject* free = Aiming(1, 1000);
  free->GetDataInstance()->SetBool(PROJECTOR_FREE_ORIENTATION, true);
  BaseObject* close = Aiming(1, 0.0005);
  for (BaseObject* op : {distanceMode, free, close}) {
    FitToTargetDistance(op, nullptr);
    EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(PROJECTOR_IMAGE_WIDTH), 500);
    EXPECT_DOUBLE_EQ(op->GetDataInstance()->GetFloat(PROJECTOR_THROW_DISTANCE), 600);
  }
}

TEST_F(TargetDistanceTest, FitWritesPixelSizeAndIlluminanceWithAModel) {
  ModelRecord model;
  model.valid = true;
  model.resolutionH = 1920;
  model.resolutionV = 1200;
  model.ratedLumens = 10000;
  BaseObject* pixel = Aiming(3, 600);
  FitToTargetDistance(pixel, &model);
  // The width is in centimetres and the pixel size in millimetres, hence the factor 10: 5000 mm /
  // 1920 = 2.604 mm. The ratio 600 / 500 = 1.2 is in range, so the width is still 500.
  EXPECT_NEAR(pixel->GetDataInstance()->GetFloat(PROJECTOR_PIXEL_SIZE), 500 * 10 / 1920.0, 1e-12);
  BaseObject* lux = Aiming(4, 600);
  FitToTargetDistance(lux, &model);
  // Lumens per square metre: 5 m wide gives 25 * 1200 / 1920 = 15.625 m², and 10000 / 15.625 = 640
  // lux.
  EXPECT_NEAR(lux->GetDataInstance()->GetFloat(PROJECTOR_ILLUMINANCE), 10000 / (1200.0 / 1920 * 25), 1e-9);
}

TEST_F(TargetDistanceTest, AimOnPlacesTheTargetAndKeepsTheRollAsBanking) {
  BaseObject* op = Aiming(1, 0);
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  // Clears the target, so the one found after the toggle must have been placed by it.
  generator->StoreTargetPoint(Vector(), false);
  generator->StorePivot(Vector(10, 0, 0), true, Vector(0, 0, 50));  // anchored: goes back first
  generator->StoreActiveHandle(2);
  // Throwing along (0.6, 0, -0.8) rolled by 0.3.
  const Vector u(0.6, 0, -0.8);
  vellum_core::AimReference reference;
  const Vector up = ComputeAimSideAxis(u, reference);
  Matrix m = AimMatrixWithRoll(u, up, 0.3);
  // This position is meant to be lost: the anchored pivot takes the projector back to (10, 0, 0)
  // before the new target is measured from there.
  m.off = Vector(40, 30, 20);
  op->SetMl(m);
  generator->SetLensFrame(Matrix());  // the lens throws along the object's -Z
  op->GetDataInstance()->SetBool(PROJECTOR_FREE_ORIENTATION, false);

  ReorientOnAimToggle(op, false);
  EXPECT_EQ(generator->GetActiveHandle(), 0);
  EXPECT_FALSE(generator->IsPivotAnchored());
  ExpectNearLens(ComputeGlobalMatrix(op).off, Vector(10, 0, 0), 1e-12);
  ASSERT_TRUE(generator->HasTargetPoint());
  // The direction has length 1, so the target lies exactly one throw away: (10, 0, 0) + 600 *
  // (0.6, 0, -0.8) = (370, 0, -480).
  ExpectNearLens(generator->GetStoredTargetPoint(), Vector(10, 0, 0) + u * (500 * 1.2), 1e-9);
  EXPECT_NEAR(op->GetDataInstance()->GetFloat(PROJECTOR_BANKING), 0.3, 1e-12);
  EXPECT_TRUE(ReadAimReference(op->GetDataInstance()).valid);
  StoredPivotState stored;
  // The state is read from the container as well as from the generator, because the two are
  // separate stores and must agree after the toggle.
  ASSERT_TRUE(ReadPivotState(op->GetDataInstance(), stored));
  EXPECT_TRUE(stored.hasTarget);
  EXPECT_FALSE(stored.hasAnchor);
}

// No SetLensFrame call is made here, unlike in the test above. That is what turns the throw
// direction from the object's -Z to its +Z.
TEST_F(TargetDistanceTest, BeforeTheFirstBuildTheLensThrowsAlongPlusZ) {
  BaseObject* free = Aiming(1, 600);
  Matrix m = HPBToMatrix(Vector(0.4, -0.3, 0.2));
  m.off = Vector(5, 6, 7);
  free->SetMl(m);
  ReorientOnAimToggle(free, true);
  ExpectNearLens(free->GetMl().v1, m.v1, 1e-9);  // nothing turns
  ExpectNearLens(free->GetMl().v3, m.v3, 1e-9);

  BaseObject* aiming = Aiming(1, 0);
  ProjectorGenerator::From(aiming)->StoreTargetPoint(Vector(), false);
  aiming->SetMl(m);
  ReorientOnAimToggle(aiming, false);
  ExpectNearLens(ProjectorGenerator::From(aiming)->GetStoredTargetPoint(), m.off + m.v3.GetNormalized() * 600, 1e-9);
  // The third angle given to HPBToMatrix, the bank, comes back as the banking parameter.
  EXPECT_NEAR(aiming->GetDataInstance()->GetFloat(PROJECTOR_BANKING), 0.2, 1e-9);
}

TEST_F(TargetDistanceTest, FreeOrientationKeepsTheLensPointing) {
  BaseObject* op = Aiming(1, 600);
  BaseObject* parent = BaseObject::Alloc(Onull);
  objects_.insert(objects_.begin(), parent);  // freed first, with the projector as its child
  // The parent is rotated so that local and global axes differ; a toggle that mixed up the two
  // would turn the lens and fail.
  parent->SetMl(HPBToMatrix(Vector(0.5, 0.1, -0.2)));
  op->InsertUnder(parent);
  op->SetMl(HPBToMatrix(Vector(-0.2, 0.3, 0.4)));
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  Matrix lensFrame = HPBToMatrix(Vector(0.1, -0.05, 0));
  lensFrame.off = Vector(0, -10, 40);
  generator->SetLensFrame(lensFrame);
  // The lens orientation before the toggle: the object's global rotation times the tilted lens
  // frame. The frame's offset goes along in the product, but only the axes are compared.
  const Matrix lens = RotationPart(ComputeGlobalMatrix(op)) * lensFrame;

  ReorientOnAimToggle(op, true);
  // After the toggle the lens is taken to look straight along the object's -Z. The object itself
  // must therefore have absorbed the tilt of the old lens frame for these axes to match.
  const Matrix now = RotationPart(ComputeGlobalMatrix(op)) * LookAtMatrix(Vector(0, 0, -1), Vector(0, 1, 0));
  ExpectNearLens(now.v1, lens.v1, 1e-9);
  ExpectNearLens(now.v2, lens.v2, 1e-9);
  ExpectNearLens(now.v3, lens.v3, 1e-9);
  EXPECT_TRUE(generator->AimState().orientationCached);
  op->Remove();
}

}  // namespace
