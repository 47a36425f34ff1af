// The list area base on the stand-in: metrics in sevenths of the digit width, the screen's row
// capacity, wheel steps, scrollbar geometry and drag, click regions and the posted action, the
// configuration list's input guard and pending-row reveal, and the selected row's strip.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "cinema/gui_input.h"
#include "dialog_control.h"
#include "host_control.h"
#include "area_control.h"
#include "model_list_fixture.h"
#include "ui/panel/panel_list_area.h"

using namespace cinema;
using namespace cinema_test;
using model_list_test::ListHostDialog;

namespace {

constexpr Int32 kPanelDialogId = 1069999;

// A list area whose draw registers the regions a test gives it.
class RegionArea : public PanelListArea {
 public:
  // Handed to the area at each paint, so a region set here can be hit only after the next
  // `UserAreas::Paint`.
  std::vector<HitRegion> regions;
  std::vector<std::array<Int32, 3>> emptyClicks;  // x, y, right
  // Paints nothing. Assigning the whole vector replaces the regions of the previous paint, so
  // repeated paints don't pile up duplicates.
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
    hitRegions = regions;
  }
  void EmptyClick(Int32 x, Int32 y, Bool right) override { emptyClicks.push_back({x, y, right ? 1 : 0}); }
};

class PanelListAreaTest : public ::testing::Test {
 protected:
  // Fixed metrics make text widths a plain multiple of the digit advance. Tests that set no
  // advance of their own count on a digit of 7 pixels, which gives rows of 26 and a font height of
  // 13.
  void SetUp() override {
    Host::Reset();
    Fonts::SetMode(FontMode::FixedMetrics);
  }
  void TearDown() override { Host::Reset(); }
};

// An open dialog hosting a 200 x 100 region area that scrolls 1000 pixels below a 20-pixel header.
class HostedAreaTest : public PanelListAreaTest {
 protected:
  // These numbers feed the scroll tests: content 1000 less view 100 gives a largest offset of 900,
  // and the track is 100 - 20 = 80 pixels with a thumb of 26, which leaves 54 pixels of travel.
  void SetUp() override {
    PanelListAreaTest::SetUp();
    ASSERT_TRUE(dialog_.Open(DLG_TYPE_ASYNC, kPanelDialogId, -1, -1, 240, 140));
    UserAreas::SetSize(area_, 200, 100);
    area_.gadgetId = ListHostDialog::kAreaId;
    area_.contentHeight = 1000;
    area_.TrackTop = 20;
  }
  // The dialog closes before the base class resets the host it was opened on.
  void TearDown() override {
    dialog_.Close();
    PanelListAreaTest::TearDown();
  }
  // Paints first because the regions are registered by `DrawMsg`; without it the click would be
  // tested against the regions of an earlier paint.
  bool Click(Int32 x, Int32 y, bool right = false, bool doubleClick = false) {
    UserAreas::Paint(area_);
    AreaClickOptions options;
    options.right = right;
    options.doubleClick = doubleClick;
    return Dialogs::ClickArea(dialog_, ListHostDialog::kAreaId, x, y, options);
  }
  // Must stay declared before `dialog_`, which keeps a reference to it: members are built in this
  // order and destroyed in reverse, so the area outlives the dialog.
  RegionArea area_;
  ListHostDialog dialog_{area_};
};

// Carries the movement twice, as a Float in notches and as the Int32 delta, so a test can make the
// two disagree and see which one the area uses. Positive values scroll towards the top.
BaseContainer WheelEvent(Float notches, Int32 delta) {
  BaseContainer msg(BFM_INPUT);
  msg.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_MOUSE);
  msg.SetInt32(BFM_INPUT_CHANNEL, BFM_INPUT_MOUSEWHEEL);
  msg.SetFloat(kWheelNotchesKey, notches);
  msg.SetInt32(BFM_INPUT_VALUE, delta);
  return msg;
}

}  // namespace

