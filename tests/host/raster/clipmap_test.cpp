// Clip maps: inclusive fills that replace alpha, ellipses, polygons and lines, clipping of every
// drawing call, blits, and text through the font registry in its normal, empty and fixed-metrics
// modes, with the font queries the report canvas walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "host_control.h"

using namespace cinema;
using cinema_test::FontMode;
using cinema_test::Fonts;
using cinema_test::Host;

namespace {

// Gives each test a fresh 40 x 30 map with alpha, already between BeginDraw and EndDraw. The
// helpers read the map back as colours, as a yes or no per pixel, or as a text picture.
class ClipMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    map_ = GeClipMap::Alloc();
    ASSERT_NE(map_, nullptr);
    ASSERT_EQ(map_->Init(40, 30, 32), IMAGERESULT_OK);
    map_->BeginDraw();
  }
  void TearDown() override {
    // Drawing is ended before the map is freed, since EndDraw needs it alive.
    map_->EndDraw();
    GeClipMap::Free(map_);
  }
  std::array<Int32, 4> Rgba(Int32 x, Int32 y) const {
    std::array<Int32, 4> p{};
    map_->GetPixelRGBA(x, y, &p[0], &p[1], &p[2], &p[3]);
    return p;
  }
  // Looks at red alone and wants exactly 255, so tests that use it paint with full red. A pixel
  // that text covers in part counts as not set.
  bool Set(Int32 x, Int32 y) const { return Rgba(x, y)[0] == 255; }
  // Rows of the picture as text: '#' for red 255, '.' otherwise.
  std::string Rows(Int32 x1, Int32 y1, Int32 x2, Int32 y2) const {
    // Both corners are inclusive and each row ends in a newline, so a failed comparison prints the
    // two shapes.
    std::string out;
    for (Int32 y = y1; y <= y2; ++y) {
      for (Int32 x = x1; x <= x2; ++x) out += Set(x, y) ? '#' : '.';
      out += '\n';
    }
    return out;
  }
  GeClipMap* map_ = nullptr;
};

}  // namespace

TEST_F(ClipMapTest, FillsTakeInclusiveCornersAndReplaceAlpha) {
  // A new map starts as transparent black.
  EXPECT_EQ(Rgba(0, 0), (std::array<Int32, 4>{0, 0, 0, 0}));
  map_->SetColor(255, 10, 20, 90);
  map_->FillRect(2, 3, 4, 5);
  // The colour arrives unchanged next to alpha 90. Blending it over the empty map would have
  // darkened the red to about 90.
  EXPECT_EQ(Rgba(2, 3), (std::array<Int32, 4>{255, 10, 20, 90}));
  EXPECT_EQ(Rgba(4, 5), (std::array<Int32, 4>{255, 10, 20, 90}));
  EXPECT_FALSE(Set(5, 5));
  EXPECT_FALSE(Set(4, 6));
  map_->SetColor(255, 0, 0, 255);
  map_->FillRect(10, 10, 8, 12);  // second corner left of the first: empty
  // The corners are not swapped into order: columns 8 to 10 stay empty.
  EXPECT_EQ(Rows(7, 10, 11, 12), ".....\n.....\n.....\n");
  map_->SetColor(0, 0, 0, 0);
  // Equal corners cover one pixel. Alpha 0 erases the red there, where blending would have left
  // it.
  map_->FillRect(3, 4, 3, 4);
  EXPECT_EQ(Rgba(3, 4), (std::array<Int32, 4>{0, 0, 0, 0}));
}

TEST_F(ClipMapTest, EllipsesPolygonsAndLinesCoverTheirShapes) {
  map_->SetColor(255, 0, 0);
  map_->FillEllipse(0, 0, 6, 4);
  EXPECT_EQ(Rows(0, 0, 6, 4),
            ".#####.\n"
            "#######\n"
            "#######\n"
            "#######\n"
            ".#####.\n");
  // Pairs of x and y; the count passed to FillPolygon is in points, not numbers.
  const Int32 triangle[] = {10, 0, 18, 0, 10, 8};
  map_->FillPolygon(3, triangle);
  EXPECT_TRUE(Set(10, 0));
  // The slanted side runs where x + y = 18. (11, 6) sums to 17 and lies inside, (17, 6) sums to 23
  // and lies outside.
  EXPECT_TRUE(Set(11, 6));
  EXPECT_FALSE(Set(17, 6));
  EXPECT_FALSE(Set(18, 0));  // right edge
  map_->Line(20, 20, 25, 22);
  EXPECT_TRUE(Set(20, 20));
  EXPECT_TRUE(Set(25, 22));
  // The line is wider than it is high, so it steps once per column: 6 columns from 20 to 25, both
  // ends included. The counted window has a spare row above and below, to catch doubled pixels.
  int lit = 0;
  for (Int32 x = 20; x <= 25; ++x)
    for (Int32 y = 19; y <= 23; ++y) lit += Set(x, y);
  EXPECT_EQ(lit, 6);  // one pixel per column
}

