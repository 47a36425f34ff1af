// The dialog layout rule: the panel's gadgets at 380 x 360 and after a mode switch and a resize,
// extra room shared among scaling columns, hidden gadgets taking no room, and a titled border with
// its border space. Fixed-metrics font: every character 7 pixels wide, text cells 13 high, so a
// field row is 19 pixels high.
#include <gtest/gtest.h>

#include <functional>

#include "host_control.h"
#include "panel_shaped_dialogs.h"

using namespace cinema;
using namespace cinema_test;
using dialog_shapes::TwoModePanelDialog;

namespace {

struct Rect {
  Int32 id, x, y, w, h;
};

class DialogLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    Fonts::SetMode(FontMode::FixedMetrics);
  }
  static void ExpectRects(const GeDialog& dialog, const std::vector<Rect>& rects) {
    for (const Rect& r : rects) {
      const auto g = Dialogs::Gadget(dialog, r.id);
      ASSERT_TRUE(g.has_value()) << r.id;
      EXPECT_EQ((std::vector<Int32>{g->x, g->y, g->w, g->h}), (std::vector<Int32>{r.x, r.y, r.w, r.h})) << "gadget " << r.id;
    }
  }
};

// A dialog whose layout a test writes inline.
class InlineDialog : public GeDialog {
 public:
  explicit InlineDialog(std::function<void(GeDialog&)> layout) : layout_(std::move(layout)) {}
  Bool CreateLayout() override {
    layout_(*this);
    return true;
  }

 private:
  std::function<void(GeDialog&)> layout_;
};

}  // namespace

TEST_F(DialogLayoutTest, PanelGadgetsAtItsDefaultSize) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  const DialogWindow window = Dialogs::Window(panel);
  EXPECT_EQ((std::vector<Int32>{window.x, window.y, window.w, window.h}), (std::vector<Int32>{100, 100, 380, 360}));
  // Rows of the dialog: header 40, type/brand group 42, separator 1, content 235 (+2 of extra room,
  // the only row that scales), separator 1, buttons 19, with 4 pixels between rows.
  ExpectRects(panel, {{1004, 0, 0, 380, 40},
                      {1014, 0, 44, 380, 42},
                      {1000, 46, 44, 334, 19},   // "Type:" is 35 wide, "Brand:" 42: column 0 is 42
                      {1010, 46, 67, 334, 19},
                      {1015, 0, 95, 380, 237},
                      {1008, 0, 95, 380, 237},
                      {1009, 0, 95, 110, 122},   // lists share the scaling row: 120 + 2
                      {1006, 110, 95, 270, 122}, // no space between the lists (GroupSpace 0, 0)
                      {1005, 0, 221, 380, 60},
                      {1200, 274, 341, 51, 19},  // right-aligned group: "Apply" 35 + 16
                      {1201, 329, 341, 51, 19}});
  // The hidden scroll group has no room.
  const auto scroll = Dialogs::Gadget(panel, 1002);
  ASSERT_TRUE(scroll.has_value());
  EXPECT_TRUE(scroll->hidden);
  EXPECT_EQ(scroll->w * scroll->h, 0);
  // Areas are sized to their rectangles and placed on the screen at window + layout position.
  EXPECT_EQ(panel.header->GetWidth(), 380);
  EXPECT_EQ(panel.header->GetHeight(), 40);
  Int32 x = 105, y = 321 + 5;
  ASSERT_TRUE(panel.card->Global2Local(&x, &y));
  EXPECT_EQ((std::vector<Int32>{x, y}), (std::vector<Int32>{5, 5}));
}

TEST_F(DialogLayoutTest, PanelInCustomModeAfterAResize) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  panel.ShowMode(true);
  ASSERT_TRUE(Dialogs::Resize(panel, 500, 600));
  // The type row alone (brand hidden) is 19 high; the scroll group takes every extra pixel; its
  // content (four titled sections of 93) keeps its own height at the top.
  ExpectRects(panel, {{1004, 0, 0, 500, 40},
                      {1014, 0, 44, 500, 19},
                      {1015, 0, 72, 500, 500},
                      {1002, 0, 72, 500, 500},
                      {1003, 0, 72, 500, 384},
                      {1200, 394, 581, 51, 19}});
  for (Int32 hiddenId : {1008, 1010, 1013}) {
    const auto g = Dialogs::Gadget(panel, hiddenId);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->w * g->h, 0) << hiddenId;
  }
  // The database lists left the tree with their group.
  EXPECT_EQ(panel.seriesList->GetDialog(), nullptr);
  EXPECT_EQ(Dialogs::Window(panel).h, 600);
}

