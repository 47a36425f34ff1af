// How events reach dialogs: setters never call Command while an edit calls it once; 604 after any
// number of EventAdds arrives once per pump (and a chain stops after 100 rounds); dialog timers fire
// in time order only while open; AskClose true keeps the window; keys, typing and area clicks reach
// the focused gadget.
#include <gtest/gtest.h>

#include <algorithm>

#include "host_control.h"
#include "panel_shaped_dialogs.h"

using namespace cinema;
using namespace cinema_test;
using dialog_shapes::PlaceholderArea;
using dialog_shapes::SearchLayoutDialog;
using dialog_shapes::TimedAreaDialog;
using dialog_shapes::TreePickDialog;
using dialog_shapes::TwoModePanelDialog;

namespace {

class DialogEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    Fonts::SetMode(FontMode::FixedMetrics);
  }
  static int Count(const std::vector<std::string>& trace, const std::string& entry) {
    return static_cast<int>(std::count(trace.begin(), trace.end(), entry));
  }
};

}  // namespace

TEST_F(DialogEventsTest, SettersCallNoCommandAndAnEditCallsItOnce) {
  TwoModePanelDialog panel;
  panel.customMode = true;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  panel.trace.clear();
  EXPECT_TRUE(panel.SetInt32(1000, 1));
  EXPECT_TRUE(panel.SetFloat(1112, 50.0, 0.0, 10.0, 1.0));
  EXPECT_TRUE(panel.SetBool(1114, true));
  EXPECT_TRUE(panel.SetString(1200, "Apply (2)"));
  EXPECT_TRUE(panel.trace.empty());
  Float stored = 0;
  ASSERT_TRUE(panel.GetFloat(1112, stored));
  EXPECT_EQ(stored, 10.0);  // clamped to the limits

  // A typed number is clamped as well, then Command runs once with it.
  EXPECT_TRUE(Dialogs::Edit(panel, 1112, GeData(-3.5)));
  EXPECT_EQ(panel.trace, (std::vector<std::string>{"Command 1112"}));
  ASSERT_TRUE(panel.GetFloat(1112, stored));
  EXPECT_EQ(stored, 0.0);
  EXPECT_EQ(Host::CountOf("dialogCommand"), 1);
  // The checkbox click toggles and commands; a disabled button refuses the click.
  EXPECT_TRUE(Dialogs::Click(panel, 1114));
  Bool ticked = true;
  ASSERT_TRUE(panel.GetBool(1114, ticked));
  EXPECT_FALSE(ticked);
  EXPECT_FALSE(Dialogs::Click(panel, 1200));  // InitValues disabled Apply
  EXPECT_EQ(Host::Log("inputRefused").back().text, "the gadget is disabled");
  EXPECT_EQ(panel.trace, (std::vector<std::string>{"Command 1112", "Command 1114"}));
}

TEST_F(DialogEventsTest, TwoEventAddsGiveOneChangeMessageThenAPaintOfWhatAskedForIt) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  panel.header->redrawOnCore = true;
  panel.trace.clear();
  panel.header->calls.clear();
  panel.card->calls.clear();
  EventAdd();
  EventAdd();
  Host::Pump();
  EXPECT_EQ(panel.trace, (std::vector<std::string>{"Core 604"}));
  // The header takes core messages (flag 4) and asked for a redraw: painted at the pump.
  EXPECT_EQ(panel.header->calls, (std::vector<std::string>{"Core 604", "Draw"}));
  EXPECT_TRUE(panel.card->calls.empty());  // attached without flag 4
  Host::Pump();
  EXPECT_EQ(Count(panel.trace, "Core 604"), 1);
}

TEST_F(DialogEventsTest, AChainOfChangeMessagesStopsAfterAHundredRoundsPerPump) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  panel.eventAddsPerCore = 1;
  panel.trace.clear();
  EventAdd();
  Host::Pump();
  EXPECT_EQ(Count(panel.trace, "Core 604"), 100);
  EXPECT_EQ(Host::CountOf("coreMessageLimit"), 1);
  panel.eventAddsPerCore = 0;
  Host::Pump();  // the pending one goes out at the next pump
  EXPECT_EQ(Count(panel.trace, "Core 604"), 101);
}

TEST_F(DialogEventsTest, TimersFireInTimeOrderOnlyWhileOpen) {
  std::vector<std::string> ticks;
  TimedAreaDialog list(140, 2001), editor(40);
  list.name = "list";
  editor.name = "editor";
  list.sharedTimers = editor.sharedTimers = &ticks;
  ASSERT_TRUE(list.Open(DLG_TYPE_ASYNC, 1069967, -1, -1, 500, 560));
  ASSERT_TRUE(editor.Open(DLG_TYPE_ASYNC, 1070268, -1, -1, 1320, 880));
  Host::Advance(200);
  EXPECT_EQ(ticks, (std::vector<std::string>{"editor @40", "editor @80", "editor @120", "list @140", "editor @160",
                                             "editor @200"}));
  ticks.clear();
  editor.Close();
  Host::Advance(100);
  EXPECT_EQ(ticks, (std::vector<std::string>{"list @280"}));
  list.Close();
  Host::Advance(500);
  Host::Pump();
  EXPECT_EQ(ticks.size(), 1u);
  // Reopened, InitValues starts the timer again.
  ASSERT_TRUE(editor.Open(DLG_TYPE_ASYNC, 1070268));
  Host::Advance(40);
  EXPECT_EQ(ticks.back(), "editor @840");
}

