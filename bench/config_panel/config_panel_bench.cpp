// Configuration panel speed. The panel repaints whenever the selection or a value changes and
// rebuilds its lists on every brand pick, so both must fit well inside a frame. Measured record-only
// (display lists with measured texts, no pixels) on a large catalogue (--scale, default 5,000
// models) and printed as fractions of a 16 ms frame:
// - a full repaint of every area of the panel bound to a projector of the largest brand, the series
//   list on "All" (goal 0.1);
// - a brand change through the brand combobox: the list rebuild over every catalogue model, the
//   model and series orderings, the card, the relayout and the repaint of what asked (goal 0.25).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_catalogue.h"
#include "bench_options.h"
#include "best_time.h"
#include "catalogue/catalogue_handle.h"
#include "catalogue/lens_prefetch.h"
#include "catalogue/projector_database.h"
#include "dialog_control.h"
#include "figure_report.h"
#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "sample_catalogue.h"
#include "ui/panel/config_panel.h"

using namespace cinema;
using cinema_test::Dialogs;
using cinema_test::Host;
using cinema_test::UserAreaHost;
using cinema_test::UserAreas;

namespace {

constexpr double kFrameSeconds = 0.016;

void PrintFraction(const char* what, double seconds, double goal) {
  const double fraction = seconds / kFrameSeconds;
  ReportFigure(what, fraction, GoalAtMost(goal), "%-62s %8.1f us = %.4f of a 16 ms frame", what, seconds * 1e6,
               fraction);
}

// Every user area the panel has attached: header, card, both lists, the Show-all eye and the rows' eyes.
std::vector<GeUserArea*> PanelAreas(ProjectorConfigDialog& panel) {
  std::vector<GeUserArea*> areas = {&panel.headerArea, &panel.specCard, &panel.seriesList, &panel.modelList,
                                    &panel.showAllEye};
  for (const auto& eye : panel.eyeAreas) areas.push_back(eye.get());
  areas.erase(std::remove_if(areas.begin(), areas.end(), [](GeUserArea* a) { return a->GetDialog() == nullptr; }),
              areas.end());
  return areas;
}

int Fail(const std::string& why) { return ReportFailure(why); }

}  // namespace

int main(int argc, char** argv) {
  int scale = 5000;
  int rounds = 200;
  if (!ParseIntOptions(argc, argv, "config_panel_bench",
                       {{"--scale", "PROJECTORS", 1, &scale}, {"--rounds", "N", 3, &rounds}}))
    return 2;

  const std::filesystem::path root =
      WriteCatalogueRoot("config_panel_bench", catalogue_maker::ScaledCatalogueOptions(scale));
  if (root.empty()) return Fail("the catalogue was not written");
  Host::Reset();
  Host::SetPluginPath(KESTROVE_SOURCE_DIR);  // res/fonts
  if (!RegisterProjectorGenerator()) return Fail("registration failed");
  vellum_core::SetPluginRootFolder(root.string());
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = vellum_core::GetDatabase();
  if (!db) return Fail("catalogue did not load");

  // The two largest brands, and a model of the largest.
  std::map<Int32, std::vector<Int32>> byBrand;
  for (const vellum_core::ProjectorRecord& p : db->GetProjectors()) byBrand[p.IdBrand].push_back(p.IdProjector);
  std::vector<std::pair<size_t, Int32>> sizes;
  for (const auto& [brand, models] : byBrand) sizes.push_back({models.size(), brand});
  std::sort(sizes.rbegin(), sizes.rend());
  if (sizes.size() < 2) return Fail("the catalogue has fewer than two brands");
  const Int32 largest = sizes[0].second, second = sizes[1].second;

  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  BaseObject* op = BaseObject::Alloc(kProjectorId);
  op->SetName(String("Stage left"));
  op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  op->GetDataInstance()->SetInt32(PROJECTOR_BRAND_FILTER, largest);
  op->GetDataInstance()->SetInt32(PROJECTOR_CATALOGUE_ID, byBrand[largest].front());
  doc->InsertObject(op);
  doc->SetActiveObject(op, SELECTION_NEW);

  ProjectorConfigDialog& panel = ConfigPanel();
  if (!OpenConfigPanel(op)) return Fail("the panel did not open");
  Dialogs::Resize(panel, 460, 640);
  BaseContainer all(BFM_ACTION);
  all.SetInt32(kPanelActionKey, kSeriesRowAction);
  all.SetInt32(kPanelValueKey, 0);
  panel.Command(kPanelSeriesList, all);
  Host::Pump();
  if (panel.listData.seriesRows.empty() || panel.listData.selectedSeries != 0 ||
      panel.listData.VisibleModels().size() != byBrand[largest].size())
    return Fail("the largest brand's lists are not on \"All\"");
  std::printf("catalogue: %zu models, %zu brands; largest brand %zu models in %d series\n", db->GetProjectors().size(),
              byBrand.size(), sizes[0].first, panel.listData.SeriesCount());

  UserAreaHost::SetRecordOnly(true);
  std::printf("record-only (display lists and text measures, no pixels):\n");
  const std::vector<GeUserArea*> areas = PanelAreas(panel);
  PrintFraction("full repaint, largest brand on \"All\"", MedianSeconds(rounds, [&](int) {
                  for (GeUserArea* area : areas) UserAreas::Paint(*area);
                }), 0.1);
  // Each round changes the brand, alternating between the two largest.
  PrintFraction("brand change: rebuild, sorts, card, relayout, repaint", MedianSeconds(rounds, [&](int round) {
                  Dialogs::Choose(panel, kPanelBrand, round % 2 == 0 ? second : largest);
                  Host::Pump();
                }), 0.25);
  const Int32 last = rounds % 2 == 1 ? second : largest;  // the brand of the last round
  if (panel.pending.Int(kPendingBrandKey) != last || panel.listData.models.size() != byBrand[last].size())
    return Fail("the brand change did not rebuild the lists");
  if (Host::CountOf("gadgetError") != 0) return Fail("the gadget tree reported errors");

  panel.Close();
  panel.BindProjector(nullptr);
  vellum_core::StopLensPrefetch();
  vellum_core::SetPluginRootFolder("");
  Host::Reset();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return FigureExitStatus();
}
