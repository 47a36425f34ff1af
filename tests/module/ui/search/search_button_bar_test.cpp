// The search dialog's button bars and divider on the host stand-in with fixed metrics (dw = 7):
// minimum size, button rectangles and regions, the colour table, hover tracking on the 70 ms timer,
// clicks posting actions, the status text's ellipsis, pictures of every state in both themes, and
// the two-decimal number text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <filesystem>
#include <vector>

#include "host_control.h"
#include "ui/search/search_button_bar.h"

using namespace cinema;
using cinema_test::UserAreas;

namespace {

// A dialog hosting one bar (id 1021) and recording the actions it posts.
class BarHostDialog : public GeDialog {
 public:
  // Keeps only a reference, so the area must outlive the dialog.
  explicit BarHostDialog(GeUserArea& area) : area_(area) {}
  Bool CreateLayout() override {
    // The gadget has to exist before an area can be attached to its id.
    AddUserArea(1021, BFH_SCALEFIT | BFV_SCALEFIT, 0, 0);
    AttachUserArea(area_, 1021);
    return true;
  }
  // Unpacks each message into a plain record in order of arrival. Nothing here clears the list, so
  // a test's counts run from the moment the dialog was created.
  Bool Command(Int32 id, const BaseContainer& msg) override {
    posted.push_back({id, msg.GetInt32(kSearchActionKey), msg.GetInt32(kSearchValueKey),
                      msg.GetBool(kSearchRightButtonKey)});
    return true;
  }
  struct Post {
    Int32 gadget, action, value;
    bool right;
  };
  std::vector<Post> posted;

 private:
  GeUserArea& area_;
};

class ButtonBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cinema_test::Host::Reset();
    cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
    cinema_test::Fonts::SetFixedAdvance(7);
    // Must equal the id the dialog gives the area, since posted actions arrive in Command under
    // this id.
    bar_.gadgetId = 1021;
    // The two flags are primary, then enabled: Close is a plain, enabled button and Add to Scene a
    // primary one that starts disabled.
    bar_.buttons = {{"Close", kActionClose, false, true}, {"Add to Scene", kActionAddToScene, true, false}};
    ASSERT_TRUE(host_.Open(DLG_TYPE_ASYNC, 1068744, -1, -1, 300, 33));
    // Fixes the size after opening, so the expected coordinates don't depend on the layout.
    UserAreas::SetSize(bar_, 300, 33);
  }
  void TearDown() override {
    // Runs even when the assertion in SetUp failed, so the dialog may not be open.
    if (host_.IsOpen()) host_.Close();
    cinema_test::Host::Reset();
  }
  // Puts the pointer over the bar's local point (x, y).
  void PointAt(Int32 x, Int32 y) {
    // Converts the by-value parameters in place, so tests can give positions in the bar's own
    // coordinates.
    bar_.Local2Global(&x, &y);
    cinema_test::Pointer::Set(x, y);
  }
  // Declared before host_, which holds a reference to it: members are built in this order and
  // destroyed in reverse.
  ButtonBarArea bar_;
  BarHostDialog host_{bar_};
};

TEST_F(ButtonBarTest, ToolBarMinimumSize) {
  ButtonBarArea tools;
  tools.buttons = {{"Fields", kActionFields, false, true}, {"Reset", kActionReset, false, true}};
  BarHostDialog dialog(tools);
  ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 1068743, -1, -1, 200, 40));
  Int32 w = 0, h = 0;
  ASSERT_TRUE(tools.GetMinSize(w, h));
  // A button is its text plus 28: Fields 42 + 28 = 70, Reset 35 + 28 = 63. With the gap of 8 that
  // makes 141, and 16 more gives 157. The height is a 25 high button with 4 above and below.
  EXPECT_EQ(w, 157);
  EXPECT_EQ(h, 33);
  DividerArea divider;
  ASSERT_TRUE(divider.GetMinSize(w, h));
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 1);
  dialog.Close();
}

