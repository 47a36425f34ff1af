// The manager's header and toolbar areas on the stand-in with fixed-metrics fonts: the CUT ALL
// block and count geometry, the check glyph, the toolbar buttons dropped from the right, the
// status text giving way before the buttons, and the hover tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_control.h"
#include "ui/manager/manager_header.h"

using namespace cinema;
using namespace cinema_test;

namespace {

// Fixes every glyph at 7 px, so text widths are character count times 7 and the pixel positions in
// these tests can be worked out by hand instead of depending on installed fonts.
class ManagerHeaderTest : public ::testing::Test {
 protected:
  // The reset comes first, so the font mode and advance are set on a fresh host; TearDown resets
  // again to keep them out of later tests.
  void SetUp() override {
    Host::Reset();
    Fonts::SetMode(FontMode::FixedMetrics);
    Fonts::SetFixedAdvance(7);
  }
  void TearDown() override { Host::Reset(); }
};

// Returns the first text op that matches exactly, or null. The pointer refers into ops, so that
// vector must outlive it; callers keep the display list in a named local for this reason.
const UserAreaOp* FindText(const std::vector<UserAreaOp>& ops, const std::string& text) {
  for (const UserAreaOp& op : ops)
    if (op.kind == "text" && op.text == text) return &op;
  return nullptr;
}

// Converts a 0..1 colour component to the 0..255 integer stored in the ops, rounding to nearest:
// 0.498 gives 127 and 0.749 gives 191.
Int32 Channel(Float c) { return static_cast<Int32>(c * 255 + 0.5); }

// The rectangles of the last paint in one pen colour.
std::vector<UserAreaOp> RectsIn(const std::vector<UserAreaOp>& ops, const Vector& colour) {
  std::vector<UserAreaOp> out;
  for (const UserAreaOp& op : ops)
    if (op.kind == "rect" && op.r == Channel(colour.x) && op.g == Channel(colour.y) && op.b == Channel(colour.z))
      out.push_back(op);
  return out;
}

// The labels have 9, 5 and 7 characters, so their text is 63, 35 and 49 px wide; the button spans
// expected below follow from these lengths.
void FillToolbar(ManagerToolbarArea& area, bool enabled) {
  area.buttons = {{"Move view", 19, enabled}, {"Group", 21, enabled}, {"Ungroup", 22, enabled}};
}

}  // namespace

// Works inward from the right edge: the block ends at 490, ten px before 500. Its text starts 6 px
// inside the region's left edge at 419 and ends at 425 + 7 * 7 = 474, leaving room for the 11 px
// glyph around x 485.
TEST_F(ManagerHeaderTest, CutAllBlockAndCountAtWidth500) {
  ManagerHeaderArea area;
  area.onCount = 3;
  area.totalCount = 6;
  area.noneOn = false;
  UserAreas::SetSize(area, 500, 24);
  ASSERT_TRUE(UserAreas::Paint(area));
  const std::vector<UserAreaOp> ops = UserAreas::DisplayList(area);

  const UserAreaOp* cut = FindText(ops, "CUT ALL");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->x1, 425);
  EXPECT_EQ(cut->font, FONT_SMALL);
  ASSERT_EQ(area.hitRegions.size(), 1u);
  EXPECT_EQ(area.hitRegions[0].x1, 419);
  EXPECT_EQ(area.hitRegions[0].x2, 490);
  EXPECT_EQ(area.hitRegions[0].y1, 0);
  EXPECT_EQ(area.hitRegions[0].y2, 24);
  EXPECT_EQ(area.hitRegions[0].action, 1);

  bool separator = false;
  for (const UserAreaOp& op : ops)
    if (op.kind == "line" && op.x1 == 417 && op.x2 == 417 && op.y1 == 5 && op.y2 == 24 + 5 - 11 - 1) separator = true;
  EXPECT_TRUE(separator);

  const UserAreaOp* count = FindText(ops, "3 / 6 ON");
  ASSERT_NE(count, nullptr);
  // The count is right-aligned: its 8 characters take 56 px and must end at 409, 8 px left of the
  // separator at 417.
  EXPECT_EQ(count->x1 + 8 * 7, 409);
  const UserAreaOp* title = FindText(ops, "Projector Manager");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->x1, 10);
  EXPECT_EQ(title->font, FONT_BOLD);

  // Some projector is on: the glyph is dim, centred on x 485.
  const std::vector<UserAreaOp> dim = RectsIn(ops, area.palette[kPanelTextDim]);
  ASSERT_FALSE(dim.empty());
  EXPECT_TRUE(RectsIn(ops, Vector(0.498, 0.749, 0.416)).empty());
}

