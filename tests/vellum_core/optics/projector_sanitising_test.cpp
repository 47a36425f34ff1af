// Sanitising rules of a projector's parameters and the migration of legacy shift limits.
#include "optics/projector_sanitising.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vellum_core {
namespace {

CustomProjectorParams Defaults() {
  CustomProjectorParams p;
  p.throwRatioMin = 0.8;
  p.throwRatioMax = 1.5;
  p.throwRatio = 1.2;
  p.bodyWidth = 80;
  p.bodyHeight = 40;
  p.lensDiameter = 10;
  p.shiftUp = p.shiftDown = p.shiftLeft = p.shiftRight = 1;
  p.pixelsH = 1920;
  p.pixelsV = 1080;
  return p;
}

TEST(ProjectorSanitising, LegacyShiftLimitsAndVerticalShift) {
  struct Case {
    double stored, migrated;
  };
  // Legacy limits are doubled, and large values are read as percentages first: 2 becomes 4, but 25
  // becomes 0.25 * 2 = 0.5. Negative and non-numeric values become 0.
  const Case cases[] = {{0.5, 1}, {25, 0.5}, {2, 4}, {-1, 0}, {std::nan(""), 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(MigrateLegacyShiftLimit(c.stored), c.migrated) << c.stored;
  // The legacy value is in image heights and the result in image widths: 0.4 becomes 0.225.
  // Without a pixel width it stays as it is.
  EXPECT_DOUBLE_EQ(MigrateLegacyVerticalShift(0.4, 1920, 1080), 0.4 * 1080 / 1920);
  EXPECT_DOUBLE_EQ(MigrateLegacyVerticalShift(0.4, 0, 1), 0.4);
}

TEST(ProjectorSanitising, DiamondClampDividesBothAxesBySumOfShares) {
  struct Case {
    const char* name;
    double x, y, expectedX, expectedY;
  };
  // Each axis takes a share of its own limit, and both are divided by the sum of the shares once
  // that exceeds 1. At both limits the sum is 2, so both are halved; for (0.1, -0.05) it is about
  // 0.38 and nothing changes.
  const Case cases[] = {
      {"both axes at their limits", 0.5, 0.28125, 0.25, 0.140625},
      {"one axis on its limit, the other centred", 0.5, 0, 0.5, 0},
      {"beyond the limit first clamped", -0.9, 0, -0.5, 0},
      {"inside the diamond", 0.1, -0.05, 0.1, -0.05},
      {"not a number", std::nan(""), 0.1, 0, 0.1},
  };
  for (const Case& c : cases) {
    const Point2 s = ClampShiftToCustomLimits(c.x, c.y, 1, 1, 1, 1, 1920, 1080);
    EXPECT_DOUBLE_EQ(s.x, c.expectedX) << c.name;
    EXPECT_DOUBLE_EQ(s.y, c.expectedY) << c.name;
  }
  // A side without shift allows none.
  EXPECT_EQ(ClampShiftToCustomLimits(-0.3, 0.1, 1, 1, 0, 1, 1920, 1080).x, 0);
}

TEST(ProjectorSanitising, CustomThrowRangeIsOrderedAndDefaulted) {
  CustomProjectorParams p = Defaults();
  p.throwRatioMin = 2.0;
  p.throwRatioMax = 0.5;
  p.throwRatio = 3;
  SanitizeCustomProjector(p);
  EXPECT_EQ(p.throwRatioMin, 0.5);
  EXPECT_EQ(p.throwRatioMax, 2.0);
  EXPECT_EQ(p.throwRatio, 2.0);

  // Zeros are replaced before the ratio is clamped, so a ratio of 0 ends at the new minimum.
  p.throwRatioMin = 0;
  p.throwRatioMax = 0;
  p.throwRatio = 0;
  SanitizeCustomProjector(p);
  EXPECT_EQ(p.throwRatioMin, 0.01);
  EXPECT_EQ(p.throwRatioMax, 1.5);
  EXPECT_EQ(p.throwRatio, 0.01);
}

TEST(ProjectorSanitising, LensStaysOnTheBody) {
  CustomProjectorParams p = Defaults();
  p.bodyWidth = 30;
  p.bodyHeight = 20;
  p.lensDiameter = 25;
  p.mountX = 9;
  p.mountY = 4;
  SanitizeCustomProjector(p);
  // The diameter is first cut to the smaller body side, and the mount offsets are then limited by
  // the room left: (30 - 20) / 2 = 5 and (20 - 20) / 2 = 0. With the uncut diameter the limit for
  // mountX would be 2.5.
  EXPECT_EQ(p.lensDiameter, 20);
  EXPECT_EQ(p.mountX, 5);
  EXPECT_EQ(p.mountY, 0);

  p = Defaults();
  p.lensType = 2;
  p.lensDiameter = 10;
  p.mountY = -3;
  p.lensLengthL2 = 12;
  SanitizeCustomProjector(p);
  EXPECT_TRUE(p.lensLengthL2Raised);
  EXPECT_DOUBLE_EQ(p.lensLengthL2, 13.1);
  // The flag describes the latest call alone: the length is already long enough now, so a second
  // pass clears it.
  SanitizeCustomProjector(p);
  EXPECT_FALSE(p.lensLengthL2Raised);

  p = Defaults();
  p.lensType = 1;
  p.lensLengthL1 = -2;
  SanitizeCustomProjector(p);
  EXPECT_EQ(p.lensLengthL1, 0.001);
}

TEST(ProjectorSanitising, CustomShiftEndsInTheDiamond) {
  CustomProjectorParams p = Defaults();
  // Each value is within its own axis limit, but together they leave the diamond, so sanitising
  // has to apply the combined clamp as well.
  p.shiftX = 0.5;
  p.shiftY = 0.28125;
  SanitizeCustomProjector(p);
  EXPECT_DOUBLE_EQ(p.shiftX, 0.25);
  EXPECT_DOUBLE_EQ(p.shiftY, 0.140625);
}

TEST(ProjectorSanitising, CatalogueClamps) {
  EXPECT_EQ(ClampThrowRatioIntoRange(0, 1.2, 1.8), 1.2);
  EXPECT_EQ(ClampThrowRatioIntoRange(2.5, 1.2, 1.8), 1.8);
  EXPECT_EQ(ClampThrowRatioIntoRange(1.5, 1.2, 1.8), 1.5);
  // The non-numeric component becomes 0 without disturbing the other one, which is clamped to its
  // limit.
  const Point2 s = ClampShiftToModelLimits(1.5, std::nan(""), {-1, 1, -1, 1});
  EXPECT_EQ(s.x, 1);
  EXPECT_EQ(s.y, 0);
}

}  // namespace
}  // namespace vellum_core
