// Benchmark of SaveTestPng: the second page of the demo report drawn at 1120 x 1584 and the editor
// painted at 1332 x 1212, each saved as PNG through the host's bitmap saver (encoding and file
// write) against zlib's compress2 at level 1 of the same rows as the PNG stream holds them (a filter
// byte per row, the bitmap's channels). Goal for each ratio: <= 2. The pictures are written into
// the build tree's test output.
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "best_time.h"
#include "core/plugin_main.h"
#include "bitmap_rows.h"
#include "figure_report.h"
#include "host_control.h"
#include "report/editor/rb_canvas.h"
#include "report/layout/report_pagination.h"
#include "report/model/report_demo.h"
#include "report/selftest/selftest_snapshot.h"
#include "report_test_support.h"

using namespace cinema;

namespace {

// Prints one line; false when the save fails.
bool Measure(const char* what, const BaseBitmap* picture, const std::filesystem::path& file) {
  bool saved = true;
  const double png = BestSeconds([&] { saved = SaveTestPng(picture, file.string()) && saved; }, 5);
  const std::vector<unsigned char> rows = FilteredPngRows(picture);
  std::vector<unsigned char> deflated(compressBound(rows.size()));
  const double zlibTime = BestSeconds([&] {
    uLongf length = deflated.size();
    compress2(deflated.data(), &length, rows.data(), rows.size(), 1);
  }, 5);
  ReportFigure(std::string(what) + " PNG / compress2", png / zlibTime, GoalAtMost(2),
               "%s %dx%d: SaveTestPng %.1f ms (%ju bytes), zlib compress2 level 1 %.1f ms, ratio %.2f", what,
               picture->GetBw(), picture->GetBh(), png * 1e3, std::uintmax_t(std::filesystem::file_size(file)),
               zlibTime * 1e3, png / zlibTime);
  return saved;
}

}  // namespace

int main() {
  cinema_test::Host::Reset();
  cinema_test::Host::SetPluginPath(KESTROVE_PLUGIN_ROOT);
  const std::filesystem::path folder = report_test::OutputFolder() / "report_selftest_png_bench";
  std::filesystem::create_directories(folder);

  RbSceneData scene = report_test::DemoScene();
  RbReport report = MakeDemoReport(scene);
  const RbFrameState none = [](int, int) { return 0; };
  const std::vector<RbPage> pages = LayoutPages(report, scene, none);
  const RbSheet sheet = LayoutSheet(report, scene, none);
  if (pages.size() < 2) return ReportFailure("the demo report has fewer than two pages");

  RbCanvas page;
  if (!page.BeginDraw(1120, 1584)) return ReportFailure("no page canvas");
  page.DrawPage(pages[1].ops, 0, 0, 1120 / 595.276, {});
  page.EndDraw();

  RbRenderCache cache;
  RbIdleEditorHost host;
  RbEditor editor;
  editor.Bind(&report, &scene, &cache, &host);
  editor.pages = &pages;
  editor.sheet = &sheet;
  RbCanvas canvas;
  if (!canvas.BeginDraw(1332, 1212)) return ReportFailure("no editor canvas");
  editor.Paint(canvas, 1332, 1212, 1.0);
  canvas.EndDraw();

  if (!Measure("page", page.Bitmap(), folder / "page2@2x.png") ||
      !Measure("editor", canvas.Bitmap(), folder / "editor.png"))
    return ReportFailure("a picture was not saved");
  return FigureExitStatus();
}
