// User areas: a paint records its display list and pixels, rectangles take inclusive corners,
// texts fill their cell's background unless it is transparent, fonts by host id, clipping, and the
// interface colours with their themes, overrides and injected failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::FontMode;
using cinema_test::Fonts;
using cinema_test::Gui;
using cinema_test::GuiTheme;
using cinema_test::Host;
using cinema_test::UserAreas;

namespace {

// A user area whose drawing is given by the test.
class ScriptedArea : public GeUserArea {
 public:
  std::function<void(GeUserArea&)> draw;
  // -1 means Sized has not been called, which a real size of 0 could not show.
  Int32 sizedW = -1, sizedH = -1;
  void Sized(Int32 w, Int32 h) override {
    sizedW = w;
    sizedH = h;
  }
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
    if (draw) draw(*this);
  }
};

// The result of Pixel is ignored: -1 is not a colour value, so a read that writes nothing fails
// the caller's comparison.
std::array<Int32, 3> PixelOf(const GeUserArea& area, Int32 x, Int32 y) {
  std::array<Int32, 3> p{-1, -1, -1};
  UserAreas::Pixel(area, x, y, p[0], p[1], p[2]);
  return p;
}

}  // namespace

TEST(UserArea, PaintRecordsTheDisplayListAndThePixels) {
  // Theme, colour overrides and armed faults belong to the host, not to an area, so each test
  // starts by resetting them.
  Host::Reset();
  ScriptedArea area;
  EXPECT_FALSE(UserAreas::Paint(area));  // no size yet
  UserAreas::SetSize(area, 30, 20);
  EXPECT_EQ(area.sizedW, 30);
  EXPECT_EQ(area.GetHeight(), 20);
  area.draw = [](GeUserArea& a) {
    a.OffScreenOn();
    a.DrawSetPen(Vector(1, 0.5, 0));
    a.DrawRectangle(2, 3, 5, 4);
    a.DrawSetPen(Vector(0, 0, 1));
    a.DrawLine(0, 19, 29, 19);
  };
  ASSERT_TRUE(UserAreas::Paint(area));
  const auto ops = UserAreas::DisplayList(area);
  // Five calls give three entries: setting a pen adds none, and its colour is recorded with the
  // shape drawn next. The rectangle is at index 1 because OffScreenOn comes before it.
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[1].kind, "rect");
  EXPECT_EQ((std::array<Int32, 4>{ops[1].x1, ops[1].y1, ops[1].x2, ops[1].y2}), (std::array<Int32, 4>{2, 3, 5, 4}));
  // 0.5 * 255 is 127.5, which is expected to round up to 128.
  EXPECT_EQ((std::array<Int32, 3>{ops[1].r, ops[1].g, ops[1].b}), (std::array<Int32, 3>{255, 128, 0}));
  EXPECT_EQ(PixelOf(area, 2, 3), (std::array<Int32, 3>{255, 128, 0}));
  // Corners are inclusive: x 2 to 5 and y 3 to 4 cover 4 x 2 pixels. So 5,4 is the last one
  // painted and 6,4 is already background.
  EXPECT_EQ(PixelOf(area, 5, 4), (std::array<Int32, 3>{255, 128, 0}));
  EXPECT_EQ(PixelOf(area, 6, 4), (std::array<Int32, 3>{38, 38, 40}));  // the dark theme's background
  EXPECT_EQ(PixelOf(area, 29, 19), (std::array<Int32, 3>{0, 0, 255}));
  area.Redraw();
  // Redraw is only counted as a request here; the painting itself is done by Paint.
  EXPECT_EQ(UserAreas::RedrawRequests(area), 1);
  // Named with the user id: a file another user's run left in the shared temporary folder is not this one's.
  const auto png =
      std::filesystem::temp_directory_path() / ("kestrove_user_area_" + std::to_string(::getuid()) + ".png");
  ASSERT_TRUE(UserAreas::SavePng(area, png.string()));
  BaseBitmap* back = BaseBitmap::Alloc();
  ASSERT_EQ(back->Init(Filename(png.string())), IMAGERESULT_OK);
  EXPECT_EQ(back->GetBw(), 30);
  // A bitmap from Alloc belongs to the caller and goes back through Free, not delete.
  BaseBitmap::Free(back);
}

TEST(UserArea, TextFillsItsCellUnlessTheBackgroundIsTransparent) {
  Host::Reset();
  // Fixed metrics make the numbers below independent of the fonts installed: three characters of 7
  // pixels give the width 21.
  Fonts::SetMode(FontMode::FixedMetrics);
  ScriptedArea area;
  UserAreas::SetSize(area, 60, 40);
  area.draw = [](GeUserArea& a) {
    a.DrawSetFont(FONT_LIST);
    a.DrawSetTextCol(Vector(1, 1, 1), Vector(0, 1, 0));
    a.DrawText(String("a b"), 2, 1);
    a.DrawSetTextCol(Vector(1, 1, 1), COLOR_TRANS);
    a.DrawText(String("a b"), 2, 20);
  };
  ASSERT_TRUE(UserAreas::Paint(area));
  EXPECT_EQ(area.DrawGetTextWidth(String("a b")), 21);
  EXPECT_EQ(area.DrawGetFontHeight(), 13);
  const auto ops = UserAreas::DisplayList(area);
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].text, "a b");
  EXPECT_EQ(ops[0].font, FONT_LIST);
  EXPECT_FALSE(ops[0].transparentBackground);
  EXPECT_TRUE(ops[1].transparentBackground);
  // The inclusive cell of the first text: x 2 to 22 is 21 pixels and y 1 to 13 is 13, matching the
  // measured width and height.
  EXPECT_EQ((std::array<Int32, 4>{ops[0].x1, ops[0].y1, ops[0].x2, ops[0].y2}), (std::array<Int32, 4>{2, 1, 22, 13}));
  EXPECT_EQ(PixelOf(area, 2, 1), (std::array<Int32, 3>{0, 255, 0}));     // cell background
  EXPECT_EQ(PixelOf(area, 2, 3), (std::array<Int32, 3>{255, 255, 255}));  // glyph block
  // The second character covers x 9 to 15, so 12 lies in the blank, which is filled like the rest
  // of the cell.
  EXPECT_EQ(PixelOf(area, 12, 5), (std::array<Int32, 3>{0, 255, 0}));    // the blank
  EXPECT_EQ(PixelOf(area, 23, 5), (std::array<Int32, 3>{38, 38, 40}));   // right of the cell
  EXPECT_EQ(PixelOf(area, 2, 20), (std::array<Int32, 3>{38, 38, 40}));   // transparent background
  EXPECT_EQ(PixelOf(area, 2, 22), (std::array<Int32, 3>{255, 255, 255}));
}

