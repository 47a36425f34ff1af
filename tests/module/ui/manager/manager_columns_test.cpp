// Host-free geometry of the manager's list: the column layout, the rename box's character stops
// and scroll, the icon coverage mask and the glyph shapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/manager/manager_columns.h"

using namespace cinema;

namespace {

TEST(ManagerColumns, LayoutAtDigitWidthSevenWithAndWithoutScrollbar) {
  const ManagerColumns c = LayoutManagerColumns(500, 7, false);
  const std::vector<int32_t> got{c.cam, c.lk, c.so, c.a, c.l, c.col, c.tg, c.sz, c.bk};
  const std::vector<int32_t> want{284, 308, 328, 352, 374, 396, 424, 446, 468};
  EXPECT_EQ(got, want);
  EXPECT_EQ(c.leftPad, 10);
  EXPECT_EQ(c.nameX, 22);
  EXPECT_EQ(c.nameWidth, 256);
  EXPECT_EQ(c.rowsWidth, 500);

  const ManagerColumns s = LayoutManagerColumns(500, 7, true);
  const std::vector<int32_t> shifted{s.cam, s.lk, s.so, s.a, s.l, s.col, s.tg, s.sz, s.bk};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(shifted[i], want[i] - 12) << i;
  EXPECT_EQ(s.nameWidth, 244);
  EXPECT_EQ(s.rowsWidth, 488);
}

TEST(ManagerColumns, NarrowViewKeepsMinimumNameWidthOverCam) {
  // dw 13: every seventh rounds by itself, so the cells sit at width - 2 x (sevenths).
  const ManagerColumns c = LayoutManagerColumns(500, 13, false);
  EXPECT_EQ(c.bk, 500 - 19 - 41);
  EXPECT_EQ(c.cam, 97);
  EXPECT_EQ(c.nameX, 19 + 22);
  EXPECT_EQ(c.nameWidth, 56);  // 30/7 of 13, wider than what is left before CAM
  const ManagerColumns narrow = LayoutManagerColumns(420, 13, false);
  EXPECT_EQ(narrow.nameWidth, 56);
  EXPECT_GT(narrow.nameX + narrow.nameWidth, narrow.cam);  // the name overlaps the CAM cell
}

TEST(ManagerColumns, CharStopsOnUtf8Boundaries) {
  EXPECT_EQ(CharStopOffsets(""), std::vector<int32_t>({0}));
  // "a", en dash (3 bytes), "b"; a stray continuation byte at the start still has the stop 0.
  EXPECT_EQ(CharStopOffsets("a\xE2\x80\x93"
                            "b"),
            std::vector<int32_t>({0, 1, 4, 5}));
  EXPECT_EQ(CharStopOffsets("\x80x"), std::vector<int32_t>({0, 1, 2}));
}

TEST(ManagerColumns, CaretStopIsLastStopAtOrBeforeCaret) {
  const std::vector<CharStop> stops{{0, 10}, {1, 17}, {4, 24}, {5, 31}};
  EXPECT_EQ(CaretStopX(stops, 0), 10);
  EXPECT_EQ(CaretStopX(stops, 2), 17);  // inside a character: the stop before it
  EXPECT_EQ(CaretStopX(stops, 5), 31);
  EXPECT_EQ(CaretStopX({}, 3), 0);
}

TEST(ManagerColumns, RenameBoxScrollFollowsCaretAndReturnsToZero) {
  struct Case {
    int32_t scroll, caretX, lastX, inner, want;
  };
  const Case cases[] = {
      {0, 50, 80, 100, 0},     // fits: no scroll
      {0, 300, 300, 100, 200},  // caret at the end of a long text
      {200, 0, 300, 100, 0},   // caret back to the start
      {200, 150, 300, 100, 150},  // caret left of the view: scroll to it
      {250, 290, 300, 100, 200},  // never past the text's end
      {-5, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenameBoxScroll(c.scroll, c.caretX, c.lastX, c.inner), c.want) << c.scroll << " " << c.caretX;
  }
}

std::vector<uint8_t> Pixels(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> p;
  for (int32_t i = 0; i < w * h; ++i) p.insert(p.end(), {r, g, b, a});
  return p;
}

TEST(ManagerColumns, MaskAveragesAlphaOrBrightestChannel) {
  // 4 x 2 picture to 2 x 2: each target pixel averages a 2 x 1 block.
  std::vector<uint8_t> p = Pixels(4, 2, 0, 0, 0, 0);
  auto set = [&p](int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* q = &p[static_cast<size_t>((y * 4 + x) * 4)];
    q[0] = r, q[1] = g, q[2] = b, q[3] = a;
  };
  set(0, 0, 10, 200, 0, 100);
  set(1, 0, 0, 0, 0, 50);  // block (0, 0): alpha 75, brightness 100
  set(2, 1, 0, 0, 40, 150);
  set(3, 1, 0, 0, 0, 150);  // block (1, 1): alpha 150, brightness 20
  std::vector<uint8_t> alpha;
  ASSERT_TRUE(MakeMaskAlpha(p, 4, 2, true, 2, alpha));
  EXPECT_EQ(alpha, std::vector<uint8_t>({127, 0, 0, 255}));
  ASSERT_TRUE(MakeMaskAlpha(p, 4, 2, false, 2, alpha));
  EXPECT_EQ(alpha, std::vector<uint8_t>({255, 0, 0, 51}));
}

TEST(ManagerColumns, MaskRefusesEmptyInputs) {
  std::vector<uint8_t> alpha{1};
  EXPECT_FALSE(MakeMaskAlpha(Pixels(3, 3, 0, 0, 0, 0), 3, 3, true, 4, alpha));  // no coverage
  EXPECT_TRUE(alpha.empty());
  EXPECT_FALSE(MakeMaskAlpha(Pixels(3, 3, 9, 9, 9, 9), 3, 3, true, 0, alpha));
  EXPECT_FALSE(MakeMaskAlpha({}, 0, 0, true, 4, alpha));
  // Upscaling: every target pixel reads at least one source row and column.
  ASSERT_TRUE(MakeMaskAlpha(Pixels(1, 1, 0, 0, 0, 7), 1, 1, true, 3, alpha));
  EXPECT_EQ(alpha, std::vector<uint8_t>(9, 255));
}

TEST(ManagerColumns, GlyphShapesStayNearTheirSquare) {
  for (int32_t c : {5, 11, 21}) {
    const LampGlyphShape lamp = LampGlyphGeometry(50, 50, c);
    EXPECT_GE(lamp.bulbD, 5);
    EXPECT_LE(lamp.bar.x1, lamp.bar.x2);
    EXPECT_LT(lamp.bar.y2, lamp.line.y1 + 1);
    const CameraGlyphShape cam = CameraGlyphGeometry(50, 50, c);
    EXPECT_GE(cam.body.x2 - cam.body.x1 + 1, 9);
    EXPECT_EQ(cam.bump.y2, cam.body.y1 - 1);
    const LockGlyphShape lock = LockGlyphGeometry(50, 50, c);
    EXPECT_LT(lock.shackleLeft, lock.shackleRight);
    EXPECT_LT(lock.shackleTop, lock.body.y1);
  }
  const LampGlyphShape lamp = LampGlyphGeometry(50, 50, 11);  // c 11: d 6, bar 2 high from cy
  EXPECT_EQ(lamp.bulbD, 6);
  EXPECT_EQ(lamp.bulbCy, 49);
  EXPECT_EQ(lamp.bar.y1, 50);
  EXPECT_EQ(lamp.bar.y2, 51);
  EXPECT_EQ(lamp.line.y1, 54);
  EXPECT_EQ(lamp.shortLine.x1, 49);
}

}  // namespace
