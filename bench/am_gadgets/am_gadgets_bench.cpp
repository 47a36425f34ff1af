// Attribute-Manager gadget speed. The Attribute Manager repaints its gadgets whenever the selection
// or a value changes, so each of these must fit well inside a frame: printed as a fraction of a
// 16 ms frame (goal 0.05), measured record-only (the display list with measured texts, no pixels):
// an Info Sheet value handed over (the sheet rebuilt from a large catalogue) plus its paint, the
// Calculation Block's paint closed and with its editor open, and the throw-ratio scale's paint with
// 24 lens bars on 0.3-15. The same paints with pixels are printed as ratios to an empty paint of the
// same size in the same run, which is what the host's own canvas costs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_catalogue.h"
#include "bench_options.h"
#include "best_time.h"
#include "catalogue/catalogue_handle.h"
#include "catalogue/lens_prefetch.h"
#include "catalogue/projector_database.h"
#include "figure_report.h"
#include "host_control.h"
#include "sample_catalogue.h"
#include "ui/gadgets/am_gadgets.h"
#include "ui/gadgets/calc_block.h"
#include "ui/gadgets/info_sheet.h"
#include "ui/gadgets/throw_ratio_scale_gadget.h"

using namespace cinema;
using cinema_test::Events;
using cinema_test::UserAreaHost;
using cinema_test::UserAreas;

namespace {

constexpr double kFrameSeconds = 0.016;
constexpr double kGoal = 0.05;

// A user area that draws nothing: its paint is the host's canvas alone.
class EmptyArea : public GeUserArea {
 public:
  void DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) override {}
};

struct SheetChoice {
  Int32 projector = 0, lens = 0, frame = 0;
};

// Catalogue projectors with a default lens, preferring ones that offer a frame (the fullest sheets).
std::vector<SheetChoice> PickSheets(const vellum_core::ProjectorDatabase& db, size_t count) {
  std::vector<SheetChoice> framed, plain;
  for (const vellum_core::ProjectorRecord& p : db.GetProjectors()) {
    const vellum_core::RelationRecord* relation = db.GetDefaultRelation(p.IdProjector);
    if (!relation) continue;
    SheetChoice choice{p.IdProjector, relation->IdLens, 0};
    for (const vellum_core::ProjectorAccessoryRecord& row : db.GetAllProjectorAccessories())
      if (row.IdProjector == p.IdProjector && db.FindAccessoryFrame(row.IdAccessory)) {
        choice.frame = row.IdAccessory;
        break;
      }
    (choice.frame ? framed : plain).push_back(choice);
    if (framed.size() >= count) break;
  }
  framed.insert(framed.end(), plain.begin(), plain.end());
  if (framed.size() > count) framed.resize(count);
  return framed;
}

CalcBlockData BlockScene() {
  CalcBlockData d;
  d.drivingMode = 3;
  d.width = 412.5;
  d.distanceInLensRange = 618.75;
  d.pixelSize = 2.15;
  d.illuminance = 512;
  d.targetWidth = 400;
  d.targetPixelSize = 1.5;
  d.targetIlluminance = 400;
  d.distance = 600;
  return d;
}

// 24 lens bars spread over a 0.3-15 ruler, the value inside the current one.
ThrowRatioScaleData ScaleScene() {
  ThrowRatioScaleData d;
  d.value = 1.7;
  d.scaleMin = 0.3;
  d.scaleMax = 15;
  d.editable = 1;
  d.barCount = kMaxLensBars;
  for (Int32 i = 0; i < kMaxLensBars; ++i) {
    LensBar& bar = d.bars[i];
    bar.trMin = 0.3 + i * 0.55;
    bar.trMax = bar.trMin + (i % 3 == 0 ? 0 : 0.4 + 0.1 * (i % 5));
    bar.red = (i * 37 % 255) / 255.0;
    bar.green = (i * 91 % 255) / 255.0;
    bar.blue = 0.6;
    bar.current = bar.trMin <= d.value && d.value <= bar.trMax ? 1 : 0;
  }
  std::snprintf(d.label, sizeof(d.label), "%s", "Zoom 1.5-2.4 : 1 (standard)");
  return d;
}

void PrintFraction(const char* what, double seconds) {
  const double fraction = seconds / kFrameSeconds;
  ReportFigure(what, fraction, GoalAtMost(kGoal), "%-44s %8.1f us = %.4f of a 16 ms frame", what, seconds * 1e6,
               fraction);
}