// Rows are 26 and headers 20 sevenths of the digit width, rounded: at 13 pixels, 26 x 13 / 7 =
// 48.3 gives 48 and 20 x 13 / 7 = 37.1 gives 37. At 1 pixel the results would be 4 and 3, but both
// are raised to 14, which still holds the 13-pixel font.
TEST_F(PanelListAreaTest, RowAndHeaderHeightsFollowTheDigitWidth) {
  struct Case {
    Int32 advance, row, header;
  };
  for (const Case& c : {Case{7, 26, 20}, Case{13, 48, 37}, Case{1, 14, 14}}) {
    Fonts::SetFixedAdvance(c.advance);
    RegionArea area;
    EXPECT_EQ(area.RowHeight(), c.row) << "dw " << c.advance;
    EXPECT_EQ(area.fontHeight, 13);
    EXPECT_EQ(area.HeaderHeight(), c.header) << "dw " << c.advance;
    EXPECT_EQ(area.currentFont, FONT_SMALL);
  }
}

TEST_F(PanelListAreaTest, SeventhsRoundAsTheLayoutDoes) {
  EXPECT_EQ(SeventhsOfDigit(26, 7), 26);
  EXPECT_EQ(SeventhsOfDigit(9, 13), 17);
  EXPECT_EQ(SeventhsOfDigit(400, 1), 57);
  EXPECT_EQ(SeventhsOfDigit(3, 1), 0);
}

TEST_F(PanelListAreaTest, ScreenRowCapacityFromTheWorkArea) {
  RegionArea area;
  EXPECT_EQ(area.ScreenRowCapacity(), 24);  // (1040 - 400) / 26
  // A work area without height leaves nothing after the 400 pixels are taken off, and the capacity
  // is then 16.
  Screen::SetWorkArea(0, 200, 1920, 200);
  EXPECT_EQ(area.ScreenRowCapacity(), 16);
  // The normal area is put back before the fault is armed, so the 16 that follows comes from the
  // failed query and not from the flat area above.
  Screen::SetWorkArea(0, 0, 1920, 1040);
  Faults::Arm("Screen.WorkArea");
  EXPECT_EQ(area.ScreenRowCapacity(), 16);
}

// One notch moves 2 x 13 = 26 pixels and the offset stays within 0 to 900. From 40, three notches
// up would reach -38 and stop at 0; from 890, three down would reach 968 and stop at 900. In the
// last case the Float is not a number, so the delta -240 counts as two notches down: 500 + 52 =
// 552.
TEST_F(PanelListAreaTest, WheelStepsAndClamps) {
  struct Case {
    Float notches;
    Int32 delta;
    Int32 start, expected;
  };
  const Case cases[] = {
      {5, 0, 500, 422},      // five notches count as three: 3 x 2 x 13
      {0, 120, 500, 474},    // the Int32 delta when the Float is 0: one notch
      {-1, 0, 500, 526},     // towards the bottom
      {3, 0, 40, 0},         // never above the top
      {-3, 0, 890, 900},     // never below content - view
      {std::numeric_limits<Float>::quiet_NaN(), -240, 500, 552},
  };
  for (const Case& c : cases) {
    RegionArea area;
    UserAreas::SetSize(area, 200, 100);
    // Called for its effect on the area, not for its result: the wheel step is built from the font
    // height, which is 13 after this call.
    area.RowHeight();
    area.contentHeight = 1000;
    area.scrollY = c.start;
    // The event counts as handled even where the offset is clamped at an end.
    EXPECT_TRUE(area.InputEvent(WheelEvent(c.notches, c.delta)));
    EXPECT_EQ(area.scrollY, c.expected) << c.notches << " / " << c.delta;
  }
}

// Content of exactly the view's height already counts as fitting. Returning false leaves the event
// unconsumed.
TEST_F(PanelListAreaTest, AWheelOnAListThatFitsIsLeftToTheHost) {
  RegionArea area;
  UserAreas::SetSize(area, 200, 100);
  area.contentHeight = 100;
  EXPECT_FALSE(area.InputEvent(WheelEvent(2, 0)));
  EXPECT_EQ(area.scrollY, 0);
}

TEST_F(PanelListAreaTest, ScrollbarGeometry) {
  // The arguments are view height, content height and the top of the track. In proportion the
  // thumb would be 80 x 100 / 1000 = 8 pixels.
  const ScrollbarGeometry bar = ComputeScrollbar(100, 1000, 20);
  EXPECT_TRUE(bar.scrolls);
  EXPECT_EQ(bar.track, 80);
  EXPECT_EQ(bar.thumb, 26);  // 8, raised
  EXPECT_EQ(bar.travel, 54);
  EXPECT_EQ(ScrollbarThumbPosition(bar, 900), 54);
  // The way back from pixels to offset: 27 of 54 pixels of travel is half of the 900 that can be
  // scrolled.
  EXPECT_EQ(ScrollOffsetForThumb(bar, 27), 450);
  EXPECT_FALSE(ComputeScrollbar(100, 100, 20).scrolls);  // fits
  EXPECT_FALSE(ComputeScrollbar(100, 1000, 88).scrolls);  // track of 12
  EXPECT_FALSE(ComputeScrollbar(0, 1000, 0).scrolls);
  // Track 100 - 70 = 30; the proportional thumb of 23 is raised to 26, which leaves 4 pixels to
  // move.
  EXPECT_EQ(ComputeScrollbar(100, 130, 70).travel, 4);
  EXPECT_EQ(ComputeScrollbar(100, 101, 73).travel, 1);  // 27 - 26 raised to 1
}

