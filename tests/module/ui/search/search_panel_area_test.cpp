// The search panels' base on the host stand-in with fixed metrics (dw = 7): wheel steps, which of
// the strips and regions a press reaches, the scrollbar drag, the posted containers, thumbs, the
// chip, the shared outline with its corner insets, and shortening texts by halving.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "search_panel_fixture.h"

using namespace cinema;
using namespace cinema_test;
using search_panel_test::Rgb;
using search_panel_test::SearchPanelTest;

namespace {

// A panel that draws what a test asks: its regions, an outline, thumbs or a chip.
class ProbePanel : public SearchPanelArea {
 public:
  // Each switch is a field that a test sets before it paints, so one panel serves all the drawing
  // tests. The background goes first and the guide line last. The guide line has no switch here:
  // guideX alone decides whether it shows.
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
    PaintBackground();
    SetFont(FONT_LIST);
    if (frameFlags != 0) StrokeFrame(frameFlags, 6, kAccentBlue);
    if (thumbs) {
      DrawVerticalThumb();
      DrawHorizontalThumb();
    }
    // The arguments put the chip's left edge at 10 and its middle row at 20, with 9 pixels of
    // padding on each side and a gap of 16 after it. The returned x includes that gap.
    if (!chipText.empty()) chipRight = DrawChip(10, 20, chipText, palette.background, palette.mix13, palette.mix88, 9, 16);
    DrawGuideLine();
  }
  Int32 frameFlags = 0;
  bool thumbs = false;
  std::string chipText;
  Int32 chipRight = 0;
};

// Carries the movement twice, as Float notches and as an Int32 delta. The cases below show that
// the Int32 counts when the Float is 0 or NaN, with 120 to a notch, so a test can steer either
// path.
BaseContainer Wheel(Float notches, Int32 delta) {
  BaseContainer msg(BFM_INPUT);
  msg.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_MOUSE);
  msg.SetInt32(BFM_INPUT_CHANNEL, BFM_INPUT_MOUSEWHEEL);
  msg.SetFloat(BFM_INPUT_SCROLL_NOTCHES, notches);
  msg.SetInt32(BFM_INPUT_VALUE, delta);
  return msg;
}

class SearchPanelBaseTest : public SearchPanelTest {
 protected:
  // The base SetUp must run first, because it resets the host and fixes the font metrics that
  // Mount then builds on. The font height is set by hand since the wheel test sends its input
  // without painting first.
  void SetUp() override {
    SearchPanelTest::SetUp();
    Mount(probe_, 1015, 100, 100);
    probe_.fontHeight = 13;
  }
  // The dialog holds a reference to this panel. TearDown closes and drops the dialog before the
  // fixture's members are destroyed, so the panel outlives it.
  ProbePanel probe_;
};

TEST_F(SearchPanelBaseTest, WheelStepsAreNotchesTimesTwoFontHeights) {
  // One notch is 2 x 13 = 26 pixels and positive notches scroll up. Five notches are capped at 3,
  // so 200 - 78 = 122. The view is 100 pixels, so content of 1000 scrolls 0..900: 890 + 78 = 968
  // ends at 900. Height has priority, and the wheel moves scrollX only when the height fits.
  struct Case {
    const char* what;
    Int32 contentW, contentH;
    Float notches;
    Int32 delta;
    Int32 startX, startY;
    bool used;
    Int32 x, y;
  } cases[] = {
      {"fits both ways", 100, 100, 1, 0, 0, 0, false, 0, 0},
      {"5 notches are 3", 0, 1000, 5, 0, 0, 200, true, 0, 122},
      {"-5 notches are -3", 0, 1000, -5, 0, 0, 0, true, 0, 78},
      {"Int32 120 with Float 0 is one notch", 0, 1000, 0, 120, 0, 200, true, 0, 174},
      {"Int32 -240 is two notches down", 0, 1000, 0, -240, 0, 0, true, 0, 52},
      {"half a notch truncates 13", 0, 1000, 0.5, 0, 0, 200, true, 0, 187},
      {"clamped at the top", 0, 1000, 2, 0, 0, 10, true, 0, 0},
      {"clamped at the bottom", 0, 1000, -3, 0, 0, 890, true, 0, 900},
      {"only wider scrolls sideways", 1000, 50, -1, 0, 0, 0, true, 26, 0},
      {"NaN notches read the Int32", 0, 1000, std::nan(""), 120, 0, 200, true, 0, 174},
  };
  for (const Case& c : cases) {
    probe_.contentWidth = c.contentW;
    probe_.contentHeight = c.contentH;
    probe_.scrollX = c.startX;
    probe_.scrollY = c.startY;
    // The result tells whether the wheel was used. It is false only for the case whose content
    // fits both ways, where there is nothing to scroll.
    EXPECT_EQ(probe_.InputEvent(Wheel(c.notches, c.delta)), c.used) << c.what;
    EXPECT_EQ(probe_.scrollX, c.x) << c.what;
    EXPECT_EQ(probe_.scrollY, c.y) << c.what;
  }
  // Scrolling is the panel's own affair: none of the cases above sends the dialog a container.
  EXPECT_TRUE(Posts().empty());
}