// Sets no counts or flags, so it also pins the state of a header area painted before its first
// refresh.
TEST_F(ManagerHeaderTest, NothingOnShowsGreenGlyphAndZeroCounts) {
  ManagerHeaderArea area;
  UserAreas::SetSize(area, 500, 24);
  ASSERT_TRUE(UserAreas::Paint(area));
  const std::vector<UserAreaOp> ops = UserAreas::DisplayList(area);
  EXPECT_NE(FindText(ops, "0 / 0 ON"), nullptr);
  // Glyph of 11 px centred on (485, 12): first square of stroke one at (481, 12), last of stroke
  // two at (489, 9), pen 2.
  const std::vector<UserAreaOp> green = RectsIn(ops, Vector(0.498, 0.749, 0.416));
  ASSERT_EQ(green.size(), 4u + 7u);  // n = 3 and n = 6, n + 1 squares each
  // Relies on RectsIn keeping paint order, so front is the start of stroke one and back the end of
  // stroke two. A pen of 2 puts each square's corner one px up and left of its point, and x2 is
  // inclusive: 480 to 481.
  EXPECT_EQ(green.front().x1, 480);
  EXPECT_EQ(green.front().y1, 11);
  EXPECT_EQ(green.front().x2, 481);
  EXPECT_EQ(green.back().x1, 488);
  EXPECT_EQ(green.back().y1, 8);
}

TEST_F(ManagerHeaderTest, ToolbarButtonsDropFromTheRight) {
  struct Case {
    Int32 width;
    std::vector<std::pair<Int32, Int32>> spans;
  };
  // Each button is its text plus 14 px, with 5 px between buttons: 6 + 77 = 83, then 88 + 49 =
  // 137, then 142 + 63 = 205. At width 140 the second button is dropped although it would end at
  // 137, so fitting needs some space on the right as well.
  const Case cases[] = {
      {500, {{6, 83}, {88, 137}, {142, 205}}},
      {200, {{6, 83}, {88, 137}}},
      {140, {{6, 83}}},
      {80, {}},
  };
  for (const Case& c : cases) {
    ManagerToolbarArea area;
    FillToolbar(area, true);
    UserAreas::SetSize(area, c.width, 24);
    ASSERT_TRUE(UserAreas::Paint(area));
    // Must stop the test on a mismatch, because the loop below indexes hitRegions by the expected
    // spans.
    ASSERT_EQ(area.hitRegions.size(), c.spans.size()) << "width " << c.width;
    for (size_t i = 0; i < c.spans.size(); ++i) {
      EXPECT_EQ(area.hitRegions[i].x1, c.spans[i].first) << "width " << c.width;
      EXPECT_EQ(area.hitRegions[i].x2, c.spans[i].second) << "width " << c.width;
      // A region carries the button's index as its value and the button's own code as its action.
      EXPECT_EQ(area.hitRegions[i].value, static_cast<Int32>(i));
      EXPECT_EQ(area.hitRegions[i].action, area.buttons[i].action);
    }
    const std::vector<UserAreaOp> ops = UserAreas::DisplayList(area);
    EXPECT_EQ(FindText(ops, "Ungroup") != nullptr, c.spans.size() == 3) << "width " << c.width;
  }
}

