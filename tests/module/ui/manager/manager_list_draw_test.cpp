// The manager's list as drawn on the stand-in with the fixed-metrics font: column header and cell
// regions, the empty scene, dimmed cells, the drag badge, the rename box scroll, the caret blink,
// icon masks and their fallbacks, and pictures in both themes (test-output/manager/).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "cinema/bitmaps.h"
#include "core/command_icons.h"
#include "core/plugin_main.h"
#include "host_control.h"
#include "ui/manager/manager_columns.h"
#include "ui/manager/manager_dialog.h"
#include "ui/manager/manager_list_area.h"

using namespace cinema;
using namespace cinema_test;

namespace {

// Fills in the kind, label and group flag and leaves the rest of the row at its defaults. Tests
// set state, selection or lastInGroup on the row afterwards.
ManagerRow Projector(const std::string& name, bool inGroup = false) {
  ManagerRow row;
  row.kind = ManagerRowKind::Projector;
  row.label = name;
  row.inGroup = inGroup;
  return row;
}

// The member count is taken as given and not compared with the rows that follow, so a collapsed
// Group("Shut", 3, true) can stand without member rows.
ManagerRow Group(const std::string& name, Int32 members, bool collapsed = false) {
  ManagerRow row;
  row.kind = ManagerRowKind::GroupHeader;
  row.label = name;
  row.memberCount = members;
  row.collapsed = collapsed;
  return row;
}

// Turns a 0..1 component into a byte by clamping and rounding half up: 0.5 gives 127.5 + 0.5 =
// 128, and 1.2 is held at 255. A channel other than 0 or 1 reads z.
Int32 Rgb(const Vector& v, int channel) {
  const Float c = channel == 0 ? v.x : channel == 1 ? v.y : v.z;
  return static_cast<Int32>(std::clamp(c, 0.0, 1.0) * 255 + 0.5);
}

// Compares bytes after rounding, so a palette colour has to go through Rgb first. The match is
// exact, with no tolerance.
bool SameColour(const UserAreaOp& op, const Vector& v) {
  return op.r == Rgb(v, 0) && op.g == Rgb(v, 1) && op.b == Rgb(v, 2);
}

class ManagerListDrawTest : public ::testing::Test {
 protected:
  // The process id in the directory name keeps parallel runs from deleting each other's files. The
  // host is reset before the font mode and plugin path are set, so that both apply to the test
  // that follows.
  void SetUp() override {
    Host::Reset();
    Fonts::SetMode(FontMode::FixedMetrics);
    root_ = std::filesystem::temp_directory_path() / ("kestrove_manager_list_" + std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    Host::SetPluginPath(root_.string());  // no icon pictures: the drawn fallbacks
    ReleaseHudIcons();
  }
  void TearDown() override {
    ReleaseHudIcons();
    Host::Reset();
    std::filesystem::remove_all(root_);
  }
  // The size is set before the paint because columns and regions depend on it. A failed assertion
  // here ends this helper but not the test that called it.
  void Paint(ManagerListArea& area, Int32 w = 500, Int32 h = 400) {
    UserAreas::SetSize(area, w, h);
    ASSERT_TRUE(UserAreas::Paint(area));
  }
  // Returns the first region with this row and action, or null. The pointer leads into
  // area.hitRegions, so look the region up again after a repaint.
  static const HitRegion* Region(const ManagerListArea& area, Int32 row, ManagerAction action) {
    for (const HitRegion& r : area.hitRegions) {
      if (r.value == row && r.action == static_cast<Int32>(action)) return &r;
    }
    return nullptr;
  }
  // Copies the text operations in drawing order, which matters to FindText when the same string is
  // drawn twice.
  static std::vector<UserAreaOp> Texts(const ManagerListArea& area) {
    std::vector<UserAreaOp> out;
    for (const UserAreaOp& op : UserAreas::DisplayList(area)) {
      if (op.kind == "text") out.push_back(op);
    }
    return out;
  }
  // Needs the whole string to match and returns the first hit. The pointer leads into the caller's
  // vector, so a temporary vector will do for a null check or a read within the same expression,
  // but not for a pointer kept longer.
  static const UserAreaOp* FindText(const std::vector<UserAreaOp>& texts, const std::string& text) {
    for (const UserAreaOp& op : texts) {
      if (op.text == text) return &op;
    }
    return nullptr;
  }
  std::filesystem::path root_;
};

TEST_F(ManagerListDrawTest, CellRegionsAtWidth500AndWithScrollbar) {
  ManagerListArea area;
  area.rows = {Projector("Front")};
  Paint(area);
  struct Cell {
    ManagerAction action;
    Int32 x, w;
  };
  // Cells touch, as in 284 + 24 = 308, apart from a gap of two pixels before TargetCell:
  // PickColour ends at 396 + 26 = 422 and TargetCell starts at 424. The last cell ends at 468 + 22
  // = 490, ten pixels short of the width.
  const Cell cells[] = {{ManagerAction::LookThrough, 284, 24}, {ManagerAction::ToggleLock, 308, 20},
                        {ManagerAction::ToggleSolo, 328, 24},  {ManagerAction::ToggleActive, 352, 22},
                        {ManagerAction::ToggleLamp, 374, 22},  {ManagerAction::PickColour, 396, 26},
                        {ManagerAction::TargetCell, 424, 22},  {ManagerAction::SetSize, 446, 22},
                        {ManagerAction::SetBanking, 468, 22}};
  for (const Cell& c : cells) {
    const HitRegion* r = Region(area, 0, c.action);
    ASSERT_NE(r, nullptr) << static_cast<int>(c.action);
    EXPECT_EQ(r->x1, c.x);
    EXPECT_EQ(r->x2 - r->x1, c.w);
    EXPECT_EQ(r->y1, 16);  // below the column header
    EXPECT_EQ(r->y2, 16 + area.projectorRowHeight);
  }
  // The clickable name region is wider than the name itself. It runs from the left edge to the
  // first cell at 284, while the text column covers 22 to 22 + 256 = 278.
  const HitRegion* name = Region(area, 0, ManagerAction::SelectRow);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->x1, 0);
  EXPECT_EQ(name->x2, 284);
  EXPECT_EQ(area.columns.nameX, 22);
  EXPECT_EQ(area.columns.nameWidth, 256);
  // Column titles centred in their cells, "PROJECTOR" at the name's x.
  const auto texts = Texts(area);
  ASSERT_NE(FindText(texts, "PROJECTOR"), nullptr);
  EXPECT_EQ(FindText(texts, "PROJECTOR")->x1, 22);
  ASSERT_NE(FindText(texts, "CAM"), nullptr);
  // "CAM" is three characters of 7 pixels, 21 in all. The spare 3 pixels halve to 1 in integer
  // division, so the title starts at 285.
  EXPECT_EQ(FindText(texts, "CAM")->x1, 284 + (24 - 21) / 2);