// At offset 900 the thumb covers y 74 to 99, so a press at 20 lands off it. Centring the thumb
// there would put it above the track, and it is held at position 0. The strip keeps the click to
// itself, hence no posted action.
TEST_F(HostedAreaTest, AClickAtTheTrackTopOfAListAtTheBottomJumpsToTheTop) {
  area_.scrollY = 900;
  EXPECT_TRUE(Click(195, 20));
  EXPECT_EQ(area_.scrollY, 0);
  EXPECT_TRUE(dialog_.actions.empty());
}

TEST_F(HostedAreaTest, ARightClickInTheStripDragsTooAndADragMovesTheThumb) {
  // The centred thumb would sit at 99 - 20 - 13 = 66, beyond the 54 pixels of travel, so it is
  // held at the end.
  EXPECT_TRUE(Click(190, 99, /*right=*/true));
  EXPECT_EQ(area_.scrollY, 900);  // thumb centred at the bottom: position 54
  area_.scrollY = 0;
  // The thumb's 26 pixels from the top move 27 pixels down: half the travel.
  UserAreas::Paint(area_);
  // The press is 10 pixels into the thumb and that distance is kept while dragging: 57 - 20 - 10 =
  // 27. Centring the thumb on the pointer instead would give 24 and an offset of 400.
  EXPECT_TRUE(Events::Drag(area_, 195, 30, {{195, 40}, {195, 57}}));
  EXPECT_EQ(area_.scrollY, 450);
}

TEST_F(HostedAreaTest, TheLaterRegionWinsAndTheFarEdgesMiss) {
  // A region is left, top, right, bottom, then action and two values. The two overlap from (50,
  // 40) to (100, 60), so a point such as (60, 45) lies in both and goes to the one registered
  // last. Right and bottom are exclusive: (99, 59) hits, (100, 45) and (60, 60) don't.
  area_.regions = {{0, 20, 100, 60, 1, 10, 0}, {50, 40, 100, 60, 2, 20, 7}};
  struct Case {
    Int32 x, y;
    Int32 action;  // 0: no region
  };
  const Case cases[] = {{10, 30, 1}, {60, 45, 2}, {99, 59, 2}, {100, 45, 0}, {60, 60, 0}, {49, 45, 1}};
  for (const Case& c : cases) {
    // The dialog and area serve all six cases, so the records of the previous click have to go
    // first.
    dialog_.actions.clear();
    area_.emptyClicks.clear();
    EXPECT_TRUE(Click(c.x, c.y));
    if (c.action == 0) {
      EXPECT_TRUE(dialog_.actions.empty()) << c.x << "," << c.y;
      ASSERT_EQ(area_.emptyClicks.size(), 1u);
      EXPECT_EQ(area_.emptyClicks[0], (std::array<Int32, 3>{c.x, c.y, 0}));
    } else {
      ASSERT_EQ(dialog_.actions.size(), 1u) << c.x << "," << c.y;
      EXPECT_EQ(dialog_.actions[0].action, c.action);
    }
  }
}