TEST_F(ManagerHeaderTest, DisabledButtonsAreDrawnDimWithoutRegions) {
  ManagerToolbarArea area;
  FillToolbar(area, false);
  UserAreas::SetSize(area, 500, 24);
  ASSERT_TRUE(UserAreas::Paint(area));
  EXPECT_TRUE(area.hitRegions.empty());
  const std::vector<UserAreaOp> ops = UserAreas::DisplayList(area);
  const UserAreaOp* group = FindText(ops, "Group");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->r, Channel(area.palette[kPanelTextDim].x));
  // A disabled button keeps its place in the row: the text still starts 7 px inside the span that
  // begins at 88.
  EXPECT_EQ(group->x1, 88 + 7);
}

TEST_F(ManagerHeaderTest, StatusTextGoesBeforeTheButtons) {
  // The 37 characters need 259 px. Width 500 leaves 278, so the text is shown; width 260 leaves
  // only 38, so it is left out while all three buttons stay.
  for (Int32 width : {500, 260}) {
    ManagerToolbarArea area;
    FillToolbar(area, true);
    area.statusText = "Locked -- unlock the row to change it";
    UserAreas::SetSize(area, width, 24);
    ASSERT_TRUE(UserAreas::Paint(area));
    EXPECT_EQ(area.hitRegions.size(), 3u) << width;
    bool shown = false;
    for (const UserAreaOp& op : UserAreas::DisplayList(area)) {
      // The small font is what tells the status text from the button labels in the display list.
      if (op.kind != "text" || op.font != FONT_SMALL) continue;
      shown = true;
      // Right-aligned at width - 10, fitted into width - 210 - 12.
      EXPECT_EQ(op.x1 + static_cast<Int32>(op.text.size()) * 7, width - 10);
      EXPECT_LE(static_cast<Int32>(op.text.size()) * 7, width - 210 - 12);
    }
    EXPECT_EQ(shown, width == 500) << width;
  }
}

TEST_F(ManagerHeaderTest, HoverTickFollowsThePointer) {
  ManagerToolbarArea area;
  FillToolbar(area, true);
  UserAreas::SetSize(area, 500, 24);
  // Places the area away from the screen corner, so the test fails if the tick compares screen
  // coordinates with the button spans without subtracting the origin.
  UserAreaHost::SetOrigin(area, 100, 50);
  ASSERT_TRUE(area.Init());
  EXPECT_EQ(UserAreaHost::TimerInterval(area), 70);
  ASSERT_TRUE(UserAreas::Paint(area));

  struct Step {
    double x, y;
    Int32 hover;
  };
  const int redrawsBefore = UserAreas::RedrawRequests(area);
  // In area coordinates, x 100 lies in Group (88 to 137), 160 in Ungroup (142 to 205) and 300 past
  // the buttons; the last step is below the 24 px height.
  for (const Step& s : {Step{100 + 100, 50 + 12, 1}, Step{100 + 100, 50 + 12, 1}, Step{100 + 160, 50 + 12, 2},
                        Step{100 + 300, 50 + 12, -1}, Step{100 + 10, 50 + 30, -1}}) {
    Pointer::Set(s.x, s.y);
    area.Timer(BaseContainer());
    EXPECT_EQ(area.hoverIndex, s.hover) << s.x << "," << s.y;
  }
  // Five ticks give three redraws, since only a changed index asks for one: to 1, to 2 and to -1.
  // The repeated 1 and the repeated -1 ask for none.
  EXPECT_EQ(UserAreas::RedrawRequests(area) - redrawsBefore, 3);

  // The hovered enabled button is drawn raised with strong text.
  Pointer::Set(100 + 100, 50 + 12);
  area.Timer(BaseContainer());
  // The display list holds the last paint, so the area has to be painted again before the hover
  // colours can be read.
  ASSERT_TRUE(UserAreas::Paint(area));
  const std::vector<UserAreaOp> ops = UserAreas::DisplayList(area);
  const UserAreaOp* group = FindText(ops, "Group");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->r, Channel(area.palette[kPanelTextStrong].x));
  EXPECT_EQ(group->br, Channel(area.palette[kPanelRaised].x));
}