TEST_F(SearchPanelBaseTest, PressesReachStripsBeforeRegions) {
  struct Case {
    const char* what;
    Int32 contentW, contentH, trackTop;
    Int32 x, y;
    Int32 channel;
    bool doubleClick;
    std::optional<Int32> value;  // the region value posted, nullopt: nothing posted
  } cases[] = {
      {"inside the first region", 0, 0, 0, 10, 10, BFM_INPUT_MOUSELEFT, false, 1},
      {"x2 is exclusive", 0, 0, 0, 50, 10, BFM_INPUT_MOUSELEFT, false, std::nullopt},
      {"y2 is exclusive", 0, 0, 0, 10, 40, BFM_INPUT_MOUSELEFT, false, std::nullopt},
      {"the later region wins", 0, 0, 0, 30, 30, BFM_INPUT_MOUSELEFT, false, 2},
      {"right button", 0, 0, 0, 30, 30, BFM_INPUT_MOUSERIGHT, false, 2},
      {"double click", 0, 0, 0, 10, 10, BFM_INPUT_MOUSELEFT, true, 1},
      {"the bottom strip beats a region", 1000, 0, 0, 95, 92, BFM_INPUT_MOUSELEFT, false, std::nullopt},
      {"the vertical strip beats a region", 0, 1000, 20, 92, 50, BFM_INPUT_MOUSELEFT, false, std::nullopt},
      {"the vertical strip above trackTop goes to the regions", 0, 1000, 20, 92, 10, BFM_INPUT_MOUSELEFT, false, 3},
      {"no strip when the content fits", 0, 0, 20, 92, 50, BFM_INPUT_MOUSELEFT, false, 3},
  };
  for (const Case& c : cases) {
    // Regions 1 and 2 overlap in 20..49 by 20..39, which makes the order of the search visible:
    // (30, 30) gives 2. Region 3 runs down the right side under both scroll strips, so a press
    // there tells whether a strip or the region took it. Nothing paints in this test, so the
    // hand-made list stays in place.
    probe_.hitRegions = {{0, 0, 50, 40, kActionSelectModel, 1},
                         {20, 20, 60, 60, kActionTogglePin, 2},
                         {80, 0, 100, 100, kActionSelectLens, 3}};
    probe_.contentWidth = c.contentW;
    probe_.contentHeight = c.contentH;
    probe_.trackTop = c.trackTop;
    // A press on a strip moves the offsets, so every case starts again from zero.
    probe_.scrollX = probe_.scrollY = 0;
    ClearPosts();
    // A press counts as used even when it hits neither a region nor a strip, as with the two
    // exclusive edges.
    EXPECT_TRUE(Events::Click(probe_, c.x, c.y, {.doubleClick = c.doubleClick, .channel = c.channel})) << c.what;
    if (!c.value) {
      EXPECT_TRUE(Posts().empty()) << c.what;
      continue;
    }
    ASSERT_EQ(Posts().size(), 1u) << c.what;
    const auto& p = Posts()[0];
    EXPECT_EQ(p.gadget, 1015) << c.what;
    EXPECT_EQ(p.value, *c.value) << c.what;
    EXPECT_EQ(p.doubleClick, std::optional<bool>(c.doubleClick)) << c.what;
    EXPECT_EQ(p.rightButton, std::optional<bool>(c.channel == BFM_INPUT_MOUSERIGHT)) << c.what;
    // A region press sends the click flags, and a second value never comes with them.
    EXPECT_FALSE(p.value2.has_value()) << c.what;
  }
}