// At x 195 the click is within the scrollbar's strip, but y 10 is above the track top of 20, so it
// reaches the region instead of moving the thumb.
TEST_F(HostedAreaTest, TheStripAboveTheTrackGoesToTheRegionsWithTheKeysInOrder) {
  area_.regions = {{0, 0, 200, 20, 5, 42, 9}};
  EXPECT_TRUE(Click(195, 10, /*right=*/true, /*doubleClick=*/true));
  ASSERT_EQ(dialog_.actions.size(), 1u);
  const model_list_test::PostedAction& posted = dialog_.actions[0];
  EXPECT_EQ(posted.gadget, ListHostDialog::kAreaId);
  EXPECT_EQ(posted.action, 5);
  EXPECT_EQ(posted.value, 42);
  EXPECT_EQ(posted.value2, 9);
  EXPECT_EQ(posted.value3, 0);
  EXPECT_TRUE(posted.doubleClick);
  EXPECT_TRUE(posted.rightButton);
  // Comparing the whole list fixes the order and rules out extra keys. The third value is sent
  // too, although the region leaves it at 0.
  EXPECT_EQ(posted.keys, (std::vector<Int32>{BFM_ACTION_ID, kPanelActionKey, kPanelValueKey, kPanelValue2Key,
                                             kPanelValue3Key, kPanelDoubleClickKey, kPanelRightButtonKey}));
  EXPECT_EQ(area_.scrollY, 0);
}

TEST_F(PanelListAreaTest, AConfigListWithoutDataIgnoresInput) {
  ConfigListArea area;
  UserAreas::SetSize(area, 200, 100);
  // The content is far taller than the view, so the wheel would scroll a plain list; the refusal
  // comes from the missing data.
  area.contentHeight = 1000;
  EXPECT_FALSE(area.InputEvent(WheelEvent(1, 0)));
  EXPECT_FALSE(Events::Click(area, 10, 50));
  EXPECT_EQ(area.scrollY, 0);
}

TEST_F(PanelListAreaTest, RevealingThePendingRow) {
  struct Case {
    Int32 row, start, expected;
  };
  // View 100, header 20, rows of 26: 80 pixels of rows visible.
  const Case cases[] = {{0, 0, 0}, {2, 0, 0}, {3, 0, 24}, {10, 0, 206}, {1, 100, 26}, {-1, 50, 50}, {40, 0, 900}};
  for (const Case& c : cases) {
    ConfigListArea area;
    UserAreas::SetSize(area, 200, 100);
    area.contentHeight = 1000;
    area.pendingRow = c.row;
    area.scrollY = c.start;
    area.RevealPendingRow(20, 26);
    EXPECT_EQ(area.scrollY, c.expected) << "row " << c.row;
    // Cleared in each case, also when nothing moved, so a later reveal doesn't undo the user's own
    // scrolling.
    EXPECT_EQ(area.pendingRow, -1);
  }
}

TEST_F(PanelListAreaTest, TheSelectedRowShowsTheStripOnlyWithADigitOfTwoPixels) {
  struct Case {
    Int32 advance;
    bool strip;
  };
  for (const Case& c : {Case{7, true}, Case{1, false}}) {
    Fonts::SetFixedAdvance(c.advance);
    class RowArea : public PanelListArea {
     public:
      void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
        UpdatePalette();
        DrawRow(10, 200, 26, 1, "Selected", "", true);
      }
    } area;
    UserAreas::SetSize(area, 200, 60);
    ASSERT_TRUE(UserAreas::Paint(area));
    Int32 r = 0, g = 0, b = 0;
    // The row is drawn from y 10 with a height of 26, so y 20 is inside it, and x 0 is the left
    // edge where the strip sits.
    ASSERT_TRUE(UserAreas::Pixel(area, 0, 20, r, g, b));
    EXPECT_EQ(r == 87 && g == 165 && b == 234, c.strip) << "dw " << c.advance << ": " << r << "," << g << "," << b;
  }
}

TEST_F(PanelListAreaTest, ARowWithoutRightTextGivesTheLeftTextAllButThePads) {
  class RowArea : public PanelListArea {
   public:
    void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
      UpdatePalette();
      DrawRow(0, 100, 26, 0, std::string(20, 'W'), "", false);
      DrawRow(26, 100, 26, 1, std::string(10, 'W'), "12", false);
    }
  } area;
  UserAreas::SetSize(area, 100, 52);
  ASSERT_TRUE(UserAreas::Paint(area));
  std::vector<std::string> texts;
  // The display list keeps the drawing order, so the expected texts also show that the right text
  // is drawn before the left one.
  for (const UserAreaOp& op : UserAreas::DisplayList(area)) {
    if (op.kind == "text") texts.push_back(std::to_string(op.x1) + ":" + op.text);
  }
  // Pads 12 and 10 leave 78 pixels: 11 characters of 7. With "12" right (ends at 90), 78 - 14 - 8.
  EXPECT_EQ(texts, (std::vector<std::string>{"12:WWWWWWWW...", "76:12", "12:WWWWW..."}));
}
