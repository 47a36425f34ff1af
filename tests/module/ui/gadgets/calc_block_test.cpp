// The Calculation Block through the module's code and the host stand-in: drawing per mode, mode
// buttons, steps and their minimums, drags, the numeric editor with its timer, 'cinf', damaged
// values, and the colours of the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>

#include "gadget_fixture.h"
#include "host_control.h"
#include "ui/gadgets/calc_block.h"

using namespace cinema;
using cinema_test::Events;
using cinema_test::Host;
using cinema_test::UserAreas;

namespace {

// Drives the calculation block as a user would: Mount builds a gadget around given data, Events
// sends clicks, drags and keys to its area, and the outcome is read from the gadget's data, the
// editor's state or the painted display list. SetUp selects a fixed-width font, on which the pixel
// positions in the tests depend. Widths and distances are stored in centimetres but shown and
// typed in metres. Host time moves only through Host::Advance, so the timer tests are exact.
class CalcBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
    ASSERT_TRUE(RegisterAmGadgets());
  }
  void TearDown() override {
    // The gadget goes before the host state is cleared, so no block is left over when the host
    // starts afresh.
    gui_.reset();
    Host::Reset();
  }

  // A mounted-like block of width w holding `data`.
  CalcBlockArea& Mount(const CalcBlockData& data, Int32 w = 300, bool differ = false) {
    // Each call replaces the previous gadget, so a reference returned by an earlier Mount must not
    // be used after the next one.
    gui_ = std::make_unique<CalcBlockGui>(BaseContainer(), nullptr);
    EXPECT_TRUE(gui_->CreateLayout());
    gui_->SetData(TriState<GeData>(GeData(CUSTOMDATATYPE_CALCBLOCK, data), differ));
    gui_->InitValues();
    UserAreas::SetSize(gui_->area, w, 168);
    return gui_->area;
  }

  std::vector<std::string> Texts() {
    // Paints first, so the texts reflect the current data and not an earlier drawing.
    UserAreas::Paint(gui_->area);
    std::vector<std::string> texts;
    for (const auto& op : UserAreas::DisplayList(gui_->area))
      if (op.kind == "text") texts.push_back(op.text);
    return texts;
  }

  // The targets are chosen for round results: both 1 mm pixels instead of 2 and 400 lux instead of
  // 100 ask for an image half as wide, while the target width equals the present width. Modes 1 to
  // 4 drive width, distance, pixel size and illuminance in that order.
  static CalcBlockData Scene(Int32 mode) {
    CalcBlockData d;
    d.drivingMode = mode;
    d.width = 400;
    d.pixelSize = 2;
    d.targetPixelSize = 1;
    d.distance = 600;
    d.illuminance = 100;
    d.targetIlluminance = 400;
    d.targetWidth = 400;
    return d;
  }

  static bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }

  std::unique_ptr<CalcBlockGui> gui_;
};

using gadget_test::ExpectAreaPixel;
using gadget_test::GadgetColour;
using gadget_test::GuiColour;
using gadget_test::MixColour;

// Halving the pixel size from 2 to 1 mm halves the width from 4 to 2 m and the distance from 6 to
// 3 m. The same light then falls on a quarter of the area, so 100 lux become 400.
TEST_F(CalcBlockTest, ModeThreeHonoursThePixelTarget) {
  Mount(Scene(3));
  const auto texts = Texts();
  for (const char* t : {"2.00 m", "3.00 m", "1.00 mm", "400 lux", "Pixel size", "FROM SCENE", "TO HONOUR IT"})
    EXPECT_TRUE(Has(texts, t)) << t;
}

TEST_F(CalcBlockTest, ModeTwoLeavesTheHonourColumnEmpty) {
  Mount(Scene(2));
  const auto texts = Texts();
  // One dash for each of the four rows of the "TO HONOUR IT" column.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "-"), 4);
  EXPECT_TRUE(Has(texts, "6.00 m"));
}

TEST_F(CalcBlockTest, DifferingValuesDrawOneLineAndTakeNoInput) {
  CalcBlockArea& area = Mount(Scene(1), 300, true);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Selection differs"});
  // In a block with one common value this click would land on the second mode button, so the mode
  // staying at 1 shows that the input was refused.
  EXPECT_FALSE(Events::Click(area, 200, 10));
  EXPECT_EQ(gui_->data.drivingMode, 1);
}