TEST_F(ClipMapTest, EveryDrawingCallStaysInsideTheClipRegion) {
  GeClipMap* source = GeClipMap::Alloc();
  ASSERT_EQ(source->Init(10, 10, 32), IMAGERESULT_OK);
  source->SetColor(255, 0, 0);
  source->FillRect(0, 0, 9, 9);
  // Inclusive corners again: 5 x 5 pixels stay open to drawing.
  map_->SetClipRegion(5, 5, 9, 9);
  map_->SetColor(255, 0, 0);
  // This fill alone turns the whole region red; the calls after it also reach beyond the region
  // and must not put full red outside.
  map_->FillRect(0, 0, 39, 29);
  map_->FillEllipse(0, 0, 39, 29);
  const Int32 square[] = {0, 0, 39, 0, 39, 29, 0, 29};
  map_->FillPolygon(4, square);
  map_->Line(0, 0, 39, 29);
  map_->Blit(0, 0, *source, 0, 0, 9, 9);
  map_->TextAt(0, 0, String("WWWWWWWW"));
  for (Int32 y = 0; y < 30; ++y)
    for (Int32 x = 0; x < 40; ++x) ASSERT_EQ(Set(x, y), x >= 5 && x <= 9 && y >= 5 && y <= 9) << x << "," << y;
  // Replaces the earlier region instead of narrowing it, or the corners checked below would stay
  // shut.
  map_->SetClipRegion(-20, -20, 100, 100);  // cut to the surface
  map_->FillRect(0, 0, 39, 29);
  EXPECT_TRUE(Set(0, 0));
  EXPECT_TRUE(Set(39, 29));
  GeClipMap::Free(source);
}

TEST_F(ClipMapTest, BlitCopiesAnInclusiveRectangleWithAlpha) {
  GeClipMap* source = GeClipMap::Alloc();
  ASSERT_EQ(source->Init(6, 6, 32), IMAGERESULT_OK);
  source->SetColor(255, 1, 2, 77);
  source->FillRect(2, 2, 3, 4);
  // Two columns by three rows land on columns 36 to 37 and rows 26 to 28. That is inside the 40 x
  // 30 map, so the pixels checked at 38 and 29 are kept empty by the source rectangle, not by the
  // edge.
  map_->Blit(36, 26, *source, 2, 2, 3, 4);
  EXPECT_EQ(Rgba(36, 26), (std::array<Int32, 4>{255, 1, 2, 77}));
  EXPECT_EQ(Rgba(37, 28), (std::array<Int32, 4>{255, 1, 2, 77}));
  EXPECT_FALSE(Set(38, 26));
  EXPECT_FALSE(Set(36, 29));
  GeClipMap::Free(source);
}

TEST_F(ClipMapTest, TextIsMeasuredAndDrawnInsideItsCell) {
  const BaseContainer font = GeClipMap::GetDefaultFont(GE_FONT_DEFAULT_SYSTEM);
  ASSERT_TRUE(map_->SetFont(&font, 13));
  const Int32 small = map_->GetTextWidth(String("Hello"));
  EXPECT_EQ(map_->GetTextHeight(), 13);
  ASSERT_TRUE(map_->SetFont(&font, 26));
  // Twice the size gives twice the width, within one pixel for rounding.
  EXPECT_NEAR(map_->GetTextWidth(String("Hello")), 2 * small, 1);
  // Without this, a width of zero would satisfy the doubling check.
  EXPECT_GT(small, 20);
  ASSERT_TRUE(map_->SetFont(&font, 20));
  map_->SetColor(255, 255, 255);
  map_->TextAt(3, 4, String("H"));
  const Int32 width = map_->GetTextWidth(String("H"));
  int ink = 0;
  for (Int32 y = 0; y < 30; ++y)
    for (Int32 x = 0; x < 40; ++x)
      if (Rgba(x, y)[0] > 0) {
        ++ink;
        EXPECT_TRUE(x >= 3 && x < 3 + width && y >= 4 && y < 4 + 20) << x << "," << y;
      }
  // Makes sure something was drawn; the loop above also passes on an empty map.
  EXPECT_GT(ink, 20);
  BaseContainer unknown;
  unknown.SetString(500, String("No Such Family"));
  EXPECT_FALSE(map_->SetFont(&unknown, 12));
  // 20 comes from the last SetFont that succeeded.
  EXPECT_EQ(map_->GetTextHeight(), 20);  // the current font stays
}

