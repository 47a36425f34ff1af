// User-area ellipses and bitmaps: which pixels an ellipse with a double centre and radii covers
// (pixel centres inside or on it; an outline stays inside its fill), and bitmaps copied or blended
// by their alpha, scaled by nearest sample, inside the clip region.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;
using cinema_test::UserAreas;

namespace {

class PaintedArea : public GeUserArea {
 public:
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
    if (paint) paint(*this);
  }
  std::function<void(GeUserArea&)> paint;
};

const Vector kBlue(0, 0, 1), kRed(1, 0, 0);

// How many pixels of the last paint have exactly this colour.
int CountColour(const GeUserArea& area, Int32 r, Int32 g, Int32 b) {
  int n = 0;
  for (Int32 y = 0; y < area.GetHeight(); ++y)
    for (Int32 x = 0; x < area.GetWidth(); ++x) {
      Int32 pr = 0, pg = 0, pb = 0;
      if (UserAreas::Pixel(area, x, y, pr, pg, pb) && pr == r && pg == g && pb == b) ++n;
    }
  return n;
}

bool IsColour(const GeUserArea& area, Int32 x, Int32 y, Int32 r, Int32 g, Int32 b) {
  Int32 pr = -1, pg = -1, pb = -1;
  return UserAreas::Pixel(area, x, y, pr, pg, pb) && pr == r && pg == g && pb == b;
}

class AreaShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    UserAreas::SetSize(area, 24, 24);
  }
  void TearDown() override { Host::Reset(); }
  void Paint(std::function<void(GeUserArea&)> paint) {
    area.paint = std::move(paint);
    ASSERT_TRUE(UserAreas::Paint(area));
  }
  PaintedArea area;
};

TEST_F(AreaShapesTest, AnEllipseFillsThePixelsWhoseCentresLieInsideOrOnIt) {
  struct Case {
    Float cx, cy, rx, ry;
    int pixels;
    std::vector<std::pair<Int32, Int32>> in, out;
  };
  const std::vector<Case> cases = {
      // Diameter 9 around a pixel centre: nine pixels across.
      {10, 10, 4.5, 4.5, 69, {{6, 10}, {14, 10}, {10, 14}}, {{5, 10}, {15, 10}, {14, 14}}},
      // Radius 2: the centres at distance 2 lie on the circle and count.
      {10, 10, 2, 2, 13, {{12, 10}, {10, 8}}, {{12, 11}, {13, 10}}},
      // Centred between four pixels.
      {10.5, 10.5, 1, 1, 4, {{10, 10}, {11, 11}}, {{12, 10}, {9, 10}}},
      // Wider than high.
      {10, 10, 6, 1, 13 + 2 * 1, {{4, 10}, {16, 10}, {10, 9}}, {{3, 10}, {11, 9}}},
      // No radius, no pixel.
      {10, 10, 0, 4, 0, {}, {{10, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << ", " << c.cy << " r " << c.rx << ", " << c.ry);
    Paint([&](GeUserArea& a) {
      a.DrawSetPen(kBlue);
      a.DrawEllipseFill(c.cx, c.cy, c.rx, c.ry);
    });
    EXPECT_EQ(CountColour(area, 0, 0, 255), c.pixels);
    for (auto [x, y] : c.in) EXPECT_TRUE(IsColour(area, x, y, 0, 0, 255)) << x << ", " << y;
    for (auto [x, y] : c.out) EXPECT_FALSE(IsColour(area, x, y, 0, 0, 255)) << x << ", " << y;
    EXPECT_EQ(UserAreas::DisplayList(area).size(), c.pixels ? 1u : 0u);
  }
}

TEST_F(AreaShapesTest, AnOutlineOverItsFillStaysInsideTheFilledPixels) {
  // The pin dot of the search results: a filled circle, then its rim.
  Paint([](GeUserArea& a) {
    a.DrawSetPen(kBlue);
    a.DrawEllipseFill(10, 10, 4.5, 4.5);
    a.DrawSetPen(kRed);
    a.DrawEllipseLine(10, 10, 4.5, 4.5, 1);
  });
  EXPECT_EQ(CountColour(area, 255, 0, 0), 69 - 37);  // the fill minus the fill of radius 3.5
  EXPECT_EQ(CountColour(area, 0, 0, 255), 37);
  EXPECT_TRUE(IsColour(area, 14, 10, 255, 0, 0));
  EXPECT_TRUE(IsColour(area, 13, 10, 0, 0, 255));
  const auto ops = UserAreas::DisplayList(area);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[1].kind, "ellipseLine");
  EXPECT_EQ((std::vector<Int32>{ops[1].x1, ops[1].y1, ops[1].x2, ops[1].y2}), (std::vector<Int32>{6, 6, 14, 14}));
  EXPECT_EQ(ops[1].r, 255);
}

TEST_F(AreaShapesTest, EllipsesKeepToTheClipRegion) {
  Paint([](GeUserArea& a) {
    a.SetClippingRegion(0, 0, 11, 24);
    a.DrawSetPen(kBlue);
    a.DrawEllipseFill(10, 10, 4.5, 4.5);
  });
  // Columns 6..10 of the rows that reach them: 5 + 2 x (5 + 5 + 4 + 3).
  EXPECT_EQ(CountColour(area, 0, 0, 255), 39);
  EXPECT_FALSE(IsColour(area, 11, 10, 0, 0, 255));
  EXPECT_TRUE(IsColour(area, 10, 14, 0, 0, 255));
}

// A bitmap whose pixel (x, y) is (40 x, 40 y, 200) with alpha 255, 128, 0, ... by column.
BaseBitmap* MakeBitmap(Int32 w, Int32 h, bool alpha) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  bmp->Init(w, h, alpha ? 32 : 24);
  const Int32 alphas[] = {255, 128, 0, 255};
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x) {
      bmp->SetPixel(x, y, 40 * x, 40 * y, 200);
      if (alpha) bmp->SetAlphaPixel(x, y, alphas[x % 4]);
    }
  return bmp;
}

