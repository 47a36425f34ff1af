// Report editor speed against its budgets, each the best of several runs:
// (a) ReportBuilderDialog::Relayout of the long report (200 projectors, 2,000 rig rows, 100 text
//     blocks) after a one-character change, / 80 ms; goal <= 0.25;
// (b) a canvas redraw at an unchanged 1332 x 1212: BeginDraw, the window fill, two rig-table
//     pages by DrawPage at 560 / 595.276 px per point, EndDraw and the 1:1 blit, / 16 ms; goal
//     <= 0.25. A memset of the surface's bytes is printed beside it as the floor;
// (c) one character typed into a Text block of the long report, the dialog's tick 80 ms later (the
//     relayout) and one full editor paint at 1332 x 1212, / 80 ms; goal <= 0.25;
// (d) a full editor repaint at 1332 x 1212, / 16 ms; goal <= 0.25 each: the demo report's edit
//     view with its Render frames block selected; the long report's edit view scrolled to its
//     middle with its rig table selected; the page view with its page pictures made; a repaint
//     after a hover-only change. The same memset floor stands beside them;
// (e) RbEditor::WrapText of a word of 100,000 characters at the edit view's text width, against
//     measuring each of the lines it gives once (what any wrapping must measure at least); goal <= 16.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "best_time.h"
#include "cinema/gui_input.h"
#include "figure_report.h"
#include "host_control.h"
#include "long_report.h"
#include "report/editor/rb_canvas.h"
#include "report/editor/rb_editor.h"
#include "report/editor/report_builder_dialog.h"
#include "report/layout/report_pagination.h"
#include "report/model/report_demo.h"

using namespace cinema;

namespace {

constexpr int kWidth = 1332, kHeight = 1212;
constexpr double kFrameSeconds = 0.016;
constexpr double kRelayoutSeconds = 0.080;
constexpr int kRepeats = 30;
// The repaints of (d) take a few milliseconds each: more runs, so that a busy machine's stalls do
// not decide the best.
constexpr int kRepaintRepeats = 90;

// Indices of the two pages with the most text operations (rig-table pages of the long report).
std::vector<size_t> BusiestPages(const std::vector<RbPage>& pages) {
  std::vector<std::pair<size_t, size_t>> counts;
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto texts = std::count_if(pages[i].ops.begin(), pages[i].ops.end(), [](const RbPageOp& op) { return op.kind == kRbOpText; });
    counts.emplace_back(static_cast<size_t>(texts), i);
  }
  std::sort(counts.rbegin(), counts.rend());
  return {counts[0].second, counts[1].second};
}

// The dialog's relayout after a one-character change of the long report's first text block.
void DialogRelayout() {
  ReportBuilderDialog dialog;
  dialog.scene = report_bench::LongReportScene();
  dialog.report = report_bench::LongReport();
  dialog.Relayout();
  RbBlock* text = nullptr;
  for (auto& section : dialog.report.sections)
    for (auto& block : section.blocks)
      if (!text && block.kind == kRbBlockText && !block.text.empty()) text = &block;
  if (!text) {
    ReportFailure("relayout: no text block");
    return;
  }
  int round = 0;
  const double seconds = BestSeconds([&] {
    text->text[0] = (++round % 2) ? 'x' : 'y';
    dialog.Relayout();
  }, kRepeats);
  ReportFigure("relayout / 80 ms", seconds / kRelayoutSeconds, GoalAtMost(0.25),
               "relayout after a one-character change (%zu pages): %.3f ms = %.3f of 80 ms", dialog.pages.size(),
               seconds * 1e3, seconds / kRelayoutSeconds);
}

// The memset floor of (b) and (d): writing the surface's bytes once (RGB and alpha).
double MemsetSeconds() {
  std::vector<unsigned char> bytes(size_t(kWidth) * kHeight * 4);
  return BestSeconds([&] { std::memset(bytes.data(), static_cast<int>(bytes[7] + 1), bytes.size()); }, kRepeats);
}