  // A list taller than the view: every cell 12 pixels to the left.
  for (int i = 0; i < 40; ++i) area.rows.push_back(Projector("P" + std::to_string(i)));
  // Regions and columns come from the paint, so the added rows have no effect on them until this
  // repaint.
  Paint(area);
  const HitRegion* bk = Region(area, 0, ManagerAction::SetBanking);
  ASSERT_NE(bk, nullptr);
  EXPECT_EQ(bk->x1, 468 - 12);
  EXPECT_EQ(Region(area, 0, ManagerAction::LookThrough)->x1, 284 - 12);
  // Only the visible rows register regions.
  EXPECT_EQ(Region(area, 40, ManagerAction::SetSize), nullptr);
}

// Raising the advance from 7 to 13 pixels makes the cells take more of the same 500 pixels. The
// first cell moves from 284 to 97 and the name column shrinks from 256 to 56, but it must not
// vanish.
TEST_F(ManagerListDrawTest, WideDigitKeepsTheNameColumn) {
  Fonts::SetFixedAdvance(13);
  ManagerListArea area;
  area.rows = {Projector("Front")};
  Paint(area);
  EXPECT_EQ(area.columns.cam, 97);
  EXPECT_EQ(area.columns.nameWidth, 56);
}

TEST_F(ManagerListDrawTest, EmptySceneShowsTheNoticeWithoutScrollbar) {
  ManagerListArea area;
  Paint(area, 500, 300);
  const auto texts = Texts(area);
  const UserAreaOp* notice = FindText(texts, "No projector in this scene.");
  ASSERT_NE(notice, nullptr);
  // The notice has 27 characters of 7 pixels, 189 in all, so it starts at (500 - 189) / 2 = 155.
  // Centring on the full 500 shows that no scrollbar width was taken off.
  const Int32 width = 27 * 7;
  EXPECT_EQ(notice->x1, (500 - width) / 2);
  // The notice is centred in the space below the 16-pixel header: 16 + (300 - 13 - 16) / 2 = 16 +
  // 135 = 151.
  EXPECT_EQ(notice->y1, 16 + (300 - 13 - 16) / 2);
  EXPECT_TRUE(area.hitRegions.empty());
  EXPECT_NE(FindText(texts, "BK"), nullptr);  // the column header is still drawn
}

TEST_F(ManagerListDrawTest, AimModeDimsBankingAndHasNoRegion) {
  ManagerListArea area;
  ManagerRow aiming = Projector("Aiming");
  // With this flag set the banking cell is still drawn but can't be clicked. The second row keeps
  // the flag off as the counterexample.
  aiming.state.freeOrientation = true;
  area.rows = {aiming, Projector("Free")};
  Paint(area);
  EXPECT_EQ(Region(area, 0, ManagerAction::SetBanking), nullptr);
  EXPECT_NE(Region(area, 1, ManagerAction::SetBanking), nullptr);
  // The banking fallback of row 0 is drawn in TextDim, row 1's in Text.
  const Int32 cx = 468 + 11;
  const auto ops = UserAreas::DisplayList(area);
  // Takes the last rectangle that covers the cell's centre. Later operations paint over earlier
  // ones, so the last is the one left visible, on top of the row background.
  auto colourAt = [&](Int32 row) -> const UserAreaOp* {
    const Int32 cy = 16 + row * area.projectorRowHeight + area.projectorRowHeight / 2;
    const UserAreaOp* last = nullptr;
    for (const UserAreaOp& op : ops) {
      if (op.kind == "rect" && op.x1 <= cx && cx <= op.x2 && op.y1 <= cy && cy <= op.y2) last = &op;
    }
    return last;
  };
  ASSERT_NE(colourAt(0), nullptr);
  ASSERT_NE(colourAt(1), nullptr);
  EXPECT_TRUE(SameColour(*colourAt(0), area.palette[kPanelTextDim]));
  EXPECT_TRUE(SameColour(*colourAt(1), area.palette[kPanelText]));
}

TEST_F(ManagerListDrawTest, MutedLampIsDrawnDim) {
  ManagerListArea area;
  ManagerRow muted = Projector("Muted");
  muted.state.mutedBySolo = true;
  area.rows = {muted, Projector("Lit")};
  Paint(area);
  // The lamp's bar: a rect at cy + c/13 centred on the L cell.
  const Int32 cx = 374 + 11;
  const auto ops = UserAreas::DisplayList(area);
  // Returns the first rectangle whose top lies exactly at the bar's height. The exact test on y1
  // keeps out row backgrounds, which also cover cx but start higher up.
  auto barColour = [&](Int32 row) -> const UserAreaOp* {
    const Int32 cy = 16 + row * area.projectorRowHeight + area.projectorRowHeight / 2;
    // 11 / 13 is integer division and gives 0, so at this icon size the bar starts at cy itself.
    for (const UserAreaOp& op : ops) {
      if (op.kind == "rect" && op.x1 <= cx && cx <= op.x2 && op.y1 == cy + 11 / 13) return &op;
    }
    return nullptr;
  };
  ASSERT_NE(barColour(0), nullptr);
  ASSERT_NE(barColour(1), nullptr);
  EXPECT_TRUE(SameColour(*barColour(0), area.palette[kPanelTextDim]));
  EXPECT_TRUE(SameColour(*barColour(1), area.palette[kPanelInk]));
}

TEST_F(ManagerListDrawTest, GroupRowsRegisterChevronNameAndTriStateCells) {
  ManagerListArea area;
  ManagerRow group = Group("Stage", 2);
  group.activeState = GroupTriState::Mixed;
  area.rows = {group, Projector("A", true), Projector("B", true), Projector("Loose")};
  // Rows are handed straight to the area here, so the end of the group has to be marked by hand.
  // Index 2 is "B", the second member.
  area.rows[2].lastInGroup = true;
  Paint(area);
  ASSERT_NE(Region(area, 0, ManagerAction::ToggleCollapse), nullptr);
  // The chevron's region ends at 22, just where the name region starts, so a click on a group
  // row's left part folds it and one further right selects it.
  EXPECT_EQ(Region(area, 0, ManagerAction::ToggleCollapse)->x2, 22);
  EXPECT_EQ(Region(area, 0, ManagerAction::SelectRow)->x1, 22);
  EXPECT_NE(Region(area, 0, ManagerAction::ToggleActive), nullptr);
  EXPECT_NE(Region(area, 0, ManagerAction::ToggleLamp), nullptr);
  // A group row offers the active and lamp toggles, but no size cell to click.
  EXPECT_EQ(Region(area, 0, ManagerAction::SetSize), nullptr);
  const auto texts = Texts(area);
  ASSERT_NE(FindText(texts, "Stage"), nullptr);
  ASSERT_NE(FindText(texts, "2"), nullptr);
  // The member count follows the label: five characters of 7 pixels from x 22 end at 57, and 6
  // more pixels give 63.
  EXPECT_EQ(FindText(texts, "2")->x1, 22 + 5 * 7 + 6);
  // FindText returns the first "A", so this check relies on the rows being drawn before the column
  // titles.
  EXPECT_EQ(FindText(texts, "A")->x1, 22 + 12);  // indented member (not the "A" column title)
  // This is the top of "Loose": the column header, one group row and two member rows come before
  // it.
  EXPECT_EQ(area.firstUngroupedY, 16 + area.groupRowHeight + 2 * area.projectorRowHeight);
}

TEST_F(ManagerListDrawTest, DragBadgeCountsSelectedRowsAndOutOfGroupsBar) {
  ManagerListArea area;
  area.rows = {Group("G", 1), Projector("One", true), Projector("Two"), Projector("Three"), Projector("Four")};
  area.rows[2].selected = area.rows[3].selected = area.rows[4].selected = true;
  // The fields a running drag would hold are set by hand, so the badge can be checked without any
  // mouse input.
  area.started = true;
  area.pointerX = 40;
  area.pointerY = 60;
  area.draggedRow = 1;  // not selected: its own name
  Paint(area);
  EXPECT_NE(FindText(Texts(area), "One"), nullptr);
  const auto countTexts = [&] {
    int n = 0;
    // Each comparison adds 0 or 1, which counts every text drawn as "One".
    for (const UserAreaOp& op : Texts(area)) n += op.text == "One";
    return n;
  };
  EXPECT_EQ(countTexts(), 2);  // the row and the badge
  area.draggedRow = 2;  // selected, with two more selected
  // Being over a target with an empty target name stands for dropping out of all groups. That is
  // what brings up the bar checked below.
  area.overTarget = true;
  area.targetName.clear();
  Paint(area);
  // The texts are kept in a named vector because badge points into it and is read in the lines
  // that follow.
  const std::vector<UserAreaOp> badgeTexts = Texts(area);
  const UserAreaOp* badge = FindText(badgeTexts, "3 projectors");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->x1, 40 + 12 + 6);
  EXPECT_EQ(badge->y1, 60 + 6 + 3);
  // The "out of groups" bar sits at the first ungrouped row.
  const Int32 barY = area.firstUngroupedY - 1;
  bool bar = false;
  for (const UserAreaOp& op : UserAreas::DisplayList(area)) {
    // The bar runs from one pixel above the first ungrouped row to that row's top and starts at
    // the left edge. The colour test keeps other rectangles at the same height from counting.
    bar |= op.kind == "rect" && op.y1 == barY && op.y2 == barY + 1 && op.x1 == 0 && SameColour(op, kSelectionStrip);
  }
  EXPECT_TRUE(bar);
}