// The four modes share the 150 pixels from x 150, which is 37.5 each: 187 still falls to mode 1
// and 188 to mode 2. 149 lies just left of the buttons and 299 is the last pixel of the block.
TEST_F(CalcBlockTest, ModeButtonsAtWidth300) {
  struct Case {
    Int32 x;
    bool handled;
    Int32 mode;
  } cases[] = {{149, false, 3}, {150, true, 1}, {187, true, 1}, {188, true, 2}, {299, true, 4}};
  for (const Case& c : cases) {
    CalcBlockArea& area = Mount(Scene(3));
    EXPECT_EQ(Events::Click(area, c.x, 10), c.handled) << c.x;
    EXPECT_EQ(gui_->data.drivingMode, c.mode) << c.x;
  }
}

TEST_F(CalcBlockTest, StepZonesAddAndClampToTheMinimum) {
  // At width 300 the input field's right 13 pixels hold ">" and its left 13 pixels "<".
  constexpr Int32 kMore = 287, kLess = 230;
  struct Case {
    Int32 mode;
    // A pointer to member lets one loop set and check whichever field the case's mode drives.
    double CalcBlockData::*field;
    double start;
    Int32 x;
    double stored;
  };
  // One step is 10 cm, 0.05 mm or 10 lux. A step down that would pass the minimum stops there: 5 -
  // 10 = -5 is stored as 0.01 for the width, 1 for the distance and 0.1 for the illuminance, and
  // 0.03 - 0.05 becomes 0.001 for the pixel size.
  const Case cases[] = {
      {1, &CalcBlockData::targetWidth, 400, kMore, 410},
      {1, &CalcBlockData::targetWidth, 5, kLess, 0.01},
      {2, &CalcBlockData::distance, 600, kMore, 610},
      {2, &CalcBlockData::distance, 5, kLess, 1},
      {3, &CalcBlockData::targetPixelSize, 0.03, kMore, 0.08},
      {3, &CalcBlockData::targetPixelSize, 0.03, kLess, 0.001},
      {4, &CalcBlockData::targetIlluminance, 400, kMore, 410},
      {4, &CalcBlockData::targetIlluminance, 5, kLess, 0.1},
  };
  for (const Case& c : cases) {
    CalcBlockData d = Scene(c.mode);
    d.*c.field = c.start;
    CalcBlockArea& area = Mount(d);
    EXPECT_TRUE(Events::Click(area, c.x, 40));
    EXPECT_NEAR(gui_->data.*c.field, c.stored, 1e-12) << "mode " << c.mode << " from " << c.start << " at x " << c.x;
  }
}

// Moving 20 pixels to the right takes the target from 400 to 500 lux. A press without movement is
// handled as well, but must not be taken for a change.
TEST_F(CalcBlockTest, DragChangesTheTargetAndAStillPressChangesNothing) {
  CalcBlockArea& area = Mount(Scene(4));
  EXPECT_TRUE(Events::Drag(area, 250, 40, {{260, 40}, {270, 40}}));
  EXPECT_DOUBLE_EQ(gui_->data.targetIlluminance, 500);
  CalcBlockArea& still = Mount(Scene(4));
  EXPECT_TRUE(Events::Drag(still, 250, 40, {}));
  EXPECT_DOUBLE_EQ(gui_->data.targetIlluminance, 400);
}

// "1,5" reads as 1.5 m, so a comma serves as the decimal point. "0.0001" m is exactly the 0.01 cm
// minimum and "-5" is raised to it. A lone "-" is no number and keeps the old 400, and the letter
// in "1a.2" is dropped, leaving 1.2 m.
TEST_F(CalcBlockTest, TypedTextsCommitInTheRowUnit) {
  struct Case {
    const char* typed;
    double width;
  } cases[] = {{"1,5", 150}, {"0.0001", 0.01}, {"-5", 0.01}, {"-", 400}, {"1a.2", 120}};
  for (const Case& c : cases) {
    CalcBlockArea& area = Mount(Scene(1));
    EXPECT_TRUE(Events::Click(area, 250, 40, {.doubleClick = true}));
    ASSERT_TRUE(area.editing);
    EXPECT_EQ(area.editText, "4.00");
    // The typed text replaces "4.00" without any deleting, since the double click leaves the whole
    // text selected.
    Events::Type(area, c.typed);
    Events::Key(area, KEY_ENTER);
    EXPECT_FALSE(area.editing);
    EXPECT_DOUBLE_EQ(gui_->data.targetWidth, c.width) << c.typed;
  }
}

