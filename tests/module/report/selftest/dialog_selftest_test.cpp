// The dialog self-test on the host's virtual clock with the stand-in renderer: the progress lines of
// a passing run and its result file, a render that fails, the document closed mid-run, a report that
// queues nothing, a canvas that cannot be made, and the user's report left as it was.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_control.h"
#include "report/editor/report_builder_dialog.h"
#include "report/model/report_storage.h"
#include "report/report_builder_command.h"
#include "report_test_support.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using report_test::ReadFile;
using report_test::SplitLines;

namespace {

namespace fs = std::filesystem;

// The demo report of a scene without projectors queues four frames: the scene's three (top view,
// twice the first projector's camera, which falls back to the top view) and the audience's view;
// its All VPs view block has none.
constexpr int kDemoFrames = 4;

class DialogSelfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    Host::SetClock(0);
    document = BaseDocument::Alloc();
    document->SetDocumentName(Filename("Stage A.scene"));
    document->InsertObject(BaseObject::Alloc(Ocube));
    InsertBaseDocument(document);
    SetActiveDocument(document);
    command = std::make_unique<ReportBuilderCommand>();
    folder = report_test::ScratchFolder("dialog-selftest");
  }
  void TearDown() override {
    if (Dialog().IsOpen()) Dialog().Close();
    command.reset();
    Faults::Clear();
    Host::Reset();
  }
  ReportBuilderDialog& Dialog() { return command->Dialog(); }
  void Start() {
    ASSERT_TRUE(command->Execute(GetActiveDocument(), nullptr));
    Dialog().StartSelfTest(Filename(folder.string()));
  }
  // Ticks until the window closed; false when it is still open after `ticks` ticks.
  bool RunToEnd(int ticks = 20) {
    for (int i = 0; i < ticks && Dialog().IsOpen(); ++i) Host::Advance(kReportTickMs);
    return !Dialog().IsOpen();
  }
  std::vector<std::string> Progress() const { return SplitLines(ReadFile(folder / "dialog_progress.txt")); }
  std::vector<std::string> Result() const { return SplitLines(ReadFile(folder / "dialog_test.txt")); }

  BaseDocument* document = nullptr;
  std::unique_ptr<ReportBuilderCommand> command;
  fs::path folder;
};

TEST_F(DialogSelfTest, APassingRunLogsEachFrameAndWritesItsFilesAndVerdict) {
  folder = report_test::OutputFolder() / "dialog-selftest";  // dialog.png and dialog.pdf stay to be seen
  fs::remove_all(folder);
  fs::create_directories(folder);
  Start();
  EXPECT_TRUE(Dialog().selfTestActive);
  EXPECT_EQ(Dialog().framesQueued, kDemoFrames);
  EXPECT_FALSE(Dialog().reportDirty);
  const RbSection& first = Dialog().report.sections.front();
  EXPECT_EQ(first.blocks.back().kind, kRbBlockAllViews);
  for (const RbSection& section : Dialog().report.sections)
    for (const RbBlock& block : section.blocks)
      EXPECT_TRUE(block.kind != kRbBlockRenderFrames || block.quality == 0);  // the demo's audience view asks 1

  ASSERT_TRUE(RunToEnd());
  EXPECT_FALSE(Dialog().selfTestActive);
  EXPECT_EQ(Progress(), (std::vector<std::string>{
                            "0.0 s  window open on Stage A.scene, 0 projector(s)",
                            "0.0 s  4 frame(s) queued",
                            "0.0 s  frame 1/4 in 0.04 s",
                            "0.1 s  frame 2/4 in 0.04 s",
                            "0.1 s  frame 3/4 in 0.04 s",
                            "0.2 s  frame 4/4 in 0.04 s",
                            "0.2 s  done",
                        }));
  EXPECT_EQ(ReadFile(folder / "dialog_test.txt"),
            "PASS  window: frames were queued (4)\n"
            "PASS  window: every frame produced a picture (4/4)\n"
            "PASS  window: painted to dialog.png\n"
            "PASS  window: every picture is placed on a page (4)\n"
            "PASS  window: dialog.pdf written with its pictures \n"
            "      elapsed 0.2 s\n"
            "\nALL PASSED\n");
  BaseBitmap* picture = BaseBitmap::Alloc();
  ASSERT_EQ(picture->Init(Filename((folder / "dialog.png").string())), IMAGERESULT_OK);
  EXPECT_EQ(picture->GetBw(), 1332);
  EXPECT_EQ(picture->GetBh(), 1212);
  BaseBitmap::Free(picture);
  std::string qpdf;
  EXPECT_TRUE(report_test::QpdfCheck(folder / "dialog.pdf", qpdf)) << qpdf;
  RbReport stored;
  EXPECT_FALSE(LoadReport(document, stored));  // the test's report never reaches the document
}

