// Dialog windows and their rules: opening order and failures, one window per dialog, the modal
// open without a script, gadget-tree errors logged once each, a closed dialog's calls, reads that
// fail per gadget, and calls from other threads.
#include <gtest/gtest.h>

#include <thread>

#include "host_control.h"
#include "panel_shaped_dialogs.h"

using namespace cinema;
using namespace cinema_test;
using dialog_shapes::PlaceholderArea;
using dialog_shapes::SearchLayoutDialog;
using dialog_shapes::TwoModePanelDialog;

namespace {

// Opens test dialogs against a host that records what happens, then compares its log, windows and
// gadgets, and the calls the areas received, with exact expected lists. Each test starts from
// Host::Reset with fixed font metrics, so log counts and sizes come from that test alone. Data
// goes from a call on a dialog to Host::Log, read by kind through Texts or CountOf, while Dialogs
// gives the view from the window's side. Faults::Arm makes a named site fail, and the tests then
// repeat the call to show that the failure does not last.
class DialogRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    Fonts::SetMode(FontMode::FixedMetrics);
  }
  static std::vector<std::string> Texts(const std::string& kind) {
    std::vector<std::string> out;
    for (const LogEntry& e : Host::Log(kind)) out.push_back(e.text);
    return out;
  }
};

// Two user areas, with the layout given by a test.
class TwoAreaDialog : public GeDialog {
 public:
  // Makes both gadgets without attaching an area, so that a test can do each attach itself, in a
  // right or a wrong order.
  Bool CreateLayout() override {
    AddUserArea(1, BFH_SCALEFIT, 50, 20);
    AddUserArea(2, BFH_SCALEFIT, 50, 20);
    return true;
  }
};

}  // namespace

TEST_F(DialogRuntimeTest, OpeningCallsLayoutValuesThenAreasAndOpensOnce) {
  SearchLayoutDialog search;
  ASSERT_TRUE(search.Open(DLG_TYPE_ASYNC, SearchLayoutDialog::kPluginId, -1, -1, 1240, 860));
  // The position -1, -1 asks for the default place, which is logged as 100 100, while the size
  // goes through unchanged.
  EXPECT_EQ(Texts("dialogOpen"), (std::vector<std::string>{"20 100 100 1240 860"}));
  EXPECT_EQ(Dialogs::Window(search).title, "Projector Search  [v7 - search and compare]");
  // Each area: InitValues, then its size, then its first paint; the hidden compare page's areas
  // are sized to nothing and not painted.
  EXPECT_EQ(search.areas[5]->calls.size(), 3u);
  // Only the first and last of the three calls are compared by text; the size between them depends
  // on the layout.
  EXPECT_EQ(search.areas[5]->calls[0], "InitValues");
  EXPECT_EQ(search.areas[5]->calls[2], "Draw");
  EXPECT_EQ(search.areas[10]->calls, (std::vector<std::string>{"InitValues", "Sized 0x0"}));
  EXPECT_EQ(Dialogs::Gadget(search, 1003)->items.size(), 200u);
  // Opening an open dialog only answers true.
  EXPECT_TRUE(search.Open(DLG_TYPE_ASYNC, SearchLayoutDialog::kPluginId, 5, 5, 10, 10));
  // Still one entry, so the second Open with 5, 5, 10, 10 made no new window.
  EXPECT_EQ(Host::CountOf("dialogOpen"), 1);
  EXPECT_EQ(Dialogs::Open(), (std::vector<GeDialog*>{&search}));
}

TEST_F(DialogRuntimeTest, OpenFailuresLeaveTheDialogClosed) {
  for (const char* site : {"Dialog.Open", "Dialog.InitValues"}) {
    SCOPED_TRACE(site);
    // Each site gets a fresh host and a new panel, so the second round owes nothing to the first.
    Host::Reset();
    TwoModePanelDialog panel;
    Faults::Arm(site);
    EXPECT_FALSE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
    EXPECT_FALSE(panel.IsOpen());
    // Failing at either site must leave the area without a dialog, or it would point to a window
    // that never opened.
    EXPECT_EQ(panel.header->GetDialog(), nullptr);
    // The same object opens now: the armed fault was used up by one failure, and the failed open
    // left nothing behind that blocks a retry.
    EXPECT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  }
}

