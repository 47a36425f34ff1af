// Prepared light sources: the documented points, edge cases at the lens, singular frames, and a
// randomised comparison against the per-call arithmetic that inverts the matrix on every point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "lux_source_fixture.h"
#include "optics/illuminance.h"

namespace vellum_core {
namespace {

// The per-call form, step by step: inverse on every call, divisions per point. `margin` gets the
// smallest relative distance of the point to an image border (for deciding which points are too
// close to a border to expect the same coverage from rounding-different arithmetic).
bool PerCallLux(const LuxSource& s, const Vec3& point, double& lux, double& margin) {
  // Both outputs are set before the first early return, so a rejected point reports 0 lux and a
  // margin of 1. That margin keeps it in the randomised comparison instead of having it skipped as
  // a border point.
  lux = 0;
  margin = 1;
  // Written as negated comparisons so that not-a-number values are rejected too; a plain "<= 0"
  // test would let them through.
  if (!(s.width > 0) || !(s.aspect > 0) || !(s.referenceDistance > 0)) return false;
  const Vec3 p = s.matrix.Inverse().TransformPoint(point);
  // Lit points lie at negative z in the lens frame. A z of exactly -1e-6 is still rejected.
  if (!(p.z < -1e-6)) return false;
  const double d = -p.z;
  double cx = 0, cy = 0;
  // The image centre drifts off the axis in proportion to depth. With shiftH 0.5, width 2,
  // referenceWidth 1 and throwDistance 4, cx is -1 at depth 4 and -0.5 at depth 2, so a positive
  // shiftH moves the image towards -x. A throwDistance near zero leaves the image centred instead
  // of dividing by it.
  if (s.throwDistance > 1e-6) {
    const double k = d / s.throwDistance;
    cx = -k * s.shiftH * s.width / s.referenceWidth;
    cy = k * s.shiftV * (s.verticalShiftInHeights ? s.width * s.aspect : s.width) / s.referenceWidth;
  }
  const double t = d / s.referenceDistance;
  // A negative aperture counts as 0. The image grows linearly from the aperture at the lens to its
  // full size at referenceDistance and on beyond it: with width 2, aspect 0.5, aperture 0.1 and t
  // = 0.5, w is 1.9 * 0.5 + 0.1 = 1.05 and h is 0.9 * 0.5 + 0.1 = 0.55.
  const double a = std::max(s.aperture, 0.0);
  const double w = (s.width - a) * t + a;
  const double h = (s.width * s.aspect - a) * t + a;
  // With an aperture larger than the image, the size shrinks with depth and can reach zero or
  // less, which would spoil the divisions below.
  if (!(w > 0) || !(h > 0)) return false;
  // Taken before the coverage test, so points just outside a border get their small margin as
  // well.
  margin = std::min(std::fabs(std::fabs(p.x - cx) - w / 2) / (w / 2), std::fabs(std::fabs(p.y - cy) - h / 2) / (h / 2));
  // A point exactly on the border counts as covered.
  if (std::fabs(p.x - cx) > w / 2 || std::fabs(p.y - cy) > h / 2) return false;
  // Coverage does not depend on brightness: a source with 0 lm returns true with a lux of 0.
  if (s.lumens > 0) lux = s.lumens / (w * h);
  return true;
}

TEST(PreparedIlluminance, DocumentedPointsAndLensEdgeCases) {
  LuxSource aperture = ReferenceLuxSource();
  aperture.aperture = 0.1;
  LuxSource shifted = ReferenceLuxSource();
  shifted.shiftH = 0.5;
  LuxSource dark = ReferenceLuxSource();
  dark.lumens = 0;
  struct Case {
    const char* what;
    LuxSource source;
    Vec3 point;
    bool lit;
    double lux;
  };
  // 1000 lm on 2 x 1 m is 500 lux; at half the distance the image is 1 x 0.5 m and gets 2000. With
  // shiftH 0.5 the image at 4 m spans x from -2 to 0. At 2 m its centre is at x = -0.5, and the
  // tested point with y = 0.25 lies on its top border.
  const Case cases[] = {
      {"centre at 4 m", ReferenceLuxSource(), {0, 0, -4}, true, 500},
      {"centre at 2 m", ReferenceLuxSource(), {0, 0, -2}, true, 2000},
      {"border", ReferenceLuxSource(), {1, 0, -4}, true, 500},
      {"beyond the border", ReferenceLuxSource(), {1.1, 0, -4}, false, 0},
      {"behind the lens", ReferenceLuxSource(), {0, 0, 4}, false, 0},
      {"just in front of the lens plane", ReferenceLuxSource(), {0, 0, -1e-6}, false, 0},
      {"half way to the lens plane", ReferenceLuxSource(), {0, 0, -5e-7}, false, 0},
      {"on the lens plane", ReferenceLuxSource(), {0, 0, 0}, false, 0},
      {"aperture", aperture, {0, 0, -2}, true, 1000 / (1.05 * 0.55)},
      {"shift: lit left", shifted, {-1.5, 0, -4}, true, 500},
      {"shift: left border", shifted, {-2, 0, -4}, true, 500},
      {"shift: right border", shifted, {0, 0, -4}, true, 500},
      {"shift: dark right", shifted, {0.5, 0, -4}, false, 0},
      {"shift: centre at 2 m", shifted, {-0.5, 0.25, -2}, true, 2000},
      {"no lumens still covers", dark, {0, 0, -4}, true, 0},
  };
  for (const Case& c : cases) {
    const PreparedLuxSource prepared = PrepareLuxSource(c.source);
    // The -1 start values reveal a call that returns without writing its outputs; an unlit point
    // must have its lux set to 0.
    double lux = -1, distance = -1;
    EXPECT_EQ(LuxAtPoint(prepared, c.point, lux, distance), c.lit) << c.what;
    EXPECT_NEAR(lux, c.lux, 1e-9 * std::max(1.0, c.lux)) << c.what;
    // The lens is at the origin here, so the distance is the length of the point vector. Nothing
    // is expected of the distance of an unlit point.
    if (c.lit) {
      EXPECT_DOUBLE_EQ(distance, std::sqrt(c.point.x * c.point.x + c.point.y * c.point.y + c.point.z * c.point.z));
    }
    double shortLux = -1;
    // The overload without a distance must give exactly the same lux, hence no tolerance.
    EXPECT_EQ(LuxAtPoint(prepared, c.point, shortLux), c.lit) << c.what;
    EXPECT_EQ(shortLux, lux) << c.what;
  }
  EXPECT_NEAR(1000 / (1.05 * 0.55), 1731.6, 0.05);
}

TEST(PreparedIlluminance, InvalidSourcesAreFoundWhenPreparedAndLightNothing) {
  LuxSource singular = ReferenceLuxSource();
  singular.matrix = Matrix4x4::FromAxes({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1});  // zero scale along x
  LuxSource noWidth = ReferenceLuxSource();
  noWidth.width = 0;
  LuxSource nanAspect = ReferenceLuxSource();
  nanAspect.aspect = std::nan("");
  // Preparing reports an unusable source through the valid flag, not by throwing, and the queries
  // on it must still write a lux of 0 and return a width of 0.
  for (const LuxSource& s : {singular, noWidth, nanAspect}) {
    PreparedLuxSource prepared;
    ASSERT_NO_THROW(prepared = PrepareLuxSource(s));
    EXPECT_FALSE(prepared.valid);
    double lux = -1;
    EXPECT_FALSE(LuxAtPoint(prepared, {0, 0, -4}, lux));
    EXPECT_EQ(lux, 0);
    EXPECT_EQ(ImageWidthAtPoint(prepared, {0, 0, -4}), 0);
  }
  // In a list the singular source adds nothing and its neighbours still count.
  const std::vector<PreparedLuxSource> list = PrepareLuxSources({singular, ReferenceLuxSource(), ReferenceLuxSource()});
  // The two valid sources give 500 lux each.
  EXPECT_DOUBLE_EQ(TotalLuxAtPoint(list, {0, 0, -4}), 1000);
}

TEST(PreparedIlluminance, ImageWidthGrowsFromTheApertureToTheImageWidth) {
  LuxSource s = ReferenceLuxSource();
  s.aperture = 0.1;
  const PreparedLuxSource prepared = PrepareLuxSource(s);
  EXPECT_NEAR(ImageWidthAtPoint(prepared, {0, 0, -4}), 2, 1e-12);
  EXPECT_NEAR(ImageWidthAtPoint(prepared, {0, 0, -2}), 1.05, 1e-12);
  // On the lens plane the width is the aperture itself, although LuxAtPoint lights nothing there.
  // The sideways offset of the point has no influence on the width.
  EXPECT_NEAR(ImageWidthAtPoint(prepared, {0.3, -0.1, 0}), 0.1, 1e-12);
}

TEST(PreparedIlluminance, CollectionOnPreparedSourcesEqualsThePlainCollection) {
  LuxSource a = ReferenceLuxSource();
  a.name = "A";
  LuxSource b = ReferenceLuxSource();
  b.name = "B";
  b.lumens = 3000;
  b.matrix = Matrix4x4::FromAxes({0.2, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  const std::vector<LuxSource> sources = {a, b};
  const std::vector<PreparedLuxSource> prepared = PrepareLuxSources(sources);
  const LuxFilter dropA = [](uint64_t i, const LuxSource&, const Vec3&) { return i == 0; };
  // Runs once with an empty filter and once with one that answers true for index 0, so both forms
  // must pass the filter the same indices to agree.
  for (const LuxFilter& filter : {LuxFilter{}, dropA}) {
    const LuxResult plain = CollectLuxContributions(sources, {0.1, 0, -3}, filter);
    const LuxResult reused = CollectLuxContributions(sources, prepared, {0.1, 0, -3}, filter);
    // Compared exactly, because both forms have to do the same arithmetic in the same order.
    EXPECT_EQ(plain.total, reused.total);
    // Must stop the test on a mismatch, since the loop indexes both lists by the size of the
    // first.
    ASSERT_EQ(plain.contributions.size(), reused.contributions.size());
    for (size_t i = 0; i < plain.contributions.size(); ++i) {
      EXPECT_EQ(plain.contributions[i].name, reused.contributions[i].name);
      EXPECT_EQ(plain.contributions[i].lux, reused.contributions[i].lux);
      EXPECT_EQ(plain.contributions[i].distance, reused.contributions[i].distance);
    }
  }
  // B is second in the list but brighter: at 3 m both images are 1.5 x 0.75 m, so B gives about
  // 2667 lux against 889 for A and has to come first.
  EXPECT_EQ(CollectLuxContributions(sources, {0.1, 0, -3}).contributions.front().name, "B");
}

// The reference image is 2 x 1 m at 4 m: at 4 m the pyramid spans |x| <= 1, |y| <= 0.5.
TEST(PreparedIlluminance, HullOutsideOneSidePlaneOrBehindTheLensIsNotLit) {
  // A false answer promises that no point of the hull is lit, while true only means that some may
  // be. Corners that lie outside different planes, a rounding-sized excess of 1e-13 and a
  // non-numeric corner therefore all have to give true.
  struct Case {
    const char* what;
    Vec3 a, b, c, d;
    bool mayLight;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"inside", {-0.5, -0.2, -4}, {0.5, -0.2, -4}, {0.5, 0.2, -4}, {-0.5, 0.2, -4}, true},
      {"right of the image", {1.5, -0.2, -4}, {2, -0.2, -4}, {2, 0.2, -4}, {1.5, 0.2, -4}, false},
      {"below the image", {-0.5, -2, -4}, {0.5, -2, -4}, {0.5, -0.6, -4}, {-0.5, -0.6, -4}, false},
      {"across the right edge", {0.5, -0.2, -4}, {2, -0.2, -4}, {2, 0.2, -4}, {0.5, 0.2, -4}, true},
      {"touching the right edge", {1, -0.2, -4}, {2, -0.2, -4}, {2, 0.2, -4}, {1, 0.2, -4}, true},
      {"outside by rounding only", {1 + 1e-13, -0.2, -4}, {2, -0.2, -4}, {2, 0.2, -4}, {1 + 1e-13, 0.2, -4}, true},
      {"corners outside different planes, hull across the image", {-9, -9, -4}, {9, -9, -4}, {9, 9, -4}, {-9, 9, -4}, true},
      {"behind the lens", {-0.5, -0.2, 1}, {0.5, -0.2, 1}, {0.5, 0.2, 2}, {-0.5, 0.2, 2}, false},
      {"on the lens plane", {-0.5, -0.2, 0}, {0.5, -0.2, 0}, {0.5, 0.2, 0}, {-0.5, 0.2, 0}, false},
      {"from behind the lens into the image", {0, -0.2, 1}, {0, 0.2, 1}, {0, 0.2, -4}, {0, -0.2, -4}, true},
      {"a non-numeric corner", {1.5, -0.2, -4}, {2, -0.2, -4}, {nan, 0.2, -4}, {1.5, 0.2, -4}, true},
  };
  const PreparedLuxSource source = PrepareLuxSource(ReferenceLuxSource());
  for (const Case& c : cases) {
    const Vec3 corners[4] = {c.a, c.b, c.c, c.d};
    EXPECT_EQ(MayLightHull(source, corners, 4), c.mayLight) << c.what;
  }
  LuxSource noWidth = ReferenceLuxSource();
  noWidth.width = 0;
  const Vec3 inside[1] = {{0, 0, -4}};
  // An unusable source can be ruled out for any hull, but a hull without corners is not ruled out
  // for a usable one.
  EXPECT_FALSE(MayLightHull(PrepareLuxSource(noWidth), inside, 1));
  EXPECT_TRUE(MayLightHull(source, inside, 0));
}

// Random frames and quads: no blend of the corners of a quad found unlit is ever lit, and the masked
// sum equals the full sum bit for bit at every blend.
TEST(PreparedIlluminance, NoPointOfAHullFoundUnlitIsLit) {
  // The fixed seed makes a failure repeatable. The standard fixes the engine's sequence but not
  // how the distribution maps it, so the counts checked at the end can differ between standard
  // libraries.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> unit(-1, 1);
  int unlitHulls = 0, litHulls = 0, litPoints = 0;
  for (int n = 0; n < 300; ++n) {
    std::vector<LuxSource> sources(3, ReferenceLuxSource());
    for (LuxSource& s : sources) {
      const double angle = unit(rng) * 3.14159;
      // A turn about Y by up to half a circle either way, after a random position within 3 m on
      // each axis.
      s.matrix = Matrix4x4::FromAxes({unit(rng) * 3, unit(rng) * 3, unit(rng) * 3},
                                     {std::cos(angle), 0, -std::sin(angle)}, {0, 1, 0},
                                     {std::sin(angle), 0, std::cos(angle)});
      s.width = 6;  // 6 x 3 m at 4 m
      s.shiftH = unit(rng);
      s.throwDistance = 4;
      s.aperture = 0.1 * (unit(rng) + 1);
    }
    const std::vector<PreparedLuxSource> prepared = PrepareLuxSources(sources);
    const Vec3 centre{unit(rng) * 5, unit(rng) * 1, unit(rng) * 5};
    Vec3 corners[4];
    // The four corners are usually not in one plane; the blends below still stay within their
    // hull.
    for (Vec3& corner : corners) corner = {centre.x + 2 * unit(rng), centre.y + unit(rng), centre.z + 2 * unit(rng)};
    // Bit i stands for source i. Bits start set and are cleared for sources found unlit, so those
    // beyond the list's end stay set.
    uint64_t mask = ~0ULL;
    for (size_t i = 0; i < prepared.size(); ++i) {
      if (!MayLightHull(prepared[i], corners, 4)) {
        mask &= ~(1ULL << i);
        ++unlitHulls;
      } else {
        ++litHulls;
      }
    }
    for (int j = 0; j < 200; ++j) {
      // Both factors lie between 0 and 1, so the four corner weights are never negative and add up
      // to 1, which keeps p inside the hull. With s = t = 0.5 each corner weighs a quarter.
      const double s = (unit(rng) + 1) / 2, t = (unit(rng) + 1) / 2;
      const Vec3 p{(corners[0].x * (1 - s) + corners[1].x * s) * (1 - t) + (corners[3].x * (1 - s) + corners[2].x * s) * t,
                   (corners[0].y * (1 - s) + corners[1].y * s) * (1 - t) + (corners[3].y * (1 - s) + corners[2].y * s) * t,
                   (corners[0].z * (1 - s) + corners[1].z * s) * (1 - t) + (corners[3].z * (1 - s) + corners[2].z * s) * t};
      for (size_t i = 0; i < prepared.size(); ++i) {
        double lux = 0;
        if (!((mask >> i) & 1)) {
          ASSERT_FALSE(LuxAtPoint(prepared[i], p, lux)) << "quad " << n << " source " << i;
        }
      }
      // Exact equality holds because a skipped source would have added 0 and the others are still
      // summed in the same order.
      ASSERT_EQ(TotalLuxAtPoint(prepared, mask, p), TotalLuxAtPoint(prepared, p));
      litPoints += TotalLuxAtPoint(prepared, p) > 0;
    }
  }
  // Guards against a run that passes without testing much: of 900 source and quad pairs and 60000
  // points, enough must fall on either side.
  EXPECT_GT(unlitHulls, 200);
  EXPECT_GT(litHulls, 100);
  EXPECT_GT(litPoints, 1000);
}

// Random lens frames (rotated, moved, some scaled), random image fields and random points in and
// around each image: the prepared form agrees with the per-call form.
TEST(PreparedIlluminance, RandomisedComparisonWithThePerCallForm) {
  std::mt19937_64 rng(21);
  std::uniform_real_distribution<double> unit(-1, 1);
  int lit = 0, compared = 0;
  for (int n = 0; n < 400; ++n) {
    LuxSource s;
    // One frame in three has its x axis scaled by 0.5 to 1.5 while y and z keep unit length, so
    // the inverse cannot be a mere transpose.
    const double angle = unit(rng) * 3.14159, tilt = unit(rng) * 1.5, scale = n % 3 == 0 ? 1 + 0.5 * unit(rng) : 1;
    const Vec3 x{std::cos(angle) * scale, 0, -std::sin(angle) * scale};
    const Vec3 y{std::sin(angle) * std::sin(tilt), std::cos(tilt), std::cos(angle) * std::sin(tilt)};
    const Vec3 z{std::sin(angle) * std::cos(tilt), -std::sin(tilt), std::cos(angle) * std::cos(tilt)};
    s.matrix = Matrix4x4::FromAxes({unit(rng) * 20, unit(rng) * 5, unit(rng) * 20}, x, y, z);
    s.width = 0.5 + 5 * (unit(rng) + 1);
    s.aspect = 0.4 + 0.3 * (unit(rng) + 1);
    // The modulo conditions mix in special inputs at different rhythms: no throw distance, no
    // lumens, a negative aperture. At n = 0 they all occur together.
    s.throwDistance = n % 7 == 0 ? 0 : 2 + 10 * (unit(rng) + 1);
    s.referenceDistance = 2 + 10 * (unit(rng) + 1);
    s.shiftH = unit(rng);
    s.shiftV = unit(rng);
    s.referenceWidth = 0.5 + (unit(rng) + 1);
    s.lumens = n % 11 == 0 ? 0 : 20000 * (unit(rng) + 1);
    s.aperture = n % 5 == 0 ? -0.1 : 0.2 * (unit(rng) + 1);
    s.verticalShiftInHeights = n % 2 == 0;
    const PreparedLuxSource prepared = PrepareLuxSource(s);
    // The ranges above keep width, aspect and referenceDistance positive and the frame invertible,
    // so preparing must succeed.
    ASSERT_TRUE(prepared.valid);
    for (int j = 0; j < 200; ++j) {
      // Points around the image at random depths, out to 1.4 times its size (behind the lens too).
      const double depth = (unit(rng) + 0.9) * s.referenceDistance * 1.5;
      // Repeats the shift of PerCallLux, so the points scatter around the shifted image and not
      // around the axis.
      const double along = s.throwDistance > 1e-6 ? depth / s.throwDistance : 0;
      const double cx = -along * s.shiftH * s.width / s.referenceWidth;
      const double cy = along * s.shiftV * (s.verticalShiftInHeights ? s.width * s.aspect : s.width) / s.referenceWidth;
      const double w = s.width * depth / s.referenceDistance, h = w * s.aspect;
      const Vec3 local{cx + unit(rng) * 0.7 * w, cy + unit(rng) * 0.7 * h, -depth};
      const Vec3 world = s.matrix.TransformPoint(local);
      double expected = 0, margin = 0, actual = -1, distance = -1;
      const bool expectedLit = PerCallLux(s, world, expected, margin);
      const bool actualLit = LuxAtPoint(prepared, world, actual, distance);
      double plainLux = -1, plainDistance = -1;
      // The unprepared overload must match exactly even at a border, so this check comes before
      // the skip below.
      EXPECT_EQ(LuxAtPoint(s, world, plainLux, plainDistance), actualLit);
      EXPECT_EQ(plainLux, actual);
      if (margin < 1e-9) continue;  // rounding may decide a point this close to a border either way
      ++compared;
      ASSERT_EQ(actualLit, expectedLit) << "source " << n << " point " << j;
      if (expectedLit) ++lit;
      // The tolerance is relative, so where 0 is expected the actual lux must be exactly 0.
      EXPECT_LE(std::fabs(actual - expected), 1e-9 * expected) << "source " << n << " point " << j;
    }
  }
  // Fewer than 1000 of the 80000 points may be skipped as too close to a border, and both lit and
  // unlit points must number more than 15000.
  EXPECT_GT(compared, 79000);
  EXPECT_GT(lit, 15000);
  EXPECT_LT(lit, compared - 15000);
}

}  // namespace
}  // namespace vellum_core