// End drops the selection, so Shift+Left marks just the last 0 and Backspace gives "4.0"; Home and
// Delete then take the 4. Ctrl+A selects from 0 to 2, the full length of ".0", and Escape throws
// the edits away.
TEST_F(CalcBlockTest, KeysMoveTheCaretAndEditBytes) {
  CalcBlockArea& area = Mount(Scene(1));
  Events::Click(area, 250, 40, {.doubleClick = true});
  Events::Key(area, KEY_END);
  Events::Key(area, KEY_LEFT, QSHIFT);
  Events::Key(area, KEY_BACKSPACE);
  EXPECT_EQ(area.editText, "4.0");
  Events::Key(area, KEY_HOME);
  Events::Key(area, KEY_DELETE);
  EXPECT_EQ(area.editText, ".0");
  Events::Key(area, 'a', QCTRL, "a");
  EXPECT_EQ(area.anchor, 0);
  EXPECT_EQ(area.caret, 2);
  Events::Key(area, KEY_ESC);
  EXPECT_FALSE(area.editing);
  EXPECT_DOUBLE_EQ(gui_->data.targetWidth, 400);
}

// 400 nines would overflow a double to infinity; held to the byte limit, the number stays finite
// when Enter commits it.
TEST_F(CalcBlockTest, TypingStopsAt32Bytes) {
  CalcBlockArea& area = Mount(Scene(4));
  Events::Click(area, 250, 40, {.doubleClick = true});
  Events::Type(area, std::string(400, '9'));
  EXPECT_EQ(area.editText.size(), kMaxEditorBytes);
  Events::Key(area, KEY_ENTER);
  EXPECT_TRUE(std::isfinite(gui_->data.targetIlluminance));
}

// A huge typed width: the cell shows every digit where it fits and shortens the text with "..."
// where it does not, never another number; an edit that changes nothing keeps the value.
TEST_F(CalcBlockTest, AHugeWidthIsDrawnWholeOrShortenedNeverCut) {
  CalcBlockData data = Scene(1);
  data.width = data.targetWidth = 1e40;
  const std::string whole = "99999999999999997748809823456034029568.00 m";
  Mount(data, 1000);
  EXPECT_TRUE(Has(Texts(), whole));
  CalcBlockArea& area = Mount(data, 300);
  const std::string ellipsis = "...";
  size_t shortened = 0;
  for (const std::string& text : Texts()) {
    if (text.size() <= ellipsis.size() || text.compare(text.size() - ellipsis.size(), ellipsis.size(), ellipsis) != 0)
      continue;
    const std::string kept = text.substr(0, text.size() - ellipsis.size());
    // Other cells may be shortened too; only texts that begin like the huge width are counted.
    if (kept.rfind("9999", 0) != 0) continue;
    ++shortened;
    // What is left before the dots must be a true prefix of the full text, so no digit was rounded
    // or altered to make it fit.
    EXPECT_EQ(whole.rfind(kept, 0), 0u) << text;
  }
  EXPECT_EQ(shortened, 3u);  // the input field, the width's "FROM SCENE" and "TO HONOUR IT" cells
  EXPECT_TRUE(Events::Click(area, 250, 40, {.doubleClick = true}));
  ASSERT_TRUE(area.editing);
  // The editor opens with the number without its " m". At 41 bytes it is longer than typing
  // allows, so the typing limit must not cut a text that is already there.
  EXPECT_EQ(area.editText, whole.substr(0, whole.size() - 2));
  Events::Key(area, KEY_ENTER);
  EXPECT_DOUBLE_EQ(gui_->data.targetWidth, 1e40);
}

// The order matters: "2" has to be stored as a width of 200 cm while mode 1 still drives. Were the
// mode changed first, the number would belong to the distance.
TEST_F(CalcBlockTest, ModeClickWhileEditingCommitsFirst) {
  CalcBlockArea& area = Mount(Scene(1));
  Events::Click(area, 250, 40, {.doubleClick = true});
  Events::Type(area, "2");
  EXPECT_TRUE(Events::Click(area, 190, 10));
  EXPECT_DOUBLE_EQ(gui_->data.targetWidth, 200);
  EXPECT_EQ(gui_->data.drivingMode, 2);
}

