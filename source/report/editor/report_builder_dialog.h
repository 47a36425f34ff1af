// The installation report dialog: binds the active document, owns the report, its scene snapshot,
// render cache and layouts, hosts the editor in one user area, and on a 40 ms tick lays out, stores
// and renders queued frames one at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "report/editor/rb_editor.h"
#include "report/editor/rb_editor_area.h"
#include "report/editor/rb_render_cache.h"
#include "report/layout/report_page_model.h"
#include "report/layout/report_pagination.h"
#include "report/model/report_document.h"
#include "report/model/report_scene_data.h"
#include "report/pdf/report_jpeg_pictures.h"
#include "report/selftest/selftest_log.h"

namespace cinema {

inline constexpr Int32 kReportEditorGadget = 2000;
inline constexpr Int32 kReportDialogWidth = 1320;
inline constexpr Int32 kReportDialogHeight = 880;
inline constexpr Int32 kReportTickMs = 40;
inline constexpr double kReportRelayoutDelayMs = 80;
inline constexpr double kReportStoreDelayMs = 700;
inline constexpr double kReportBlinkMs = 530;

class ReportBuilderDialog : public GeDialog, public RbEditorHost {
 public:
  // One render step: renders the next queued frame of the cache for the document; a failure's text
  // goes into `status` (left empty on success). The dialog's default calls RbRenderCache::RenderNext;
  // tests put a scripted step here.
  using RenderStep = std::function<void(BaseDocument* document, const RbReport& report, const RbSceneData& scene,
                                        std::string& status)>;

  ReportBuilderDialog();
  ~ReportBuilderDialog() override;

  // Host dialog slots.
  Bool CreateLayout() override;
  Bool InitValues() override;
  Bool CoreMessage(Int32 id, const BaseContainer& msg) override;
  Bool AskClose() override;
  void Timer(const BaseContainer& msg) override;
  void DestroyWindow() override;
  // Gadget commands are not handled.
  Bool Command(Int32 id, const BaseContainer& msg) override;

  // RbEditorHost.
  void Changed(int blockId) override;
  void Command(int kind, int blockId) override;
  void FocusEditor(double x, double y) override;
  int PopupMenu(const BaseContainer& menu) override;

  // Binds a document (null allowed): cache cleared, snapshot read, report loaded or new, editor
  // bound, clean, scrolled to the top, laid out. Never stores.
  void BindDocument(BaseDocument* document);
  // Lays the report out as pages and as the sheet and points the editor at them.
  void Relayout();
  // Stores a dirty report into the bound document when that is still open; clean afterwards.
  void StoreReport();
  // The PDF export of the report.
  void Export();
  // Frame states for a layout that shows only rendered pictures: 2 when the cache holds the
  // frame's picture, else 0, so a frame still queued is laid out as not rendered.
  RbFrameState RenderedFrameState() const;
  // The cache's pictures (borrowed, valid until the cache changes), for the PDF writer.
  RbPictureLookup RenderedPictures() const;
  // Forgets the scaled pictures both editor canvases keep by bitmap address (the area's and the
  // page pictures'), so that a new bitmap at a freed one's address is never shown as the old picture.
  void DropScaledPictures();
  // Starts the dialog self-test into the output folder (called once, after the window opened): the
  // report becomes the demo content plus an All VPs view block, every frame is queued at Viewport
  // quality, and the timer's SelfTestTick takes it from there. The report is not marked changed,
  // so the test's report is never stored into the document.
  void StartSelfTest(const Filename& folder);
  // The dialog self-test's step, called at the end of each tick while selfTestActive: a progress
  // line per finished frame; once nothing is queued, the checks, "dialog.png", "dialog.pdf",
  // "dialog_test.txt" with its verdict, and the window closes.
  void SelfTestTick();
  // Appends "<seconds since selfTestStart, one decimal> s  <line>\n" to the folder's
  // "dialog_progress.txt".
  void LogDialogProgress(const std::string& line);

  // The bound document is still open: its link resolves to it and the host's document list holds
  // it. The address alone never decides, so a new document at a freed one's address is not it.
  bool BoundDocumentOpen() const;
  // The host's active document is the bound one and still open.
  bool ActiveIsBound() const;

  // Members in the order of the dialog's record.
  Filename selfTestFolder;
  bool selfTestActive = false;
  double selfTestStart = 0;
  double lastProgressTime = 0;
  int framesQueued = 0;
  int lastQueued = 0;
  std::vector<std::string> renderErrors;
  // The self-test's "dialog_progress.txt" and its clock (startMs is selfTestStart); it also
  // remembers that the console was told once that the file cannot be written.
  TestProgressLog selfTestProgress;
  RbEditorArea area;
  BaseDocument* boundDocument = nullptr;  // not owned; compared only together with boundLink
  RbReport report;
  RbSceneData scene;
  RbRenderCache cache;
  std::vector<RbPage> pages;
  RbSheet sheet;
  bool relayoutPending = false;
  bool reportDirty = false;
  double lastChange = 0;
  double lastBlink = 0;

  // Weak link to the bound document beside the pointer (owned). Without one (allocation failed)
  // the bound document never counts as open, so nothing is stored rather than stored by address.
  BaseLink* boundLink = nullptr;
  // The tick's render step (see RenderStep).
  RenderStep renderStep;
};

}  // namespace cinema
