// Viewport speed, each figure a fraction of a 16 ms frame measured in the same run:
// - one frame of one 1280 x 720 view drawing 50 catalogue projectors with automatic lenses, a
//   quarter of them stacked 2 x 2, all drawn (4008), one selected, recorded without pixel copies
//   (goal <= 0.25), with the milliseconds per projector;
// - a hover over a 16 x 9 grid of pointer positions, each asking every projector's hover detection
//   at that position as the shift-map pick does, with one heads-up list per position (goal <= 0.1
//   per position).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "catalogue/catalogue_handle.h"
#include "catalogue/lens_prefetch.h"
#include "core/plugin_main.h"
#include "figure_report.h"
#include "host_control.h"
#include "viewport/draw_helpers.h"
#include "viewport/handle_protocol.h"
#include "viewport/hud_layout.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "sample_catalogue.h"

using namespace cinema;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kFrameSeconds = 0.016;
constexpr int kProjectors = 50;

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty. An even
// count gives the upper of the two middle values: of four, the third smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Each round times the whole body, and the median keeps a few slow rounds from moving the result.
double Time(int rounds, const std::function<void()>& body) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    body();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  return Median(times);
}

// Never returns, so the code after a failed check can rely on what was checked.
[[noreturn]] void Fail(const char* what) { std::exit(ReportFailure(what)); }

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  for (int i = 1; i < argc; ++i) {
    // At least 3 rounds, which also keeps the median's list from being empty.
    if (std::string(argv[i]) == "--rounds" && i + 1 < argc) rounds = std::max(3, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: viewport_bench [--rounds N]\n");
      return 2;
    }
  }
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("viewport_bench_" + std::to_string(::getpid()));
  const std::filesystem::path catalogue = root / vellum_core::kInstalledCatalogueRelativePath;
  std::filesystem::create_directories(catalogue.parent_path());
  std::string error;
  if (!catalogue_maker::WriteSampleCatalogue(catalogue, catalogue_maker::ScaledCatalogueOptions(200), &error))
    Fail(error.c_str());
  cinema_test::Host::Reset();
  // The catalogue is already written under this root, and the path is set before the plugins
  // start.
  cinema_test::Host::SetPluginPath(root.string());
  if (!PluginStart()) Fail("plugin start failed");
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = vellum_core::GetDatabase();
  // An empty relation list is refused here because its size is the divisor when the projectors
  // pick their relations.
  if (!db || db->GetRelations().empty()) Fail("catalogue did not load");
  const auto& relations = db->GetRelations();

  BaseDocument* doc = BaseDocument::Alloc();
  BaseDraw* view = doc->GetActiveBaseDraw();
  cinema_test::Views::SetFrame(view, 0, 0, 1280, 720);
  cinema_test::Viewport::SetRecordLevel(cinema_test::RecordLevel::NoPixelCopies);
  std::vector<BaseObject*> projectors;
  for (int i = 0; i < kProjectors; ++i) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    if (!op) Fail("no projector");
    // Steps of 7 spread the picks over the list and wrap at its end: with 100 relations, projector
    // 49 takes 343 % 100 = 43.
    const vellum_core::RelationRecord& relation = relations[size_t(i * 7) % relations.size()];
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
    data->SetInt32(PROJECTOR_CATALOGUE_ID, relation.IdProjector);
    data->SetInt32(PROJECTOR_LENS_ID, relation.IdLens);
    data->SetBool(PROJECTOR_SHOW_UNSELECTED, true);
    // Indices 0, 4, up to 48 are stacked, 13 of the 50.
    if (i % 4 == 0) {
      data->SetBool(PROJECTOR_STACKING_ON, true);
      data->SetInt32(PROJECTOR_STACK_ROWS, 2);
      data->SetInt32(PROJECTOR_STACK_COLUMNS, 2);
    }
    // Ten columns by five rows, centred on the origin in x and y. Projector 37 is in column 7, row
    // 3, at x = 400 * 2.5 = 1000 and y = 300.
    op->SetRelPos(Vector(400.0 * (i % 10 - 4.5), 300.0 * (i / 10 - 2), 3000));
    doc->InsertObject(op);
    projectors.push_back(op);
  }
  // Projector 25, which is not stacked, sits next to the centre at x = 200, y = 0.
  doc->SetActiveObject(projectors[kProjectors / 2]);
  // This draw is not timed, so the first-use work stays out of the frame figure.
  cinema_test::Viewport::Draw(doc, view);  // models resolved, bitmaps and strips built once

  const double frame = Time(rounds, [&] { cinema_test::Viewport::Draw(doc, view); });
  if (cinema_test::Viewport::DisplayList(view).empty()) Fail("nothing was drawn");

  Int32 hits = 0;
  // One round covers 144 positions, 80 pixels apart from (40, 40) to (1240, 680), with 50
  // projectors each, so 7200 detections. The median round is divided by 144 to give the time per
  // position. The hits add up over all rounds, not just one.
  const double hover = Time(rounds, [&] {
    for (int gy = 0; gy < 9; ++gy)
      for (int gx = 0; gx < 16; ++gx) {
        // The list is built once per position and lives until all projectors have been asked
        // there, so its cost is part of the figure.
        const HudListScope scope(CollectHudList(doc));
        for (BaseObject* op : projectors)
          if (HoverDetectHandle(op, view, 40 + 80.0 * gx, 40 + 80.0 * gy, 0) >= 0) ++hits;
      }
  }) / (16 * 9);

  // A frame of 4 ms would be 0.25 of the 16 ms, just at the goal, and 0.08 ms per projector.
  ReportFigure("viewport frame / 16 ms", frame / kFrameSeconds, GoalAtMost(0.25),
               "viewport frame (50 projectors, 1280 x 720, %.4f ms per projector): %.3f of a 16 ms frame",
               frame * 1000 / kProjectors, frame / kFrameSeconds);
  ReportFigure("hover per position / 16 ms", hover / kFrameSeconds, GoalAtMost(0.1),
               "hover detection over 50 projectors (%d hits): %.4f of a 16 ms frame per position", hits,
               hover / kFrameSeconds);

  // The document owns the inserted projectors and frees them with itself, while the plugins that
  // define them are still running.
  BaseDocument::Free(doc);
  ReleaseDrawBitmaps();
  vellum_core::StopLensPrefetch();
  PluginEnd();
  cinema_test::Host::Reset();
  std::filesystem::remove_all(root);
  return FigureExitStatus();
}