TEST_F(DialogRuntimeTest, ModalWithoutAScriptIsClosedAsAUserClose) {
  dialog_shapes::TreePickDialog pick(10);
  // A modal Open returns after the window has closed, so true means that it was shown, not that
  // something was picked.
  EXPECT_TRUE(pick.Open(DLG_TYPE_MODAL_RESIZEABLE, dialog_shapes::TreePickDialog::kPluginId, -1, -1, 380, 460));
  EXPECT_FALSE(pick.IsOpen());
  EXPECT_GE(Host::CountOf("unexpectedModal"), 1);
  // The order matters: the dialog is asked before it is destroyed, as when a user closes it.
  EXPECT_EQ(pick.trace, (std::vector<std::string>{"AskClose", "Destroy"}));
  EXPECT_EQ(pick.picked, -1);
}

TEST_F(DialogRuntimeTest, RestoreLayoutReplaysARecordedWindow) {
  Dialogs::RecordLayout(TwoModePanelDialog::kPluginId, 0, 700, 80, 420, 400);
  TwoModePanelDialog panel;
  // No place or size is passed here, so 700, 80, 420 and 400 can only come from the layout
  // recorded under the same plugin id and second argument.
  ASSERT_TRUE(panel.RestoreLayout(TwoModePanelDialog::kPluginId, 0, nullptr));
  const DialogWindow w = Dialogs::Window(panel);
  EXPECT_EQ((std::vector<Int32>{w.type, w.x, w.y, w.w, w.h}), (std::vector<Int32>{DLG_TYPE_ASYNC, 700, 80, 420, 400}));
}

TEST_F(DialogRuntimeTest, EachGadgetTreeErrorIsLoggedOnce) {
  TwoAreaDialog first, second;
  ASSERT_TRUE(first.Open(DLG_TYPE_ASYNC, 1, -1, -1, 0, 0));
  ASSERT_TRUE(second.Open(DLG_TYPE_ASYNC, 2, -1, -1, 0, 0));
  // Held by pointer so that the test can destroy the area while its dialog is still open.
  auto area = std::make_unique<PlaceholderArea>("a", 10, 10);
  PlaceholderArea other("b", 10, 10);
  // The one attach that succeeds; the three refused ones below are judged against it, and it adds
  // no log entry itself.
  ASSERT_TRUE(first.AttachUserArea(*area, 1));
  EXPECT_FALSE(first.AttachUserArea(other, 1));   // attaching to a gadget that has an area
  EXPECT_FALSE(first.AttachUserArea(*area, 2));   // attaching an attached area
  EXPECT_FALSE(second.AttachUserArea(*area, 1));  // one area in two dialogs
  EXPECT_FALSE(first.AddStaticText(2, 0, 0, 0, "twice"));  // two shown gadgets with one id
  area.reset();                                   // destroyed while attached
  // The whole list is compared, in call order, so an error logged twice or an extra one fails the
  // test as surely as a missing one.
  EXPECT_EQ(Texts("gadgetError"), (std::vector<std::string>{"the gadget already has an area",
                                                             "the area is attached to another gadget of this dialog",
                                                             "the area is attached to another dialog",
                                                             "two gadgets with one id",
                                                             "area destroyed while attached"}));
}

TEST_F(DialogRuntimeTest, RebuildingAGroupAfterFlushingItIsNoError) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  // Rebuilding twice shows that flushed gadgets give up their ids and areas; if they kept them,
  // the repeat would log gadget errors.
  panel.RebuildDatabaseContent();
  panel.RebuildDatabaseContent();
  EXPECT_EQ(Host::CountOf("gadgetError"), 0);
  EXPECT_EQ(panel.card->GetDialog(), &panel);
  // The card is attached and sized again, to the full 380 of the window's width.
  EXPECT_EQ(panel.card->GetWidth(), 380);
}

