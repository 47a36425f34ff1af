// Search dialog typing speed. Every keystroke in the query field runs the search and hands the
// outcome to the panels, which repaint. On a large catalogue (--scale, default 5,000 models) in a
// 1240 x 860 dialog, each keystroke of three queries, then backspacing to empty, is timed from the
// edit of the query field through the search run, the hand-overs and a record-only paint of every
// panel that asked to redraw. Figure: the slowest keystroke as a fraction of a 16 ms frame (goal
// <= 0.5), the mean beside it. Then the same keystrokes painted with pixels, as a ratio to an empty
// pixel paint of the same panels at the same sizes, and the results tree's paint with all 5,000
// models against the same tree cut to 48 rows (goal <= 1.2: only the visible rows are drawn).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_catalogue.h"
#include "bench_options.h"
#include "best_time.h"
#include "catalogue/catalogue_handle.h"
#include "figure_report.h"
#include "host_control.h"
#include "sample_catalogue.h"
#include "ui/search/search_dialog.h"

using namespace cinema;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameSeconds = 0.016;
constexpr double kGoalFrameFraction = 0.5;
constexpr double kGoalTreeRatio = 1.2;
constexpr Int32 kSearchPluginId = 1069548;

// A panel of the same size that draws nothing: what the canvas alone costs.
class EmptyArea : public GeUserArea {
 public:
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {}
};

std::vector<SearchPanelArea*> Panels(ProjectorSearchDialog& dialog) {
  return {&dialog.headerArea,     &dialog.chipsArea,    &dialog.tabBarArea,   &dialog.groupByArea,
          &dialog.resultsArea,    &dialog.sheetTitleArea, &dialog.sheetArea,  &dialog.lensListArea,
          &dialog.compareBarArea, &dialog.compareTableArea, &dialog.toolButtons, &dialog.actionButtons};
}

// The query texts the keystrokes leave in the field: each query typed key by key (starting from the
// previous one cleared), then backspaced to empty.
std::vector<std::string> KeystrokeTexts() {
  std::vector<std::string> texts;
  for (const std::string query : {"ultra short", "lumens>12000 throw<0.4 weight<40", "qqqq"}) {
    for (size_t n = 1; n <= query.size(); ++n) texts.push_back(query.substr(0, n));
    for (size_t n = query.size(); n-- > 0;) texts.push_back(query.substr(0, n));
  }
  return texts;
}

struct Keystroke {
  double seconds = 0;       // edit, run, hand-overs, paints
  double paintSeconds = 0;  // the paints alone
  double emptySeconds = 0;  // empty pixel paints of the panels that were painted
};

// One keystroke: the edit, the panels that asked to redraw painted (pixels or record-only).
Keystroke TimeKeystroke(ProjectorSearchDialog& dialog, const std::string& text, bool pixels) {
  const std::vector<SearchPanelArea*> panels = Panels(dialog);
  std::vector<int> before;
  for (SearchPanelArea* panel : panels) before.push_back(cinema_test::UserAreas::RedrawRequests(*panel));
  cinema_test::UserAreaHost::SetRecordOnly(!pixels);
  const BaseContainer action(BFM_ACTION);
  const auto start = Clock::now();
  dialog.SetString(kSearchQueryId, String(text));
  dialog.Command(kSearchQueryId, action);
  std::vector<SearchPanelArea*> painted;
  const auto paintStart = Clock::now();
  for (size_t i = 0; i < panels.size(); ++i) {
    if (cinema_test::UserAreas::RedrawRequests(*panels[i]) != before[i]) {
      cinema_test::UserAreas::Paint(*panels[i]);
      painted.push_back(panels[i]);
    }
  }
  Keystroke result;
  const auto end = Clock::now();
  result.seconds = std::chrono::duration<double>(end - start).count();
  result.paintSeconds = std::chrono::duration<double>(end - paintStart).count();
  if (pixels) {
    const auto emptyStart = Clock::now();
    for (SearchPanelArea* panel : painted) {
      EmptyArea empty;
      cinema_test::UserAreas::SetSize(empty, panel->GetWidth(), panel->GetHeight());
      cinema_test::UserAreas::Paint(empty);
    }
    result.emptySeconds = std::chrono::duration<double>(Clock::now() - emptyStart).count();
  }
  cinema_test::UserAreaHost::SetRecordOnly(false);
  return result;
}