TEST_F(ManagerListDrawTest, DropTargetGroupIsHighlightedAndChevronShowsCollapse) {
  ManagerListArea area;
  area.rows = {Group("Open", 1), Projector("In", true), Group("Shut", 3, true), Projector("Out")};
  area.rows[1].lastInGroup = true;
  area.started = true;
  area.overTarget = true;
  area.draggedRow = 3;
  area.targetName = "Shut";
  Paint(area);
  const Int32 shutY = 16 + area.groupRowHeight + area.projectorRowHeight;
  // The highlight is 65 percent of the normal header colour plus a fixed, mostly blue share.
  // Changing the blend in the drawing code means changing these numbers too.
  const Vector lit = area.palette[kPanelRaised] * 0.65 + Vector(0.0644, 0.1743, 0.29645);
  Int32 r = 0, g = 0, b = 0;
  // x 200 is bare background: "Shut" ends at 22 + 4 * 7 = 50, its count follows right after, and
  // the cells start at 284.
  ASSERT_TRUE(UserAreas::Pixel(area, 200, shutY + 3, r, g, b));
  EXPECT_EQ(r, Rgb(lit, 0));
  EXPECT_EQ(b, Rgb(lit, 2));
  ASSERT_TRUE(UserAreas::Pixel(area, 200, 16 + 3, r, g, b));  // the other group keeps Raised
  EXPECT_EQ(b, Rgb(area.palette[kPanelRaised], 2));
  // Chevrons: the expanded one is drawn with horizontal lines, the collapsed one with vertical ones.
  Int32 horizontal = 0, vertical = 0;
  for (const UserAreaOp& op : UserAreas::DisplayList(area)) {
    // Keeps just the chevrons' lines: left of the name column and in the text colour.
    if (op.kind != "line" || op.x1 >= 22 || !SameColour(op, area.palette[kPanelText])) continue;
    // Asking for x2 > x1 leaves out the single-pixel tip, so four of the five lines are counted.
    // The height tells the groups apart, since "Open" lies above shutY.
    if (op.y1 == op.y2 && op.x2 > op.x1 && op.y1 < shutY) ++horizontal;
    if (op.x1 == op.x2 && op.y2 > op.y1 && op.y1 >= shutY) ++vertical;
  }
  EXPECT_EQ(horizontal, 4);  // (9 + 1) / 2 lines, the last a single pixel
  EXPECT_EQ(vertical, 4);
}