TEST_F(DialogRuntimeTest, AClosedDialogRefusesGadgetCallsAndGetsNoEvents) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  // Started before the close, so a timer that outlived the window would show up in the trace
  // below.
  panel.SetTimer(100);
  ASSERT_TRUE(panel.Close());
  EXPECT_EQ(panel.header->GetDialog(), nullptr);
  // Cleared after the close, so that whatever closing itself recorded is not taken for a late
  // event.
  panel.trace.clear();
  panel.header->calls.clear();
  Int32 value = 42;
  EXPECT_FALSE(panel.SetString(1200, "Apply (1)"));
  EXPECT_FALSE(panel.GetInt32(1000, value));
  EXPECT_EQ(value, 42);
  EXPECT_FALSE(panel.LayoutChanged(1008));
  // One entry for each refused call: SetString, GetInt32 and LayoutChanged. The failed read also
  // left value at 42.
  EXPECT_EQ(Host::Log("dialogClosed").size(), 3u);
  EXPECT_FALSE(Dialogs::Edit(panel, 1000, GeData(1)));
  EventAdd();
  // Ten periods of the 100 ms timer, pumped together with the event added above; neither may reach
  // the dialog or its area.
  Host::Advance(1000);
  Host::Pump();
  EXPECT_TRUE(panel.trace.empty());
  EXPECT_TRUE(panel.header->calls.empty());
  EXPECT_FALSE(panel.Close());
}

TEST_F(DialogRuntimeTest, ReadsFailForUnknownIdsAndInjectedFaults) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  Int32 type = -1;
  EXPECT_TRUE(panel.GetInt32(1000, type));
  EXPECT_EQ(type, 0);
  EXPECT_FALSE(panel.GetInt32(4242, type));
  // The part after the colon limits the fault to reads of gadget 1000.
  Faults::Arm("Dialog.Get:1000");
  type = -1;
  EXPECT_FALSE(panel.GetInt32(1000, type));
  // A failed read leaves the caller's variable alone, so -1 is still there; the next read works
  // because the fault fires once.
  EXPECT_EQ(type, -1);
  EXPECT_TRUE(panel.GetInt32(1000, type));
  // A flushed group's gadgets are gone.
  String text;
  ASSERT_TRUE(panel.LayoutFlushGroup(1014));
  EXPECT_FALSE(panel.GetString(1013, text));
  EXPECT_FALSE(Dialogs::Gadget(panel, 1000).has_value());
}

TEST_F(DialogRuntimeTest, SetCursorMessageMovesTheCaretAndSetStringKeepsIt) {
  dialog_shapes::TreePickDialog pick(3);
  ASSERT_TRUE(pick.Open(DLG_TYPE_ASYNC, dialog_shapes::TreePickDialog::kPluginId));
  ASSERT_TRUE(pick.SetString(1000, "lumens>5000 weight="));
  BaseContainer cursor(BFM_EDITFIELD_SETCURSOR);
  // The text is 19 characters long, so this puts the caret at its end.
  cursor.SetInt32(BFM_EDITFIELD_CURSOR, 19);
  EXPECT_EQ(pick.SendMessage(1000, cursor), 1);
  EXPECT_EQ(Dialogs::Gadget(pick, 1000)->caret, 19);
  ASSERT_TRUE(pick.SetString(1000, "lumens"));
  // The caret is kept only as far as the new text reaches: 19 is cut to 6, the length of "lumens".
  EXPECT_EQ(Dialogs::Gadget(pick, 1000)->caret, 6);
  EXPECT_EQ(Dialogs::Type(pick, "x"), 1);  // typed at the caret
  EXPECT_EQ(Dialogs::Gadget(pick, 1000)->text, "lumensx");
}

TEST_F(DialogRuntimeTest, CallsFromAnotherThreadAreViolationsAnsweredAsCancel) {
  TwoModePanelDialog panel;
  ASSERT_TRUE(panel.Open(DLG_TYPE_ASYNC, TwoModePanelDialog::kPluginId, -2, -2, 380, 360));
  TwoModePanelDialog second;
  // All start as true, so a false after the join must have been written by the worker.
  bool set = true, opened = true, closed = true;
  std::thread worker([&] {
    set = panel.SetString(1200, "x");
    opened = second.Open(DLG_TYPE_ASYNC, 99);
    closed = panel.Close();
  });
  // The join comes before the checks because the worker writes these variables without a lock.
  worker.join();
  EXPECT_FALSE(set);
  EXPECT_FALSE(opened);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(panel.IsOpen());
  // One violation for each of the three calls, and the refused Close left the panel open.
  EXPECT_EQ(Host::CountOf("threadViolation"), 3);
}