// The best time of each keystroke over `repeats` runs of the whole sequence.
std::vector<Keystroke> TimeTyping(ProjectorSearchDialog& dialog, const std::vector<std::string>& texts, bool pixels,
                                  int repeats) {
  std::vector<Keystroke> best(texts.size());
  for (int r = 0; r < repeats; ++r) {
    for (size_t i = 0; i < texts.size(); ++i) {
      const Keystroke k = TimeKeystroke(dialog, texts[i], pixels);
      if (r == 0 || k.seconds < best[i].seconds) {
        best[i].seconds = k.seconds;
        best[i].paintSeconds = k.paintSeconds;
      }
      if (r == 0 || k.emptySeconds < best[i].emptySeconds) best[i].emptySeconds = k.emptySeconds;
    }
  }
  return best;
}

// The best time of one results-tree paint with the whole catalogue listed, and with the same tree cut
// to its first `fewRows` rows: the same rows show, so the ratio is what the rows out of view cost.
void TreePaintSeconds(ProjectorSearchDialog& dialog, bool pixels, int repeats, size_t fewRows, double& all,
                      double& few) {
  dialog.SetString(kSearchQueryId, String(""));
  dialog.Command(kSearchQueryId, BaseContainer(BFM_ACTION));
  cinema_test::UserAreaHost::SetRecordOnly(!pixels);
  ResultsTreeArea& tree = dialog.resultsArea;
  std::vector<vellum_core::ResultTreeRow> allRows = tree.rows;
  std::vector<vellum_core::ResultTreeRow> fewRowsList(allRows.begin(),
                                                      allRows.begin() + std::min(fewRows, allRows.size()));
  all = few = 0;
  // Alternating, so a busy machine weighs on both alike; the lists are swapped in, not copied.
  for (int r = 0; r < repeats; ++r) {
    for (const bool cut : {false, true}) {
      tree.rows.swap(cut ? fewRowsList : allRows);
      const auto start = Clock::now();
      cinema_test::UserAreas::Paint(tree);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      tree.rows.swap(cut ? fewRowsList : allRows);
      double& best = cut ? few : all;
      if (r == 0 || seconds < best) best = seconds;
    }
  }
  cinema_test::UserAreaHost::SetRecordOnly(false);
}