TEST_F(DialogEventsTest, AskCloseTrueKeepsTheWindowAndCloseDoesNotAsk) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  panel.keepOpen = true;
  panel.trace.clear();
  EXPECT_FALSE(Dialogs::UserClose(panel));
  EXPECT_TRUE(panel.IsOpen());
  EXPECT_EQ(Dialogs::Find(TwoModePanelDialog::kPluginId), &panel);
  panel.keepOpen = false;
  EXPECT_TRUE(Dialogs::UserClose(panel));
  EXPECT_FALSE(panel.IsOpen());
  EXPECT_EQ(panel.trace, (std::vector<std::string>{"AskClose", "AskClose", "Destroy"}));
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  panel.keepOpen = true;
  panel.trace.clear();
  EXPECT_TRUE(panel.Close());
  EXPECT_EQ(panel.trace, (std::vector<std::string>{"Destroy"}));
  EXPECT_EQ(Dialogs::Find(TwoModePanelDialog::kPluginId), nullptr);
}

TEST_F(DialogEventsTest, KeysAndTypingReachTheFocusedEditText) {
  TreePickDialog pick(50);
  ASSERT_TRUE(pick.Open(DLG_TYPE_ASYNC, TreePickDialog::kPluginId, -1, -1, 380, 460));
  ASSERT_TRUE(Dialogs::Gadget(pick, 1000)->focus);
  pick.trace.clear();
  EXPECT_EQ(Dialogs::Type(pick, "002"), 3);  // one Command per character
  EXPECT_EQ(pick.trace.size(), 3u);
  EXPECT_EQ(pick.entries.size(), 11u);  // "Entry 00002", "Entry 00020" ... "Entry 00029"
  EXPECT_TRUE(Dialogs::Key(pick, KEY_DOWN));  // Command(1000) with 'keyd'
  EXPECT_EQ(pick.selected, 1);
  EXPECT_TRUE(Dialogs::Key(pick, KEY_UP));
  EXPECT_TRUE(Dialogs::Key(pick, KEY_UP));  // stays on the first line
  EXPECT_EQ(pick.selected, 0);
  EXPECT_TRUE(Dialogs::Key(pick, KEY_ENTER));  // Message, device 'keyb', channel 61709
  EXPECT_EQ(pick.picked, 1);
  EXPECT_FALSE(pick.IsOpen());
  EXPECT_FALSE(Dialogs::Key(pick, KEY_ENTER));  // closed: refused
}

TEST_F(DialogEventsTest, TypingIntoAFilteringComboboxNarrowsWhatItOffers) {
  SearchLayoutDialog search;
  ASSERT_TRUE(search.Open(DLG_TYPE_ASYNC, SearchLayoutDialog::kPluginId, -1, -1, 1240, 860));
  ASSERT_TRUE(search.Activate(1003));
  EXPECT_EQ(Dialogs::Type(search, "brand 19"), 8);
  const auto offered = Dialogs::OfferedChildren(search, 1003);
  ASSERT_EQ(offered.size(), 10u);  // "Brand 190" ... "Brand 199"
  EXPECT_EQ(offered.front(), (std::pair<Int32, std::string>{190, "Brand 190"}));
  EXPECT_FALSE(Dialogs::Choose(search, 1003, 7));  // hidden by the filter
  EXPECT_TRUE(Dialogs::Choose(search, 1003, 195));
  EXPECT_EQ(Dialogs::OfferedChildren(search, 1003).size(), 200u);  // choosing clears the filter
}

TEST_F(DialogEventsTest, AClickInAnAreaFocusesItAndArrivesInScreenCoordinates) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, 50, 60, 380, 360));
  EXPECT_TRUE(Dialogs::ClickArea(panel, 1005, 5, 6));
  EXPECT_TRUE(panel.card->HasFocus());
  // The card sits at (0, 221) in the dialog, the window at (50, 60).
  EXPECT_EQ((std::vector<Int32>{panel.card->lastX, panel.card->lastY}), (std::vector<Int32>{55, 287}));
  Int32 x = panel.card->lastX, y = panel.card->lastY;
  ASSERT_TRUE(panel.card->Global2Local(&x, &y));
  EXPECT_EQ((std::vector<Int32>{x, y}), (std::vector<Int32>{5, 6}));
  ASSERT_TRUE(panel.card->Local2Screen(&x, &y));
  EXPECT_EQ((std::vector<Int32>{x, y}), (std::vector<Int32>{55, 287}));
  EXPECT_TRUE(Dialogs::Wheel(panel, 1009, 1, 1, -120));
  EXPECT_EQ(panel.seriesList->lastChannel, BFM_INPUT_MOUSEWHEEL);
  EXPECT_EQ(panel.seriesList->lastValue, -120);
  // A key now goes to the focused area.
  panel.card->calls.clear();
  EXPECT_TRUE(Dialogs::Key(panel, 'a'));
  EXPECT_EQ(panel.card->calls.size(), 1u);
}

TEST_F(DialogEventsTest, AnAreasActionReachesCommandAtOnce) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  panel.trace.clear();
  BaseContainer action(BFM_ACTION);
  action.SetInt32(BFM_ACTION_ID, 1006);
  action.SetInt32(FourCC("sact"), 2);
  EXPECT_TRUE(panel.modelList->SendParentMessage(action));
  EXPECT_EQ(panel.trace, (std::vector<std::string>{"Command 1006"}));
  // Once its group is flushed the area has no parent.
  panel.RebuildDatabaseContent();
  PlaceholderArea loose("loose", 10, 10);
  EXPECT_FALSE(loose.SendParentMessage(action));
}