void PrintRatio(const char* what, Int32 w, Int32 h, double seconds, double empty) {
  std::printf("%-44s %8.1f us = %.2f x an empty %d x %d paint (%.1f us)\n", what, seconds * 1e6, seconds / empty, w,
              h, empty * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 5000;
  int rounds = 300;
  if (!ParseIntOptions(argc, argv, "am_gadgets_bench",
                       {{"--scale", "PROJECTORS", 1, &scale}, {"--rounds", "N", 3, &rounds}}))
    return 2;

  const std::filesystem::path root =
      WriteCatalogueRoot("am_gadgets_bench", catalogue_maker::ScaledCatalogueOptions(scale));
  if (root.empty()) return ReportFailure("the catalogue was not written");
  cinema_test::Host::Reset();
  cinema_test::Host::SetPluginPath(KESTROVE_SOURCE_DIR);  // res/fonts
  if (!RegisterAmGadgets()) return ReportFailure("registration failed");
  vellum_core::SetPluginRootFolder(root.string());
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = vellum_core::GetDatabase();
  if (!db) return ReportFailure("catalogue did not load");
  const std::vector<SheetChoice> sheets = PickSheets(*db, 16);
  if (sheets.size() < 2) return ReportFailure("the catalogue has too few projectors with lenses");
  std::printf("catalogue: %zu projectors, %zu lenses; %zu sheets handed over in turn (%s frames)\n",
              db->GetProjectors().size(), db->GetLenses().size(), sheets.size(), sheets[0].frame ? "with" : "without");

  InfoSheetGui sheet(BaseContainer(), nullptr);
  CalcBlockGui block(BaseContainer(), nullptr);
  CalcBlockGui editing(BaseContainer(), nullptr);
  ThrowRatioScaleGui ruler(BaseContainer(), nullptr);
  if (!sheet.CreateLayout() || !block.CreateLayout() || !editing.CreateLayout() || !ruler.CreateLayout())
    return ReportFailure("a gadget layout failed");
  const auto handOver = [&](int round) {
    const SheetChoice& c = sheets[round % sheets.size()];
    InfoSheetData value;
    value.projectorId = c.projector;
    value.lensId = c.lens;
    value.frameKey = c.frame;
    sheet.SetData(TriState<GeData>(GeData(CUSTOMDATATYPE_INFOSHEET, value), false));
    if (sheet.Area().GetHeight() != sheet.CustomGuiHeight()) UserAreas::SetSize(sheet.Area(), 380, sheet.CustomGuiHeight());
  };
  handOver(0);
  if (sheet.Area().Content().sections.empty()) return ReportFailure("the sheet stayed empty");
  const Int32 sheetHeight = sheet.CustomGuiHeight();

  block.SetData(TriState<GeData>(GeData(CUSTOMDATATYPE_CALCBLOCK, BlockScene()), false));
  block.InitValues();
  UserAreas::SetSize(block.area, 300, 168);
  editing.SetData(TriState<GeData>(GeData(CUSTOMDATATYPE_CALCBLOCK, BlockScene()), false));
  editing.InitValues();
  UserAreas::SetSize(editing.area, 300, 168);
  Events::Click(editing.area, 250, 40, {.doubleClick = true});
  Events::Key(editing.area, KEY_LEFT, QSHIFT);
  if (!editing.area.editing) return ReportFailure("the block's editor did not open");
  ruler.SetData(TriState<GeData>(GeData(CUSTOMDATATYPE_TRSCALE, ScaleScene()), false));
  ruler.InitValues();
  UserAreas::SetSize(ruler.area, 300, 72);

  // Record-only: what the gadgets' own code costs.
  UserAreaHost::SetRecordOnly(true);
  std::printf("record-only (display list and text measures, no pixels):\n");
  PrintFraction("info sheet value handed over, rebuilt, painted", MedianSeconds(rounds, [&](int round) {
                  handOver(round + 1);
                  UserAreas::Paint(sheet.Area());
                }));
  PrintFraction("calculation block paint, closed", MedianSeconds(rounds, [&](int) { UserAreas::Paint(block.area); }));
  PrintFraction("calculation block paint, editing", MedianSeconds(rounds, [&](int) { UserAreas::Paint(editing.area); }));
  PrintFraction("throw-ratio scale paint, 24 bars on 0.3-15", MedianSeconds(rounds, [&](int) { UserAreas::Paint(ruler.area); }));

  // Pixel paints against an empty paint of the same size.
  UserAreaHost::SetRecordOnly(false);
  handOver(0);
  UserAreas::SetSize(sheet.Area(), 380, sheetHeight);
  // Each gadget paint alternates with an empty paint of its size, so both meet the same allocator
  // and cache state (every pixel paint allocates a fresh canvas).
  const int pixelRounds = std::max(3, rounds / 3);
  const auto pixelRatio = [&](const char* what, GeUserArea& area, Int32 w, Int32 h) {
    EmptyArea empty;
    UserAreas::SetSize(empty, w, h);
    std::vector<double> gadgetTimes, emptyTimes;
    for (int round = 0; round < pixelRounds; ++round) {
      emptyTimes.push_back(MedianSeconds(1, [&](int) { UserAreas::Paint(empty); }));
      gadgetTimes.push_back(MedianSeconds(1, [&](int) { UserAreas::Paint(area); }));
    }
    std::sort(gadgetTimes.begin(), gadgetTimes.end());
    std::sort(emptyTimes.begin(), emptyTimes.end());
    PrintRatio(what, w, h, gadgetTimes[gadgetTimes.size() / 2], emptyTimes[emptyTimes.size() / 2]);
  };
  std::printf("pixel paints:\n");
  pixelRatio("info sheet paint", sheet.Area(), 380, sheetHeight);
  pixelRatio("calculation block paint, closed", block.area, 300, 168);
  pixelRatio("calculation block paint, editing", editing.area, 300, 168);
  pixelRatio("throw-ratio scale paint, 24 bars", ruler.area, 300, 72);

  vellum_core::StopLensPrefetch();
  vellum_core::SetPluginRootFolder("");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return FigureExitStatus();
}
