// Projector Manager speed. The manager refreshes on every scene change (at most once per 140 ms
// tick) and after every action, and a toggle drag over rows posts one step per row crossed, so both
// must fit well inside a frame. Measured record-only (display lists with measured texts, no pixels)
// with 1,000 catalogue projectors in 20 groups (--projectors, --groups) and printed as fractions of a
// 16 ms frame:
// - Refresh with the paint of the header, list and toolbar (goal 0.25);
// - one paint step of the active toggle: the posted action, its refresh and the paint (goal 0.25);
// and, as a ratio measured in the same run, the list's paint with every row against its paint with
// the first 100 rows (goal 1.5: only the visible rows are drawn).
#include <algorithm>
#include <cstdio>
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
#include "projector/projector_names.h"
#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "sample_catalogue.h"
#include "ui/manager/manager_dialog.h"

using namespace cinema;
using cinema_test::Dialogs;
using cinema_test::Host;
using cinema_test::UserAreaHost;
using cinema_test::UserAreas;

namespace {

constexpr double kFrameSeconds = 0.016;

void PrintFraction(const char* what, double seconds, double goal) {
  const double fraction = seconds / kFrameSeconds;
  ReportFigure(what, fraction, GoalAtMost(goal), "%-58s %8.1f us = %.4f of a 16 ms frame", what, seconds * 1e6,
               fraction);
}

int Fail(const std::string& why) { return ReportFailure(why); }

BaseContainer PaintSetAction(Int32 row, Bool value) {
  BaseContainer msg(BFM_ACTION);
  msg.SetInt32(BFM_ACTION_ID, kManagerListArea);
  msg.SetInt32(kPanelActionKey, static_cast<Int32>(ManagerAction::PaintSet));
  msg.SetInt32(kPanelValueKey, row);
  msg.SetInt32(kPanelValue2Key, static_cast<Int32>(ManagerAction::ToggleActive));
  msg.SetInt32(kPanelValue3Key, value ? 1 : 0);
  return msg;
}

}  // namespace

int main(int argc, char** argv) {
  int projectors = 1000;
  int groups = 20;
  int rounds = 100;
  if (!ParseIntOptions(argc, argv, "manager_bench",
                       {{"--projectors", "N", 1, &projectors},
                        {"--groups", "N", 1, &groups},
                        {"--rounds", "N", 3, &rounds}}))
    return 2;

  const std::filesystem::path root = WriteCatalogueRoot("manager_bench", catalogue_maker::ScaledCatalogueOptions(500));
  if (root.empty()) return Fail("the catalogue was not written");
  Host::Reset();
  Host::SetPluginPath(KESTROVE_SOURCE_DIR);  // res/fonts
  if (!RegisterProjectorGenerator()) return Fail("registration failed");
  vellum_core::SetPluginRootFolder(root.string());
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = vellum_core::GetDatabase();
  if (!db || db->GetProjectors().empty()) return Fail("catalogue did not load");

  // Catalogue projectors with their brand and model, spread over the groups.
  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  const auto& models = db->GetProjectors();
  for (int i = 0; i < projectors; ++i) {
    const vellum_core::ProjectorRecord& model = models[static_cast<size_t>(i) % models.size()];
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    op->SetName(String("Projector " + std::to_string(i + 1)));
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
    data->SetInt32(PROJECTOR_BRAND_FILTER, model.IdBrand);
    data->SetInt32(PROJECTOR_CATALOGUE_ID, model.IdProjector);
    data->SetString(9106, String("Group " + std::to_string(i % groups + 1)));
    doc->InsertObject(op);
  }

  ProjectorManagerDialog& dialog = ManagerDialog();
  if (!dialog.Open(DLG_TYPE_ASYNC, kManagerPluginId, -1, -1, kManagerWidth, kManagerHeight))
    return Fail("the dialog did not open");
  Host::Pump();
  if (dialog.headerArea.totalCount != projectors) return Fail("the refresh did not count every projector");
  std::printf("%d catalogue projectors in %d groups, %zu rows\n", projectors, groups, dialog.rows.size());

  UserAreaHost::SetRecordOnly(true);
  std::printf("record-only (display lists and text measures, no pixels):\n");
  GeUserArea* areas[] = {&dialog.headerArea, &dialog.listArea, &dialog.toolbarArea};
  PrintFraction("Refresh and the paint of the three areas", MedianSeconds(rounds, [&](int) {
                  dialog.Refresh();
                  for (GeUserArea* area : areas) UserAreas::Paint(*area);
                }), 0.25);

  // Where a refresh spends its time.
  const std::vector<BaseObject*> listed = ListDocumentProjectors(doc);
  std::printf("  of which: listing %.1f us, states %.1f us, catalogue names %.1f us, groups %.1f us\n",
              1e6 * MedianSeconds(rounds, [&](int) { ListDocumentProjectors(doc); }),
              1e6 * MedianSeconds(rounds, [&](int) { for (BaseObject* op : listed) ReadProjectorState(op); }),
              1e6 * MedianSeconds(rounds, [&](int) { for (BaseObject* op : listed) GetCatalogueDisplayNames(op); }),
              1e6 * MedianSeconds(rounds, [&](int) { ListProjectorGroups(doc); }));

  Int32 firstProjectorRow = -1;
  for (size_t i = 0; i < dialog.rows.size() && firstProjectorRow < 0; ++i)
    if (dialog.rows[i].kind == ManagerRowKind::Projector) firstProjectorRow = static_cast<Int32>(i);
  if (firstProjectorRow < 0) return Fail("no projector row");
  PrintFraction("one paint step (toggle, refresh, paint)", MedianSeconds(rounds, [&](int round) {
                  dialog.Command(kManagerListArea, PaintSetAction(firstProjectorRow, round % 2 == 1));
                  for (GeUserArea* area : areas) UserAreas::Paint(*area);
                }), 0.25);

  // The list alone: every row against the first 100.
  const std::vector<ManagerRow> all = dialog.rows;
  const std::vector<ManagerRow> few(all.begin(), all.begin() + std::min<size_t>(100, all.size()));
  dialog.listArea.SetRows(few);
  const double fewSeconds = MedianSeconds(rounds, [&](int) { UserAreas::Paint(dialog.listArea); });
  dialog.listArea.SetRows(all);
  const double allSeconds = MedianSeconds(rounds, [&](int) { UserAreas::Paint(dialog.listArea); });
  const double ratio = allSeconds / std::max(fewSeconds, 1e-9);
  ReportFigure("list paint, all rows / 100 rows", ratio, GoalAtMost(1.5),
               "%-58s %8.1f us against %.1f us at 100 rows = %.2f",
               ("list paint at " + std::to_string(all.size()) + " rows").c_str(), allSeconds * 1e6, fewSeconds * 1e6,
               ratio);
  if (Host::CountOf("gadgetError") != 0) return Fail("the gadget tree reported errors");

  dialog.Close();
  vellum_core::StopLensPrefetch();
  vellum_core::SetPluginRootFolder("");
  Host::Reset();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return FigureExitStatus();
}