TEST_F(SearchPanelBaseTest, OtherInputIsNotUsed) {
  BaseContainer key(BFM_INPUT);
  key.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_KEYBOARD);
  key.SetInt32(BFM_INPUT_CHANNEL, 'a');
  EXPECT_FALSE(probe_.InputEvent(key));
  // A left press at this spot would return true even without a region, so the false here comes
  // from the channel alone.
  EXPECT_FALSE(Events::Click(probe_, 10, 10, {.channel = 3}));
}

// The action decides which extras are sent, whatever the caller passes. The first three send the
// second value and drop the flags, even the two true ones of the first call. The tab action sends
// the flags and drops its 77.
TEST_F(SearchPanelBaseTest, PostsCarryEitherTheSecondValueOrTheClickFlags) {
  probe_.PostAction(kActionSetColumnWidth, 2, 90, true, true);
  probe_.PostAction(kActionSheetResizeEnd, 1, 300, false, false);
  probe_.PostAction(kActionSheetResizeMove, 0, 250, false, false);
  probe_.PostAction(kActionSelectTab, 1, 77, true, false);
  ASSERT_EQ(Posts().size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(Posts()[i].value2.has_value());
    EXPECT_FALSE(Posts()[i].doubleClick.has_value());
  }
  EXPECT_EQ(*Posts()[0].value2, 90);
  EXPECT_EQ(Posts()[0].action, kActionSetColumnWidth);
  EXPECT_FALSE(Posts()[3].value2.has_value());
  EXPECT_EQ(Posts()[3].doubleClick, std::optional<bool>(true));
  EXPECT_EQ(Posts()[3].rightButton, std::optional<bool>(false));
}

// The thumb's first fill rectangle (columns x + 1..x + 4) of the last paint.
std::optional<UserAreaOp> ThumbRect(const GeUserArea& area, bool vertical) {
  for (const auto& op : UserAreas::DisplayList(area)) {
    if (op.kind != "rect") continue;
    // Thumbs are told from other rectangles by shape. Both ends are inclusive, so a difference of
    // 3 means 4 columns and one of 5 means 6 rows. The test on y1 keeps to the bottom of the
    // 100-pixel area.
    if (vertical && op.x2 - op.x1 == 3) return op;
    if (!vertical && op.y2 - op.y1 == 5 && op.y1 > 80) return op;
  }
  return std::nullopt;
}

TEST_F(SearchPanelBaseTest, ThumbOfAThousandOverAHundredIsTwentySixWithTravelFiftyFour) {
  probe_.thumbs = true;
  probe_.contentHeight = 1000;
  probe_.trackTop = 20;
  // The track is 100 - 20 = 80 high and the thumb has its minimum of 26, which leaves 54 to
  // travel. Offset 450 of 900 gives position 27, and the top is 20 + 27 + 2 = 49, where the 2 is
  // the margin inside the track.
  for (auto [scroll, top] : {std::pair{0, 22}, std::pair{900, 76}, std::pair{450, 49}}) {
    probe_.scrollY = scroll;
    ASSERT_TRUE(UserAreas::Paint(probe_));
    const auto thumb = ThumbRect(probe_, true);
    ASSERT_TRUE(thumb.has_value());
    EXPECT_EQ(thumb->y1, top) << scroll;
    EXPECT_EQ(thumb->y2 - thumb->y1 + 1, 22) << scroll;  // thumb - 4
    EXPECT_EQ(thumb->x1, 100 - 9 + 1);
  }
  // A track of 12 pixels shows no thumb; content that fits shows none either.
  probe_.trackTop = 88;
  ASSERT_TRUE(UserAreas::Paint(probe_));
  EXPECT_FALSE(ThumbRect(probe_, true).has_value());
  probe_.trackTop = 20;
  // Content exactly as high as the view counts as fitting, since its scroll range is 0.
  probe_.contentHeight = 100;
  ASSERT_TRUE(UserAreas::Paint(probe_));
  EXPECT_FALSE(ThumbRect(probe_, true).has_value());
}

TEST_F(SearchPanelBaseTest, HorizontalThumbFollowsScrollX) {
  probe_.thumbs = true;
  probe_.contentWidth = 400;  // thumb max(26, 25) = 26, travel 74, range 300
  probe_.scrollX = 300;
  ASSERT_TRUE(UserAreas::Paint(probe_));
  const auto thumb = ThumbRect(probe_, false);
  ASSERT_TRUE(thumb.has_value());
  // The offset is at the end of its range, so the position is the full travel of 74. After the
  // margin of 2 this rectangle starts one column further in, and it also stops one column short at
  // the other end.
  EXPECT_EQ(thumb->x1, 74 + 2 + 1);
  EXPECT_EQ(thumb->x2 - thumb->x1 + 1, 22 - 2);
  EXPECT_EQ(thumb->y1, 100 - 9);
}

