// Report editor caret speed against a 16 ms frame, the best of several runs: a click in a
// single-line field (the report title, drawn as on the paper at 24 u) that holds a 100 KB paste,
// scrolled to its end as the paste leaves it, and scrolled to its middle: RbEditor::MouseDown
// placing the caret under the click (RbEditor::CaretIndexAt); goal < 1. The paste itself (KeyDown with Ctrl+V into the empty field) is
// printed beside it.
#include <cstdio>
#include <string>

#include "best_time.h"
#include "figure_report.h"
#include "host_control.h"
#include "report/editor/rb_editor.h"
#include "report/model/report_document.h"
#include "report/selftest/selftest_snapshot.h"

using namespace cinema;

namespace {

constexpr double kFrameSeconds = 0.016;
constexpr int kRepeats = 20;
constexpr int kCtrl = 2;

// About 100 KB of words with line breaks, as copied from a document.
std::string LongPaste() {
  const std::string words = "Projectors hang from the rigging truss and cover the back wall, blended at the seams.\n";
  std::string text;
  while (text.size() < 100 * 1024) text += words;
  return text;
}

}  // namespace

int main() {
  cinema_test::Host::Reset();
  const std::string paste = LongPaste();
  RbReport report = NewReport();
  RbSceneData scene;
  RbIdleEditorHost host;
  RbCanvas canvas;
  RbEditor editor;
  editor.Bind(&report, &scene, nullptr, &host);
  if (!canvas.BeginDraw(1332, 1212)) return ReportFailure("caret: no canvas");
  editor.canvas = &canvas;
  const RbFieldKey title{1, 0, 0};
  auto paint = [&] {
    editor.hits.clear();
    editor.fieldStyle.set = true;
    editor.fieldStyle.size = 24;
    editor.fieldStyle.role = RbFontRole::PaperBold;
    editor.PaintTextField(100, 100, 700, title, nullptr, RbFontRole::Ui);
    return editor.hits.back();
  };

  cinema_test::Clipboard::SetText(paste);
  const double pasteSeconds = BestSeconds([&] {
    report.title.clear();
    editor.ClearEdit();
    editor.BeginEdit(paint());
    editor.KeyDown('v', kCtrl, "");
  }, kRepeats);
  // A click in the field as it shows after the paint: the paint scrolls the caret into view.
  auto click = [&](const char* where) {
    paint();
    size_t caret = 0;
    const double seconds = BestSeconds([&] {
      editor.MouseDown(450, 112, false);
      editor.EndDrag();
      caret = editor.caret;
    }, kRepeats);
    ReportFigure(std::string("click, ") + where + " / 16 ms", seconds / kFrameSeconds, GoalBelow(1),
                 "click in a field holding a %zu-byte paste, %s (caret %zu of %zu): %.3f ms = %.3f of 16 ms",
                 paste.size(), where, caret, report.title.size(), seconds * 1e3, seconds / kFrameSeconds);
  };
  click("scrolled to its end");
  editor.caret = editor.anchor = report.title.size() / 2;
  click("scrolled to its middle");
  std::printf("the paste: %.3f ms = %.3f of 16 ms\n", pasteSeconds * 1e3, pasteSeconds / kFrameSeconds);
  canvas.EndDraw();
  return FigureExitStatus();
}