// After 470 ms the caret is still shown and at 490 ms it is hidden, which brackets the 480 ms
// interval. Losing focus does not end the edit at once: the editor stays open until the timer next
// runs, and 60 ms is enough for that.
TEST_F(CalcBlockTest, CaretBlinksEvery480msAndFocusLossCommits) {
  CalcBlockArea& area = Mount(Scene(1));
  Events::Click(area, 250, 40, {.doubleClick = true});
  EXPECT_TRUE(area.HasFocus());
  Host::Advance(470);
  EXPECT_TRUE(area.caretVisible);
  Host::Advance(20);
  EXPECT_FALSE(area.caretVisible);
  Events::Type(area, "3");
  cinema_test::UserAreaHost::SetFocus(nullptr);
  EXPECT_TRUE(area.editing);
  Host::Advance(60);
  EXPECT_FALSE(area.editing);
  EXPECT_DOUBLE_EQ(gui_->data.targetWidth, 300);
}

TEST_F(CalcBlockTest, CursorInfoOnlyWhileHovering) {
  CalcBlockArea& area = Mount(Scene(1));
  Int32 cursor = 0;
  EXPECT_FALSE(cinema_test::UserAreaHost::CursorInfo(area, 250, 40, &cursor));
  area.hover = true;
  EXPECT_TRUE(cinema_test::UserAreaHost::CursorInfo(area, 250, 40, &cursor));
  EXPECT_EQ(cursor, 16);
}

// Modes outside 1 to 4 are drawn like mode 1, with "Screen width" as the driving row, and a width
// that is not a number shows as "-". The stored mode is put right only when a value is stored.
TEST_F(CalcBlockTest, DamagedValuesDrawAndPostModeOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (Int32 mode : {0, 5, INT_MIN}) {
    CalcBlockData d = Scene(mode);
    d.width = nan;
    d.targetWidth = std::numeric_limits<double>::infinity();
    CalcBlockArea& area = Mount(d);
    const auto texts = Texts();
    EXPECT_TRUE(Has(texts, "Screen width")) << mode;
    EXPECT_TRUE(Has(texts, "-")) << mode;
    // Stepping an infinite target stores nothing; the distance step posts mode 1.
    EXPECT_TRUE(Events::Click(area, 287, 40));
    EXPECT_TRUE(std::isinf(gui_->data.targetWidth));
    gui_->StoreValue(1, 700, false);
    EXPECT_EQ(gui_->data.drivingMode, 1);
    EXPECT_DOUBLE_EQ(gui_->data.distance, 700);
  }
}

TEST_F(CalcBlockTest, NarrowBlockKeepsOutlinesWithoutFills) {
  Mount(Scene(1), 56);
  UserAreas::Paint(gui_->area);
  int outlines = 0;
  for (const auto& op : UserAreas::DisplayList(gui_->area))
    if (op.kind == "rect" && op.y1 == 3 && op.y2 == 22 && op.x1 == op.x2) ++outlines;
  EXPECT_EQ(outlines, 8);  // two columns per button, no button filled
}

