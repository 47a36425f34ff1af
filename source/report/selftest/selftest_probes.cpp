// Probe renders of the self-test: timed renders of the first projector through both renderers, the
// test-pattern switch compared by picture fingerprint, the top view with its diagnostic line, and
// the Report Builder window that carries the rest of the test on its own timer.
#include "report/selftest/selftest_probes.h"

#include <new>
#include <vector>

#include "report/editor/rb_render_frame.h"
#include "report/editor/report_builder_dialog.h"
#include "report/model/report_number_text.h"

namespace cinema {
namespace {

// Makes small renders one after another, saves each picture and frees it, and leaves a trace in
// both logs. A progress line goes out before each piece of work, so a stopped run shows what it
// was busy with. The renders only borrow the document, whereas the window step inserts it into the
// host and makes it active before opening the dialog. That dialog outlives the call, so a static
// pointer keeps it until the next run or an explicit release.
constexpr int kProbeWidth = 320, kProbeHeight = 200;
constexpr int kTopWidth = 480, kTopHeight = 300;
constexpr int kQualityViewport = 0, kQualityRealistic = 1;
// Within these probes 0 goes with the realistic quality and -1 with the viewport quality.
constexpr int kStandardRenderer = 0, kNoRenderer = -1;
constexpr Int32 kAsyncDialog = 20;
// The same size as the off-screen canvas of the scripted editor checks.
constexpr Int32 kWindowWidth = 1332, kWindowHeight = 1212;

struct Probe {
  const char* name;
  int quality;
  int renderEngine;
  bool pattern;
};

// The row order gives the file numbers: the first row becomes probe_1.png, so a row put in between
// renumbers those after it.
constexpr Probe kProbes[] = {
    {"standard renderer, content", kQualityRealistic, kStandardRenderer, false},
    {"viewport renderer, content", kQualityViewport, kNoRenderer, false},
    {"standard renderer, test pattern", kQualityRealistic, kStandardRenderer, true},
    {"viewport renderer, test pattern", kQualityViewport, kNoRenderer, true},
};

// Fills in the shared timeout and the empty text argument, so the calls below differ only in what
// they compare. The caller frees the returned picture.
BaseBitmap* Render(BaseDocument* document, const std::string& cameraId, int width, int height, int quality,
                   const std::vector<std::string>& patternIds, std::string& error, int renderEngine,
                   const std::vector<std::string>& contentIds = {}) {
  return RenderFrame(document, cameraId, width, height, quality, patternIds, error, kProbeRenderTimeoutSeconds,
                     renderEngine, "", contentIds);
}

const char* PictureWord(const BaseBitmap* picture) { return picture ? "picture" : "no picture"; }

// A render without a picture is only noted, with its error text; the one verdict given here is the
// FAIL line for a picture that could not be saved.
void RunProbe(int k, const Probe& probe, BaseDocument* document, const RbSceneProjector& projector,
              const std::string& folder, TestLog& log, TestProgressLog& progress) {
  const std::string label = TestLineText(projector.label);
  LogTestProgress(progress, std::string("probe ") + probe.name + " from " + label);
  // Taken after the progress line, so writing that line does not count towards the render time.
  const double before = GeGetMilliSeconds();
  std::string error;
  const std::vector<std::string> pattern =
      probe.pattern ? std::vector<std::string>{projector.cameraId} : std::vector<std::string>{};
  BaseBitmap* picture =
      Render(document, projector.cameraId, kProbeWidth, kProbeHeight, probe.quality, pattern, error, probe.renderEngine);
  // The clock gives milliseconds: a difference of 1530 becomes 1.53 before it is turned into text.
  const std::string duration = RbFixed((GeGetMilliSeconds() - before) / 1000, 2) + " s";
  const std::string safeError = TestLineText(error);
  LogTestProgress(progress, std::string("  ") + PictureWord(picture) + " in " + duration +
                                (error.empty() ? "" : " -- " + safeError));
  log.Note(std::string("probe ") + probe.name + ": " + PictureWord(picture) + " in " + duration +
           (error.empty() ? "" : " (" + safeError + ")"));
  if (!picture) return;
  const std::string file = "probe_" + std::to_string(k) + ".png";
  // A picture made but not saved fails here, so no probe is skipped silently.
  if (!SaveTestPng(picture, TestFilePath(folder, file))) log.Check(false, file + " written");
  BaseBitmap::Free(picture);
}

// Accepts null, so callers need no branch for a render that failed.
void SaveAndFree(BaseBitmap*& picture, const std::string& path) {
  if (!picture) return;
  SaveTestPng(picture, path);
  BaseBitmap::Free(picture);
}

void RunPatternSwitch(BaseDocument* document, const RbSceneProjector& projector, const std::string& folder,
                      TestLog& log, TestProgressLog& progress) {
  LogTestProgress(progress, "probe test pattern on / off from " + TestLineText(projector.label));
  // One error text each: a render that fails for a missing camera writes only into an empty text.
  std::string cardError, contentError;
  // The same camera id is passed once as a pattern id and once as a content id, with size, quality
  // and renderer equal, so the switch is the only setting that differs between the two pictures.
  const std::vector<std::string> ids{projector.cameraId};
  BaseBitmap* card = Render(document, projector.cameraId, kProbeWidth, kProbeHeight, kQualityViewport, ids,
                            cardError, kNoRenderer);
  BaseBitmap* content = Render(document, projector.cameraId, kProbeWidth, kProbeHeight, kQualityViewport, {},
                               contentError, kNoRenderer, ids);
  // A null picture has a fingerprint too, the bare starting value, so without this test one
  // missing picture would pass as a difference. The flag is also what the last line reads, after
  // both pictures have been freed.
  const bool both = card && content;
  log.Check(both && TestPictureHash(card) != TestPictureHash(content),
            "renders: 'Show test pattern' changes the picture (card vs content)");
  SaveAndFree(card, TestFilePath(folder, "probe_card.png"));
  SaveAndFree(content, TestFilePath(folder, "probe_content.png"));
  // The content render's error wins when both failed.
  const std::string& lastError = contentError.empty() ? cardError : contentError;
  LogTestProgress(progress, both ? "  two pictures" : "  missing picture -- " + TestLineText(lastError));
}

void RunTopView(BaseDocument* document, const std::string& folder, TestLog& log, TestProgressLog& progress) {
  LogTestProgress(progress, "probe top view");
  std::string error;
  BaseBitmap* picture = Render(document, "top", kTopWidth, kTopHeight, kQualityViewport, {}, error, kNoRenderer);
  // Read straight after the render, before another one can replace the text.
  const std::string diagnostic = TestLineText(LastRenderDiagnostic());
  LogTestProgress(progress, std::string("  ") + PictureWord(picture) + " -- " + diagnostic +
                                (error.empty() ? "" : " -- " + TestLineText(error)));
  log.Note("probe top view: " + diagnostic);
  SaveAndFree(picture, TestFilePath(folder, "probe_top.png"));
}

}  // namespace

void RunProbeRenders(BaseDocument* document, const RbSceneData& scene, const std::string& folder, TestLog& log,
                     TestProgressLog& progress) {
  // Without a projector nothing runs, the top view included.
  if (scene.projectors.empty()) return;
  const RbSceneProjector& probed = scene.projectors.front();
  int k = 1;
  for (const Probe& probe : kProbes) RunProbe(k++, probe, document, probed, folder, log, progress);
  RunPatternSwitch(document, probed, folder, log, progress);
  RunTopView(document, folder, log, progress);
}

// Returns a reference, so that callers can replace or clear the kept pointer itself; it is null
// until a window is first made.
ReportBuilderDialog*& KeptSelfTestDialog() {
  static ReportBuilderDialog* dialog = nullptr;
  return dialog;
}

// Closes an open window before deleting its object, then clears the pointer so that a second call
// does nothing.
void ReleaseSelfTestDialog() {
  ReportBuilderDialog*& kept = KeptSelfTestDialog();
  if (!kept) return;
  if (kept->IsOpen()) kept->Close();
  delete kept;
  kept = nullptr;
}

void OpenSelfTestWindow(BaseDocument* document, const std::string& folder, TestLog& log, TestProgressLog& progress) {
  LogTestProgress(progress, "opening the Report Builder window");
  // The document goes into the host's list and becomes the active one before the dialog exists, so
  // the window opens on this scene. The host owns it from here on.
  InsertBaseDocument(document);
  SetActiveDocument(document);
  // A window of an earlier run in the same session goes first, so the module keeps one dialog.
  ReleaseSelfTestDialog();
  ReportBuilderDialog*& kept = KeptSelfTestDialog();
  // The non-throwing form gives null when memory runs out; the test before Open turns that into a
  // FAIL line. A dialog that was made but did not open stays kept until the next release.
  kept = new (std::nothrow) ReportBuilderDialog();
  const bool opened =
      kept && kept->Open(kAsyncDialog, 0, -1, -1, kWindowWidth, kWindowHeight, 0, 0);
  log.Check(opened, "window: the Report Builder opens on the scene");
  if (opened) kept->StartSelfTest(Filename(folder));
  log.Note("renders run in the window: see dialog_test.txt and dialog_progress.txt");
}

}  // namespace cinema
