// The throw-ratio scale through the module's code and the host stand-in: ruler presses and drags,
// the value box editor with its filters and clipboard keys, the mixed and read-only states, the
// disk form and comparison, drawing with damaged data, and the colours of the pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "gadget_fixture.h"
#include "host_control.h"
#include "ui/gadgets/throw_ratio_scale_gadget.h"

using namespace cinema;
using cinema_test::Clipboard;
using cinema_test::Events;
using cinema_test::Host;
using cinema_test::UserAreas;

namespace {

// Fixture for a scale mounted in a fresh gui. Fixed font metrics keep text widths and columns
// predictable, and the tests reach the parts by height: y 10 hits the value box, y 40 the ruler.
// Events go to the area, and the outcome is read from gui_->data.
class ScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with
    // unregistered gadgets.
    ASSERT_TRUE(RegisterAmGadgets());
  }
  void TearDown() override {
    // The gui goes first, so that its destructor still runs against the host state it was built
    // on.
    gui_.reset();
    Host::Reset();
  }

  // Builds a gui, hands it the data and returns its area. Each call replaces gui_, so a reference
  // from an earlier call dangles afterwards; a test has to finish with one area before it mounts
  // the next. At the default width of 150 the ruler runs from column 10 to 140.
  ThrowRatioScaleArea& Mount(const ThrowRatioScaleData& data, bool mixed = false, Int32 w = 150) {
    gui_ = std::make_unique<ThrowRatioScaleGui>(BaseContainer(), nullptr);
    EXPECT_TRUE(gui_->CreateLayout());
    // The flag travels beside the data and becomes gui_->mixed; the data itself is passed in
    // either case.
    gui_->SetData(TriState<GeData>(GeData(CUSTOMDATATYPE_TRSCALE, data), mixed));
    gui_->InitValues();
    UserAreas::SetSize(gui_->area, w, 72);
    return gui_->area;
  }

  // Leaves the value at the structure's default. Several tests count on that being 1.0, for
  // example by expecting "1.000" when the box opens.
  static ThrowRatioScaleData Editable(double mn = 0.5, double mx = 2.0) {
    ThrowRatioScaleData d;
    d.scaleMin = mn;
    d.scaleMax = mx;
    d.editable = 1;
    return d;
  }

  std::vector<std::string> Texts() {
    // The display list is filled by painting, so the area is painted before its texts are
    // collected.
    UserAreas::Paint(gui_->area);
    std::vector<std::string> texts;
    for (const auto& op : UserAreas::DisplayList(gui_->area))
      if (op.kind == "text") texts.push_back(op.text);
    return texts;
  }

  std::unique_ptr<ThrowRatioScaleGui> gui_;
};

using gadget_test::ExpectAreaPixel;
using gadget_test::GadgetColour;
using gadget_test::GuiColour;
using gadget_test::MixColour;
// The ruler column of a ratio on a scale from 0.3 to 15 in an area 380 wide (a span of 360).
Int32 ScaleColumnOf(double ratio) { return static_cast<Int32>(10 + std::log(ratio / 0.3) / std::log(15 / 0.3) * 360); }

TEST_F(ScaleTest, RulerPressesWriteTheMappedRatio) {
  struct Case {
    Int32 x;
    double ratio;
  } cases[] = {{10, 0.5}, {140, 2.0}, {75, 1.0}, {0, 0.5}, {149, 2.0}};
  for (const Case& c : cases) {
    ThrowRatioScaleArea& area = Mount(Editable());
    EXPECT_TRUE(Events::Click(area, c.x, 40));
    EXPECT_NEAR(gui_->data.value, c.ratio, 1e-9) << c.x;
  }
}

TEST_F(ScaleTest, DragFollowsThePointer) {
  ThrowRatioScaleArea& area = Mount(Editable());
  // The drag passes the middle of the ruler before it reaches the right end, so a value of 1.0
  // would mean that the last move was lost.
  EXPECT_TRUE(Events::Drag(area, 10, 40, {{75, 40}, {140, 40}}));
  EXPECT_NEAR(gui_->data.value, 2.0, 1e-9);
}

