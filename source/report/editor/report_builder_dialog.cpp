// The installation report dialog: document binding with its identity check, the 40 ms tick,
// deferred relayout and storing, host commands of the editor and the editor area's gadget.
#include "report/editor/report_builder_dialog.h"

#include "report/model/report_demo.h"
#include "report/model/report_scene_reader.h"
#include "report/model/report_storage.h"
#include "report/report_builder_command.h"

namespace cinema {

namespace {

constexpr Int32 kPopupFlags = 584;
constexpr Int32 kQuestionFlags = MESSAGE_YESNO | MESSAGE_ICON_QUESTION;  // 36
constexpr const char* kStatusPrefix = "Installation report: ";

}  // namespace

// The default step captures this and reads cache at call time, so it works on the dialog's own
// cache.
ReportBuilderDialog::ReportBuilderDialog()
    : boundLink(BaseLink::Alloc()),
      renderStep([this](BaseDocument* document, const RbReport& report, const RbSceneData& scene, std::string& status) {
        cache.RenderNext(document, report, scene, status);
      }) {}

ReportBuilderDialog::~ReportBuilderDialog() { BaseLink::Free(boundLink); }

Bool ReportBuilderDialog::CreateLayout() {
  SetTitle(String("Installation Report"));
  AddUserArea(kReportEditorGadget, BFH_SCALEFIT | BFV_SCALEFIT, 0, 0);
  AttachUserArea(area, kReportEditorGadget, USERAREA_COREMESSAGE);
  return true;
}

Bool ReportBuilderDialog::InitValues() {
  BindDocument(GetActiveDocument());
  SetTimer(kReportTickMs);
  return true;
}

Bool ReportBuilderDialog::CoreMessage(Int32 id, const BaseContainer&) {
  // Rebinding happens only when the active document is no longer the bound one; other change
  // events leave the report and its pictures alone. During the self-test the binding is held, so
  // the test's report is not replaced.
  if (id != EVMSG_CHANGE || selfTestActive || ActiveIsBound()) return true;
  // Must come before BindDocument, which overwrites report and clears reportDirty; an edit still
  // waiting for its delayed store would be lost.
  StoreReport();
  BindDocument(GetActiveDocument());
  return true;
}

Bool ReportBuilderDialog::AskClose() {
  // Ends the edit before storing, so that whatever it still changes in the report is part of what
  // is saved.
  area.editor.EndEdit();
  StoreReport();
  // False lets the host close the window.
  return false;
}

void ReportBuilderDialog::DestroyWindow() { StoreReport(); }

Bool ReportBuilderDialog::Command(Int32, const BaseContainer&) { return false; }

bool ReportBuilderDialog::BoundDocumentOpen() const {
  // Here and in the loop the address is only compared; boundDocument is not dereferenced until it
  // is known to be open.
  if (!boundDocument || !boundLink || boundLink->GetLink(nullptr) != boundDocument) return false;
  for (BaseDocument* doc = GetFirstDocument(); doc; doc = doc->GetNext())
    if (doc == boundDocument) return true;
  return false;
}

bool ReportBuilderDialog::ActiveIsBound() const {
  BaseDocument* active = GetActiveDocument();
  // With no active document, a null binding counts as current, which keeps CoreMessage from
  // rebinding on every change event.
  if (!active) return !boundDocument;
  return active == boundDocument && BoundDocumentOpen();
}

void ReportBuilderDialog::StoreReport() {
  if (!reportDirty) return;
  if (BoundDocumentOpen()) SaveReport(boundDocument, report);
  // Cleared even when the document is gone; otherwise the timer would try again on each tick.
  reportDirty = false;
}

void ReportBuilderDialog::DropScaledPictures() {
  area.canvas.DropPictures();
  if (area.editor.thumbCanvas) area.editor.thumbCanvas->DropPictures();
}

void ReportBuilderDialog::BindDocument(BaseDocument* document) {
  boundDocument = document;
  if (!boundLink) boundLink = BaseLink::Alloc();  // the constructor's allocation may have failed
  if (boundLink) boundLink->SetLink(document);
  cache.Clear();
  DropScaledPictures();
  scene = ReadSceneData(document);
  if (!LoadReport(document, report)) report = NewReport();
  // The editor receives the addresses of members, so later assignments to report or scene reach it
  // without new pointers.
  area.editor.Bind(&report, &scene, &cache, this);
  reportDirty = false;
  area.editor.scroll[0] = 0;
  area.editor.scroll[1] = 0;
  Relayout();
  area.Redraw();
}

void ReportBuilderDialog::Relayout() {
  // Reads the cache's state during layout, so a queued frame can be told from a rendered one,
  // unlike with RenderedFrameState.
  const RbFrameState state = [this](int blockId, int frame) { return cache.FrameState(blockId, frame); };
  pages = LayoutPages(report, scene, state);
  sheet = LayoutSheet(report, scene, state);
  area.editor.pages = &pages;
  area.editor.sheet = &sheet;
  area.editor.FreeThumbnails();
  relayoutPending = false;
}

void ReportBuilderDialog::Timer(const BaseContainer&) {
  const double now = GeGetMilliSeconds();
  bool redraw = area.HoverPoll();
  if (now - lastBlink >= kReportBlinkMs) {
    lastBlink = now;
    if (area.editor.BlinkCaret()) redraw = true;
  }
  // Each change restarts both delays. After a last change at 1000 ms, the layout follows on the
  // first tick from 1080 ms and the store on the first from 1700 ms.
  if (relayoutPending && now - lastChange >= kReportRelayoutDelayMs) {
    Relayout();
    redraw = true;
  }
  if (reportDirty && now - lastChange >= kReportStoreDelayMs) StoreReport();
  if (!cache.Queue().empty()) {
    if (BoundDocumentOpen()) {
      // A pending layout is brought forward here, without waiting out its delay, before the render
      // step occupies the tick.
      if (relayoutPending) Relayout();
      StatusSetSpin();
      StatusSetText(String("Installation report: rendering frames"));
      std::string status;
      // One step per tick returns control to the host between frames.
      if (renderStep) renderStep(boundDocument, report, scene, status);
      DropScaledPictures();
      if (cache.Queue().empty()) StatusClear();
      if (!status.empty()) {
        StatusSetText(String(std::string(kStatusPrefix) + status));
        renderErrors.push_back(status);
      }
    } else {
      // The bound document is no longer open, so the queued frames have nothing to render from and
      // are dropped with the pictures.
      cache.Clear();
    }
    // Both branches changed the cache, and the layout depends on its frame states.
    Relayout();
    area.Redraw();
  } else if (redraw) {
    area.Redraw();
  }
  // Runs last so that it sees the queue and layout as this tick left them; it may also close the
  // window.
  if (selfTestActive) SelfTestTick();
}

void ReportBuilderDialog::Changed(int blockId) {
  // A negative id means that no single block's pictures are affected, so the cache is kept.
  if (blockId >= 0) {
    cache.Forget(blockId);
    DropScaledPictures();
  }
  relayoutPending = true;
  reportDirty = true;
  lastChange = GeGetMilliSeconds();
  area.Redraw();
}

// Kinds that break are laid out at once and leave reportDirty alone. Kind 0 goes through Changed
// instead, so the timer lays out and stores the new report.
void ReportBuilderDialog::Command(int kind, int blockId) {
  switch (kind) {
    case 0: {
      if (!report.sections.empty() &&
          MessageDialog(kQuestionFlags, String("Replace the report with the demo content?")) != MESSAGE_ANSWER_YES)
        return;
      report = MakeDemoReport(scene);
      area.editor.Bind(&report, &scene, &cache, this);
      // Pictures are looked up by block id and frame, so those of the replaced report must not
      // stay behind for the demo's blocks.
      cache.Clear();
      DropScaledPictures();
      Changed(-1);
      return;
    }
    case 1:
      area.editor.EndEdit();
      // A closed document is read as null rather than through its old address.
      scene = ReadSceneData(BoundDocumentOpen() ? boundDocument : nullptr);
      break;
    case 2:
      for (const RbSection& section : report.sections)
        for (const RbBlock& block : section.blocks)
          if (block.RendersFrames()) cache.Enqueue(block, scene);
      break;
    case 3:
      Export();
      return;
    case 4:
      for (const RbSection& section : report.sections)
        for (const RbBlock& block : section.blocks)
          if (block.id == blockId) cache.Enqueue(block, scene);
      break;
    default:
      return;
  }
  Relayout();
  area.Redraw();
}

void ReportBuilderDialog::FocusEditor(double, double) { Activate(kReportEditorGadget); }

int ReportBuilderDialog::PopupMenu(const BaseContainer& menu) {
  return ShowPopupMenu(nullptr, MOUSEPOS, MOUSEPOS, menu, kPopupFlags);
}

}  // namespace cinema