TEST_F(SearchPanelBaseTest, VerticalDragJumpsToThePointerThenFollowsIt) {
  probe_.contentHeight = 1000;
  probe_.trackTop = 20;
  // Thumb 26 at 0; a press at track 50 centres it there: position 37, offset 37 x 900 / 54.
  EXPECT_TRUE(Events::Drag(probe_, 95, 70, {}));
  // 37 x 900 = 33300, and dividing by 54 truncates 616.6 to 616.
  EXPECT_EQ(probe_.scrollY, 616);
  // A press on the thumb keeps it; 10 pixels down then 3 up moves it by 7.
  probe_.scrollY = 0;
  EXPECT_TRUE(Events::Drag(probe_, 95, 30, {{95, 40}, {95, 37}}));
  // The press is 10 pixels into the thumb and that grip is kept, so only the distance from the
  // press to the last pointer position counts: 37 - 30 = 7, which gives 116.
  EXPECT_EQ(probe_.scrollY, 7 * 900 / 54);
  // Dragged far past the end: the thumb stops at its travel.
  EXPECT_TRUE(Events::Drag(probe_, 95, 30, {{95, 4000}}));
  EXPECT_EQ(probe_.scrollY, 900);
  EXPECT_TRUE(Posts().empty());
}

TEST_F(SearchPanelBaseTest, HorizontalDragScrollsSideways) {
  probe_.contentWidth = 400;
  // The region covers the whole area, so a press that slipped past the strip would show up as a
  // post.
  probe_.hitRegions = {{0, 0, 100, 100, kActionSelectModel, 5}};
  EXPECT_TRUE(Events::Drag(probe_, 5, 95, {{25, 95}}));
  // The press at 5 lies on the 26-pixel thumb, so it doesn't jump. 20 pixels of travel give 20 x
  // 300 / 74 = 81.
  EXPECT_EQ(probe_.scrollX, 20 * 300 / 74);
  EXPECT_TRUE(Posts().empty());
}

TEST_F(SearchPanelBaseTest, ChipIsTextPlusPaddingWideAndFontHeightPlusEightHigh) {
  probe_.chipText = "lumens";  // 42 pixels
  ASSERT_TRUE(UserAreas::Paint(probe_));
  EXPECT_EQ(probe_.chipRight, 10 + 42 + 18 + 16);
  const auto text = FindText(probe_, "lumens");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->x1, 19);
  // The chip is 13 + 8 = 21 high. Half of that truncates to 10, so its top row is 10 and the text
  // starts 4 below, at 14.
  EXPECT_EQ(text->y1, 20 - 21 / 2 + 4);
  Int32 r, g, b;
  ASSERT_TRUE(UserAreas::Pixel(probe_, 10 + 43, 20 - 10, r, g, b));  // top row, inside the corners
  EXPECT_EQ((std::array<Int32, 3>{r, g, b}), Rgb(probe_.palette.mix13));
  ASSERT_TRUE(UserAreas::Pixel(probe_, 10, 20 - 10, r, g, b));  // the rounded corner leaves it out
  EXPECT_NE((std::array<Int32, 3>{r, g, b}), Rgb(probe_.palette.mix13));
}

// The pixels of the last paint in this colour.
std::set<std::pair<Int32, Int32>> PixelsOf(const GeUserArea& area, const Vector& colour, Int32 w, Int32 h) {
  std::set<std::pair<Int32, Int32>> out;
  const auto want = Rgb(colour);
  for (Int32 y = 0; y < h; ++y) {
    for (Int32 x = 0; x < w; ++x) {
      Int32 r, g, b;
      // Compares the rounded 0..255 channels exactly, so a blended shade of the colour doesn't
      // count.
      if (UserAreas::Pixel(area, x, y, r, g, b) && std::array<Int32, 3>{r, g, b} == want) out.insert({x, y});
    }
  }
  return out;
}