TEST_F(ScaleTest, ReadOnlyAndMixedScalesLeaveTheRulerAlone) {
  ThrowRatioScaleData readOnly = Editable();
  readOnly.editable = 0;
  // Mount replaces gui_ inside this call, so the value read on the next line belongs to the
  // read-only scale.
  EXPECT_FALSE(Events::Click(Mount(readOnly), 75, 40));
  EXPECT_DOUBLE_EQ(gui_->data.value, 1.0);
  EXPECT_FALSE(Events::Click(Mount(Editable(), true), 75, 40));
  EXPECT_TRUE(gui_->mixed);
}

// A comma counts as a decimal separator. A number above the scale is clamped, so "5" becomes 2.0,
// but "0" is dropped and does not become the minimum 0.5: the old 1.0 stays.
TEST_F(ScaleTest, TypedValuesAreClampedOrDropped) {
  struct Case {
    const char* typed;
    double value;
  };
  // Written out in full, 400 nines exceed the range of a double. The string is a named variable
  // because the table keeps a pointer into it.
  const std::string digits(400, '9');
  const Case cases[] = {{"1,25", 1.25}, {"abc", 1.0}, {"0", 1.0}, {"5", 2.0}, {digits.c_str(), 2.0}};
  for (const Case& c : cases) {
    ThrowRatioScaleArea& area = Mount(Editable());
    // A click on the box opens the editor with its whole text selected, so what is typed next
    // replaces "1.000" and is not added to it.
    EXPECT_TRUE(Events::Click(area, 100, 10));
    ASSERT_TRUE(area.editor.active);
    EXPECT_EQ(area.editor.text, "1.000");
    Events::Type(area, c.typed);
    EXPECT_LE(area.editor.text.size(), kMaxEditorBytes);
    Events::Key(area, KEY_ENTER);
    EXPECT_FALSE(area.editor.active);
    EXPECT_DOUBLE_EQ(gui_->data.value, c.value) << c.typed;
  }
}

// The box opens with the value rounded to three decimals; Enter on that very text writes nothing,
// so the unrounded value stays.
TEST_F(ScaleTest, EnterOnTheOpeningTextWritesNothing) {
  // The empty entry presses Enter on the untouched text. The other types the same five characters
  // over the selection, so having typed something is not enough to cause a write; the text has to
  // differ.
  const char* retyped[] = {"", "1.235"};
  for (const char* typed : retyped) {
    ThrowRatioScaleData d = Editable();
    d.value = 1.23456;
    ThrowRatioScaleArea& area = Mount(d);
    EXPECT_TRUE(Events::Click(area, 100, 10));
    ASSERT_TRUE(area.editor.active);
    ASSERT_EQ(area.editor.text, "1.235");
    Events::Type(area, typed);
    ASSERT_EQ(area.editor.text, "1.235") << typed;
    Events::Key(area, KEY_ENTER);
    EXPECT_FALSE(area.editor.active);
    // Compared exactly, because parsing the shown text would give 1.235 and lose the remaining
    // digits. The gui and its area each have data, and both must keep the old value.
    EXPECT_EQ(gui_->data.value, 1.23456) << typed;
    EXPECT_EQ(area.data.value, 1.23456) << typed;
  }
}

// With mixed values there is no single number to show, so the box opens empty. A typed "5" is
// stored as 5.0 although the scale ends at 2.0, where an unmixed scale would clamp it.
TEST_F(ScaleTest, MixedBoxOpensEmptyAndWritesUnclamped) {
  ThrowRatioScaleArea& area = Mount(Editable(), true);
  EXPECT_TRUE(Events::Click(area, 100, 10));
  EXPECT_EQ(area.editor.text, "");
  Events::Key(area, KEY_ENTER);  // unchanged: nothing written, still mixed
  EXPECT_TRUE(gui_->mixed);
  // Enter closed the editor, so the box has to be opened again before typing.
  Events::Click(area, 100, 10);
  Events::Type(area, "5");
  Events::Key(area, KEY_ENTER);
  EXPECT_FALSE(gui_->mixed);
  EXPECT_DOUBLE_EQ(gui_->data.value, 5.0);
}

TEST_F(ScaleTest, SeparatorRulesAndPasteFilter) {
  ThrowRatioScaleArea& area = Mount(Editable());
  Events::Click(area, 100, 10);
  Events::Type(area, ".");  // whole text selected: accepted
  EXPECT_EQ(area.editor.text, ".");
  // The 5 is accepted, but the comma is refused because the text already holds a separator.
  Events::Type(area, "5,");
  EXPECT_EQ(area.editor.text, ".5");
  // Selecting everything first makes the paste replace ".5", and frees the one separator the text
  // may hold.
  Events::Key(area, 'a', QCTRL, "a");
  // The filter drops the letter, keeps the first separator and drops the later ones, so the digits
  // close up to "12.345".
  Clipboard::SetText("12a.3.4,5");
  Events::Key(area, 'v', QCTRL, "v");
  EXPECT_EQ(area.editor.text, "12.345");
}

