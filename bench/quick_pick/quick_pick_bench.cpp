// Quick pick speed. Every keystroke in the quick pick re-filters the whole catalogue, so it must stay
// far inside a frame. On a large catalogue (--scale, default 5,000 models) each keystroke of three
// queries is timed through the dialog (the edit's text, Command 1000: filter, entries, tree view
// refresh, status line), against one memmem pass of that keystroke's terms over the rows' prepared
// keys. Goal: a ratio of at most 3; also printed as a fraction of a 16 ms frame.
#include <string.h>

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
#include "ui/search/quick_pick_dialog.h"

using namespace cinema;

namespace {

constexpr double kFrameSeconds = 0.016;
constexpr double kGoalRatio = 3.0;

// One pass of every term over every key; the count keeps the pass from being optimised away.
size_t MemmemPass(const std::vector<CatalogRow>& rows, const std::vector<std::string>& terms) {
  size_t passing = 0;
  for (const CatalogRow& row : rows) {
    bool all = true;
    for (const std::string& term : terms) {
      if (!memmem(row.searchKey.data(), row.searchKey.size(), term.data(), term.size())) {
        all = false;
        break;
      }
    }
    passing += all ? 1 : 0;
  }
  return passing;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 5000;
  int repeats = 20;
  if (!ParseIntOptions(argc, argv, "quick_pick_bench",
                       {{"--scale", "PROJECTORS", 1, &scale}, {"--repeats", "N", 1, &repeats}}))
    return 2;
  const std::filesystem::path root =
      WriteCatalogueRoot("quick_pick_bench", catalogue_maker::ScaledCatalogueOptions(scale));
  if (root.empty()) return ReportFailure("the catalogue was not written");
  cinema_test::Host::Reset();
  vellum_core::SetPluginRootFolder(root.string());

  ProjectorCatalogDialog dialog;
  if (!dialog.Open(DLG_TYPE_ASYNC, 1068745, -1, -1, 380, 460)) return ReportFailure("the dialog did not open");
  std::printf("quick pick over %zu rows\n", dialog.rows.size());

  const BaseContainer action(BFM_ACTION);
  for (const std::string query : {"brightmoor arena 2", "st1", "zzzz"}) {
    std::vector<std::string> prefixes;
    for (size_t n = 1; n <= query.size(); ++n) prefixes.push_back(query.substr(0, n));
    size_t sink = 0;
    const double typing = BestSeconds(
        [&] {
          for (const std::string& prefix : prefixes) {
            dialog.SetString(kQuickPickQueryId, String(prefix));
            dialog.Command(kQuickPickQueryId, action);
          }
          dialog.SetString(kQuickPickQueryId, String(""));
          dialog.Command(kQuickPickQueryId, action);
        },
        repeats);
    std::vector<std::vector<std::string>> termsOf;
    for (const std::string& prefix : prefixes) termsOf.push_back(TokenizeCatalogQuery(prefix));
    termsOf.push_back({});
    const double floor = BestSeconds(
        [&] {
          for (const auto& terms : termsOf) sink += MemmemPass(dialog.rows, terms);
        },
        repeats);
    const double perKey = typing / static_cast<double>(termsOf.size());
    const double ratio = floor > 0 ? typing / floor : 0;
    ReportFigure("\"" + query + "\" keystroke / memmem", ratio, GoalAtMost(kGoalRatio),
                 "%-22s %2zu keys: %8.1f us/key (%.4f of a 16 ms frame), memmem %8.1f us/key, ratio %.2f",
                 ("\"" + query + "\"").c_str(), termsOf.size(), perKey * 1e6, perKey / kFrameSeconds,
                 floor / termsOf.size() * 1e6, ratio);
    if (sink == static_cast<size_t>(-1)) std::printf("\n");
  }
  dialog.Close();
  vellum_core::SetPluginRootFolder("");
  cinema_test::Host::Reset();
  std::filesystem::remove_all(root);
  return FigureExitStatus();
}
