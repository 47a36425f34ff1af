// Texts a custom-drawn user area shows: an area that paints an off-screen clip map and blits its
// bitmap lists the clip map's texts at the place the blit put them; texts drawn straight onto the
// area are listed with the clip they were drawn with; a text that cannot be seen is not listed.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "clipmap_control.h"
#include "host_control.h"

using namespace cinema;
using cinema_test::ClipMaps;
using cinema_test::Host;
using cinema_test::UserAreas;

namespace {

using Box = std::array<Int32, 4>;

// Draws two texts into its own 100 x 60 clip map, the second clipped to its upper half, and blits
// the source rectangle `source` of that map to `dest` in the area.
class BlittingArea : public GeUserArea {
 public:
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
    map->BeginDraw();
    map->TextAt(4, 2, String("First"));
    map->SetClipRegion(0, 0, 99, 39);
    map->TextAt(10, 30, String("Half hidden"));
    map->TextAt(10, 45, String("Clipped away"));
    map->ClearClipRegion();
    map->EndDraw();
    DrawBitmap(map->GetBitmap(), dest[0], dest[1], dest[2], dest[3], source[0], source[1], source[2], source[3],
               BMP_NORMAL);
  }
  GeClipMap* map = nullptr;
  Box dest{0, 0, 100, 60}, source{0, 0, 100, 60};
};

class AreaShownTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    map = GeClipMap::Alloc();
    ASSERT_EQ(map->Init(100, 60, 32), IMAGERESULT_OK);
    area.map = map;
    UserAreas::SetSize(area, 300, 200);
  }
  void TearDown() override {
    GeClipMap::Free(map);
    Host::Reset();
  }
  GeClipMap* map = nullptr;
  BlittingArea area;
};

}  // namespace

TEST_F(AreaShownTexts, ABlitShowsTheClipMapsTextsWhereItPutsThem) {
  area.dest = {50, 20, 100, 60};
  ASSERT_TRUE(UserAreas::Paint(area));
  const auto drawn = ClipMaps::Texts(*map);
  ASSERT_EQ(drawn.size(), 2u);
  const auto shown = ClipMaps::ShownInArea(area);
  ASSERT_EQ(shown.size(), 2u);
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].text, drawn[i].text);
    EXPECT_EQ((Box{shown[i].x1, shown[i].y1, shown[i].x2, shown[i].y2}),
              (Box{drawn[i].x1 + 50, drawn[i].y1 + 20, drawn[i].x2 + 50, drawn[i].y2 + 20}));
  }
  // The clip each was drawn with, moved with it and cut to the destination.
  EXPECT_EQ((Box{shown[0].clipX1, shown[0].clipY1, shown[0].clipX2, shown[0].clipY2}), (Box{50, 20, 149, 79}));
  EXPECT_EQ((Box{shown[1].clipX1, shown[1].clipY1, shown[1].clipX2, shown[1].clipY2}), (Box{50, 20, 149, 59}));
}

TEST_F(AreaShownTexts, ScaledCutOrForeignBitmapsListOnlyWhatCanBeSeen) {
  // Half the size: cells shrink with the picture.
  area.dest = {0, 0, 50, 30};
  ASSERT_TRUE(UserAreas::Paint(area));
  auto shown = ClipMaps::ShownInArea(area);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].x1, 2);
  EXPECT_EQ(shown[0].y1, 1);
  EXPECT_EQ(shown[0].clipX2, 49);

  // Only the top 20 rows of the map, shown 1:1: the second text lies below what is shown.
  area.dest = {0, 0, 100, 20};
  area.source = {0, 0, 100, 20};
  ASSERT_TRUE(UserAreas::Paint(area));
  shown = ClipMaps::ShownInArea(area);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "First");

  // A bitmap that belongs to no clip map shows no text; a new paint forgets the old list.
  BaseBitmap* plain = BaseBitmap::Alloc();
  ASSERT_EQ(plain->Init(10, 10, 24), IMAGERESULT_OK);
  struct PlainArea : GeUserArea {
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override { DrawBitmap(bmp, 0, 0, 10, 10, 0, 0, 10, 10, BMP_NORMAL); }
    BaseBitmap* bmp = nullptr;
  } other;
  other.bmp = plain;
  UserAreas::SetSize(other, 20, 20);
  ASSERT_TRUE(UserAreas::Paint(other));
  EXPECT_TRUE(ClipMaps::ShownInArea(other).empty());
  BaseBitmap::Free(plain);
}

// Texts drawn straight onto the area are listed too, in paint order with a blit's, each with the
// clipping region it was drawn with cut to the area; one the region or the area hides is not.
TEST_F(AreaShownTexts, TextsDrawnDirectlyAreListedWithTheirClipInPaintOrder) {
  struct DirectArea : GeUserArea {
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
      DrawText(String("Header"), 4, 2);
      map->BeginDraw();
      map->TextAt(0, 0, String("Blitted"));
      map->EndDraw();
      DrawBitmap(map->GetBitmap(), 0, 100, 100, 60, 0, 0, 100, 60, BMP_NORMAL);
      SetClippingRegion(10, 40, 200, 30);
      DrawText(String("Half hidden"), 20, 60);
      DrawText(String("Below the region"), 20, 90);
      ClearClippingRegion();
      DrawText(String("Off the area"), 400, 10);
    }
    GeClipMap* map = nullptr;
  } direct;
  direct.map = map;
  UserAreas::SetSize(direct, 300, 200);
  ASSERT_TRUE(UserAreas::Paint(direct));
  const auto shown = ClipMaps::ShownInArea(direct);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "Header");
  EXPECT_EQ((Box{shown[0].clipX1, shown[0].clipY1, shown[0].clipX2, shown[0].clipY2}), (Box{0, 0, 299, 199}));
  EXPECT_EQ(shown[0].x1, 4);
  EXPECT_EQ(shown[0].y1, 2);
  EXPECT_EQ(shown[1].text, "Blitted");
  EXPECT_EQ(shown[2].text, "Half hidden");
  EXPECT_EQ((Box{shown[2].clipX1, shown[2].clipY1, shown[2].clipX2, shown[2].clipY2}), (Box{10, 40, 209, 69}));
}