TEST_F(ManagerListDrawTest, RenameBoxScrollsToTheCaretAndBack) {
  ManagerListArea area;
  area.rows = {Projector("Short")};
  area.editor.active = true;
  area.editor.text = std::string(60, 'x');
  // Anchor and caret at the same place mean that nothing is selected. 60 is the end of the text.
  area.editor.caret = area.editor.anchor = 60;
  area.editedRow = 0;
  area.caretVisible = true;
  Paint(area);
  EXPECT_EQ(area.boxX, 22);
  EXPECT_EQ(area.boxW, 256);
  const Int32 inner = 256 - 2 * 3;
  // The text is 420 pixels wide and the box holds 250 inside its 3-pixel margins. It scrolls by
  // 170, just enough to bring the caret to the inner right edge.
  EXPECT_EQ(area.textScroll, 60 * 7 - inner);
  // There is one stop before each character and one after the last. The last lands at 25 + 420 -
  // 170 = 275, three pixels inside the box's right edge at 278.
  ASSERT_EQ(area.charStops.size(), 61u);
  EXPECT_EQ(area.charStops.back().x, 22 + 3 + 60 * 7 - area.textScroll);
  EXPECT_EQ(Region(area, 0, ManagerAction::SelectRow), nullptr);  // no name region while renaming
  area.editor.caret = area.editor.anchor = 0;
  Paint(area);
  EXPECT_EQ(area.textScroll, 0);
  // A selection draws the selected bytes white on blue.
  area.editor.text = "ab\xE2\x80\x93";
  // Anchor and caret are byte offsets. The dash takes three bytes, so the text is 5 bytes long and
  // the range 1 to 5 covers "b" and the dash.
  area.editor.anchor = 1;
  area.editor.caret = 5;
  Paint(area);
  const std::vector<UserAreaOp> texts = Texts(area);
  const UserAreaOp* selected = FindText(texts, "b\xE2\x80\x93");
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->r, 255);
  // Stops are counted by character and not by byte: three characters give four stops, where five
  // bytes would have given six.
  EXPECT_EQ(area.charStops.size(), 4u);
}

