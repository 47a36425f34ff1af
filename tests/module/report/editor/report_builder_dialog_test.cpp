// The installation report dialog on the host's virtual clock: opening, deferred relayout and
// storing, document switches and the identity of the bound document, the render step, host
// commands, and the editor area's drawing and input.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cinema/gui_input.h"
#include "host_control.h"
#include "projector/projector_generator.h"
#include "report/editor/report_builder_dialog.h"
#include "report/model/report_storage.h"
#include "report/report_builder_command.h"
#include "report_test_support.h"

using namespace cinema;
using cinema_test::Dialogs;
using cinema_test::Host;
using cinema_test::Modals;

namespace {

BaseDocument* NewListedDocument(const char* name) {
  BaseDocument* doc = BaseDocument::Alloc();
  doc->SetName(String(name));
  InsertBaseDocument(doc);
  return doc;
}

int CountOf(const std::string& kind) { return Host::CountOf(kind); }

std::vector<std::string> StatusTexts() {
  std::vector<std::string> texts;
  for (const auto& entry : Host::Log("status")) texts.push_back(entry.text);
  return texts;
}

// A report with one Text block (id 2) and one single-frame Render frames block (id 3).
RbReport TwoBlockReport() {
  RbReport report = NewReport();
  RbSection section;
  section.id = report.nextId++;
  section.title = "Stage";
  section.blocks.push_back(MakeReportBlock(report, kRbBlockText));
  section.blocks.push_back(MakeReportBlock(report, kRbBlockRenderFrames));
  report.sections.push_back(section);
  return report;
}

class ReportDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    Host::SetClock(0);
    document = NewListedDocument("Stage A");
    command = std::make_unique<ReportBuilderCommand>();
  }
  void TearDown() override {
    if (Dialog().IsOpen()) Dialog().Close();
    command.reset();
    Host::Reset();
  }
  ReportBuilderDialog& Dialog() { return command->Dialog(); }
  void Open() { ASSERT_TRUE(command->Execute(GetActiveDocument(), nullptr)); }
  // A 604 delivered as the host does after a change.
  void DocumentSwitch(BaseDocument* active) {
    SetActiveDocument(active);
    EventAdd();
    Host::Pump();
  }

  BaseDocument* document = nullptr;
  std::unique_ptr<ReportBuilderCommand> command;
};

}  // namespace

TEST_F(ReportDialogTest, OpensAsTheAsynchronousReportWindowWithItsEditorArea) {
  Open();
  const auto window = Dialogs::Window(Dialog());
  EXPECT_EQ(window.type, DLG_TYPE_ASYNC);
  EXPECT_EQ(window.pluginId, kReportBuilderId);
  EXPECT_EQ(window.subId, 0);
  EXPECT_EQ(window.flags, 0);
  EXPECT_EQ(window.w, 1320);
  EXPECT_EQ(window.h, 880);
  EXPECT_EQ(window.title, "Installation Report");
  const auto layout = Dialogs::Layout(Dialog());
  ASSERT_EQ(layout.gadgets.size(), 1u);
  EXPECT_EQ(layout.gadgets[0].id, 2000);
  EXPECT_EQ(layout.gadgets[0].flags, 63);
  EXPECT_EQ(layout.gadgets[0].area, &Dialog().area);
  EXPECT_EQ(layout.gadgets[0].userAreaFlags, 4);
  EXPECT_EQ(layout.timerMs, 40);
  Int32 w = 0, h = 0;
  EXPECT_TRUE(Dialog().area.GetMinSize(w, h));
  EXPECT_EQ(w, 760);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(Dialog().boundDocument, document);
  EXPECT_EQ(Dialog().report.title, "Untitled installation report");
  EXPECT_EQ(GetReportBuilderDialog(), &Dialog());
}