TEST(UserArea, FontsByHostIdHaveTheirSizes) {
  Host::Reset();
  ScriptedArea area;
  // The last pair is an id without a font of its own; it is expected to get the default height.
  const std::pair<Int32, Int32> heights[] = {{FONT_DEFAULT, 13}, {FONT_BOLD, 13}, {FONT_LIST, 12},
                                             {FONT_BIG_BOLD, 14}, {FONT_SMALL, 11}, {99, 13}};
  for (const auto& [id, height] : heights) {
    area.DrawSetFont(id);
    EXPECT_EQ(area.DrawGetFontHeight(), height) << id;
  }
  area.DrawSetFont(FONT_LIST);
  const Int32 list = area.DrawGetTextWidth(String("0123456789"));
  area.DrawSetFont(FONT_SMALL);
  // Widths are compared with each other, not with exact numbers, because this test does not set
  // fixed metrics.
  EXPECT_LT(area.DrawGetTextWidth(String("0123456789")), list);
  EXPECT_GT(list, 40);
}

TEST(UserArea, ClippingLimitsDrawing) {
  Host::Reset();
  ScriptedArea area;
  UserAreas::SetSize(area, 20, 20);
  area.draw = [](GeUserArea& a) {
    // The region is given as x, y, width and height, unlike the corner pairs of DrawRectangle.
    // 5,5,4,3 covers x 5 to 8 and y 5 to 7, so 8,7 is the last pixel inside, and 9,7 and 8,8 are
    // out.
    a.SetClippingRegion(5, 5, 4, 3);
    a.DrawSetPen(Vector(1, 1, 1));
    a.DrawRectangle(0, 0, 19, 19);
    a.ClearClippingRegion();
    // The pen set under the clipping still applies; only the region is gone, so the far corner can
    // be painted.
    a.DrawRectangle(19, 19, 19, 19);
  };
  ASSERT_TRUE(UserAreas::Paint(area));
  EXPECT_EQ(PixelOf(area, 5, 5), (std::array<Int32, 3>{255, 255, 255}));
  EXPECT_EQ(PixelOf(area, 8, 7), (std::array<Int32, 3>{255, 255, 255}));
  EXPECT_EQ(PixelOf(area, 9, 7), (std::array<Int32, 3>{38, 38, 40}));
  EXPECT_EQ(PixelOf(area, 8, 8), (std::array<Int32, 3>{38, 38, 40}));
  EXPECT_EQ(PixelOf(area, 19, 19), (std::array<Int32, 3>{255, 255, 255}));
}

TEST(UserArea, InterfaceColoursFollowTheThemeAndCanFail) {
  Host::Reset();
  ScriptedArea area;
  Int32 r = 0, g = 0, b = 0;
  ASSERT_TRUE(area.GetColorRGB(COLOR_BG, r, g, b));
  // 3 * 128 is the middle of the range for the sum. The dark background 38, 38, 40 adds up to 116,
  // and the light theme must land above the middle.
  EXPECT_LT(r + g + b, 3 * 128);
  for (Int32 id : {1000, 1001, 1002, 1003, 1004, 1157}) EXPECT_TRUE(area.GetColorRGB(id, r, g, b)) << id;
  EXPECT_FALSE(area.GetColorRGB(4242, r, g, b));
  Gui::SetTheme(GuiTheme::Light);
  ASSERT_TRUE(area.GetColorRGB(COLOR_BG, r, g, b));
  EXPECT_GT(r + g + b, 3 * 128);
  Gui::SetColor(COLOR_TEXT, 10, 20, 30);
  ASSERT_TRUE(area.GetColorRGB(COLOR_TEXT, r, g, b));
  EXPECT_EQ((std::array<Int32, 3>{r, g, b}), (std::array<Int32, 3>{10, 20, 30}));
  // The same override is read back through the global call, which gives channels from 0 to 1
  // instead of 0 to 255.
  EXPECT_EQ(GetGuiWorldColor(COLOR_TEXT), Vector(10 / 255.0, 20 / 255.0, 30 / 255.0));
  Faults::Arm("GuiColor:1003", 1, 1000);
  // Set to -1 so the check below can show that a failed call leaves its outputs untouched.
  r = g = b = -1;
  EXPECT_FALSE(area.GetColorRGB(COLOR_TEXT, r, g, b));
  EXPECT_EQ(r, -1);
  // The fault is tied to one colour id, so another colour can still be read.
  EXPECT_TRUE(area.GetColorRGB(COLOR_BG, r, g, b));
  // The reset must drop both the armed fault and the override: the read succeeds again and red is
  // no longer 10.
  Host::Reset();
  ASSERT_TRUE(area.GetColorRGB(COLOR_TEXT, r, g, b));
  EXPECT_NE(r, 10);  // back to the dark preset
}
