// The gadgets' palette and drawing helpers: fallback colours when the host gives none, a theme
// switch seen at the next paint, text shortening to a width and the one-pixel outline.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "host_control.h"
#include "ui/gadgets/gadget_palette.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::FontMode;
using cinema_test::Fonts;
using cinema_test::Gui;
using cinema_test::Host;
using cinema_test::UserAreaOp;
using cinema_test::UserAreas;

namespace {

// Each paint reloads the palette into `painted` and then runs the optional `draw` callback, so a
// test can inspect the colours used or send its own drawing through the area. The tests set the
// simulated host's colours, fonts and faults, call a helper directly or through a paint, and
// compare the result with worked values. Every test begins with Host::Reset so that no earlier
// setting carries over.
class HelperArea : public GeUserArea {
 public:
  std::function<void(GeUserArea&)> draw;
  GadgetPalette painted;
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {
    painted = LoadGadgetPalette(*this);
    if (draw) draw(*this);
  }
};

}  // namespace

TEST(GadgetPalette, FallbackColoursWhenTheHostGivesNone) {
  Host::Reset();
  Faults::Arm("GuiColor:1000", 1, 1000);
  Faults::Arm("GuiColor:1003", 1, 1000);
  HelperArea area;
  const GadgetPalette p = LoadGadgetPalette(area);
  EXPECT_NEAR(p.dim.x, 0.401, 5e-4);
  EXPECT_NEAR(p.dim.y, 0.406, 5e-4);
  EXPECT_NEAR(p.dim.z, 0.445, 5e-4);
  EXPECT_NEAR(p.background.z, 0.149, 1e-9);
  // The value colour is a 95 to 5 blend of two fallback channels: 0.8683 + 0.0043 = 0.8726.
  EXPECT_NEAR(p.value.x, 0.95 * 0.914 + 0.05 * 0.086, 1e-9);
  Faults::Clear();
}

TEST(GadgetPalette, ThemeSwitchShowsAtTheNextPaint) {
  Host::Reset();
  HelperArea area;
  UserAreas::SetSize(area, 10, 10);
  Gui::SetColor(COLOR_BG, 0, 0, 0);
  ASSERT_TRUE(UserAreas::Paint(area));
  // This has to be a copy, because the second paint overwrites `painted`.
  const Vector before = area.painted.background;
  Gui::SetColor(COLOR_BG, 255, 255, 255);
  ASSERT_TRUE(UserAreas::Paint(area));
  EXPECT_EQ(before.x, 0);
  EXPECT_EQ(area.painted.background.x, 1);
  EXPECT_NEAR(area.painted.header.x, 0.91 + 0.09 * area.painted.foreground.x, 1e-9);
}

TEST(GadgetPalette, ElideTextToWidth) {
  Host::Reset();
  Fonts::SetMode(FontMode::FixedMetrics);
  Fonts::SetFixedAdvance(7);
  HelperArea area;
  // At 7 pixels a character "abcdef" needs 42. At 41, "abc..." would again need 42, so "ab..."
  // (35) is used. The dots need 21 yet are still returned at 20, and only width 0 gives nothing.
  // The accented case cuts between characters, not bytes.
  struct Case {
    std::string text;
    Int32 width;
    std::string result;
  } cases[] = {
      {"abcdef", 42, "abcdef"}, {"abcdef", 41, "ab..."}, {"abcdef", 27, "..."}, {"abcdef", 20, "..."},
      {"abcdef", 0, ""},        {"", 0, ""},             {"a\xC3\xA9\xC3\xA9xyz", 35, "a\xC3\xA9..."},
  };
  for (const Case& c : cases) EXPECT_EQ(ElideTextToWidth(area, c.text, c.width), c.result) << c.text << " " << c.width;
}

TEST(GadgetPalette, OutlineOfHeightOneIsARowAndTwoColumns) {
  Host::Reset();
  HelperArea area;
  UserAreas::SetSize(area, 20, 20);
  // Columns run from 2 to 2 + 6 - 1 = 7. With height 1 the top and bottom rows coincide, so the
  // same rectangle is listed twice.
  area.draw = [](GeUserArea& a) { DrawRectOutline(a, 2, 5, 6, 1, Vector(1, 0, 0)); };
  ASSERT_TRUE(UserAreas::Paint(area));
  std::vector<std::string> rects;
  for (const UserAreaOp& op : UserAreas::DisplayList(area))
    if (op.kind == "rect" && op.r == 255)
      rects.push_back(std::to_string(op.x1) + "," + std::to_string(op.y1) + "-" + std::to_string(op.x2) + "," +
                      std::to_string(op.y2));
  EXPECT_EQ(rects, (std::vector<std::string>{"2,5-7,5", "2,5-7,5", "2,5-2,5", "7,5-7,5"}));
  for (Int32 x = 0; x < 20; ++x) {
    Int32 r = 0, g = 0, b = 0;
    ASSERT_TRUE(UserAreas::Pixel(area, x, 5, r, g, b));
    EXPECT_EQ(r == 255 && g == 0, x >= 2 && x <= 7) << x;
  }
}