TEST_F(ReportDialogTest, EditsFiftyMsApartAreLaidOutOnceAndStoredOnce) {
  Open();
  Host::Advance(10);
  Dialog().Changed(-1);
  Host::Advance(50);  // 60 ms
  Dialog().report.title = "Second edit";
  Dialog().Changed(-1);
  Host::Advance(99);  // 159 ms: the ticks at 80 and 120 come too early
  EXPECT_TRUE(Dialog().relayoutPending);
  Host::Advance(1);  // the tick at 160 is the first 80 ms after the last edit
  EXPECT_FALSE(Dialog().relayoutPending);
  EXPECT_TRUE(Dialog().reportDirty);
  Host::Advance(599);  // 759 ms
  EXPECT_EQ(CountOf("documentChanged"), 0);
  Host::Advance(1);  // 760 ms
  EXPECT_EQ(CountOf("documentChanged"), 1);
  EXPECT_FALSE(Dialog().reportDirty);
  RbReport stored;
  ASSERT_TRUE(LoadReport(document, stored));
  EXPECT_EQ(stored.title, "Second edit");
  Host::Advance(2000);
  EXPECT_EQ(CountOf("documentChanged"), 1);
}

// Two bursts of edits 50 ms apart, ticks every 40 ms from the opening at 0: each burst is laid out
// at the first tick 80 ms or more after its last edit and stored at the first tick 700 ms or more
// after it (the second burst's store falls exactly on the mark), and at no other tick.
TEST_F(ReportDialogTest, EachBurstOfEditsIsLaidOutOnceAndStoredOnce) {
  Open();
  const std::vector<int> edits = {10, 60, 110, 1010, 1060};
  std::vector<int> relayouts, stores;
  Dialog().pages.clear();  // a relayout always lays out at least one page
  for (int now = 0; now < 2400; now += 10) {
    if (std::find(edits.begin(), edits.end(), now) != edits.end()) {
      Dialog().report.title = "Edit at " + std::to_string(now);
      Dialog().Changed(-1);
    }
    const int storedBefore = CountOf("documentChanged");
    Host::Advance(10);
    if (!Dialog().pages.empty()) relayouts.push_back(now + 10);
    Dialog().pages.clear();
    if (CountOf("documentChanged") != storedBefore) stores.push_back(now + 10);
  }
  EXPECT_EQ(relayouts, (std::vector<int>{200, 1160}));
  EXPECT_EQ(stores, (std::vector<int>{840, 1760}));
  RbReport stored;
  ASSERT_TRUE(LoadReport(document, stored));
  EXPECT_EQ(stored.title, "Edit at 1060");
}

TEST_F(ReportDialogTest, ClosingWithinTheDelayStoresAtAskClose) {
  Open();
  Dialog().report.title = "Typed";
  Dialog().Changed(-1);
  Host::Advance(200);
  EXPECT_TRUE(Dialogs::UserClose(Dialog()));
  RbReport stored;
  ASSERT_TRUE(LoadReport(document, stored));
  EXPECT_EQ(stored.title, "Typed");
  EXPECT_EQ(CountOf("documentChanged"), 1);  // DestroyWindow finds nothing dirty
}

TEST_F(ReportDialogTest, DocumentSwitchStoresOnlyWhenAnotherDocumentIsActive) {
  Open();
  Dialog().report.title = "Pending";
  Dialog().Changed(-1);
  DocumentSwitch(document);  // the bound document is still active: nothing happens
  EXPECT_TRUE(Dialog().reportDirty);
  EXPECT_EQ(Dialog().report.title, "Pending");
  EXPECT_EQ(CountOf("documentChanged"), 0);

  BaseDocument* other = NewListedDocument("Stage B");
  Dialog().selfTestActive = true;  // the self-test ignores switches
  DocumentSwitch(other);
  EXPECT_EQ(Dialog().boundDocument, document);
  EXPECT_TRUE(Dialog().reportDirty);
  Dialog().selfTestActive = false;

  DocumentSwitch(other);
  RbReport stored;
  ASSERT_TRUE(LoadReport(document, stored));
  EXPECT_EQ(stored.title, "Pending");
  EXPECT_EQ(Dialog().boundDocument, other);
  EXPECT_EQ(Dialog().report.title, "Untitled installation report");
  EXPECT_FALSE(Dialog().reportDirty);
  EXPECT_FALSE(LoadReport(other, stored));
}

