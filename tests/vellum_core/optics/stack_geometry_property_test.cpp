// Randomised properties of the lens-shift searches over convex and concave envelopes with 0, 2 and
// 4 slot offsets: a shift reported as fitting passes the strict fit, a request that fits comes back
// unchanged, the nearest shift is no farther than any fitting sample, and every search stays
// within its fixed budget of rectangle tests.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "optics/stack_geometry.h"

namespace vellum_core {
namespace {

using Polygon = std::vector<Point2>;
constexpr double kPi = 3.14159265358979323846;

struct Scenario {
  Polygon polygon;
  Polygon offsets;
  double hw = 0.5;
  double hh = 0.28;
  bool convex = false;
  std::string Describe() const {
    std::ostringstream text;
    text.precision(17);
    text << (convex ? "convex" : "concave") << " n=" << polygon.size() << " offsets=" << offsets.size() << " hw=" << hw
         << " hh=" << hh << " polygon:";
    for (const Point2& p : polygon) text << " (" << p.x << "," << p.y << ")";
    text << " offsets:";
    for (const Point2& p : offsets) text << " (" << p.x << "," << p.y << ")";
    return text.str();
  }
};

// Points on an ellipse at sorted angles are in convex position; random radii make a star that is
// almost always concave. Either orientation.
Scenario MakeScenario(std::mt19937& random, bool convex, int offsetCount) {
  std::uniform_real_distribution<double> unit(0, 1);
  Scenario s;
  s.convex = convex;
  const int n = 5 + static_cast<int>(unit(random) * 8);
  std::vector<double> angles;
  for (int i = 0; i < n; ++i) angles.push_back(2 * kPi * (i + 0.2 + 0.6 * unit(random)) / n);
  const double rx = 0.6 + unit(random) * 0.9;
  const double ry = 0.4 + unit(random) * 0.8;
  const double cx = (unit(random) - 0.5) * 0.2;
  const double cy = (unit(random) - 0.5) * 0.2;
  for (double a : angles) {
    const double r = convex ? 1.0 : 0.35 + 0.65 * unit(random);
    s.polygon.push_back({cx + rx * r * std::cos(a), cy + ry * r * std::sin(a)});
  }
  if (unit(random) < 0.5) std::reverse(s.polygon.begin(), s.polygon.end());
  s.convex = HasConvexEnvelope(s.polygon);

  const double aspects[] = {0.5625, 0.75, 0.4};
  s.hw = 0.5 * (0.4 + 0.6 * unit(random));
  s.hh = s.hw * aspects[static_cast<int>(unit(random) * 3) % 3];
  if (offsetCount > 0) {
    StackGrid grid;
    grid.enabled = true;
    grid.rows = offsetCount == 4 ? 2 : 1;
    grid.columns = 2;
    grid.rowPitch = 40 * unit(random);
    grid.columnPitch = 60 * unit(random);
    grid.SlotShiftOffsets(100, s.offsets);
  }
  return s;
}

// Rectangle tests one "every slot fits" evaluation may make.
uint64_t PerEvaluation(const Scenario& s) { return 1 + s.offsets.size(); }

uint64_t NearestBudget(const Scenario& s) {
  const uint64_t segments = PerEvaluation(s) * s.polygon.size() * 8;
  const uint64_t candidates = segments + segments * (segments - 1) / 2;
  return candidates * (1 + 8 + 64 + 1) * PerEvaluation(s);  // boundary test, 8 + 64 nudges, strict test
}

uint64_t AnyBudget(const Scenario& s) { return (1 + 48 * 48 + 1) * PerEvaluation(s); }

uint64_t ReachableBudget(const Scenario& s) {
  return PerEvaluation(s) + NearestBudget(s) + AnyBudget(s) + (2 + 20) * PerEvaluation(s);
}

uint64_t OnAxisBudget(const Scenario& s) {
  const uint64_t reach = 1 + 24;
  return PerEvaluation(s) * (1 + 48 * 48 + reach + 40 * 2 * (1 + reach) + 1 + 24) + NearestBudget(s);
}

TEST(ShiftReachProperties, SearchesOnRandomEnvelopes) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> unit(0, 1);
  int fittingRequests = 0, searchedRequests = 0, convexCases = 0, concaveCases = 0;
  for (int round = 0; round < 240; ++round) {
    const bool convex = round % 2 == 0;
    const int offsetCount = (round / 2) % 3 == 0 ? 0 : ((round / 2) % 3 == 1 ? 2 : 4);
    const Scenario s = MakeScenario(random, convex, offsetCount);
    (s.convex ? convexCases : concaveCases)++;
    const Polygon* offsets = s.offsets.empty() ? nullptr : &s.offsets;
    SCOPED_TRACE(s.Describe());

    std::vector<Point2> samples;
    SampleFeasibleShifts(BuildShiftBox(s.hw, s.hh, s.polygon, 0, offsets), s.hw, s.hh, s.polygon, 0, offsets, samples);

    double anyX = 0, anyY = 0;
    uint64_t before = ShiftRectangleTests();
    const bool anyFits = FindAnyFeasibleShift(s.hw, s.hh, s.polygon, 0, offsets, anyX, anyY);
    EXPECT_LE(ShiftRectangleTests() - before, AnyBudget(s));
    if (anyFits) {
      EXPECT_TRUE(ShiftFitsEnvelope(anyX, anyY, s.hw, s.hh, s.polygon, 0, offsets));
    }
    if (!samples.empty()) {
      EXPECT_TRUE(anyFits);
    }

    for (int r = 0; r < 6; ++r) {
      // Half the requests near a fitting sample, half anywhere.
      Point2 q{(unit(random) - 0.5) * 3, (unit(random) - 0.5) * 3};
      if (r % 2 == 0 && !samples.empty()) {
        const Point2& base = samples[static_cast<size_t>(unit(random) * samples.size()) % samples.size()];
        q = {base.x + (unit(random) - 0.5) * 0.02, base.y + (unit(random) - 0.5) * 0.02};
      }
      const bool requestFits = ShiftFitsEnvelope(q.x, q.y, s.hw, s.hh, s.polygon, 0, offsets);
      (requestFits ? fittingRequests : searchedRequests)++;

      double x = 0, y = 0;
      before = ShiftRectangleTests();
      const bool found = FindReachableShift(q.x, q.y, s.hw, s.hh, s.polygon, 0, offsets, x, y);
      EXPECT_LE(ShiftRectangleTests() - before, ReachableBudget(s));
      if (requestFits) {
        ASSERT_TRUE(found);
        EXPECT_EQ(x, q.x);
        EXPECT_EQ(y, q.y);
      }
      // The sampled search may miss a sliver that the exact one finds, never the reverse.
      if (anyFits) {
        EXPECT_TRUE(found) << "request " << q.x << " " << q.y;
      }
      if (found) {
        EXPECT_TRUE(ShiftFitsEnvelope(x, y, s.hw, s.hh, s.polygon, 0, offsets)) << "request " << q.x << " " << q.y;
        // Nearest: no fitting sample is nearer (beyond the nudges and the 1e-7 step inward).
        const double distance = std::hypot(x - q.x, y - q.y);
        for (const Point2& sample : samples) {
          ASSERT_LE(distance, std::hypot(sample.x - q.x, sample.y - q.y) + 1e-6)
              << "request " << q.x << " " << q.y << " answer " << x << " " << y;
        }
      }

      before = ShiftRectangleTests();
      const bool nearestFound = FindNearestFeasibleShift(q.x, q.y, s.hw, s.hh, s.polygon, 0, offsets, x, y);
      EXPECT_LE(ShiftRectangleTests() - before, NearestBudget(s));
      if (nearestFound) {
        EXPECT_TRUE(ShiftFitsEnvelope(x, y, s.hw, s.hh, s.polygon, 0, offsets));
      }

      for (bool axisIsX : {true, false}) {
        const double edited = axisIsX ? q.x : q.y;
        const double other = axisIsX ? q.y : q.x;
        before = ShiftRectangleTests();
        const bool onAxis = FindReachableShiftOnAxis(axisIsX, edited, other, s.hw, s.hh, s.polygon, 0, offsets, x, y);
        EXPECT_LE(ShiftRectangleTests() - before, OnAxisBudget(s));
        if (requestFits) {
          ASSERT_TRUE(onAxis);
          EXPECT_EQ(x, q.x);
          EXPECT_EQ(y, q.y);
        }
        if (onAxis) {
          EXPECT_TRUE(ShiftFitsEnvelope(x, y, s.hw, s.hh, s.polygon, 0, offsets));
        }
      }
    }
  }
  // The generator really covers both kinds of envelope and both kinds of request.
  EXPECT_GT(convexCases, 60);
  EXPECT_GT(concaveCases, 80);
  EXPECT_GT(fittingRequests, 100);
  EXPECT_GT(searchedRequests, 100);
}

// The searches answer fit questions from an index of the envelope built once per call; its answers
// must be those of the plain rectangle test, also for corners placed exactly on vertices and edges.
TEST(ShiftReachProperties, IndexedFitAgreesWithThePlainRectangleTest) {
  std::mt19937 random(4242);
  std::uniform_real_distribution<double> unit(0, 1);
  int fitting = 0;
  for (int round = 0; round < 120; ++round) {
    const Scenario s = MakeScenario(random, round % 2 == 0, 0);
    SCOPED_TRACE(s.Describe());
    std::vector<Point2> centres;
    for (int i = 0; i < 200; ++i) centres.push_back({(unit(random) - 0.5) * 2, (unit(random) - 0.5) * 2});
    for (size_t i = 0; i < s.polygon.size(); ++i) {
      const Point2& v = s.polygon[i];
      const Point2& next = s.polygon[(i + 1) % s.polygon.size()];
      const Point2 mid{(v.x + next.x) / 2, (v.y + next.y) / 2};
      for (const Point2& p : {v, mid}) {
        for (double sx : {-1.0, 1.0}) {
          for (double sy : {-1.0, 1.0}) centres.push_back({p.x + sx * s.hw, p.y + sy * s.hh});
        }
      }
    }
    for (const Point2& c : centres) {
      const bool plain = ImageRectInsideCircle(s.polygon, false, c.x, c.y, s.hw, s.hh);
      ASSERT_EQ(ShiftFitsEnvelope(c.x, c.y, s.hw, s.hh, s.polygon, 0, nullptr), plain) << c.x << " " << c.y;
      fitting += plain ? 1 : 0;
    }
  }
  EXPECT_GT(fitting, 500);
}

TEST(ShiftReachProperties, LayoutSlotsEitherUseTheirNeededShiftOrAFittingOne) {
  std::mt19937 random(77);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 60; ++round) {
    const Scenario s = MakeScenario(random, round % 2 == 0, 0);
    ShiftEnvelope envelope;
    envelope.points = s.polygon;
    envelope.referenceWidth = 2 * s.hw;
    envelope.aspect = s.hh / s.hw;
    StackGrid grid;
    grid.enabled = true;
    grid.rows = 1 + static_cast<int>(unit(random) * 3);
    grid.columns = 1 + static_cast<int>(unit(random) * 3);
    grid.rowPitch = 50 * unit(random);
    grid.columnPitch = 80 * unit(random);
    const std::vector<StackSlot> slots = StackingLayout(grid, 100, 0.1 * (unit(random) - 0.5), 0, envelope, false);
    ASSERT_EQ(slots.size(), grid.IsStacked() ? static_cast<size_t>(grid.rows * grid.columns) : 1u);
    for (const StackSlot& slot : slots) {
      if (slot.HasResidual()) {
        EXPECT_TRUE(ShiftFitsEnvelope(slot.shiftX, slot.shiftY, ShiftEnvelope::HalfWidth(envelope),
                                      ShiftEnvelope::HalfHeight(envelope), envelope.points, 0, nullptr))
            << s.Describe();
      }
    }
    // The grid fits exactly when some base shift makes every slot use its needed shift.
    if (grid.IsStacked() && grid.FitsEnvelope(100, envelope)) {
      std::vector<Point2> offsets;
      grid.SlotShiftOffsets(100, offsets);
      double bx = 0, by = 0;
      ASSERT_TRUE(FindAnyFeasibleShift(ShiftEnvelope::HalfWidth(envelope), ShiftEnvelope::HalfHeight(envelope),
                                       envelope.points, 0, &offsets, bx, by));
      for (const StackSlot& slot : StackingLayout(grid, 100, bx, by, envelope, false)) {
        EXPECT_FALSE(slot.HasResidual()) << s.Describe();
      }
    }
  }
}

}  // namespace
}  // namespace vellum_core