void CanvasRedraw() {
  const RbSceneData scene = report_bench::LongReportScene();
  const RbReport report = report_bench::LongReport();
  const std::vector<RbPage> pages = LayoutPages(report, scene, {});
  const std::vector<size_t> busiest = BusiestPages(pages);
  const double scale = 560 / 595.276;
  const double pageHeight = 841.89 * scale;

  RbCanvas canvas;
  GeClipMap* screen = GeClipMap::Alloc();
  if (!screen || screen->Init(kWidth, kHeight, 32) != IMAGERESULT_OK || !canvas.BeginDraw(kWidth, kHeight)) {
    ReportFailure("canvas redraw: no surface");
    GeClipMap::Free(screen);
    return;
  }
  canvas.EndDraw();
  const RbColour window{0.16, 0.16, 0.17};
  auto redraw = [&] {
    canvas.BeginDraw(kWidth, kHeight);
    canvas.FillRect(0, 0, kWidth, kHeight, window);
    canvas.FillRect(20, 10, 560, pageHeight, RbPaper);
    canvas.DrawPage(pages[busiest[0]].ops, 20, 10, scale, {});
    canvas.FillRect(600, 10, 560, pageHeight, RbPaper);
    canvas.DrawPage(pages[busiest[1]].ops, 600, 10, scale, {});
    canvas.EndDraw();
    screen->Blit(0, 0, *canvas.Surface(), 0, 0, kWidth - 1, kHeight - 1, 0);
  };
  redraw();  // sizes and fonts cached, as in the editor after its first paint
  const double seconds = BestSeconds(redraw, kRepeats);
  const double memsetSeconds = MemsetSeconds();
  ReportFigure("canvas redraw / 16 ms", seconds / kFrameSeconds, GoalAtMost(0.25),
               "canvas redraw (pages %zu and %zu of %zu): %.3f ms = %.3f of 16 ms (memset of the surface: %.3f ms = "
               "%.3f of 16 ms)",
               busiest[0] + 1, busiest[1] + 1, pages.size(), seconds * 1e3, seconds / kFrameSeconds,
               memsetSeconds * 1e3, memsetSeconds / kFrameSeconds);
  GeClipMap::Free(screen);
}

// A full paint of the editor at 1332 x 1212 and UI scale 1.
void PaintEditor(RbEditor& editor, RbCanvas& canvas) {
  if (!canvas.BeginDraw(kWidth, kHeight)) return;
  editor.Paint(canvas, kWidth, kHeight, 1);
  canvas.EndDraw();
}

const RbHitRegion* FindRegion(const RbEditor& editor, int type, int kind, int block) {
  for (const RbHitRegion& region : editor.hits)
    if (region.type == type && region.kind == kind && region.block == block) return &region;
  return nullptr;
}

// (c): the first Text block of the long report edited at its end; each round types one character,
// runs the dialog's tick 80 ms later and paints.
void TypingRelayoutPaint() {
  ReportBuilderDialog dialog;
  dialog.scene = report_bench::LongReportScene();
  dialog.report = report_bench::LongReport();
  RbEditor& editor = dialog.area.editor;
  editor.Bind(&dialog.report, &dialog.scene, &dialog.cache, &dialog);
  dialog.Relayout();
  RbCanvas canvas;
  PaintEditor(editor, canvas);
  const RbBlock* text = nullptr;
  for (const RbSection& section : dialog.report.sections)
    for (const RbBlock& block : section.blocks)
      if (!text && block.kind == kRbBlockText) text = &block;
  const RbHitRegion* field = nullptr;
  for (const RbHitRegion& region : editor.hits)
    if (text && region.type == kRbHitTextField && region.key.field == 8 && region.key.block == text->id) field = &region;
  if (!field) {
    ReportFailure("typing: no text field");
    return;
  }
  editor.BeginEdit(*field);
  editor.KeyDown(KEY_END, 0, "");
  const std::string before = text->text;
  cinema::Int32 clock = 1000;
  cinema_test::Host::SetClock(clock);
  const cinema::BaseContainer tick;
  const double seconds = BestSeconds([&] {
    editor.KeyDown('x', 0, "x");
    clock += 80;
    cinema_test::Host::SetClock(clock);
    dialog.Timer(tick);
    PaintEditor(editor, canvas);
  }, kRepeats);
  ReportFigure("typed character, tick, paint / 80 ms", seconds / kRelayoutSeconds, GoalAtMost(0.25),
               "typed character, tick 80 ms later (relayout, %zu pages) and full paint: %.3f ms = %.3f of 80 ms",
               dialog.pages.size(), seconds * 1e3, seconds / kRelayoutSeconds);
  if (text->text.size() <= before.size() || dialog.relayoutPending)
    ReportFailure("typing: the character was not typed or not laid out");
}