// Two documents from one saved scene share a marker, and with address reuse the reopened one lies
// where the closed one was: neither decides that it is the bound document.
TEST_F(ReportDialogTest, ADocumentReopenedAtTheClosedOnesAddressReceivesNothing) {
  const auto folder = report_test::ScratchFolder("report_dialog_reuse");
  const Filename file((folder / "stage.scene.json").string());
  ASSERT_TRUE(SaveDocument(document, file));
  Open();
  for (const bool deliverSwitchFirst : {true, false}) {
    SCOPED_TRACE(deliverSwitchFirst ? "switch before the store mark" : "store mark first");
    Dialog().report.title = "Edited before closing";
    Dialog().Changed(-1);
    BaseDocument* const oldAddress = Dialog().boundDocument;
    Host::SetAddressReuse(true);
    BaseDocument* closing = Dialog().boundDocument;
    KillDocument(closing);
    BaseDocument* reopened = LoadDocument(file);
    ASSERT_EQ(reopened, oldAddress);
    InsertBaseDocument(reopened);
    SetActiveDocument(reopened);
    Host::SetAddressReuse(false);
    EXPECT_FALSE(Dialog().BoundDocumentOpen());
    if (deliverSwitchFirst) DocumentSwitch(reopened);
    Host::Advance(800);
    if (!deliverSwitchFirst) {
      EXPECT_FALSE(Dialog().reportDirty);  // dropped at the store mark
      DocumentSwitch(reopened);
    }
    RbReport stored;
    EXPECT_FALSE(LoadReport(reopened, stored));
    EXPECT_EQ(CountOf("documentChanged"), 0);
    EXPECT_EQ(Dialog().boundDocument, reopened);
    EXPECT_TRUE(Dialog().BoundDocumentOpen());
  }
}

TEST_F(ReportDialogTest, QueuedFramesOfAClosedDocumentAreClearedWithoutTheStatusBar) {
  SaveReport(document, TwoBlockReport());
  Open();
  Dialog().Command(4, 3);
  ASSERT_FALSE(Dialog().cache.Queue().empty());
  KillDocument(document);
  Host::Advance(40);
  EXPECT_TRUE(Dialog().cache.Queue().empty());
  EXPECT_EQ(CountOf("status") + CountOf("statusSpin") + CountOf("statusClear"), 0);
}

TEST_F(ReportDialogTest, TheRenderStepTakesOneFramePerTickAndReportsItsFailures) {
  SaveReport(document, TwoBlockReport());
  Open();
  Dialog().Command(2, 0);  // the Render frames block (id 3) is the only one with frames
  ASSERT_EQ(Dialog().cache.Queue().size(), 1u);
  Dialog().Command(4, 3);
  int calls = 0;
  Dialog().renderStep = [&](BaseDocument* doc, const RbReport& report, const RbSceneData&, std::string& status) {
    ++calls;
    EXPECT_EQ(doc, document);
    EXPECT_EQ(&report, &Dialog().report);
    Dialog().cache.Forget(Dialog().cache.Queue().front().first);
    status = "The render failed.";
  };
  Host::Advance(40);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(CountOf("statusSpin"), 1);
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Installation report: rendering frames",
                                                     "Installation report: The render failed."}));
  EXPECT_EQ(CountOf("statusClear"), 1);
  EXPECT_EQ(Dialog().renderErrors, std::vector<std::string>{"The render failed."});
  Host::Advance(400);
  EXPECT_EQ(calls, 1);  // nothing queued any more
}