TEST_F(ButtonBarTest, RightAlignedButtonsAndOnlyEnabledRegions) {
  ASSERT_TRUE(UserAreas::Paint(bar_));
  ASSERT_EQ(bar_.buttonRects.size(), 2u);
  // Laid out from the right edge: Add to Scene is 84 + 28 = 112 wide and starts at 300 - 112 =
  // 188; after a gap of 8, Close ends at 180 and starts at 180 - 63 = 117.
  const BarButtonRect close = bar_.buttonRects[0], add = bar_.buttonRects[1];
  EXPECT_EQ((std::vector<Int32>{close.x1, close.y1, close.x2, close.y2, close.id}),
            (std::vector<Int32>{117, 4, 180, 29, kActionClose}));
  EXPECT_EQ((std::vector<Int32>{add.x1, add.y1, add.x2, add.y2, add.id}),
            (std::vector<Int32>{188, 4, 300, 29, kActionAddToScene}));
  // A disabled button keeps its rectangle for drawing but gets no hit region, so clicks on it find
  // nothing.
  ASSERT_EQ(bar_.hitRegions.size(), 1u);
  EXPECT_EQ(bar_.hitRegions[0].action, kActionClose);

  // A click on disabled "Add to Scene" posts nothing; on "Close" posts 16 with value 0.
  cinema_test::Events::Click(bar_, 250, 15);
  EXPECT_TRUE(host_.posted.empty());
  // The last pixel inside Close, as x2 = 180 and y2 = 29 are exclusive.
  cinema_test::Events::Click(bar_, 179, 28);
  ASSERT_EQ(host_.posted.size(), 1u);
  EXPECT_EQ(host_.posted[0].gadget, 1021);
  EXPECT_EQ(host_.posted[0].action, kActionClose);
  EXPECT_EQ(host_.posted[0].value, 0);
  EXPECT_FALSE(host_.posted[0].right);
}

TEST_F(ButtonBarTest, HoverFollowsThePointerOnTheTimerAndRedrawsOnlyOnChange) {
  UserAreas::Paint(bar_);
  EXPECT_EQ(cinema_test::UserAreaHost::TimerInterval(bar_), kButtonBarHoverMs);
  PointAt(150, 10);
  // Moving the pointer alone changes nothing in the test; advancing by one interval lets the timer
  // tick that reads it.
  cinema_test::Host::Advance(kButtonBarHoverMs);
  EXPECT_EQ(bar_.hoverIndex, 0);
  // Baseline for the next tick, where the pointer hasn't moved and no redraw may be requested.
  const int redraws = UserAreas::RedrawRequests(bar_);
  cinema_test::Host::Advance(kButtonBarHoverMs);
  EXPECT_EQ(UserAreas::RedrawRequests(bar_), redraws);
  // Over the disabled button: no hover.
  PointAt(250, 10);
  cinema_test::Host::Advance(kButtonBarHoverMs);
  EXPECT_EQ(bar_.hoverIndex, -1);
  PointAt(150, 10);
  cinema_test::Host::Advance(kButtonBarHoverMs);
  EXPECT_EQ(bar_.hoverIndex, 0);
  // Close spans this x, but y = 40 is below the 33 high bar, so the hover must clear.
  PointAt(150, 40);
  cinema_test::Host::Advance(kButtonBarHoverMs);
  EXPECT_EQ(bar_.hoverIndex, -1);
  // Enabling redraws once; enabling again changes nothing.
  const int before = UserAreas::RedrawRequests(bar_);
  EXPECT_TRUE(bar_.SetButtonEnabled(kActionAddToScene, true));
  EXPECT_FALSE(bar_.SetButtonEnabled(kActionAddToScene, true));
  EXPECT_FALSE(bar_.SetButtonEnabled(999, false));
  // Three calls, one redraw: SetButtonEnabled returns true and redraws only on a real change. A
  // repeated value and the unknown id 999 both return false.
  EXPECT_EQ(UserAreas::RedrawRequests(bar_), before + 1);
}

TEST_F(ButtonBarTest, ColourTable) {
  UiKitPalette p{};
  // Each palette entry has its own value, so a colour taken from the wrong entry shows up as a
  // mismatch.
  p.background = Vector(0.2, 0.3, 0.4);
  p.mix11 = Vector(0.11, 0, 0);
  p.mix13 = Vector(0.13, 0, 0);
  p.mix96 = Vector(0.96, 0, 0);
  p.mix88 = Vector(0.88, 0, 0);
  p.mix75 = Vector(0.75, 0, 0);
  p.mix42 = Vector(0.42, 0, 0);
  p.accentSoft = Vector(0.5, 0.5, 0.5);
  struct Case {
    bool primary, enabled, hovered;
    Vector fill, outline, label;
  } cases[] = {
      {true, false, true, p.background, p.mix13, p.mix42},
      {false, false, true, p.background, p.mix13, p.mix42},
      {true, true, false, p.accentSoft, kMarkerBlue, kAccentPale},
      {false, true, false, p.background, p.mix13, p.mix88},
      {true, true, true, Vector(0.55 * 0.2 + 0.0828, 0.55 * 0.3 + 0.2241, 0.55 * 0.4 + 0.38115), kPinRim, kAccentPale},
      {false, true, true, p.mix11, p.mix75, p.mix96},
  };
  // Disabled wins over hovered and primary, hence the equal first two rows. A hovered primary
  // button mixes 55% of the background with a fixed colour share; for red that is 0.55 * 0.2 +
  // 0.0828 = 0.1928.
  for (const Case& c : cases) {
    const BarButtonColours colours = BarButtonColoursOf(p, {"B", 17, c.primary, c.enabled}, c.hovered);
    for (const auto& [got, want] : {std::pair{colours.fill, c.fill}, std::pair{colours.outline, c.outline},
                                    std::pair{colours.label, c.label}}) {
      EXPECT_NEAR(got.x, want.x, 1e-12);
      EXPECT_NEAR(got.y, want.y, 1e-12);
      EXPECT_NEAR(got.z, want.z, 1e-12);
    }
  }
}