TEST_F(DialogLayoutTest, TitledBorderWithBorderSpace) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  // "Tabs visible in AM": a one-pixel frame, a title band of 13 + 4 on top, then border space
  // 20, 0, 0, 10 inside: its row (eye and "Show all") starts 21 pixels in and 17 down.
  const auto group = Dialogs::Gadget(panel, 1016);
  ASSERT_TRUE(group.has_value());
  EXPECT_EQ(group->title, "Tabs visible in AM");
  EXPECT_EQ((std::vector<Int32>{group->x, group->y, group->w, group->h}), (std::vector<Int32>{0, 285, 380, 47}));
  ASSERT_EQ(group->children.size(), 1u);
  const GadgetNode& row = group->children[0];
  EXPECT_EQ((std::vector<Int32>{row.x, row.y, row.w, row.h}), (std::vector<Int32>{21, 302, 358, 19}));
  ExpectRects(panel, {{1007, 21, 303, 20, 16}});  // 16 high, centred in the 19-pixel row
}

TEST_F(DialogLayoutTest, ExtraWidthIsSharedByScalingColumnsAndHiddenCellsTakeNoRoom) {
  // Three cells in one row: A and C scale (minimum 50 and 40), B does not (30).
  auto layout = [](GeDialog& d) {
    d.GroupBegin(10, BFH_SCALEFIT, 3, 0);
    d.AddStaticText(1, BFH_SCALEFIT, 50, 0, "");
    d.AddStaticText(2, BFH_LEFT, 30, 0, "");
    d.AddStaticText(3, BFH_SCALEFIT, 40, 0, "");
    d.GroupEnd();
  };
  struct Case {
    const char* what;
    bool hideB;
    std::vector<Rect> rects;
  };
  const std::vector<Case> cases = {
      // 300 - (120 + 2 x 4) = 172 shared: 86 each.
      {"all shown", false, {{1, 0, 0, 136, 19}, {2, 140, 0, 30, 19}, {3, 174, 0, 126, 19}}},
      // B takes no cell: C moves next to A; 300 - (90 + 4) = 206: 103 each.
      {"B hidden", true, {{1, 0, 0, 153, 19}, {3, 157, 0, 143, 19}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InlineDialog dialog(layout);
    ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 7, 0, 0, 300, 19));
    if (c.hideB) {
      dialog.HideElement(2, true);
      dialog.LayoutChanged(10);
    }
    ExpectRects(dialog, c.rects);
    dialog.Close();
  }
  // An odd remainder goes one pixel each from the first scaling column.
  InlineDialog odd(layout);
  ASSERT_TRUE(odd.Open(DLG_TYPE_ASYNC, 7, 0, 0, 299, 19));
  ExpectRects(odd, {{1, 0, 0, 136, 19}, {3, 174, 0, 125, 19}});
}

TEST_F(DialogLayoutTest, SizesPastTheInt32RangeSaturateInsteadOfWrapping) {
  // Three columns of 2^30 pixels each with gaps of 4: their sum passes the Int32 range. It stays at
  // the range's end: the window is that wide, and each gadget's rectangle ends inside the range.
  auto layout = [](GeDialog& d) {
    d.GroupBegin(10, BFH_LEFT, 3, 0);
    for (Int32 id = 1; id <= 3; ++id) d.AddStaticText(id, BFH_LEFT, 1 << 30, 0, "");
    d.GroupEnd();
  };
  InlineDialog dialog(layout);
  ASSERT_TRUE(dialog.Open(DLG_TYPE_ASYNC, 7, 0, 0, 300, 19));
  EXPECT_EQ(Dialogs::Window(dialog).w, INT32_MAX);
  const Int32 second = (1 << 30) + 4;
  ExpectRects(dialog, {{1, 0, 0, 1 << 30, 19}, {2, second, 0, INT32_MAX - second, 19}, {3, INT32_MAX, 0, 0, 19}});
  dialog.Close();
}

TEST_F(DialogLayoutTest, WindowIsAtLeastTheLayoutsMinimum) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, 30, 40, 10, 10));
  const DialogWindow window = Dialogs::Window(panel);
  // Widest row: the lists (110 + 120); rows 40 + 42 + 1 + 235 + 1 + 19 and five gaps of 4.
  EXPECT_EQ((std::vector<Int32>{window.x, window.y, window.w, window.h}), (std::vector<Int32>{30, 40, 230, 358}));
  ASSERT_TRUE(Dialogs::Resize(panel, 100, 100));
  EXPECT_EQ(Dialogs::Window(panel).w, 230);
}