TEST_F(ReportDialogTest, DemoContentAsksOnlyWhenTheReportHasSections) {
  Open();
  Dialog().Command(0, 0);
  EXPECT_TRUE(Modals::Records().empty());
  ASSERT_FALSE(Dialog().report.sections.empty());
  EXPECT_TRUE(Dialog().reportDirty);
  EXPECT_TRUE(Dialog().relayoutPending);

  Dialog().report.title = "Mine";
  Modals::ScriptAnswers({MESSAGE_ANSWER_NO, MESSAGE_ANSWER_YES});
  Dialog().Command(0, 0);
  ASSERT_EQ(Modals::Records().size(), 1u);
  EXPECT_EQ(Modals::Records()[0].flags, 36);
  EXPECT_EQ(Modals::Records()[0].text, "Replace the report with the demo content?");
  EXPECT_EQ(Dialog().report.title, "Mine");
  Dialog().Command(0, 0);
  EXPECT_NE(Dialog().report.title, "Mine");
}

// Command 1 reads the bound document again: a projector added after opening reaches the snapshot,
// while the report, its pending store and the queued frames stay as they were.
TEST_F(ReportDialogTest, ReReadingTheSceneTakesInANewProjectorAndLeavesTheReportAlone) {
  ASSERT_TRUE(RegisterProjectorGenerator());
  SaveReport(document, TwoBlockReport());
  Open();
  ASSERT_TRUE(Dialog().scene.projectors.empty());
  Dialog().Command(4, 3);
  for (const bool dirty : {false, true}) {
    SCOPED_TRACE(dirty ? "report dirty" : "report clean");
    if (dirty) {
      Dialog().report.title = "Edited, not stored yet";
      Dialog().Changed(-1);
      Dialog().Relayout();
    }
    ASSERT_EQ(Dialog().reportDirty, dirty);
    BaseObject* projector = BaseObject::Alloc(kProjectorId);
    ASSERT_NE(projector, nullptr);
    projector->SetName(String(dirty ? "Second" : "First"));
    BaseObject* last = document->GetFirstObject();
    while (last && last->GetNext()) last = last->GetNext();
    document->InsertObject(projector, nullptr, last);
    const std::string title = Dialog().report.title;
    const int nextId = Dialog().report.nextId;
    const size_t projectorsBefore = Dialog().scene.projectors.size();

    Dialog().Command(1, 0);
    ASSERT_EQ(Dialog().scene.projectors.size(), projectorsBefore + 1);
    EXPECT_EQ(Dialog().scene.projectors.back().objectName, dirty ? "Second" : "First");
    EXPECT_EQ(Dialog().report.title, title);
    EXPECT_EQ(Dialog().report.nextId, nextId);
    ASSERT_EQ(Dialog().report.sections.size(), 1u);
    EXPECT_EQ(Dialog().report.sections[0].blocks.size(), 2u);
    EXPECT_EQ(Dialog().reportDirty, dirty);
    EXPECT_EQ(Dialog().cache.Queue(), (std::vector<std::pair<int, int>>{{3, 0}}));
  }
}

TEST_F(ReportDialogTest, RenderOneBlockQueuesOnlyThatBlocksFrames) {
  SaveReport(document, TwoBlockReport());
  Open();
  Dialog().Command(4, 2);  // the Text block: nothing to queue
  EXPECT_TRUE(Dialog().cache.Queue().empty());
  Dialog().Command(4, 3);
  const auto queued = Dialog().cache.Queue();
  EXPECT_EQ(queued.size(), 1u);
  Dialog().Command(4, 2);
  EXPECT_EQ(Dialog().cache.Queue(), queued);
  EXPECT_EQ(Dialog().cache.FrameState(3, 0), 1);
}