TEST_F(ManagerListDrawTest, CaretBlinksOnlyWhileRenaming) {
  ManagerListArea area;
  area.rows = {Projector("P")};
  Paint(area);
  area.Timer(BaseContainer());
  EXPECT_FALSE(area.caretVisible);
  area.editor.active = true;
  area.caretVisible = true;
  // Puts the last blink far in the past so that the next tick finds the interval over and hides
  // the caret. The tick after it must leave the caret alone; without the time check it would show
  // it again.
  area.lastBlink = -1000;
  area.Timer(BaseContainer());
  EXPECT_FALSE(area.caretVisible);
  area.Timer(BaseContainer());  // no time has passed
  EXPECT_FALSE(area.caretVisible);
}

TEST_F(ManagerListDrawTest, HoverFollowsThePointerAndShowsTheCellGlyph) {
  ManagerListArea area;
  area.rows = {Projector("P"), Projector("Q")};
  Paint(area);
  UserAreaHost::SetOrigin(area, 100, 50);
  const Int32 rowY = 16 + area.projectorRowHeight + 2;  // row 1
  // The area's origin is added because the pointer is set in screen coordinates. Taken back, x is
  // 310, inside the lock cell that runs from 308 to 328.
  Pointer::Set(100 + 310, 50 + rowY);                   // over its LK cell
  // The count is read just before the ticks so that the checks measure the requests these ticks
  // add, whatever the paint has asked for.
  const int redraws = UserAreas::RedrawRequests(area);
  area.Timer(BaseContainer());
  EXPECT_EQ(area.hoverRow, 1);
  EXPECT_EQ(area.hoverAction, static_cast<Int32>(ManagerAction::ToggleLock));
  EXPECT_EQ(UserAreas::RedrawRequests(area), redraws + 1);
  area.Timer(BaseContainer());  // unchanged: no redraw
  EXPECT_EQ(UserAreas::RedrawRequests(area), redraws + 1);
  // The hovered unlocked cell shows the padlock outline in TextDim.
  Paint(area);
  bool dimLock = false;
  for (const UserAreaOp& op : UserAreas::DisplayList(area)) {
    // The bounds limit the search to row 1's lock cell; rowY - 2 is the top of that row.
    dimLock |= op.kind == "line" && op.x1 >= 308 && op.x2 < 328 && op.y1 >= rowY - 2 &&
               op.y1 < rowY - 2 + area.projectorRowHeight && SameColour(op, area.palette[kPanelTextDim]);
  }
  EXPECT_TRUE(dimLock);
  Pointer::Set(0, 0);  // outside the area
  area.Timer(BaseContainer());
  EXPECT_EQ(area.hoverRow, -1);
  EXPECT_EQ(area.hoverAction, 0);
}