TEST_F(ScaleTest, CopyCutAndANonTextClipboard) {
  ThrowRatioScaleArea& area = Mount(Editable());
  Events::Click(area, 100, 10);
  // The click left the whole text selected, so copy takes all of "1.000", and the cut below
  // empties the box.
  Events::Key(area, 'c', QCTRL, "c");
  EXPECT_EQ(Clipboard::Text(), std::optional<std::string>("1.000"));
  Events::Key(area, 'x', QCTRL, "x");
  EXPECT_EQ(area.editor.text, "");
  // With the box already empty, anything inserted by the paste would show up at once.
  Clipboard::SetNonText();
  Events::Key(area, 'v', QCTRL, "v");
  EXPECT_EQ(area.editor.text, "");
}

// The click only records its column, and the next paint turns it into a caret offset, when the
// caret positions are filled in. This also collapses the opening selection, which is why tests
// that type over the old text do not paint between the click and the typing.
TEST_F(ScaleTest, PendingClickPlacesTheCaretAtTheNextDraw) {
  ThrowRatioScaleArea& area = Mount(Editable());
  Events::Click(area, 100, 10);
  EXPECT_EQ(area.pendingClick, 100);
  UserAreas::Paint(area);
  EXPECT_EQ(area.pendingClick, -1);
  EXPECT_EQ(area.editor.caret, area.editor.anchor);
  // Five characters in "1.000" give six caret positions, counting both ends.
  EXPECT_EQ(area.caretPositions.size(), 6u);
}

TEST_F(ScaleTest, FocusLossCommitsAtTheNextTick) {
  ThrowRatioScaleArea& area = Mount(Editable());
  Events::Click(area, 100, 10);
  Events::Type(area, "1.5");
  // Lets time pass while the area still has the focus, so the commit checked below comes from the
  // loss of focus.
  Host::Advance(60);
  cinema_test::UserAreaHost::SetFocus(nullptr);
  Host::Advance(60);
  EXPECT_FALSE(area.editor.active);
  EXPECT_DOUBLE_EQ(gui_->data.value, 1.5);
}

TEST_F(ScaleTest, CursorInfoOverTheBand) {
  ThrowRatioScaleArea& area = Mount(Editable());
  // Starts at a value other than the expected one, so the check proves that the call wrote it.
  Int32 cursor = 0;
  EXPECT_TRUE(cinema_test::UserAreaHost::CursorInfo(area, 75, 40, &cursor));
  EXPECT_EQ(cursor, 16);
  EXPECT_FALSE(cinema_test::UserAreaHost::CursorInfo(area, 75, 10));
}

// The order follows the value: 1.0 sorts before 1.5. A null argument compares as equal and is not
// dereferenced.
TEST_F(ScaleTest, DiskFormAndComparison) {
  ThrowRatioScaleData a = Editable(), b = Editable();
  b.value = 1.5;
  EXPECT_EQ(CompareThrowRatioScaleData(&a, &b), -1);
  EXPECT_EQ(CompareThrowRatioScaleData(&b, &a), 1);
  EXPECT_EQ(CompareThrowRatioScaleData(&a, &a), 0);
  EXPECT_EQ(CompareThrowRatioScaleData(nullptr, &a), 0);
  // Copying first makes the two equal, so the differences added below are the only ones. They sit
  // in bars past the count of 2 and in label bytes behind the NUL, and must not affect the result.
  b = a;
  b.barCount = 2;
  a.barCount = 2;
  a.bars[5].red = 0.2;  // past the count
  std::strcpy(a.label, "Zoom");
  std::strcpy(b.label, "Zoom");
  b.label[10] = 'x';  // past the NUL
  EXPECT_EQ(CompareThrowRatioScaleData(&a, &b), 0);
  EXPECT_FALSE(WriteThrowRatioScaleData(nullptr, nullptr));
  EXPECT_FALSE(ReadThrowRatioScaleData(&a, nullptr, 0));
}

