// search_bench: the catalogue search on a large catalogue (--scale, default 5000 models), in one run.
// (1) RunSearch per keystroke while typing three queries, against one full memmem pass of the typed
//     text over each model's joined lower-cased model, brand, series, lens and accessory texts
//     (prepared before timing). Goal: a ratio of at most 5.
// (2) RebuildGrouping of every model grouped by Brand, Brightness band and Resolution, sorted by
//     Lumens and by Lenses, against the same keys computed once per model and one std::sort.
//     Goal: a ratio of at most 2.
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "figure_report.h"
#include "sample_catalogue.h"
#include "search/display_names.h"
#include "search/search_run.h"
#include "search/search_texts.h"
#include "search/property_rows.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace vellum_core;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Every model's lower-cased texts joined: label, ref, 3D model, brand, series, every lens (name, ref,
// 3D model) and every accessory of the model and of its lens pairs.
std::vector<std::string> JoinedTexts(const ProjectorDatabase& db) {
  std::vector<std::string> joined;
  for (const ProjectorRecord& m : db.GetProjectors()) {
    std::string text = m.Label + "\n" + m.Ref + "\n" + m.Model3DName;
    if (const LookupItem* brand = db.FindBrand(m.IdBrand)) text += "\n" + brand->Label;
    if (const SeriesItem* series = db.FindSeries(m.IdSerie)) text += "\n" + series->Label;
    const auto addAccessory = [&](int32_t id) {
      if (const AccessoryRecord* a = db.FindAccessory(id)) text += "\n" + a->Label + "\n" + a->Ref + "\n" + a->Model3DName;
    };
    for (const ProjectorAccessoryRecord* row : db.GetProjectorAccessories(m.IdProjector)) addAccessory(row->IdAccessory);
    for (const LensRecord* lens : db.GetLensesForProjector(m.IdProjector)) {
      text += "\n" + lens->Label + "\n" + lens->Ref + "\n" + lens->Model3DName;
      for (const RelationAccessoryRecord* row : db.GetRelationAccessories(m.IdProjector, lens->IdLens)) {
        addAccessory(row->IdAccessory);
      }
    }
    joined.push_back(LowerAscii(text));
  }
  return joined;
}

// One full pass: every occurrence is counted, so every byte is read.
size_t MemmemPass(const std::vector<std::string>& texts, const std::string& needle) {
  size_t hits = 0;
  for (const std::string& text : texts) {
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
      const void* found = memmem(at, static_cast<size_t>(end - at), needle.data(), needle.size());
      if (found == nullptr) break;
      ++hits;
      at = static_cast<const char*>(found) + 1;
    }
  }
  return hits;
}