// The second render fails; the host's text and the document's name carry line feeds that must not
// forge a line.
TEST_F(DialogSelfTest, AFailedRenderNamesItsErrorInLaterProgressLinesAndFailsThePictureCheck) {
  document->SetDocumentName(Filename("Hall\nALL PASSED"));
  Start();
  ReportBuilderDialog::RenderStep render = Dialog().renderStep;
  Dialog().renderStep = [render](BaseDocument* doc, const RbReport& report, const RbSceneData& scene,
                                 std::string& status) {
    render(doc, report, scene, status);
    if (!status.empty()) status += "\nALL PASSED";
  };
  Faults::Arm("RenderDocument", 2);
  ASSERT_TRUE(RunToEnd());
  const std::string error = "The render failed (code 11).\\x0AALL PASSED";
  const std::vector<std::string> progress = Progress();
  ASSERT_EQ(progress.size(), 7u);
  EXPECT_EQ(progress[0], "0.0 s  window open on Hall\\x0AALL PASSED, 0 projector(s)");
  EXPECT_EQ(progress[2], "0.0 s  frame 1/4 in 0.04 s");
  EXPECT_EQ(progress[3], "0.1 s  frame 2/4 in 0.04 s -- last error: " + error);
  EXPECT_EQ(progress[5], "0.2 s  frame 4/4 in 0.04 s -- last error: " + error);
  const std::vector<std::string> result = Result();
  ASSERT_EQ(result.size(), 9u);
  EXPECT_EQ(result[1], "FAIL  window: every frame produced a picture (3/4)");
  EXPECT_EQ(result[2], "      render error: " + error);
  EXPECT_EQ(result[4], "PASS  window: every picture is placed on a page (3)");
  EXPECT_EQ(result[8], "1 FAILURE(S)");
}

// The closed document's queue and pictures are cleared, so no picture is left to count.
TEST_F(DialogSelfTest, ADocumentClosedMidRunCountsEveryQueuedFrameAsDoneAndFails) {
  Start();
  Host::Advance(kReportTickMs);  // frame 1 rendered
  KillDocument(document);
  document = nullptr;
  Host::Advance(kReportTickMs);
  EXPECT_FALSE(Dialog().IsOpen());
  const std::vector<std::string> progress = Progress();
  ASSERT_EQ(progress.size(), 5u);
  EXPECT_EQ(progress[3], "0.1 s  frame 4/4 in 0.04 s");
  EXPECT_EQ(progress[4], "0.1 s  done");
  const std::vector<std::string> result = Result();
  ASSERT_FALSE(result.empty());
  EXPECT_EQ(result[1], "FAIL  window: every frame produced a picture (0/4)");
  EXPECT_EQ(result.back(), "1 FAILURE(S)");
}

// A report with no section queues nothing: the next tick finishes and the queue check fails.
TEST_F(DialogSelfTest, AReportWithoutFramesFinishesOnTheNextTickAndFails) {
  Start();
  ReportBuilderDialog& dialog = Dialog();
  dialog.report.sections.clear();
  dialog.cache.Clear();
  dialog.framesQueued = dialog.lastQueued = 0;
  Host::Advance(kReportTickMs);
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_EQ(Progress().size(), 3u);  // no frame line, then "done"
  EXPECT_EQ(ReadFile(folder / "dialog_test.txt"),
            "FAIL  window: frames were queued (0)\n"
            "PASS  window: every frame produced a picture (0/0)\n"
            "PASS  window: painted to dialog.png\n"
            "PASS  window: every picture is placed on a page (0)\n"
            "PASS  window: dialog.pdf written with its pictures \n"
            "      elapsed 0.0 s\n"
            "\n1 FAILURE(S)\n");
}

TEST_F(DialogSelfTest, ACanvasThatCannotBeMadeFailsThePictureCheck) {
  Start();
  for (int i = 1; i < kDemoFrames; ++i) Host::Advance(kReportTickMs);
  Faults::Arm("GeClipMap.Init", 1, 1000);
  ASSERT_TRUE(RunToEnd());
  const std::vector<std::string> result = Result();
  ASSERT_EQ(result.size(), 8u);
  EXPECT_EQ(result[2], "FAIL  window: painted to dialog.png");
  EXPECT_EQ(result.back(), "1 FAILURE(S)");
  EXPECT_FALSE(fs::exists(folder / "dialog.png"));
}

// An edit still waiting for its store when the test starts goes into the document then; the test's
// demo report replaces it in the window only.
TEST_F(DialogSelfTest, AnEditWaitingToBeStoredIsStoredBeforeTheTestReportReplacesIt) {
  ASSERT_TRUE(command->Execute(GetActiveDocument(), nullptr));
  Dialog().report.title = "My installation";
  Dialog().Changed(-1);
  Dialog().StartSelfTest(Filename(folder.string()));
  ASSERT_TRUE(RunToEnd());
  RbReport stored;
  ASSERT_TRUE(LoadReport(document, stored));
  EXPECT_EQ(stored.title, "My installation");
}

}  // namespace
