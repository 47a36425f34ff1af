// Lens-fit rule, lens counts, fitting a width to the lenses, light loss and the illuminance solve.
#include "optics/lens_fitting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellum_core {
namespace {

TEST(LensFitting, FitRuleAcceptsZoomRangesAndFixedLensesWithinTwoPercent) {
  struct Case {
    LensThrowRange lens;
    double throwRatio;
    bool makes;
  };
  const Case cases[] = {
      {{1, 0.8, 1.5, 0}, 0.8, true},  {{1, 0.8, 1.5, 0}, 1.5, true},   {{1, 0.8, 1.5, 0}, 1.51, false},
      {{1, 1.2, 1.2, 0}, 1.21, true}, {{1, 1.2, 1.2, 0}, 1.23, false}, {{1, 1.2, 0, 0}, 1.19, true},
      {{1, 0, 2.0, 0}, 2.03, true},   {{1, 0, 2.0, 0}, 2.05, false},   {{1, 0, 0, 0}, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LensMakesThrowRatio(c.lens, c.throwRatio), c.makes)
        << c.lens.throwRatioMin << "-" << c.lens.throwRatioMax << " at " << c.throwRatio;
  }
  EXPECT_EQ(CountUsableLenses({{1, 0.8, 1.5, 0}, {2, 1.2, 1.2, 0}, {3, 2, 3, 0}}, 1.21), 2);
  EXPECT_EQ(CountUsableLenses({}, 1.21), -1);
}

// Candidates whose ranges do not depend on the width.
LensCandidateSource Fixed(std::vector<LensThrowRange> candidates) {
  return [candidates](double, std::vector<LensThrowRange>& out) {
    out = candidates;
    return true;
  };
}

TEST(LensFitting, FitWidthToLensesCases) {
  const LensThrowRange shortZoom{1, 0.8, 1.5, 0};
  const LensThrowRange midZoom{2, 1.6, 3.0, 0};
  const LensThrowRange longZoom{2, 2.0, 3.0, 0};
  const LensThrowRange fixed{3, 1.2, 1.2, 0};
  struct Case {
    const char* name;
    std::vector<LensThrowRange> candidates;
    int32_t current;
    double width, distance, expected;
  };
  const Case cases[] = {
      {"a lens makes it", {shortZoom, midZoom}, 1, 300, 500, 300},
      {"current lens below, largest high end", {shortZoom, longZoom}, 1, 300, 500, 500 / (1.5 * 0.999999)},
      {"current lens above, smallest low end", {shortZoom, longZoom}, 2, 300, 500, 500 / (2.0 * 1.000001)},
      {"tie goes to the lens below", {shortZoom, longZoom}, 99, 200, 350, 350 / (1.5 * 0.999999)},
      {"fixed lens within 2 %", {fixed}, 3, 100, 121, 100},
      {"only lenses above", {longZoom}, 99, 400, 400, 400 / (2.0 * 1.000001)},
      {"no width", {shortZoom}, 1, 0.001, 500, 0.001},
      {"no distance", {shortZoom}, 1, 300, 0, 300},
      {"no usable candidate", {{5, 0, 0, 0}}, 5, 300, 900, 300},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(FitWidthToLenses(c.width, c.distance, c.current, Fixed(c.candidates)), c.expected) << c.name;
  }
  EXPECT_EQ(FitWidthToLenses(300, 900, 1, [](double, std::vector<LensThrowRange>&) { return false; }), 300);
}

TEST(LensFitting, WidthIsRefinedWhileFormulaRangesMoveAndStopsAfterSixRounds) {
  // The lens's tele end grows with the width: the fit converges on width = distance / end.
  int calls = 0;
  auto moving = [&calls](double widthCm, std::vector<LensThrowRange>& out) {
    ++calls;
    out = {{1, 0.5, 1.0 + widthCm / 10000.0, 0}};
    return true;
  };
  const double width = FitWidthToLenses(300, 600, 1, moving);
  const double end = 1.0 + width / 10000.0;
  EXPECT_NEAR(width, 600 / (end * 0.999999), 1e-3);
  EXPECT_LE(calls, 6);

  // A range that never settles still ends after six widths.
  calls = 0;
  auto jumpy = [&calls](double widthCm, std::vector<LensThrowRange>& out) {
    ++calls;
    out = {{1, 0.5, calls % 2 ? 1.0 : 1.2, 0}};
    return true;
  };
  FitWidthToLenses(300, 600, 1, jumpy);
  EXPECT_EQ(calls, 6);

  // The chosen lens missing at a later width: the given width.
  auto vanishing = [&calls](double, std::vector<LensThrowRange>& out) {
    out = {{calls++ == 0 ? 1 : 2, 0.5, 1.0 + calls * 0.1, 0}};
    return true;
  };
  calls = 0;
  EXPECT_EQ(FitWidthToLenses(300, 600, 1, vanishing), 300);
}

TEST(LensFitting, LensLossFollowsTheZoomBetweenItsEnds) {
  LensLossProfile p;
  p.applies = true;
  p.lossWide = 10;
  p.lossTele = 30;
  p.throwRatioMin = 1;
  p.throwRatioMax = 2;
  EXPECT_EQ(LensLossAtThrowRatio(p, 0.5), 10);
  EXPECT_EQ(LensLossAtThrowRatio(p, 2.5), 30);
  EXPECT_DOUBLE_EQ(LensLossAtThrowRatio(p, 1.25), 15);
  p.lossTele = -1;
  EXPECT_EQ(LensLossAtThrowRatio(p, 1.9), 10);
  p.lossWide = -1;
  EXPECT_EQ(LensLossAtThrowRatio(p, 1.9), 0);
  p.lossWide = 10;
  p.lossTele = 30;
  p.applies = false;
  EXPECT_EQ(LensLossAtThrowRatio(p, 1.5), 0);
}

TEST(LensFitting, IlluminanceSolve) {
  IlluminanceSolveInputs in;
  in.totalLumens = 9000;
  in.aspect = 0.5625;
  EXPECT_DOUBLE_EQ(SolveWidthForIlluminance(in, 1000), 400);

  // A constant 19 % loss: 9000 x 0.81 lumens on screen.
  in.loss.applies = true;
  in.loss.lossWide = 19;
  in.throwRatio = 1.2;
  EXPECT_NEAR(SolveWidthForIlluminance(in, 1000), 360, 1e-9);

  // With an aim distance the loss moves with the width; the solve settles on a consistent width.
  in.loss.lossWide = 0;
  in.loss.lossTele = 50;
  in.loss.throwRatioMin = 1;
  in.loss.throwRatioMax = 3;
  in.aimDistanceCm = 800;
  // Eight rounds bring it within half a centimetre of the self-consistent width without settling.
  const double width = SolveWidthForIlluminance(in, 1000);
  const double loss = LensLossAtThrowRatio(in.loss, 800 / width);
  const double consistent = 100 * std::sqrt(9000 * (1 - loss / 100) / 562.5);
  EXPECT_NEAR(width, consistent, 0.5);
  EXPECT_GT(std::fabs(width - consistent), 1e-4);
  EXPECT_LT(width, 400);

  in.totalLumens = 0;
  EXPECT_EQ(SolveWidthForIlluminance(in, 1000), 0.01);
}

}  // namespace
}  // namespace vellum_core
