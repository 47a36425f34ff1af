// The dialog self-test: the report dialog renders the demo report with an All VPs view block on its
// own timer, logs a progress line per finished frame and, once nothing is queued, checks the
// pictures, paints the editor, writes the PDF and the result file, and closes. Relies on the
// dialog's tick, the render cache, the layout, the PDF writer and the self-test's log tools.
#include <filesystem>

#include "report/editor/report_builder_dialog.h"
#include "report/model/report_demo.h"
#include "report/model/report_number_text.h"
#include "report/pdf/report_pdf_writer.h"
#include "report/selftest/selftest_run.h"
#include "report/selftest/selftest_verdict.h"

namespace cinema {

namespace {

constexpr const char* kDialogProgressFile = "dialog_progress.txt";
constexpr const char* kDialogPictureFile = "dialog.png";
constexpr const char* kDialogPdfFile = "dialog.pdf";
constexpr int kDialogPictureWidth = 1332;
constexpr int kDialogPictureHeight = 1212;

}  // namespace

void ReportBuilderDialog::LogDialogProgress(const std::string& line) { LogTestProgress(selfTestProgress, line); }

void ReportBuilderDialog::StartSelfTest(const Filename& folder) {
  // An edit still waiting for its store goes into the document now: from here on the report is the
  // test's, which is never stored.
  StoreReport();
  selfTestFolder = folder;
  selfTestActive = true;
  selfTestStart = lastProgressTime = GeGetMilliSeconds();
  selfTestProgress = TestProgressLog{TestFilePath(folder.GetPath(), kDialogProgressFile), selfTestStart};
  LogDialogProgress("window open on " + TestLineText(scene.documentName) + ", " +
                    std::to_string(scene.projectors.size()) + " projector(s)");

  report = MakeDemoReport(scene);
  AppendAllViewsBlock(report);
  area.editor.Bind(&report, &scene, &cache, this);
  cache.Clear();
  DropScaledPictures();

  framesQueued = 0;
  for (RbSection& section : report.sections)
    for (RbBlock& block : section.blocks) {
      if (!block.RendersFrames()) continue;
      block.quality = 0;  // Viewport: each render is bounded by the queue's 120 s time-out
      cache.Enqueue(block, scene);
      framesQueued += block.FrameCount(scene);
    }
  lastQueued = framesQueued;
  LogDialogProgress(std::to_string(framesQueued) + " frame(s) queued");

  Relayout();
  area.Redraw();
}

void ReportBuilderDialog::SelfTestTick() {
  int queued = 0;
  for (const RbSection& section : report.sections)
    for (const RbBlock& block : section.blocks) queued += cache.QueuedCount(block.id);

  if (queued < lastQueued) {
    const double now = GeGetMilliSeconds();
    std::string line = "frame " + std::to_string(framesQueued - queued) + "/" + std::to_string(framesQueued) +
                       " in " + RbFixed((now - lastProgressTime) / 1000.0, 2) + " s";
    if (!renderErrors.empty()) line += " -- last error: " + TestLineText(renderErrors.back());
    LogDialogProgress(line);
    lastProgressTime = now;
    lastQueued = queued;
  }
  if (queued > 0 || relayoutPending) return;

  selfTestActive = false;
  int pictures = 0;
  for (const RbSection& section : report.sections)
    for (const RbBlock& block : section.blocks) {
      const int frames = block.FrameCount(scene);
      for (int frame = 0; frame < frames; ++frame)
        if (cache.Picture(block.id, frame)) ++pictures;
    }

  TestLog log;
  log.Check(framesQueued > 0, "window: frames were queued (" + std::to_string(framesQueued) + ")");
  log.Check(pictures == framesQueued, "window: every frame produced a picture (" + std::to_string(pictures) + "/" +
                                          std::to_string(framesQueued) + ")");
  for (const std::string& error : renderErrors) log.Note("render error: " + TestLineText(error));

  Relayout();
  // A canvas that cannot be made fails the check too, so the picture is never skipped silently.
  bool painted = false;
  if (area.canvas.BeginDraw(kDialogPictureWidth, kDialogPictureHeight)) {
    area.editor.Paint(area.canvas, kDialogPictureWidth, kDialogPictureHeight, 1.0);
    area.canvas.EndDraw();
    painted = SaveTestPng(area.canvas.Bitmap(), TestFilePath(selfTestFolder.GetPath(), kDialogPictureFile));
  }
  log.Check(painted, std::string("window: painted to ") + kDialogPictureFile);

  const std::vector<RbPage> laidOut = LayoutPages(report, scene, RenderedFrameState());
  int placed = 0;
  for (const RbPage& page : laidOut)
    for (const RbPageOp& op : page.ops)
      if (op.kind == kRbOpPicture) ++placed;
  log.Check(placed == pictures, "window: every picture is placed on a page (" + std::to_string(placed) + ")");

  std::string error;
  const std::filesystem::path pdf(TestFilePath(selfTestFolder.GetPath(), kDialogPdfFile));
  const bool written = WritePdf(pdf, laidOut, report, JpegLookupFromBitmaps(RenderedPictures()), error);
  log.Check(written, "window: dialog.pdf written with its pictures " + error);

  log.Note("elapsed " + RbFixed((GeGetMilliSeconds() - selfTestStart) / 1000.0, 1) + " s");
  LogDialogProgress("done");
  WriteTestVerdict(selfTestFolder.GetPath(), log, kDialogResultFileName);
  Close();
}

}  // namespace cinema