// The caller owns the bitmap and has to free it. Pixels that aren't set stay black, which the mask
// test below relies on.
BaseBitmap* Picture(Int32 w, Int32 h, bool alpha) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  bmp->Init(w, h, alpha ? 32 : 24);
  return bmp;
}

TEST_F(ManagerListDrawTest, IconMaskFromAlphaOrBrightness) {
  BaseBitmap* withAlpha = Picture(2, 2, true);
  for (Int32 y = 0; y < 2; ++y) {
    for (Int32 x = 0; x < 2; ++x) withAlpha->SetAlphaPixel(x, y, 0);
  }
  withAlpha->SetAlphaPixel(0, 0, 100);
  withAlpha->SetAlphaPixel(1, 0, 200);
  // The four alphas 100, 200, 0 and 0 average 75. The strongest value in a mask is stretched to
  // 255, so a single pixel ends up at full strength.
  BaseBitmap* mask = MakeIconMask(withAlpha, 1);  // one pixel: average 75, scaled to 255
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->GetAlphaPixel(0, 0), 255);
  BaseBitmap::Free(mask);
  mask = MakeIconMask(withAlpha, 2);
  ASSERT_NE(mask, nullptr);
  // The strongest alpha, 200, becomes 255, so 100 becomes 100 * 255 / 200 = 127.5, cut down to
  // 127.
  EXPECT_EQ(mask->GetAlphaPixel(0, 0), 127);
  EXPECT_EQ(mask->GetAlphaPixel(1, 0), 255);
  EXPECT_EQ(mask->GetAlphaPixel(0, 1), 0);
  UInt16 r = 0, g = 0, b = 0;
  mask->GetPixel(0, 1, &r, &g, &b);
  // Mask pixels are white even where the alpha is 0: the shape sits in the alpha channel alone.
  EXPECT_EQ(r + g + b, 3 * 255);
  BaseBitmap::Free(mask);

  BaseBitmap* opaque = Picture(2, 1, false);
  // Without an alpha channel, brightness takes its place. This is the one pixel that isn't black,
  // so it counts as the brightest and reaches 255 despite its dark colour.
  opaque->SetPixel(0, 0, 10, 60, 20);
  mask = MakeIconMask(opaque, 2);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->GetAlphaPixel(0, 0), 255);
  EXPECT_EQ(mask->GetAlphaPixel(1, 0), 0);
  BaseBitmap::Free(mask);
  EXPECT_EQ(MakeIconMask(opaque, 0), nullptr);
  EXPECT_EQ(MakeIconMask(nullptr, 4), nullptr);
  BaseBitmap* black = Picture(3, 3, false);
  // An all-black picture without alpha has no brightness to scale, so the result is null, as it is
  // for size 0 or a null source.
  EXPECT_EQ(MakeIconMask(black, 3), nullptr);
  BaseBitmap::Free(black);
  BaseBitmap::Free(opaque);
  BaseBitmap::Free(withAlpha);
}