TEST_F(ButtonBarTest, StatusTextEndsInEllipsisLeftOfTheButtons) {
  bar_.statusText = "Projector database not found. Run Force Database Update.";
  UserAreas::Paint(bar_);
  std::vector<std::string> texts;
  for (const auto& op : UserAreas::DisplayList(bar_)) {
    if (op.kind == "text") texts.push_back(op.text);
  }
  // Two button labels and the status, which is drawn last. The shortened text has 14 characters,
  // 98 pixels at 7 each, and fits left of Close at 117.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts.back(), "Projector d...");
  // A bar too narrow for even "..." shows no status; its buttons move to negative x, in order.
  UserAreas::SetSize(bar_, 100, 33);
  UserAreas::Paint(bar_);
  EXPECT_LT(bar_.buttonRects[0].x1, 0);
  EXPECT_LT(bar_.buttonRects[0].x2, bar_.buttonRects[1].x1);
  for (const auto& op : UserAreas::DisplayList(bar_)) EXPECT_NE(op.text.find("..."), 0u);
}

TEST_F(ButtonBarTest, PicturesOfEveryStateInBothThemes) {
  const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "search";
  // Creates the missing folders and accepts existing ones; it has to run before the first picture
  // is saved.
  std::filesystem::create_directories(folder);
  for (const auto& [theme, suffix] :
       {std::pair{cinema_test::GuiTheme::Dark, "dark"}, std::pair{cinema_test::GuiTheme::Light, "light"}}) {
    cinema_test::Gui::SetTheme(theme);
    struct State {
      const char* name;
      bool addEnabled;
      Int32 hover;
      const char* status;
    } states[] = {{"add_disabled", false, -1, ""},
                  {"add_enabled", true, -1, ""},
                  {"add_hovered", true, 1, ""},
                  {"close_hovered", true, 0, ""},
                  {"inert_status", false, -1, "Projector database not found."}};
    for (const State& s : states) {
      // Sets the state directly in the bar's fields. No time is advanced before the paint, so no
      // hover tick replaces the chosen index.
      bar_.buttons[1].enabled = s.addEnabled;
      bar_.hoverIndex = s.hover;
      bar_.statusText = s.status;
      ASSERT_TRUE(UserAreas::Paint(bar_));
      const auto path = folder / ("bottom_bar_" + std::string(s.name) + "_" + suffix + ".png");
      ASSERT_TRUE(UserAreas::SavePng(bar_, path.string()));
    }
    ButtonBarArea tools;
    tools.buttons = {{"Fields", kActionFields, false, true}, {"Reset", kActionReset, false, true}};
    // This bar isn't attached to a dialog, so it gets its size by hand: the minimum size that
    // ToolBarMinimumSize expects.
    UserAreas::SetSize(tools, 157, 33);
    for (Int32 hover : {-1, 0}) {
      tools.hoverIndex = hover;
      ASSERT_TRUE(UserAreas::Paint(tools));
      const auto path = folder / (std::string("tool_bar_") + (hover < 0 ? "plain_" : "hovered_") + suffix + ".png");
      ASSERT_TRUE(UserAreas::SavePng(tools, path.string()));
    }
  }
}

TEST(FormatTwoDecimals, CLocaleNoNegativeZeroWholeHugeDashNonFinite) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0.8, "0.80"}, {12, "12.00"}, {-0.001, "0.00"}, {-1.5, "-1.50"},
               {std::numeric_limits<double>::infinity(), "-"}, {std::nan(""), "-"}};
  // -0.001 rounds to zero and must lose its minus sign; infinity and NaN have no digits to show
  // and become a dash.
  for (const Case& c : cases) EXPECT_EQ(FormatTwoDecimals(c.value), c.text) << c.value;
  EXPECT_EQ(FormatTwoDecimals(2.5e15), "2500000000000000");
  const std::string huge = FormatTwoDecimals(1e300);
  EXPECT_EQ(huge.find('.'), std::string::npos);
  // 1e300 has 301 digits before the point, so this length means that every digit is written,
  // without exponent, separators or truncation.
  EXPECT_EQ(huge.size(), 301u);
}

}  // namespace