// The long scene cut to its first three projectors and the camera choices that remain valid.
RbSceneData SmallScene() {
  RbSceneData scene = report_bench::LongReportScene();
  scene.projectors.resize(3);
  std::vector<RbCameraChoice> cameras;
  for (const RbCameraChoice& choice : scene.cameras) {
    bool kept = choice.id.rfind("proj:", 0) != 0;
    for (const RbSceneProjector& projector : scene.projectors) kept = kept || projector.cameraId == choice.id;
    if (kept) cameras.push_back(choice);
  }
  scene.cameras = cameras;
  return scene;
}

// A frame picture of w x h, shaded.
cinema::BaseBitmap* FramePicture(int w, int h) {
  cinema::BaseBitmap* picture = cinema::BaseBitmap::Alloc();
  if (!picture || picture->Init(w, h, 24) != IMAGERESULT_OK) return picture;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture->SetPixel(x, y, 40 + 150 * x / w, 80, 90 + 120 * y / h);
  return picture;
}

// One bound editor with its report, scene, render cache and layouts.
struct EditorScene {
  RbSceneData scene;
  RbReport report;
  RbRenderCache cache;
  std::vector<RbPage> pages;
  RbSheet sheet;
  RbEditor editor;
  RbCanvas canvas;

  EditorScene(RbSceneData sceneData, RbReport reportData, bool rendered)
      : scene(std::move(sceneData)), report(std::move(reportData)) {
    if (rendered)
      for (const RbSection& section : report.sections)
        for (const RbBlock& block : section.blocks)
          for (int i = 0; i < block.FrameCount(scene); ++i) cache.StorePicture(block.id, i, FramePicture(640, 400));
    const RbFrameState state = [this](int block, int frame) { return cache.FrameState(block, frame); };
    pages = LayoutPages(report, scene, state);
    sheet = LayoutSheet(report, scene, state);
    editor.Bind(&report, &scene, &cache, nullptr);
    editor.pages = &pages;
    editor.sheet = &sheet;
  }
  int FirstBlock(int kind, int source = -1) const {
    for (const RbSection& section : report.sections)
      for (const RbBlock& block : section.blocks)
        if (block.kind == kind && (source < 0 || block.tableSource == source)) return block.id;
    return 0;
  }
  // Paints until the layout settles (scroll clamped, pictures made), then times a repaint after
  // `change`.
  double Repaint(const std::function<void()>& change) {
    PaintEditor(editor, canvas);
    PaintEditor(editor, canvas);
    return BestSeconds([&] {
      change();
      PaintEditor(editor, canvas);
    }, kRepaintRepeats);
  }
};

void PrintFrame(const char* what, double seconds, double memsetSeconds) {
  ReportFigure(std::string(what) + " / 16 ms", seconds / kFrameSeconds, GoalAtMost(0.25),
               "%s: %.3f ms = %.3f of 16 ms (memset floor %.3f of 16 ms)", what, seconds * 1e3,
               seconds / kFrameSeconds, memsetSeconds / kFrameSeconds);
}