TEST_F(AreaShapesTest, ABitmapIsCopiedScaledByNearestSample) {
  BaseBitmap* bmp = MakeBitmap(4, 4, true);
  Paint([&](GeUserArea& a) {
    a.DrawBitmap(bmp, 2, 2, 8, 8, 0, 0, 4, 4, BMP_NORMAL);    // doubled
    a.DrawBitmap(bmp, 12, 2, 2, 2, 0, 0, 4, 4, BMP_NORMAL);   // halved: columns and rows 1 and 3
    a.DrawBitmap(bmp, 16, 2, 4, 4, 2, 2, 4, 4, BMP_NORMAL);   // half the source lies outside
  });
  EXPECT_TRUE(IsColour(area, 2, 2, 0, 0, 200));
  EXPECT_TRUE(IsColour(area, 3, 3, 0, 0, 200));
  EXPECT_TRUE(IsColour(area, 4, 3, 40, 0, 200));
  EXPECT_TRUE(IsColour(area, 9, 9, 120, 120, 200));  // copies ignore the alpha
  EXPECT_TRUE(IsColour(area, 12, 2, 40, 40, 200));
  EXPECT_TRUE(IsColour(area, 13, 3, 120, 120, 200));
  EXPECT_TRUE(IsColour(area, 17, 3, 120, 120, 200));
  Int32 r = 0, g = 0, b = 0, br = 0, bg = 0, bb = 0;
  UserAreas::Pixel(area, 0, 0, br, bg, bb);
  UserAreas::Pixel(area, 18, 4, r, g, b);
  EXPECT_EQ((std::vector<Int32>{r, g, b}), (std::vector<Int32>{br, bg, bb}));  // outside the source
  const auto ops = UserAreas::DisplayList(area);
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].kind, "bitmap");
  EXPECT_EQ((std::vector<Int32>{ops[0].x1, ops[0].y1, ops[0].x2, ops[0].y2, ops[0].font}),
            (std::vector<Int32>{2, 2, 9, 9, BMP_NORMAL}));
  BaseBitmap::Free(bmp);
}

TEST_F(AreaShapesTest, AlphaBlendingMixesByTheBitmapsAlphaInsideTheClip) {
  BaseBitmap* withAlpha = MakeBitmap(4, 1, true);
  BaseBitmap* opaque = MakeBitmap(4, 1, false);
  Paint([&](GeUserArea& a) {
    a.DrawSetPen(Vector(0, 1, 0));
    a.DrawRectangle(0, 0, 23, 23);
    a.DrawBitmap(withAlpha, 0, 0, 4, 1, 0, 0, 4, 1, BMP_ALLOWALPHA);
    a.DrawBitmap(opaque, 0, 2, 4, 1, 0, 0, 4, 1, BMP_ALLOWALPHA);
    a.SetClippingRegion(0, 4, 2, 1);
    a.DrawBitmap(opaque, 0, 4, 4, 1, 0, 0, 4, 1, BMP_NORMAL);
  });
  EXPECT_TRUE(IsColour(area, 0, 0, 0, 0, 200));                                   // alpha 255
  EXPECT_TRUE(IsColour(area, 1, 0, (40 * 128 + 127) / 255, (255 * 127 + 127) / 255,
                       (200 * 128 + 127) / 255));                                // alpha 128
  EXPECT_TRUE(IsColour(area, 2, 0, 0, 255, 0));                                   // alpha 0
  EXPECT_TRUE(IsColour(area, 2, 2, 80, 0, 200));                                  // no alpha channel
  EXPECT_TRUE(IsColour(area, 1, 4, 40, 0, 200));
  EXPECT_TRUE(IsColour(area, 2, 4, 0, 255, 0));                                   // clipped
  BaseBitmap::Free(withAlpha);
  BaseBitmap::Free(opaque);
}

}  // namespace