// A Text block whose frames are still queued (it was a frames block when they were queued): command
// 4 removes them and queues nothing; the other block's queue, the Text block's picture and status,
// the report and its flags stay as they were.
TEST_F(ReportDialogTest, RenderOneBlockOnATextBlockOnlyDequeuesIt) {
  SaveReport(document, TwoBlockReport());
  Open();
  RbBlock asFrames = Dialog().report.sections[0].blocks[0];
  ASSERT_EQ(asFrames.kind, kRbBlockText);
  asFrames.kind = kRbBlockRenderFrames;
  Dialog().cache.Enqueue(asFrames, Dialog().scene);
  Dialog().Command(4, 3);
  cinema::BaseBitmap* picture = cinema::BaseBitmap::Alloc();
  ASSERT_EQ(picture->Init(4, 4, 24), IMAGERESULT_OK);
  Dialog().cache.StorePicture(2, 0, picture);
  Dialog().cache.SetStatus(2, "10:15");
  ASSERT_EQ(Dialog().cache.QueuedCount(2), 1);
  const int nextId = Dialog().report.nextId;

  Dialog().Command(4, 2);
  EXPECT_EQ(Dialog().cache.Queue(), (std::vector<std::pair<int, int>>{{3, 0}}));
  EXPECT_EQ(Dialog().cache.Picture(2, 0), picture);
  EXPECT_EQ(Dialog().cache.Status(2), "10:15");
  EXPECT_EQ(Dialog().cache.FrameState(2, 0), 2);
  EXPECT_EQ(Dialog().report.nextId, nextId);
  ASSERT_EQ(Dialog().report.sections[0].blocks.size(), 2u);
  EXPECT_EQ(Dialog().report.sections[0].blocks[0].kind, kRbBlockText);
  EXPECT_FALSE(Dialog().reportDirty);
  EXPECT_FALSE(Dialog().relayoutPending);
}

TEST_F(ReportDialogTest, TheAreaScalesByTheWidthOfZeroAndPaintsThroughOneBlit) {
  Open();
  cinema_test::Fonts::SetMode(cinema_test::FontMode::FixedMetrics);
  RbEditorArea& area = Dialog().area;
  cinema_test::UserAreas::SetSize(area, 800, 500);
  for (const auto& [advance, scale] : std::vector<std::pair<int, double>>{{14, 2}, {3, 0.8}, {30, 3}}) {
    cinema_test::Fonts::SetFixedAdvance(advance);
    ASSERT_TRUE(cinema_test::UserAreas::Paint(area));
    EXPECT_DOUBLE_EQ(area.uiScale, scale) << advance;
  }
  int blits = 0;
  for (const auto& op : cinema_test::UserAreas::DisplayList(area))
    if (op.kind == "bitmap") ++blits;
  EXPECT_EQ(blits, 1);

  cinema_test::UserAreas::SetSize(area, 0, 0);
  const BaseContainer none;
  area.DrawMsg(0, 0, -1, -1, none);
  EXPECT_EQ(area.canvas.Width(), 800);  // the canvas was not touched
}

TEST_F(ReportDialogTest, KeysWithoutEditingAreLeftToTheHostAndTheWheelIsUsed) {
  Open();
  RbEditorArea& area = Dialog().area;
  cinema_test::UserAreas::SetSize(area, 800, 500);
  ASSERT_EQ(Dialog().area.editor.editKey.field, 0);
  Dialog().FocusEditor(3, 4);
  EXPECT_EQ(Dialogs::Layout(Dialog()).activeGadget, 2000);
  EXPECT_FALSE(Dialogs::Key(Dialog(), 'a'));
  EXPECT_TRUE(Dialogs::WheelNotches(Dialog(), 2000, 10, 10, 0, 240));
  EXPECT_TRUE(Dialogs::Wheel(Dialog(), 2000, 10, 10, -120));
}

TEST_F(ReportDialogTest, ALinkThatCouldNotBeMadeAtConstructionIsMadeWhenBinding) {
  command.reset();
  cinema_test::Faults::Arm("BaseLink.Alloc");
  command = std::make_unique<ReportBuilderCommand>();
  EXPECT_EQ(Dialog().boundLink, nullptr);
  Open();
  ASSERT_NE(Dialog().boundLink, nullptr);
  Dialog().Changed(-1);
  Host::Advance(800);
  RbReport stored;
  EXPECT_TRUE(LoadReport(document, stored));
}