void EditorRepaints() {
  const double memsetSeconds = MemsetSeconds();
  {
    const RbSceneData scene = SmallScene();
    EditorScene demo(scene, MakeDemoReport(scene), true);
    demo.editor.selectedBlock = demo.FirstBlock(kRbBlockRenderFrames);
    PrintFrame("repaint, demo report's edit view, Render frames block selected", demo.Repaint([] {}), memsetSeconds);
  }
  {
    EditorScene longReport(report_bench::LongReportScene(), report_bench::LongReport(), false);
    RbEditor& editor = longReport.editor;
    editor.selectedBlock = longReport.FirstBlock(kRbBlockTable, 4);
    PaintEditor(editor, longReport.canvas);
    editor.scroll[0] = (editor.contentHeight[0] - editor.viewHeight) / 2;
    PrintFrame("repaint, long report's edit view at its middle, rig table selected", longReport.Repaint([] {}),
               memsetSeconds);
  }
  {
    const RbSceneData scene = SmallScene();
    EditorScene pagesView(scene, MakeDemoReport(scene), true);
    pagesView.editor.mode = 1;
    PrintFrame("repaint, page view with its page pictures made", pagesView.Repaint([] {}), memsetSeconds);
  }
  {
    const RbSceneData scene = SmallScene();
    EditorScene demo(scene, MakeDemoReport(scene), true);
    RbEditor& editor = demo.editor;
    PaintEditor(editor, demo.canvas);
    // Between two buttons of the top bar: every move changes the hovered action.
    const RbHitRegion* demoButton = FindRegion(editor, kRbHitAction, kRbKindDemo, 0);
    const RbHitRegion* exportButton = FindRegion(editor, kRbHitAction, kRbKindExport, 0);
    if (!demoButton || !exportButton) {
      ReportFailure("hover: no buttons");
      return;
    }
    const double points[2][2] = {{demoButton->x + 4, demoButton->y + 4}, {exportButton->x + 4, exportButton->y + 4}};
    int round = 0;
    int changes = 0;
    const double seconds = demo.Repaint([&] {
      const auto& point = points[++round % 2];
      if (editor.Hover(point[0], point[1])) ++changes;
    });
    PrintFrame("repaint after a hover-only change", seconds, memsetSeconds);
    if (changes < round)
      ReportFailure("hover: only " + std::to_string(changes) + " of " + std::to_string(round) +
                    " moves changed the hovered action");
  }
}

// (e): a stored report whose title is one long word opens with this wrapping.
void WrapLongWord() {
  RbCanvas canvas;
  RbEditor editor;
  if (!canvas.BeginDraw(kWidth, kHeight)) {
    ReportFailure("long word: no surface");
    return;
  }
  editor.Paint(canvas, kWidth, kHeight, 1);  // no report bound: the editor only takes the canvas
  std::string word;
  for (int i = 0; i < 100000; ++i) word += static_cast<char>('a' + (i * 7) % 26);
  const double width = 640, size = 13;
  const RbTextLines lines = editor.WrapText(word, width, RbFontRole::Ui, size);
  const double floor = BestSeconds([&] {
    for (const auto& [begin, end] : lines) canvas.TextWidth(word.substr(begin, end - begin), RbFontRole::Ui, size);
  }, kRepeats);
  int round = 0;
  // A width that differs in the last bits each round, so that the editor's wrap cache never answers.
  const double seconds = BestSeconds([&] { editor.WrapText(word, width + 1e-9 * ++round, RbFontRole::Ui, size); },
                                     kRepeats);
  canvas.EndDraw();
  ReportFigure("long word wrap / measuring each line once", seconds / floor, GoalAtMost(16),
               "wrapping a word of 100,000 characters (%zu lines): %.3f ms = %.2f x measuring each line once "
               "(%.3f ms)",
               lines.size(), seconds * 1e3, seconds / floor, floor * 1e3);
}

}  // namespace

int main() {
  cinema_test::Host::Reset();
  DialogRelayout();
  CanvasRedraw();
  TypingRelayoutPaint();
  EditorRepaints();
  WrapLongWord();
  return FigureExitStatus();
}