// Pictures for people to look at, and their colours. At width 300 in the fixed font the labels take
// 150 pixels: the mode buttons start at x 150, 187, 224 and 261, the input field at 225 (75 wide);
// each character is a block over rows 2 to 10 of its 13-pixel cell.
TEST_F(CalcBlockTest, Pictures) {
  const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "gadgets";
  std::filesystem::create_directories(folder);
  // Fixed accent colours, the same in both themes; the other colours come from the theme or are
  // mixed with its background.
  const GadgetColour slate{0.329, 0.353, 0.6}, blue{0.498, 0.525, 0.784};
  for (auto theme : {cinema_test::GuiTheme::Dark, cinema_test::GuiTheme::Light}) {
    const std::string suffix = theme == cinema_test::GuiTheme::Dark ? "_dark.png" : "_light.png";
    SCOPED_TRACE(suffix);
    cinema_test::Gui::SetTheme(theme);
    // Read after SetTheme, as these colours belong to the theme that is active.
    const GadgetColour bg = GuiColour(COLOR_BG), fg = GuiColour(COLOR_TEXT);
    const GadgetColour header = MixColour(fg, bg, 0.09), rule = MixColour(fg, bg, 0.15), label = MixColour(fg, bg, 0.6),
                     value = MixColour(fg, bg, 0.95), dim = MixColour(fg, bg, 0.38);
    const GadgetColour band = MixColour(slate, bg, 0.14), field = GuiColour(COLOR_BG_EDIT);

    // Glyphs are solid blocks in the fixed font, so one pixel inside a character is enough to tell
    // a text's colour. Each button is inset by two pixels: the first starts at 150, its outline is
    // at 152 and its fill begins at 153.
    CalcBlockArea& mode3 = Mount(Scene(3));
    ASSERT_TRUE(UserAreas::Paint(mode3));
    EXPECT_TRUE(UserAreas::SavePng(mode3, (folder / ("calc_block_mode3" + suffix)).string()));
    ExpectAreaPixel(mode3, 3, 100, bg, "background");
    ExpectAreaPixel(mode3, 9, 10, label, "INPUT");
    ExpectAreaPixel(mode3, 153, 4, header, "mode button");
    ExpectAreaPixel(mode3, 152, 10, rule, "mode button outline");
    ExpectAreaPixel(mode3, 227, 4, MixColour(slate, bg, 0.22), "driving mode button");
    ExpectAreaPixel(mode3, 226, 10, blue, "driving mode button outline");
    ExpectAreaPixel(mode3, 3, 27, band, "input band");
    ExpectAreaPixel(mode3, 299, 52, band, "input band right of the field");
    ExpectAreaPixel(mode3, 0, 40, slate, "input band edge");
    ExpectAreaPixel(mode3, 1, 40, slate, "input band edge");
    ExpectAreaPixel(mode3, 9, 38, value, "driving row name");
    ExpectAreaPixel(mode3, 228, 30, field, "input field");
    ExpectAreaPixel(mode3, 227, 40, blue, "input field outline");
    ExpectAreaPixel(mode3, 5, 71, rule, "rule under the titles");
    ExpectAreaPixel(mode3, 5, 96, MixColour(rule, bg, 0.5), "rule between rows");
    ExpectAreaPixel(mode3, 9, 82, label, "row name");
    ExpectAreaPixel(mode3, 169, 82, value, "value cell");  // "2.00 mm" ends 8 pixels before x 225

    CalcBlockArea& editing = Mount(Scene(1));
    Events::Click(editing, 250, 40, {.doubleClick = true});
    // The double click selected all four bytes with the caret at the end, so extending to the left
    // takes the last one out of the selection.
    Events::Key(editing, KEY_LEFT, QSHIFT);  // "4.00" with its first three bytes selected
    UserAreas::Paint(editing);
    EXPECT_TRUE(UserAreas::SavePng(editing, (folder / ("calc_block_editing" + suffix)).string()));
    const GadgetColour focus = GuiColour(COLOR_FOCUS);
    ExpectAreaPixel(editing, 290, 45, field, "editor box");
    ExpectAreaPixel(editing, 238, 38, focus, "selection between glyphs");
    ExpectAreaPixel(editing, 233, 33, focus, "selection above the glyphs");
    ExpectAreaPixel(editing, 233, 38, GuiColour(COLOR_TEXT_SELECTED), "selected byte");
    ExpectAreaPixel(editing, 254, 38, GuiColour(COLOR_TEXT_EDIT), "byte after the selection");
    ExpectAreaPixel(editing, 227, 40, focus, "focus frame, left");
    ExpectAreaPixel(editing, 250, 29, focus, "focus frame, top");

    CalcBlockArea& hover = Mount(Scene(2));
    // Set directly, since no mouse movement is simulated here; the step signs are checked in their
    // hover colour.
    hover.hover = true;
    UserAreas::Paint(hover);
    EXPECT_TRUE(UserAreas::SavePng(hover, (folder / ("calc_block_hover" + suffix)).string()));
    ExpectAreaPixel(hover, 233, 38, value, "\"<\" while hovering");
    ExpectAreaPixel(hover, 260, 82, MixColour(fg, bg, 0.22), "\"-\" of an empty cell");

    CalcBlockArea& differ = Mount(Scene(1), 300, true);
    UserAreas::Paint(differ);
    EXPECT_TRUE(UserAreas::SavePng(differ, (folder / ("calc_block_differing" + suffix)).string()));
    ExpectAreaPixel(differ, 9, 10, dim, "Selection differs");
    // These two spots show a button fill and the input band in the mode 3 picture, so plain
    // background here proves that neither was drawn.
    ExpectAreaPixel(differ, 227, 4, bg, "nothing else");
    ExpectAreaPixel(differ, 3, 27, bg, "nothing else");
  }
}

}  // namespace