TEST_F(SearchPanelBaseTest, OutlineInsetsTheCornerRowByFourAndLeavesNoGaps) {
  probe_.frameFlags = 255;
  ASSERT_TRUE(UserAreas::Paint(probe_));
  const auto pixels = PixelsOf(probe_, kAccentBlue, 100, 100);
  EXPECT_FALSE(pixels.count({3, 0}));
  EXPECT_TRUE(pixels.count({4, 0}));
  // The far end mirrors the near one: 99 - 4 = 95 is the last column of the top row.
  EXPECT_TRUE(pixels.count({95, 0}));
  EXPECT_FALSE(pixels.count({96, 0}));
  EXPECT_TRUE(pixels.count({4, 99}));
  EXPECT_TRUE(pixels.count({0, 50}));
  EXPECT_TRUE(pixels.count({99, 50}));
  // A closed curve: every pixel touches at least two others.
  for (const auto& [x, y] : pixels) {
    int neighbours = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) neighbours += (dx || dy) && pixels.count({x + dx, y + dy});
    EXPECT_GE(neighbours, 2) << x << "," << y;
  }
}

TEST_F(SearchPanelBaseTest, OutlineDrawsOnlyTheChosenPieces) {
  // A corner flag decides how the edges end. Without it an edge runs square into the corner, as
  // (0, 0) shows in the first case. With it the corner pixel stays free and the curve begins at
  // the inset, even where one of its two edges isn't drawn, as at (95, 0) in the second case.
  struct Case {
    Int32 flags;
    std::vector<std::pair<Int32, Int32>> on, off;
  } cases[] = {
      {kFrameLeft | kFrameBottom | kFrameBottomLeft, {{0, 0}, {0, 50}, {4, 99}, {99, 99}}, {{99, 50}, {50, 0}, {0, 99}}},
      {kFrameLeft | kFrameRight | kFrameTopRight, {{0, 0}, {0, 99}, {95, 0}, {99, 50}}, {{50, 0}, {50, 99}, {99, 0}}},
      {kFrameRight, {{99, 0}, {99, 99}}, {{0, 50}, {50, 0}}},
      {kFrameTop, {{0, 0}, {99, 0}}, {{0, 1}, {99, 1}}},
  };
  for (const Case& c : cases) {
    probe_.frameFlags = c.flags;
    ASSERT_TRUE(UserAreas::Paint(probe_));
    const auto pixels = PixelsOf(probe_, kAccentBlue, 100, 100);
    for (const auto& p : c.on) EXPECT_TRUE(pixels.count(p)) << c.flags << " " << p.first << "," << p.second;
    for (const auto& p : c.off) EXPECT_FALSE(pixels.count(p)) << c.flags << " " << p.first << "," << p.second;
  }
  // Too small an area draws nothing.
  UserAreas::SetSize(probe_, 2, 50);
  probe_.frameFlags = 255;
  // Painting still succeeds at this size; only the outline is left out.
  ASSERT_TRUE(UserAreas::Paint(probe_));
  EXPECT_TRUE(PixelsOf(probe_, kAccentBlue, 2, 50).empty());
}

TEST_F(SearchPanelBaseTest, GuideLineShowsOnlyInsideTheView) {
  for (auto [x, shown] : {std::pair{-1, false}, std::pair{0, true}, std::pair{99, true}, std::pair{100, false}}) {
    probe_.guideX = x;
    ASSERT_TRUE(UserAreas::Paint(probe_));
    // The line is one column over the full height, so it makes exactly 100 pixels or none.
    EXPECT_EQ(PixelsOf(probe_, kMarkerBlue, 100, 100).size(), shown ? 100u : 0u) << x;
  }
}

TEST(SearchPixels, LimitsKeepSumsInsideInt32) {
  EXPECT_EQ(ClampPixels(5000LL * 30), 150000);
  // Int32 ends just below 2^31, so an offset capped at 2^30 still has room for ordinary widths and
  // margins to be added.
  EXPECT_EQ(ClampPixels(int64_t{1} << 40), 1 << 30);
  EXPECT_EQ(ClampPixels(-(int64_t{1} << 40)), -(1 << 30));
  // Scales a size given for dw 7 to another digit width and rounds to the nearest pixel: 11 x 13 /
  // 7 = 20.4 gives 20, and 11 / 7 = 1.6 gives 2, where truncation would give 1.
  EXPECT_EQ(SearchSevenths(11, 13), 20);
  EXPECT_EQ(SearchSevenths(11, 1), 2);
  EXPECT_EQ(SearchSevenths(11, 7), 11);
}

}  // namespace