// Tick labels lose decimals as the ratio grows: "0.30", then "1.0", then "10". Only the presence
// of each text is checked, so further labels do not fail the test.
TEST_F(ScaleTest, TicksOfAWideScale) {
  ThrowRatioScaleData d = Editable(0.3, 15);
  d.value = 2;
  Mount(d, false, 400);
  const auto texts = Texts();
  for (const char* t : {"0.30", "1.0", "10", "15", "Throw Ratio", "2.000"})
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), t) != texts.end()) << t;
}

// Each row breaks a different calculation. 1e17 and 1e17 + 16 are neighbouring doubles, so a loop
// adding a smaller step between them might not advance. 1e300 divided by 1e-300 overflows to
// infinity. The last row has its minimum above its maximum, and the bar counts run from negative
// to 1000.
TEST_F(ScaleTest, DamagedDataDrawsBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value, mn, mx;
    Int32 bars;
  } cases[] = {{nan, 0.5, 2, -3}, {1, nan, inf, 1000}, {inf, 1e17, 1e17 + 16, 24}, {1, 1e-300, 1e300, 5},
               {-1, 2, 0.5, 2}};
  for (const Case& c : cases) {
    ThrowRatioScaleData d = Editable(c.mn, c.mx);
    d.value = c.value;
    d.barCount = c.bars;
    for (LensBar& bar : d.bars) bar = {nan, inf, nan, 2, -1, 1};
    // Without a terminator, reading the label has to stop at the size of the array.
    std::memset(d.label, 'L', sizeof d.label);  // no NUL
    ThrowRatioScaleArea& area = Mount(d);
    ASSERT_TRUE(UserAreas::Paint(area));
    EXPECT_EQ(cinema_test::Host::OutOfBoundsPixelWrites(), 0);
    Events::Click(area, 75, 40);
    // The click may write a finite ratio or leave the value alone. NaN does not equal itself, so
    // the row that starts with NaN passes only if the value ends up finite.
    EXPECT_TRUE(std::isfinite(gui_->data.value) || gui_->data.value == c.value);
  }
}

