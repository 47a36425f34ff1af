// Illuminance at a point: documented lux values, sorted contributions, filters and singular sources.
#include "optics/illuminance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lux_source_fixture.h"

namespace vellum_core {
namespace {

// Places points in front of, beside and behind a reference source and checks the lux and distance
// that come back. LuxAtPoint judges one source: it reports whether the point lies inside the image
// at that depth and writes both outputs. CollectLuxContributions does this for a list, leaves out
// filtered and missed sources, sorts the rest and sums them. The expected numbers rest on the
// fixture's 1000 lumens and an image 2 m wide and 1 m high at a depth of 4 m, which makes 500 lx.
TEST(Illuminance, DocumentedPointsOfOneSource) {
  struct Case {
    Vec3 point;
    bool lit;
    double lux, distance;
  };
  // Halving the depth halves both sides of the image, so its area falls to a quarter and 500 lx
  // become 2000. At the border the distance is the straight line to the lens, sqrt(1 + 16), while
  // the lux stays that of the whole image.
  const Case cases[] = {
      {{0, 0, -4}, true, 500, 4},
      {{0, 0, -2}, true, 2000, 2},
      {{1, 0, -4}, true, 500, std::sqrt(17.0)},  // on the border: inside
      {{1.1, 0, -4}, false, 0, 0},
      {{0, 0, 4}, false, 0, 0},  // behind the lens
      {{0, 0, 0}, false, 0, 0},  // on the lens plane
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that a miss writes zeros to both outputs and does not leave them as
    // they were.
    double lux = -1, distance = -1;
    EXPECT_EQ(LuxAtPoint(ReferenceLuxSource(), c.point, lux, distance), c.lit) << c.point.x << " " << c.point.z;
    EXPECT_NEAR(lux, c.lux, 1e-9);
    EXPECT_NEAR(distance, c.distance, 1e-12);
  }
}

TEST(Illuminance, ApertureWidensTheImageNearTheLens) {
  LuxSource s = ReferenceLuxSource();
  s.aperture = 0.1;
  double lux = 0, distance = 0;
  ASSERT_TRUE(LuxAtPoint(s, {0, 0, -2}, lux, distance));
  // At depth 2 the image would be 1 by 0.5 m. Half of the 0.1 aperture still counts there and adds
  // 0.05 to each side, so the 1000 lumens spread over 0.5775 square metres instead of 0.5.
  EXPECT_NEAR(lux, 1000 / (1.05 * 0.55), 1e-9);
  EXPECT_NEAR(lux, 1731.6, 0.05);
}

TEST(Illuminance, HorizontalShiftMovesTheImageTowardMinusX) {
  LuxSource s = ReferenceLuxSource();
  // The shift is a share of the image width: 0.5 of 2 m puts the centre at x = -1 at depth 4. The
  // image then spans -2 to 0, which takes in -1.5 but not 0.5.
  s.shiftH = 0.5;
  double lux = 0, distance = 0;
  EXPECT_TRUE(LuxAtPoint(s, {-1.5, 0, -4}, lux, distance));
  EXPECT_FALSE(LuxAtPoint(s, {0.5, 0, -4}, lux, distance));
  // At depth 2 the centre is at x = -0.5 and the image 1 m wide.
  EXPECT_TRUE(LuxAtPoint(s, {-0.5 - 0.5, 0, -2}, lux, distance));
  EXPECT_FALSE(LuxAtPoint(s, {-0.5 + 0.51, 0, -2}, lux, distance));
}

TEST(Illuminance, VerticalShiftInHeightsScalesByTheImageHeight) {
  LuxSource s = ReferenceLuxSource();
  // The image is 1 m high at this depth, so it covers y from 1.5 to 2.5 here and from 0.5 to 1.5
  // once the shift counts in heights.
  s.shiftV = 1;  // one image width up: the centre at y = 2 at depth 4
  double lux = 0, distance = 0;
  EXPECT_TRUE(LuxAtPoint(s, {0, 2, -4}, lux, distance));
  s.verticalShiftInHeights = true;  // one image height up: centre at y = 1
  EXPECT_FALSE(LuxAtPoint(s, {0, 2, -4}, lux, distance));
  EXPECT_TRUE(LuxAtPoint(s, {0, 1, -4}, lux, distance));
}

TEST(Illuminance, SourceWithoutLumensIsListedWithZeroLux) {
  LuxSource s = ReferenceLuxSource();
  s.lumens = 0;
  const LuxResult result = CollectLuxContributions({s}, {0, 0, -4});
  // Being listed depends on the point lying in the image, not on the lux, so a dark source still
  // appears and adds 0 to the total.
  ASSERT_EQ(result.contributions.size(), 1u);
  EXPECT_EQ(result.contributions[0].lux, 0);
  EXPECT_EQ(result.total, 0);
}

TEST(Illuminance, ContributionsAreSortedLargestFirstAndSummed) {
  LuxSource weak = ReferenceLuxSource();
  weak.name = "weak";
  weak.lumens = 600;  // 300 lx at 4 m
  LuxSource strong = ReferenceLuxSource();
  strong.name = "strong";
  strong.lumens = 1400;  // 700 lx
  LuxSource elsewhere = ReferenceLuxSource();
  elsewhere.name = "elsewhere";
  // Moved 10 m sideways, this image spans x from 9 to 11 and misses the point.
  elsewhere.matrix = Matrix4x4::FromAxes({10, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  const LuxResult result = CollectLuxContributions({weak, elsewhere, strong}, {0, 0, -4});
  ASSERT_EQ(result.contributions.size(), 2u);
  EXPECT_EQ(result.contributions[0].name, "strong");
  // The index refers to the list passed in, not to the sorted or shortened result, so the strong
  // source keeps 2 although it comes first.
  EXPECT_EQ(result.contributions[0].sourceIndex, 2u);
  EXPECT_NEAR(result.contributions[0].lux, 700, 1e-9);
  EXPECT_EQ(result.contributions[1].name, "weak");
  EXPECT_EQ(result.contributions[1].sourceIndex, 0u);
  EXPECT_NEAR(result.total, 1000, 1e-9);
}

TEST(Illuminance, FilterLeavesSourcesOut) {
  const std::vector<LuxSource> sources{ReferenceLuxSource(), ReferenceLuxSource()};
  // The callback returns true to leave a source out. With all sources rejected the result is empty
  // and the total 0.
  const LuxResult none =
      CollectLuxContributions(sources, {0, 0, -4}, [](uint64_t, const LuxSource&, const Vec3&) { return true; });
  EXPECT_TRUE(none.contributions.empty());
  EXPECT_EQ(none.total, 0);
  const LuxResult second = CollectLuxContributions(
      sources, {0, 0, -4}, [](uint64_t index, const LuxSource&, const Vec3&) { return index == 0; });
  ASSERT_EQ(second.contributions.size(), 1u);
  // Dropping the first source does not renumber the second.
  EXPECT_EQ(second.contributions[0].sourceIndex, 1u);
}

TEST(Illuminance, SourceWithSingularMatrixIsSkippedInsteadOfThrowing) {
  LuxSource flat = ReferenceLuxSource();
  flat.name = "flat";
  // The zero y axis makes the matrix impossible to invert, so the point cannot be brought into
  // lens space. Such a source counts as a miss, and the others in the list are still evaluated.
  flat.matrix = Matrix4x4::FromAxes({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1});
  LuxResult result;
  ASSERT_NO_THROW(result = CollectLuxContributions({flat, ReferenceLuxSource()}, {0, 0, -4}));
  ASSERT_EQ(result.contributions.size(), 1u);
  EXPECT_EQ(result.contributions[0].sourceIndex, 1u);
  EXPECT_NEAR(result.total, 500, 1e-9);
  double lux = 1, distance = 1;
  EXPECT_FALSE(LuxAtPoint(flat, {0, 0, -4}, lux, distance));
  EXPECT_EQ(lux, 0);
  EXPECT_EQ(distance, 0);
}

TEST(Illuminance, SourceWithoutSizeOrWithNonNumericFieldsLightsNothing) {
  // The plus turns each lambda into a plain function pointer. Lambdas have distinct types, and the
  // braced list needs a single one. NaN is tried besides zero and negative values because a test
  // such as width <= 0 is false for it.
  for (auto breakIt : {+[](LuxSource& s) { s.width = 0; }, +[](LuxSource& s) { s.aspect = -1; },
                       +[](LuxSource& s) { s.referenceDistance = 0; }, +[](LuxSource& s) { s.width = std::nan(""); },
                       +[](LuxSource& s) { s.referenceWidth = 0; }}) {
    LuxSource s = ReferenceLuxSource();
    breakIt(s);
    double lux = 0, distance = 0;
    EXPECT_FALSE(LuxAtPoint(s, {0, 0, -4}, lux, distance));
  }
}

TEST(Illuminance, RotatedAndMovedLensFrame) {
  // Lens at (5, 1, 0) looking along world +x: local -z is world +x.
  LuxSource s = ReferenceLuxSource();
  s.matrix = Matrix4x4::FromAxes({5, 1, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
  double lux = 0, distance = 0;
  // The point is 4 m from the lens along world +x and on the image axis, so it must read the same
  // 500 lx as (0, 0, -4) does for the unturned source.
  ASSERT_TRUE(LuxAtPoint(s, {9, 1, 0}, lux, distance));
  EXPECT_NEAR(lux, 500, 1e-9);
  EXPECT_NEAR(distance, 4, 1e-12);
  // This point is just as far away but on the opposite side, behind the lens.
  EXPECT_FALSE(LuxAtPoint(s, {1, 1, 0}, lux, distance));
}

}  // namespace
}  // namespace vellum_core
