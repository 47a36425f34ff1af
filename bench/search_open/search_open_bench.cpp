// search_open_bench: what opening the Projector Search dialog costs above loading its catalogue. On a
// large sample catalogue (--scale, default 5,000 models) installed as a release installs it (packed
// and enciphered, with its manifest), one opening (layout, finding and checking the file, the private
// snapshot's load, the manifest, the controls and the first search on the empty query) is timed
// against the fastest ProjectorDatabase::Load of the same catalogue: of the installed file, whose
// deciphered image stays in the process's image cache (the module's start-up fills it) so that it
// is read from memory, and of the plain file, read through SQLite's file access. All in the same
// run, taking turns, each the best of --runs. Goal: a ratio of at most 1.2.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_catalogue.h"
#include "bench_options.h"
#include "best_time.h"
#include "catalog/projector_search_command.h"
#include "catalogue/catalogue_handle.h"
#include "catalogue/catalogue_connection.h"
#include "catalogue/catalogue_key_source.h"
#include "catalogue/projector_database.h"
#include "catalogue_file_forms.h"
#include "catalogue_key_file.h"
#include "figure_report.h"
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
  // The plain catalogue beside the plugin root's folders, its packed and enciphered form installed.
  const std::filesystem::path root = MakeRunFolder("search_open_bench");
  const std::filesystem::path plain = root / "projectors.plain.db";
  const std::filesystem::path file = root / vellum_core::kInstalledCatalogueRelativePath;
  const std::filesystem::path keyFile = root / "catalogue.key";
  std::filesystem::create_directories(file.parent_path());
  vellum_core::CatalogueKeyMaterial keys;
  std::string error;
  if (!catalogue_maker::LoadOrCreateKeyFile(keyFile, true, keys, &error) ||
      !catalogue_maker::WriteSampleCatalogue(plain, catalogue_maker::ScaledCatalogueOptions(scale), &error) ||
      !catalogue_maker::WriteCatalogueFile(plain, catalogue_maker::CatalogueFileForm::PackedEnciphered, &keys, file,
                                           &error) ||
      !catalogue_maker::WriteCatalogueManifest(file.parent_path() / "projectors.manifest", plain, file, "2025.1", true,
                                               &error)) {
    std::filesystem::remove_all(root);
    return ReportFailure(error);
  }
  setenv(vellum_core::kCatalogueKeyFileVariable, keyFile.c_str(), 1);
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
  // As at the module's start-up: the installed catalogue's first load deciphers it into the cache.
  loadOnce();
  const auto openOnce = [&] {
    failed = !dialog.Open(DLG_TYPE_ASYNC, kProjectorSearchCommandId, -1, -1, 1240, 860) || failed;
    results = dialog.search->results.size();
  };
  size_t plainProjectors = 0;
  const auto loadPlainOnce = [&] {
    vellum_core::ProjectorDatabase database(plain);
    failed = !database.Load() || failed;
    plainProjectors = database.GetProjectors().size();
  };
  // They take turns, so a busy spell of the machine meets all alike; the best of each counts. The
  // files were just written, so every load reads them from the page cache.
  double load = 1e30, open = 1e30, plainLoad = 1e30;
  const uint64_t decryptionsBefore = vellum_core::CatalogueDecryptionCount();
  for (int run = 0; run < runs; ++run) {
    open = std::min(open, BestSeconds(openOnce, 1));
    dialog.Close();
    load = std::min(load, BestSeconds(loadOnce, 1));
    plainLoad = std::min(plainLoad, BestSeconds(loadPlainOnce, 1));
  }
  const uint64_t decryptions = vellum_core::CatalogueDecryptionCount() - decryptionsBefore;
  failed = failed || !dialog.databaseLoaded || dialog.databaseVersion != "2025.1" || results != projectors ||
           plainProjectors != projectors;

  held.reset();
  vellum_core::SetPluginRootFolder("");
  cinema_test::Host::Reset();
  std::filesystem::remove_all(root);
  if (failed) return ReportFailure("the catalogue did not load or the first search missed models");
  // Both read the deciphered image from the cache, or the reference would not be the fastest load.
  if (decryptions != 0)
    return ReportFailure("the installed catalogue was deciphered " + std::to_string(decryptions) +
                         " times during the timed runs");
  const double fastest = std::min(load, plainLoad);
  const double ratio = open / fastest;
  std::printf("catalogue: %zu projectors, %zu first results\n", projectors, results);
  std::printf("ProjectorDatabase::Load of the installed packed, enciphered file: %.1f ms (best of %d)\n",
              load * 1000, runs);
  std::printf("ProjectorDatabase::Load of the plain file of the same catalogue: %.1f ms (best of %d)\n",
              plainLoad * 1000, runs);
  std::printf("opening the search dialog to its first results: %.1f ms (best of %d)\n", open * 1000, runs);
  ReportFigure("opening / fastest load", ratio, GoalAtMost(kGoalRatio), "ratio opening/fastest load: %.2f", ratio);
  return FigureExitStatus();
}
