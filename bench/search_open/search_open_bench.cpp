// search_open_bench: what opening the Projector Search dialog costs above loading its catalogue. On a
// large sample catalogue (--scale, default 5,000 models) at the installed place, one opening (layout,
// finding and checking the file, the private snapshot's load, the manifest, the controls and the
// first search on the empty query) is timed against ProjectorDatabase::Load of the same file, both
// in the same run, taking turns, and each the best of --runs. Goal: a ratio of at most 1.2.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_catalogue.h"
#include "bench_options.h"
#include "best_time.h"
#include "catalog/projector_search_command.h"
#include "catalogue/catalogue_handle.h"
#include "catalogue/projector_database.h"
#include "host_control.h"
#include "manifest_writer.h"
#include "sample_catalogue.h"
#include "ui/search/search_dialog.h"

using namespace cinema;

namespace {

constexpr double kGoalRatio = 1.2;

}  // namespace

int main(int argc, char** argv) {
  int scale = 5000;
  int runs = 7;
  if (!ParseIntOptions(argc, argv, "search_open_bench",
                       {{"--scale", "PROJECTORS", 1, &scale}, {"--runs", "N", 1, &runs}}))
    return 2;
  const std::filesystem::path root =
      WriteCatalogueRoot("search_open_bench", catalogue_maker::ScaledCatalogueOptions(scale));
  if (root.empty()) return 1;
  const std::filesystem::path file = root / vellum_core::kInstalledCatalogueRelativePath;
  std::string error;
  if (!catalogue_maker::WriteCatalogueManifest(file.parent_path() / "projectors.manifest", file, file, "2025.1", false,
                                               &error)) {
    std::fprintf(stderr, "search_open_bench: %s\n", error.c_str());
    std::filesystem::remove_all(root);
    return 1;
  }
  cinema_test::Host::Reset();
  vellum_core::SetPluginRootFolder(root.string());

  ProjectorSearchDialog dialog;
  size_t projectors = 0, results = 0;
  bool failed = false;
  // Like the dialog, the reference keeps its snapshot until the next load replaces it, so both
  // release their previous snapshot inside the timing and hold one while the other runs.
  std::unique_ptr<vellum_core::ProjectorDatabase> held;
  const auto loadOnce = [&] {
    held.reset();
    held = std::make_unique<vellum_core::ProjectorDatabase>(file);
    failed = !held->Load() || failed;
    projectors = held->GetProjectors().size();
  };
  const auto openOnce = [&] {
    failed = !dialog.Open(DLG_TYPE_ASYNC, kProjectorSearchCommandId, -1, -1, 1240, 860) || failed;
    results = dialog.search->results.size();
  };
  // The two take turns, so a busy spell of the machine meets both alike; the best of each counts.
  // The file was just written, so both read it from the page cache.
  double load = 1e30, open = 1e30;
  for (int run = 0; run < runs; ++run) {
    open = std::min(open, BestSeconds(openOnce, 1));
    dialog.Close();
    load = std::min(load, BestSeconds(loadOnce, 1));
  }
  failed = failed || !dialog.databaseLoaded || dialog.databaseVersion != "2025.1" || results != projectors;

  held.reset();
  vellum_core::SetPluginRootFolder("");
  cinema_test::Host::Reset();
  std::filesystem::remove_all(root);
  if (failed) {
    std::fprintf(stderr, "search_open_bench: the catalogue did not load or the first search missed models\n");
    return 1;
  }
  const double ratio = open / load;
  const bool met = ratio <= kGoalRatio;
  std::printf("catalogue: %zu projectors, %zu first results\n", projectors, results);
  std::printf("ProjectorDatabase::Load: %.1f ms (best of %d)\n", load * 1000, runs);
  std::printf("opening the search dialog to its first results: %.1f ms (best of %d)\n", open * 1000, runs);
  std::printf("ratio opening/load: %.2f (goal <= %.1f)%s\n", ratio, kGoalRatio, met ? "" : "  MISSED");
  return met ? 0 : 1;
}
