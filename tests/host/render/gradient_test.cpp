// The host's gradient (1000481) at its edges: sampling stays inside the knot list for any list (one
// knot, knots at one position, knots or positions that are not numbers), and its stream refuses knots
// that are not finite and more knots than its bound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "host_control.h"

using namespace cinema;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Red, green and blue each fill a channel of their own, so a sampled colour shows which knots went
// into it: an even mix of blue and white is (0.5, 0.5, 1).
const Vector kRed(1, 0, 0), kGreen(0, 1, 0), kBlue(0, 0, 1), kWhite(1, 1, 1);

// The default brightness of 1 and bias of 0.5 are what the expected colours count on: with them, a
// sample midway between two knots is the plain mean of their colours.
GradientKnot Knot(double pos, const Vector& col, double brightness = 1, double bias = 0.5) {
  GradientKnot knot;
  knot.pos = pos;
  knot.col = col;
  knot.brightness = brightness;
  knot.bias = bias;
  return knot;
}

// A gradient of `knots` in this list order.
Gradient Of(const std::vector<GradientKnot>& knots) {
  Gradient gradient;
  // Insertion follows the vector, because the order of knots at one position decides which of them
  // a sample uses.
  for (const GradientKnot& knot : knots) gradient.InsertKnot(knot);
  gradient.SetData(GRADIENT_MODE, GeData(GRADIENTMODE_COLOR));
  return gradient;
}

class GradientEdges : public ::testing::Test {
 protected:
  // Every test starts from a reset host, so nothing set up by an earlier one carries over.
  void SetUp() override { cinema_test::Host::Reset(); }
  CustomDataTypeClass* Type() const { return FindCustomDataTypeClass(CUSTOMDATATYPE_GRADIENT); }
};

TEST_F(GradientEdges, SamplingStaysInsideAnyKnotList) {
  // A NaN position samples the first knot, and an infinite one the end on its side. A knot with
  // any value that is not finite is passed over: with a NaN bias on the green knot at 0, only red
  // at 1 is left, so 0.5 gives red. If no usable knot remains, the result is a default Vector.
  const struct {
    const char* what;
    std::vector<GradientKnot> knots;
    double t;
    Vector expected;
  } cases[] = {
      {"one knot, before it", {Knot(0.5, kRed)}, 0.25, kRed},
      {"one knot, past it", {Knot(0.5, kRed)}, 0.75, kRed},
      {"one knot, t NaN", {Knot(0.5, kRed)}, kNaN, kRed},
      {"two knots, t NaN", {Knot(0, kRed), Knot(1, kBlue)}, kNaN, kRed},
      {"two knots, t infinite", {Knot(0, kRed), Knot(1, kBlue)}, kInf, kBlue},
      {"two knots, t minus infinite", {Knot(0, kRed), Knot(1, kBlue)}, -kInf, kRed},
      {"one position, at it", {Knot(0.5, kGreen), Knot(0.5, kBlue)}, 0.5, kGreen},
      {"one position, past it", {Knot(0.5, kGreen), Knot(0.5, kBlue)}, 0.75, kBlue},
      {"one position inside, at it", {Knot(0, kRed), Knot(0.5, kGreen), Knot(0.5, kBlue), Knot(1, kWhite)}, 0.5, kGreen},
      {"one position inside, past it",
       {Knot(0, kRed), Knot(0.5, kGreen), Knot(0.5, kBlue), Knot(1, kWhite)}, 0.75, (kBlue + kWhite) * 0.5},
      {"only a knot at NaN", {Knot(kNaN, kRed)}, 0.5, Vector()},
      {"a knot at NaN after one", {Knot(0.5, kGreen), Knot(kNaN, kRed)}, 0.75, kGreen},
      {"a knot at NaN before one", {Knot(kNaN, kRed), Knot(0.5, kGreen)}, 0.25, kGreen},
      {"a knot at infinity", {Knot(0, kGreen), Knot(kInf, kRed)}, 0.75, kGreen},
      {"a colour that is not a number", {Knot(0, kGreen), Knot(1, Vector(kNaN, 0, 0))}, 0.5, kGreen},
      {"an infinite brightness", {Knot(0, kGreen), Knot(1, kRed, kInf)}, 0.5, kGreen},
      {"a bias that is not a number", {Knot(0, kGreen, 1, kNaN), Knot(1, kRed)}, 0.5, kRed},
  };
  for (const auto& c : cases) {
    Gradient gradient = Of(c.knots);
    ASSERT_TRUE(gradient.InitRender(InitRenderStruct()));
    const Vector v = gradient.CalcGradientPixel(c.t);
    // A NaN that leaked into the sample fails here too, since no comparison with NaN holds.
    EXPECT_NEAR(v.x, c.expected.x, 1e-12) << c.what;
    EXPECT_NEAR(v.y, c.expected.y, 1e-12) << c.what;
    EXPECT_NEAR(v.z, c.expected.z, 1e-12) << c.what;
    // Checked after sampling: unusable knots are ignored for the colour but must not be removed
    // from the gradient.
    EXPECT_EQ(gradient.GetKnotCount(), static_cast<Int32>(c.knots.size())) << c.what << ": the list keeps every knot";
  }
}