// The floor of the grouping: the level keys and the sort key computed once per model, one sort.
double GroupingFloor(SearchState& state, SpecRowId sortId) {
  struct Keyed {
    std::string brand;
    double band;
    double resolution;
    double sort;
    std::string name;
  };
  const auto start = Clock::now();
  std::vector<Keyed> keyed;
  keyed.reserve(state.results.size());
  for (const ProjectorRecord* m : state.results) {
    keyed.push_back(Keyed{SpecRowText(state.catalogue, *m, kSpecRowBrand), static_cast<double>(BrightnessBand(m->LumensNormalISO).order),
                          -SpecRowValue(state.catalogue, *m, kSpecRowResolution),
                          -SpecRowValue(state.catalogue, *m, sortId), ProjectorDisplayName(*m)});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return std::tie(a.brand, a.band, a.resolution, a.sort, a.name) < std::tie(b.brand, b.band, b.resolution, b.sort, b.name);
  });
  const double seconds = Seconds(Clock::now() - start);
  if (keyed.empty()) std::printf("no models\n");
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 5000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--scale" && i + 1 < argc) scale = std::atoi(argv[++i]);
  }
  char folderTemplate[] = "/tmp/search_bench_XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return ReportFailure("cannot make a temporary folder");
  const std::filesystem::path folder = folderTemplate;
  const std::filesystem::path path = folder / "projectors.db";
  std::string error;
  if (!catalogue_maker::WriteSampleCatalogue(path, catalogue_maker::ScaledCatalogueOptions(scale), &error)) {
    return ReportFailure("cannot write the catalogue: " + error);
  }
  ProjectorDatabase db(path);
  if (!db.Load()) return ReportFailure("cannot load the catalogue");
  double topLumens = 0;
  for (const ProjectorRecord& m : db.GetProjectors()) topLumens = std::max(topLumens, m.LumensNormalISO);
  const int32_t maxLumens = static_cast<int32_t>(5000 * std::ceil(std::max(5000.0, topLumens) / 5000));

  SearchState state(db, maxLumens);
  FillBrandCombobox(state);
  SetLumensControls(state, 0, maxLumens);
  RunSearch(state, "");  // the dialog's first run when it opens
  const auto coldStart = Clock::now();
  RunSearch(state, "qqqq");  // the first walk over lenses and accessories fills the memos
  const double cold = Seconds(Clock::now() - coldStart);
  const std::vector<std::string> joined = JoinedTexts(db);

  std::printf("search_bench: %zu models\n", db.GetProjectors().size());
  const char* const typed[] = {"ultra short", "lumens>12000 throw<0.4 weight<40", "qqqq"};
  double searchTotal = 0, floorTotal = 0;
  int keystrokes = 0;
  size_t hits = 0;
  for (const char* text : typed) {
    const std::string full = text;
    double searchText = 0, floorText = 0;
    for (size_t n = 1; n <= full.size(); ++n) {
      const std::string prefix = full.substr(0, n);
      auto start = Clock::now();
      RunSearch(state, prefix);
      searchText += Seconds(Clock::now() - start);
      start = Clock::now();
      hits += MemmemPass(joined, prefix);
      floorText += Seconds(Clock::now() - start);
      ++keystrokes;
    }
    std::printf("  typing \"%s\": %.2f ms per keystroke (floor %.3f ms), %zu results at the end\n", text,
                searchText * 1000 / full.size(), floorText * 1000 / full.size(), state.results.size());
    searchTotal += searchText;
    floorTotal += floorText;
  }
  std::printf("  first lens and accessory walk (memos cold): %.2f ms\n", cold * 1000);
  ReportFigure("RunSearch per keystroke / memmem", searchTotal / floorTotal, GoalAtMost(5),
               "(1) RunSearch per keystroke: mean %.2f ms over %d keystrokes; ratio %.2f against the memmem floor%s",
               searchTotal * 1000 / keystrokes, keystrokes, searchTotal / floorTotal, hits == 0 ? " " : "");

  RunSearch(state, "");
  state.groupLevels = {kSpecRowBrand, kSpecRowBrightnessBand, kSpecRowResolution};
  for (SpecRowId sortId : {kSpecRowLumens, static_cast<SpecRowId>(23)}) {
    state.sortRowId = sortId;
    RebuildGrouping(state, false);  // warm
    std::vector<double> grouping, floor;
    for (int run = 0; run < 5; ++run) {
      const auto start = Clock::now();
      RebuildGrouping(state, false);
      grouping.push_back(Seconds(Clock::now() - start));
      floor.push_back(GroupingFloor(state, sortId));
    }
    ReportFigure(std::string("grouping sorted by ") + GetSpecRow(sortId).label + " / floor",
                 Median(grouping) / Median(floor), GoalAtMost(2),
                 "(2) RebuildGrouping of %zu results by Brand, Brightness band, Resolution, sorted by %s: %.2f ms, "
                 "floor %.2f ms, ratio %.2f",
                 state.results.size(), GetSpecRow(sortId).label, Median(grouping) * 1000, Median(floor) * 1000,
                 Median(grouping) / Median(floor));
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return FigureExitStatus();
}
