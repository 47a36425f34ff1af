// Report editor speed against its budgets, each the best of several runs:
// (a) ReportBuilderDialog::Relayout of the long report (200 projectors, 2,000 rig rows, 100 text
//     blocks) after a one-character change, / 80 ms; goal <= 0.25;
// (b) a canvas redraw at an unchanged 1332 x 1212: BeginDraw, the window fill, two rig-table
//     pages by DrawPage at 560 / 595.276 px per point, EndDraw and the 1:1 blit, / 16 ms; goal
//     <= 0.25. A memset of the surface's bytes is printed beside it as the floor.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "best_time.h"
#include "host_control.h"
#include "long_report.h"
#include "report/editor/rb_canvas.h"
#include "report/editor/report_builder_dialog.h"
#include "report/layout/report_pagination.h"

using namespace cinema;

namespace {

constexpr int kWidth = 1332, kHeight = 1212;
constexpr double kFrameSeconds = 0.016;
constexpr double kRelayoutSeconds = 0.080;
constexpr int kRepeats = 30;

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
    std::printf("relayout: no text block\n");
    return;
  }
  int round = 0;
  const double seconds = BestSeconds([&] {
    text->text[0] = (++round % 2) ? 'x' : 'y';
    dialog.Relayout();
  }, kRepeats);
  std::printf("relayout after a one-character change (%zu pages): %.3f ms = %.3f of 80 ms (goal <= 0.25)\n",
              dialog.pages.size(), seconds * 1e3, seconds / kRelayoutSeconds);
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
    std::printf("canvas redraw: no surface\n");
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
  // The floor: writing the surface's bytes once (RGB and alpha) with memset.
  std::vector<unsigned char> bytes(size_t(kWidth) * kHeight * 4);
  const double memsetSeconds = BestSeconds([&] {
    std::memset(bytes.data(), static_cast<int>(bytes[7] + 1), bytes.size());
  }, kRepeats);
  std::printf("canvas redraw (pages %zu and %zu of %zu): %.3f ms = %.3f of 16 ms (goal <= 0.25); "
              "memset of the surface: %.3f ms = %.3f of 16 ms\n",
              busiest[0] + 1, busiest[1] + 1, pages.size(), seconds * 1e3, seconds / kFrameSeconds,
              memsetSeconds * 1e3, memsetSeconds / kFrameSeconds);
  GeClipMap::Free(screen);
}

}  // namespace

int main() {
  cinema_test::Host::Reset();
  DialogRelayout();
  CanvasRedraw();
  return 0;
}