// Knots at one position keep their list order however many there are: with 38 knots at 0.5 (black
// first, then greys growing lighter) between a red and a white end, whichever end is listed first,
// 0.5 samples the first of them listed (black) and the segment past it starts at the last (the
// lightest grey).
TEST_F(GradientEdges, ManyKnotsAtOnePositionKeepTheirListOrder) {
  // A sort that is not stable may keep a short run of equal positions in order by chance; a long
  // run makes a swap far more likely to show.
  constexpr int kAtMiddle = 38;
  const Vector lightest = kWhite * (static_cast<double>(kAtMiddle - 1) / kAtMiddle);
  std::vector<GradientKnot> middle;
  // The grey level encodes the list index, k / 38, so a sample taken from the wrong knot has a
  // visibly different value.
  for (int k = 0; k < kAtMiddle; ++k) middle.push_back(Knot(0.5, kWhite * (static_cast<double>(k) / kAtMiddle)));
  const struct {
    const char* what;
    std::vector<GradientKnot> before, after;
  } orders[] = {
      {"ends listed in order", {Knot(0, kRed)}, {Knot(1, kWhite)}},
      {"ends listed reversed", {Knot(1, kWhite)}, {Knot(0, kRed)}},
      {"both ends listed first", {Knot(1, kWhite), Knot(0, kRed)}, {}},
      {"both ends listed last", {}, {Knot(0, kRed), Knot(1, kWhite)}},
  };
  // At 0.75 the sample is midway between the last grey, 37/38, and white: 75/76 in each channel. A
  // segment starting at the black knot would give 0.5 instead.
  const struct {
    double t;
    Vector expected;
  } samples[] = {
      {0.25, kRed * 0.5},
      {0.5, Vector(0, 0, 0)},
      {0.75, (lightest + kWhite) * 0.5},
  };
  for (const auto& order : orders) {
    std::vector<GradientKnot> knots = order.before;
    knots.insert(knots.end(), middle.begin(), middle.end());
    knots.insert(knots.end(), order.after.begin(), order.after.end());
    Gradient gradient = Of(knots);
    ASSERT_EQ(gradient.GetKnotCount(), kAtMiddle + 2);
    ASSERT_TRUE(gradient.InitRender(InitRenderStruct()));
    for (const auto& sample : samples) {
      const Vector v = gradient.CalcGradientPixel(sample.t);
      EXPECT_NEAR(v.x, sample.expected.x, 1e-12) << order.what << " at " << sample.t;
      EXPECT_NEAR(v.y, sample.expected.y, 1e-12) << order.what << " at " << sample.t;
      EXPECT_NEAR(v.z, sample.expected.z, 1e-12) << order.what << " at " << sample.t;
    }
  }
}

TEST_F(GradientEdges, StreamsWithAKnotThatIsNotFiniteAreRefused) {
  const struct {
    const char* what;
    GradientKnot knot;
  } cases[] = {
      {"position NaN", Knot(kNaN, kRed)},
      {"position infinite", Knot(kInf, kRed)},
      {"colour NaN", Knot(0.5, Vector(0, kNaN, 0))},
      {"colour infinite", Knot(0.5, Vector(0, 0, -kInf))},
      {"brightness infinite", Knot(0.5, kRed, kInf)},
      {"bias NaN", Knot(0.5, kRed, 1, kNaN)},
  };
  // Shares no knot with the streams below, so a refused read that had already changed its target
  // would no longer compare equal.
  const Gradient kept = Of({Knot(0, kBlue), Knot(1, kWhite)});
  for (const auto& c : cases) {
    HyperFile out;
    // The first knot is valid, so the refusal has to come from checking the knots after it as
    // well.
    const Gradient bad = Of({Knot(0, kGreen), c.knot});
    // Writing accepts the bad knot; only reading turns it away.
    ASSERT_TRUE(Type()->WriteData(&bad, &out)) << c.what;
    HyperFile in(out.GetBytes());
    Gradient read = kept;
    EXPECT_FALSE(Type()->ReadData(&read, &in, 0)) << c.what;
    EXPECT_TRUE(read == kept) << c.what;
  }
  HyperFile out;
  // The counterpart that must pass: brightness 2 and bias 0.25 differ from the defaults, so a
  // stream that dropped either would not compare equal.
  const Gradient good = Of({Knot(0, kGreen), Knot(0.5, kRed, 2, 0.25)});
  ASSERT_TRUE(Type()->WriteData(&good, &out));
  HyperFile in(out.GetBytes());
  Gradient read = kept;
  ASSERT_TRUE(Type()->ReadData(&read, &in, 0));
  EXPECT_TRUE(read == good);
}

TEST_F(GradientEdges, StreamsOfMoreKnotsThanTheBoundAreRefused) {
  // Whole knots, every one readable: only their number decides.
  std::vector<GradientKnot> knots;
  // Positions run from 0 to just below 1, so all differ and the extra knot at 1 comes last.
  for (Int32 i = 0; i < kGradientMaxKnots; ++i) knots.push_back(Knot(static_cast<double>(i) / kGradientMaxKnots, kRed));
  // Built before the extra knot is added, so the two gradients differ by exactly that one.
  const Gradient atBound = Of(knots);
  knots.push_back(Knot(1, kBlue));
  const Gradient pastBound = Of(knots);
  const Gradient kept = Of({Knot(0, kBlue)});

  HyperFile past;
  ASSERT_TRUE(Type()->WriteData(&pastBound, &past));
  HyperFile pastIn(past.GetBytes());
  Gradient read = kept;
  EXPECT_FALSE(Type()->ReadData(&read, &pastIn, 0));
  EXPECT_TRUE(read == kept);

  HyperFile at;
  ASSERT_TRUE(Type()->WriteData(&atBound, &at));
  HyperFile atIn(at.GetBytes());
  // Reads into the gradient that still holds the kept knot; the exact count below shows that a
  // successful read replaces the old list and does not append to it.
  ASSERT_TRUE(Type()->ReadData(&read, &atIn, 0));
  EXPECT_EQ(read.GetKnotCount(), kGradientMaxKnots);
  EXPECT_TRUE(read == atBound);
}

}  // namespace