TEST(Fonts, InstalledFontsFormAFamilyTreeWithNames) {
  Host::Reset();
  const BaseContainer def = GeClipMap::GetDefaultFont(GE_FONT_DEFAULT_SYSTEM);
  String family, style, display;
  ASSERT_TRUE(GeClipMap::GetFontName(&def, GE_FONT_NAME_FAMILY, &family));
  ASSERT_TRUE(GeClipMap::GetFontName(&def, GE_FONT_NAME_STYLE, &style));
  ASSERT_TRUE(GeClipMap::GetFontName(&def, GE_FONT_NAME_DISPLAY, &display));
  EXPECT_EQ(family.ToUtf8(), "DejaVu Sans");
  EXPECT_EQ(style.ToUtf8(), "Book");
  EXPECT_FALSE(display.IsEmpty());
  BaseContainer tree;
  GeClipMap::EnumerateFonts(&tree, 0);
  std::vector<std::string> found;
  // The index walk ends at id -1. The outer loop goes through the groups, the inner one through
  // the fonts in each.
  for (Int32 i = 0; tree.GetIndexId(i) != -1; ++i) {
    const BaseContainer* group = tree.GetContainerInstance(tree.GetIndexId(i));
    ASSERT_NE(group, nullptr);
    String none;
    EXPECT_FALSE(GeClipMap::GetFontName(group, GE_FONT_NAME_FAMILY, &none));  // a group, not a font
    for (Int32 k = 0; group->GetIndexId(k) != -1; ++k) {
      const BaseContainer* desc = group->GetContainerInstance(group->GetIndexId(k));
      ASSERT_TRUE(GeClipMap::GetFontName(desc, GE_FONT_NAME_FAMILY, &family));
      ASSERT_TRUE(GeClipMap::GetFontName(desc, GE_FONT_NAME_STYLE, &style));
      found.push_back(family.ToUtf8() + " / " + style.ToUtf8());
      // This map has no size: a font can be set before Init.
      GeClipMap* map = GeClipMap::Alloc();
      EXPECT_TRUE(map->SetFont(desc, 12));
      GeClipMap::Free(map);
    }
  }
  EXPECT_NE(std::find(found.begin(), found.end(), "DejaVu Sans / Book"), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), "DejaVu Sans / Bold"), found.end());
  std::vector<std::string> faces = Fonts::FaceNames();
  // The tree and the registry may list faces in different orders. Sorted, they must match entry
  // for entry, so a missing or doubled face shows.
  std::sort(found.begin(), found.end());
  std::sort(faces.begin(), faces.end());
  EXPECT_EQ(found, faces);
}

TEST(Fonts, EmptyAndFixedMetricsModes) {
  Host::Reset();
  GeClipMap* map = GeClipMap::Alloc();
  ASSERT_EQ(map->Init(60, 20, 32), IMAGERESULT_OK);
  Fonts::SetMode(FontMode::Empty);
  EXPECT_EQ(GeClipMap::GetDefaultFont(0).GetCount(), 0);
  BaseContainer tree;
  GeClipMap::EnumerateFonts(&tree, 0);
  EXPECT_EQ(tree.GetCount(), 0);
  // With no fonts, measuring gives zero and drawing leaves the map untouched; neither fails.
  EXPECT_EQ(map->GetTextWidth(String("abc")), 0);
  EXPECT_EQ(map->GetTextHeight(), 0);
  map->SetColor(255, 255, 255);
  map->TextAt(0, 0, String("abc"));
  Int32 r = 0;
  map->GetPixelRGBA(2, 8, &r, nullptr, nullptr, nullptr);
  EXPECT_EQ(r, 0);

  Fonts::SetMode(FontMode::FixedMetrics);
  const BaseContainer fixed = GeClipMap::GetDefaultFont(0);
  for (Int32 advance : {7, 1, 13}) {
    Fonts::SetFixedAdvance(advance);
    ASSERT_TRUE(map->SetFont(&fixed, 40));  // the size does not matter
    // The text is 4 bytes but 3 characters, as the accented letter takes two in UTF-8. Advance 7
    // has to give 21, where counting bytes would give 28.
    EXPECT_EQ(map->GetTextWidth(String("a\xc3\xa9z")), 3 * advance);
    EXPECT_EQ(map->GetTextHeight(), 13);
  }
  // The loop ended at 13. The new advance applies to the font already set, without another
  // SetFont.
  Fonts::SetFixedAdvance(7);
  // The cells start at columns 0, 7 and 14, each with a block 6 wide and a gap of one column.
  map->TextAt(0, 0, String("a b"));
  auto red = [&](Int32 x, Int32 y) {
    Int32 v = 0;
    map->GetPixelRGBA(x, y, &v, nullptr, nullptr, nullptr);
    return v;
  };
  EXPECT_EQ(red(0, 2), 255);   // block of "a": columns 0..5, rows 2..10
  EXPECT_EQ(red(5, 10), 255);
  EXPECT_EQ(red(6, 5), 0);     // gap between cells
  EXPECT_EQ(red(10, 5), 0);    // the blank
  EXPECT_EQ(red(14, 5), 255);  // "b"
  EXPECT_EQ(red(0, 11), 0);
  GeClipMap::Free(map);
}
