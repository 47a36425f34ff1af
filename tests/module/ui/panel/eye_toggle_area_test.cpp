// The eye toggle area: its size, the open and closed eye it draws in colours mixed from the
// interface's, a left click toggling its eye through the panel (and the Apply caption counting
// it), a right click or an area without owner changing nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "config_panel_fixture.h"
#include "dialog_control.h"
#include "host_control.h"
#include "ui/panel/config_layouts.h"
#include "ui/panel/config_panel.h"

using namespace cinema;
using namespace cinema_test;

namespace {

using config_panel_test::PanelHostTest;

struct Drawn {
  int rects = 0, lines = 0;
  UserAreaOp firstLine;
};

Drawn Paint(EyeToggleArea& area) {
  UserAreas::SetSize(area, 20, 16);
  EXPECT_TRUE(UserAreas::Paint(area));
  Drawn d;
  for (const UserAreaOp& op : UserAreas::DisplayList(area)) {
    if (op.kind == "rect") ++d.rects;
    if (op.kind == "line" && d.lines++ == 0) d.firstLine = op;
  }
  return d;
}

// The pen a mix of background 1000 and text 1003 gives, per channel.
Int32 Mix(Int32 back, Int32 fore, double foreShare) {
  return static_cast<Int32>(std::floor(255.0 * ((1 - foreShare) * back / 255.0 + foreShare * fore / 255.0) + 0.5));
}

using EyeToggleAreaTest = PanelHostTest;

TEST_F(EyeToggleAreaTest, WithoutOwnerItDrawsAnOpenEyeAndIgnoresClicks) {
  EyeToggleArea area;
  Int32 w = 0, h = 0;
  ASSERT_TRUE(area.GetMinSize(w, h));
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 16);
  const Drawn d = Paint(area);
  EXPECT_EQ(d.lines, 8);  // two lids
  EXPECT_EQ(d.rects, 3);  // background, pupil
  EXPECT_EQ(d.firstLine.x1, 4);
  EXPECT_EQ(d.firstLine.y1, 8);
  EXPECT_EQ(d.firstLine.y2, 6);
  EXPECT_FALSE(Events::Click(area, 10, 8));
}

TEST_F(EyeToggleAreaTest, AClosedEyeIsALoweredLidInTheDimmedTextColour) {
  Gui::SetColor(COLOR_BG, 20, 30, 40);
  Gui::SetColor(COLOR_TEXT, 220, 210, 200);
  ProjectorConfigDialog panel;
  panel.pending.bools[1305] = false;
  EyeToggleArea area;
  area.owner = &panel;
  area.eyeId = 1305;
  const Drawn d = Paint(area);
  EXPECT_EQ(d.lines, 4);
  EXPECT_EQ(d.rects, 1);
  EXPECT_EQ(d.firstLine.x1, 4);
  EXPECT_EQ(d.firstLine.y1, 10);
  EXPECT_EQ(d.firstLine.r, Mix(20, 220, 0.32));
  EXPECT_EQ(d.firstLine.b, Mix(40, 200, 0.32));
  area.eyeId = 2002;  // its section is closed too
  EXPECT_EQ(Paint(area).lines, 4);
}

TEST_F(EyeToggleAreaTest, ALeftClickTogglesTheEyeAndTheApplyCaptionCountsIt) {
  BaseObject* projector = AddProjector("P1", true);
  Select({projector});
  ProjectorConfigDialog& panel = ConfigPanel();
  ASSERT_TRUE(OpenConfigPanel(projector));
  EyeToggleArea* body = nullptr;
  for (const auto& eye : panel.eyeAreas)
    if (eye->eyeId == 2001) body = eye.get();
  ASSERT_NE(body, nullptr);

  const int redraws = UserAreas::RedrawRequests(panel.showAllEye);
  ASSERT_TRUE(Dialogs::ClickArea(panel, body->GetId(), 10, 8));
  for (Int32 id : {1301, 1302, 1303}) EXPECT_FALSE(panel.IsEyeOpen(id));
  EXPECT_FALSE(panel.IsEyeOpen(kEyeShowAll));
  EXPECT_GT(UserAreas::RedrawRequests(panel.showAllEye), redraws);
  EXPECT_EQ(Dialogs::Gadget(panel, kPanelApply)->text, "Apply (3)");

  AreaClickOptions right;
  right.right = true;
  EXPECT_FALSE(Dialogs::ClickArea(panel, body->GetId(), 10, 8, right));
  EXPECT_FALSE(panel.IsEyeOpen(2001));

  ASSERT_TRUE(Dialogs::ClickArea(panel, kPanelShowAllEye, 10, 8));  // one hidden: all open
  EXPECT_TRUE(panel.IsEyeOpen(kEyeShowAll));
  EXPECT_EQ(Dialogs::Gadget(panel, kPanelApply)->text, "Apply");
}

}  // namespace