bool OpenOn(ProjectorSearchDialog& dialog, const std::filesystem::path& root) {
  vellum_core::SetPluginRootFolder(root.string());
  if (!dialog.Open(DLG_TYPE_ASYNC, kSearchPluginId, -1, -1, 1240, 860) || !dialog.databaseLoaded) {
    ReportFailure("the dialog did not open on " + root.string());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 5000;
  int repeats = 5;
  if (!ParseIntOptions(argc, argv, "search_typing_bench",
                       {{"--scale", "PROJECTORS", 1, &scale}, {"--repeats", "N", 1, &repeats}}))
    return 2;
  const std::filesystem::path large =
      WriteCatalogueRoot("search_typing_bench", catalogue_maker::ScaledCatalogueOptions(scale));
  if (large.empty()) return ReportFailure("the catalogue was not written");
  cinema_test::Host::Reset();
  cinema_test::Fonts::SetMode(cinema_test::FontMode::Normal);

  ProjectorSearchDialog dialog;
  if (!OpenOn(dialog, large)) return 1;
  std::printf("search dialog over %zu models (lumens top %d), 1240 x 860\n", dialog.search->results.size(),
              dialog.search->maxLumens);

  const std::vector<std::string> texts = KeystrokeTexts();
  const std::vector<Keystroke> record = TimeTyping(dialog, texts, false, repeats);
  const std::vector<Keystroke> pixels = TimeTyping(dialog, texts, true, repeats);

  double slowest = 0, sum = 0;
  size_t slowestAt = 0;
  double pixelSum = 0, emptySum = 0, worstRatio = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    sum += record[i].seconds;
    if (record[i].seconds > slowest) {
      slowest = record[i].seconds;
      slowestAt = i;
    }
    pixelSum += pixels[i].seconds;
    emptySum += pixels[i].emptySeconds;
    if (pixels[i].emptySeconds > 0) worstRatio = std::max(worstRatio, pixels[i].seconds / pixels[i].emptySeconds);
  }
  const double mean = sum / static_cast<double>(texts.size());
  ReportFigure("slowest keystroke / 16 ms", slowest / kFrameSeconds, GoalAtMost(kGoalFrameFraction),
               "%zu keystrokes, record-only paint: mean %.3f ms = %.3f of a frame, slowest %.3f ms (\"%s\") = %.3f of "
               "a 16 ms frame",
               texts.size(), mean * 1e3, mean / kFrameSeconds, slowest * 1e3, texts[slowestAt].c_str(),
               slowest / kFrameSeconds);
  // The search run alone for the slowest keystroke's text (from the text before it).
  double run = 0;
  for (int r = 0; r < repeats; ++r) {
    vellum_core::RunSearch(*dialog.search, slowestAt > 0 ? texts[slowestAt - 1] : std::string());
    const auto start = Clock::now();
    vellum_core::RunSearch(*dialog.search, texts[slowestAt]);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (r == 0 || seconds < run) run = seconds;
  }
  std::printf("slowest keystroke: search run and hand-overs %.3f ms (of which the search run %.3f ms), paints %.3f ms\n",
              (slowest - record[slowestAt].paintSeconds) * 1e3, run * 1e3, record[slowestAt].paintSeconds * 1e3);
  std::printf("with pixels: mean %.3f ms per keystroke, %.2f x an empty pixel paint of the same panels (%.3f ms); "
              "worst keystroke %.2f x\n",
              pixelSum / texts.size() * 1e3, emptySum > 0 ? pixelSum / emptySum : 0.0, emptySum / texts.size() * 1e3,
              worstRatio);

  double treeAll = 0, treeFew = 0, treeAllRecord = 0, treeFewRecord = 0;
  TreePaintSeconds(dialog, true, repeats * 10, 48, treeAll, treeFew);
  TreePaintSeconds(dialog, false, repeats * 10, 48, treeAllRecord, treeFewRecord);
  const double treeRatio = treeFew > 0 ? treeAll / treeFew : 0;
  const double treeRecordRatio = treeFewRecord > 0 ? treeAllRecord / treeFewRecord : 0;
  ReportFigure("results tree paint, all / 48 rows, pixels", treeRatio, GoalAtMost(kGoalTreeRatio),
               "results tree paint, %zu rows against the first 48 (the same rows in view), pixels: %.3f / %.3f ms = "
               "%.2f x",
               dialog.resultsArea.rows.size(), treeAll * 1e3, treeFew * 1e3, treeRatio);
  ReportFigure("results tree paint, all / 48 rows, record-only", treeRecordRatio, GoalAtMost(kGoalTreeRatio),
               "results tree paint, %zu rows against the first 48, record-only: %.3f / %.3f ms = %.2f x",
               dialog.resultsArea.rows.size(), treeAllRecord * 1e3, treeFewRecord * 1e3, treeRecordRatio);

  dialog.Close();
  vellum_core::SetPluginRootFolder("");
  cinema_test::Host::Reset();
  std::filesystem::remove_all(large);
  return FigureExitStatus();
}