TEST_F(ScaleTest, Pictures) {
  const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "gadgets";
  std::filesystem::create_directories(folder);
  ThrowRatioScaleData five = Editable(0.3, 15);
  five.value = 1.6;
  five.barCount = 5;
  const double ranges[5][2] = {{0.35, 0.5}, {0.8, 1.2}, {1.2, 2.4}, {2.4, 4.8}, {5, 5}};
  // The order is start, end, red, green, blue and the flag of the current lens, set for bar 2. Bar
  // 0 comes out as 0.2, 0.8, 0.5 and bar 2 as 0.5, 0.6, 0.5, the colours expected below. The last
  // range, 5 to 5, has no width.
  for (int i = 0; i < 5; ++i) five.bars[i] = {ranges[i][0], ranges[i][1], 0.2 + 0.15 * i, 0.8 - 0.1 * i, 0.5, i == 2};
  std::strcpy(five.label, "Zoom 1.2-2.4");
  for (auto theme : {cinema_test::GuiTheme::Dark, cinema_test::GuiTheme::Light}) {
    const std::string suffix = theme == cinema_test::GuiTheme::Dark ? "_dark.png" : "_light.png";
    cinema_test::Gui::SetTheme(theme);
    // A failed ASSERT leaves only this lambda: the picture is not saved, but the pixel checks
    // after the call still run.
    auto save = [&](ThrowRatioScaleArea& area, const std::string& name) {
      ASSERT_TRUE(UserAreas::Paint(area));
      EXPECT_TRUE(UserAreas::SavePng(area, (folder / (name + suffix)).string()));
    };
    // Read inside the loop and after SetTheme, because the theme decides these colours.
    const GadgetColour bg = GuiColour(COLOR_BG), fg = GuiColour(COLOR_TEXT), box = GuiColour(COLOR_BG_EDIT);
    const GadgetColour accent{0.498, 0.525, 0.784}, white{1, 1, 1};
    const GadgetColour bright = MixColour(fg, bg, 0.95), dim = MixColour(fg, bg, 0.38), mid = MixColour(fg, bg, 0.6);
    const GadgetColour track = MixColour(fg, bg, 0.07), centre = MixColour(fg, bg, 0.32);
    // Bar 0 runs from column 24 to 56, bar 2 (the current lens) from 137 to 200; the needle stands at
    // 1.6, the lens name after the title's 77 pixels, the value box from 294 to 369.
    const Int32 needleX = ScaleColumnOf(1.6), currentA = ScaleColumnOf(1.2);
    const GadgetColour bar0{0.2, 0.8, 0.5}, bar2{0.5, 0.6, 0.5};
    // Keeps 15 percent of the colour and adds 85 percent of its brightness. For bar 0 the
    // brightness is 0.587, so the result is about 0.53, 0.62, 0.57.
    auto greyed = [](const GadgetColour& c) {
      const double g = (0.3 * c.r + 0.59 * c.g + 0.11 * c.b) * 0.85;
      return GadgetColour{c.r * 0.15 + g, c.g * 0.15 + g, c.b * 0.15 + g};
    };

    ThrowRatioScaleArea& editable = Mount(five, false, 380);
    save(editable, "scale_five_bars");
    ExpectAreaPixel(editable, 3, 3, bg, "background");
    ExpectAreaPixel(editable, 11, 10, bright, "title");
    ExpectAreaPixel(editable, 296, 4, box, "value box");
    ExpectAreaPixel(editable, 294, 10, accent, "value box outline");
    ExpectAreaPixel(editable, 104, 10, mid, "lens name");
    ExpectAreaPixel(editable, 11, 33, track, "ruler");
    ExpectAreaPixel(editable, 11, 41, centre, "ruler centre line");
    ExpectAreaPixel(editable, 40, 38, bar0, "bar of the first lens");
    ExpectAreaPixel(editable, 180, 38, bar2, "bar of the current lens");
    // The outline lies one pixel outside the bar, in column 136 when the bar starts at 137.
    ExpectAreaPixel(editable, currentA - 1, 40, white, "outline of the current lens");
    ExpectAreaPixel(editable, needleX, 30, white, "needle");
    ExpectAreaPixel(editable, needleX + 3, 25, white, "needle head");
    ExpectAreaPixel(editable, 10, 53, mid, "tick at the scale minimum");

    // A read-only scale keeps its value, bars and needle but draws them muted, and the value
    // stands directly on the background without a box.
    ThrowRatioScaleData readOnly = five;
    readOnly.editable = 0;
    ThrowRatioScaleArea& fixed = Mount(readOnly, false, 380);
    save(fixed, "scale_not_editable");
    ExpectAreaPixel(fixed, 11, 10, dim, "title");
    ExpectAreaPixel(fixed, 294, 10, bg, "no value box");
    ExpectAreaPixel(fixed, 336, 10, dim, "value");  // "1.600" ends 10 pixels before the right edge
    ExpectAreaPixel(fixed, 40, 38, greyed(bar0), "greyed bar");
    ExpectAreaPixel(fixed, needleX, 30, MixColour(fg, bg, 0.55), "needle");
    ExpectAreaPixel(fixed, currentA - 1, 40, MixColour(fg, bg, 0.55), "outline of the current lens");

    ThrowRatioScaleArea& editing = Mount(five, false, 380);
    // Unlike a single click, the double click keeps the whole text selected through the paint in
    // save, so the selection colour can be checked.
    Events::Click(editing, 340, 10, {.doubleClick = true});
    save(editing, "scale_editor_open");
    // "1.600", all selected, ends 6 pixels inside the box (x 329 to 363), its cell from y 5.
    ExpectAreaPixel(editing, 335, 5, MixColour(accent, box, 0.55), "selected text's background");
    ExpectAreaPixel(editing, 330, 10, GuiColour(COLOR_TEXT_EDIT), "editor text");
    ExpectAreaPixel(editing, 364, 6, GuiColour(COLOR_TEXT_EDIT), "caret");
    ExpectAreaPixel(editing, 296, 4, box, "editor box");
    ExpectAreaPixel(editing, 294, 10, accent, "editor box outline");

    ThrowRatioScaleArea& mixedScale = Mount(five, true, 380);
    save(mixedScale, "scale_mixed");
    ExpectAreaPixel(mixedScale, 296, 4, box, "value box");
    ExpectAreaPixel(mixedScale, 294, 10, accent, "value box outline");
    // Mixed data hides whatever belongs to a single object: the track shows where bar 0 was, and
    // the background where the needle and the lens name were. The value box stays, since a value
    // can still be typed.
    ExpectAreaPixel(mixedScale, 40, 38, track, "no bars");
    ExpectAreaPixel(mixedScale, needleX, 30, bg, "no needle");
    ExpectAreaPixel(mixedScale, 104, 10, bg, "no lens name");
  }
}

}  // namespace