TEST_F(ManagerListDrawTest, LoadedIconsAreBlendedAndMissingOnesFallBack) {
  std::filesystem::create_directories(root_ / "res/icons");
  BaseBitmap* bmp = Picture(8, 8, true);
  for (Int32 y = 0; y < 8; ++y) {
    // The picture is black with full alpha, yet it must show up white below, since the mask takes
    // its shape from alpha and ignores the colour.
    for (Int32 x = 0; x < 8; ++x) bmp->SetAlphaPixel(x, y, 255);
  }
  ASSERT_EQ(bmp->Save(Filename((root_ / "res/icons/screen-width.png").string()), FILTER_PNG), IMAGERESULT_OK);
  BaseBitmap::Free(bmp);
  ASSERT_TRUE(PluginStart());
  // Icons held from before are dropped, so the paint has to load them from the directory written
  // above.
  ReleaseHudIcons();
  ManagerListArea area;
  area.rows = {Projector("P")};
  Paint(area);
  EXPECT_NE(area.iconMasks[0], nullptr);
  EXPECT_EQ(area.iconMasks[1], nullptr);
  EXPECT_EQ(area.iconSize, 11);
  // SZ shows the white mask blended over the row; TG falls back to the drawn target (its ring).
  Int32 r = 0, g = 0, b = 0;
  const Int32 cy = 16 + area.projectorRowHeight / 2;
  // Samples the centre of the size cell, 446 + 11 = 457. A sum of 765 means pure white.
  ASSERT_TRUE(UserAreas::Pixel(area, 446 + 11, cy, r, g, b));
  EXPECT_EQ(r + g + b, 3 * 255);
  const BaseBitmap* first = area.iconMasks[0];
  Paint(area);
  // The same pointer after a second paint shows that the mask was kept and not built again.
  EXPECT_EQ(area.iconMasks[0], first);  // reused at the same size
  ReleaseHudIcons();
  PluginEnd();
}

// The pictures are meant to be looked at. The test checks that they can be saved and compares them
// with nothing.
TEST_F(ManagerListDrawTest, PicturesOfTheList) {
  const std::filesystem::path dir = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "manager";
  std::filesystem::create_directories(dir);
  std::vector<ManagerRow> many;
  int n = 0;
  for (int g = 0; g < 12; ++g) {
    ManagerRow header = Group("Group " + std::to_string(g + 1), 16, g % 4 == 3);
    header.activeState = g % 3 == 0 ? GroupTriState::All : GroupTriState::Mixed;
    header.lampState = g % 2 == 0 ? GroupTriState::All : GroupTriState::None;
    many.push_back(header);
    // n advances even for collapsed groups, whose members get no row. Twelve groups of 16 use up
    // 192 numbers, and the loose rows below carry on from 193 to 200.
    for (int k = 0; k < 16; ++k, ++n) {
      if (header.collapsed) continue;
      ManagerRow row = Projector("Projector " + std::to_string(n + 1), true);
      row.subtitle = " \xE2\x80\x93 Brand X-" + std::to_string(k) + " / Lens 0.8";
      row.lastInGroup = k == 15;
      row.state.locked = k % 5 == 1;
      // n counts from 0, so the solo row is "Projector 3". The varied remainders of k spread the
      // other states over the list so that one picture shows many combinations.
      row.state.solo = n == 2;
      row.state.mutedBySolo = n != 2 && k % 4 == 0;
      row.state.active = k % 7 != 3;
      row.state.lampOn = k % 6 != 2;
      row.state.freeOrientation = k % 8 == 5;
      row.viewing = n == 4;
      row.selected = k == 6 || k == 7;
      row.colour[0] = (k % 3) / 2.0, row.colour[1] = (k % 5) / 4.0, row.colour[2] = 0.5;
      many.push_back(row);
    }
  }
  for (; n < 200; ++n) many.push_back(Projector("Loose " + std::to_string(n + 1)));
  for (auto theme : {GuiTheme::Light, GuiTheme::Dark}) {
    Gui::SetTheme(theme);
    const std::string suffix = theme == GuiTheme::Light ? "-light.png" : "-dark.png";
    ManagerListArea area;
    area.rows = many;
    // Row 0 is the first header, so row 3 is "Projector 3".
    area.hoverRow = 3;
    area.hoverAction = static_cast<Int32>(ManagerAction::ToggleLock);
    Paint(area, 500, 560);
    EXPECT_TRUE(UserAreas::SavePng(area, (dir / ("list-200" + suffix)).string()));

    area.editor.active = true;
    area.editor.text = "Projector 2 renamed to something long";
    // From anchor 0 to the end of the text everything is selected, so the picture shows a long,
    // fully marked name.
    area.editor.anchor = 0;
    area.editor.caret = static_cast<Int32>(area.editor.text.size());
    area.editedRow = 2;
    area.caretVisible = true;
    Paint(area, 500, 560);
    EXPECT_TRUE(UserAreas::SavePng(area, (dir / ("list-rename" + suffix)).string()));
    // The rename is switched off again because the same area goes on to the drag pictures.
    area.editor.active = false;

    area.started = true;
    // Row 7 is "Projector 7", one of the selected rows, so the badge shows a count and not a name.
    area.draggedRow = 7;
    area.pointerX = 120;
    area.pointerY = 200;
    area.overTarget = true;
    area.targetName = "Group 2";
    Paint(area, 500, 560);
    EXPECT_TRUE(UserAreas::SavePng(area, (dir / ("list-drag" + suffix)).string()));

    area.targetName.clear();
    // Far more than the list's height, which asks for the very end, where the loose rows are.
    area.scrollY = 1 << 20;
    Paint(area, 500, 560);
    EXPECT_TRUE(UserAreas::SavePng(area, (dir / ("list-out-of-groups" + suffix)).string()));

    ManagerListArea empty;
    Paint(empty, 500, 300);
    EXPECT_TRUE(UserAreas::SavePng(empty, (dir / ("list-empty" + suffix)).string()));
  }
}

}  // namespace
