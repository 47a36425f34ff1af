// Projector object speed. The derived-values pass runs after every edit and on every evaluation of a
// projector, so a scene of 200 catalogue projectors (3 x 4 stacks with an image circle, formula
// lenses, automatic lens choice, all four driving modes) is timed once per round, each round changing
// a driving value so every pass recomputes, and printed as a fraction of a 16 ms frame (goal 0.25).
// The Attribute Manager asks for a projector's description with its catalogue cycles whenever it
// redraws; one request is printed as a fraction of the frame too (goal 0.05).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_catalogue.h"
#include "bench_options.h"
#include "catalogue/catalogue_handle.h"
#include "catalogue/lens_prefetch.h"
#include "catalogue/projector_database.h"
#include "figure_report.h"
#include "host_control.h"
#include "projector/derived_values.h"
#include "projector/pass_snapshot.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "sample_catalogue.h"
#include "ui/gadgets/am_gadgets.h"

using namespace cinema;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kFrameSeconds = 0.016;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Projectors whose default relation has an image circle, preferring those with formula lenses.
std::vector<std::pair<Int32, Int32>> PickModels(const vellum_core::ProjectorDatabase& db, size_t count, size_t& withFormulas) {
  std::vector<std::pair<Int32, Int32>> formula, plain;
  for (const vellum_core::ProjectorRecord& p : db.GetProjectors()) {
    const vellum_core::RelationRecord* relation = db.GetDefaultRelation(p.IdProjector);
    if (!relation || relation->ImageCirclePoints.size() < 3) continue;
    const bool hasFormula = !relation->FormulaRatioLWSW.empty() || !relation->FormulaRatioLWL.empty();
    (hasFormula ? formula : plain).push_back({p.IdProjector, relation->IdLens});
  }
  std::vector<std::pair<Int32, Int32>> out;
  for (size_t i = 0; out.size() < count && i < formula.size(); ++i) out.push_back(formula[i]);
  withFormulas = out.size();
  for (size_t i = 0; out.size() < count && i < plain.size(); ++i) out.push_back(plain[i]);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 5000;
  int rounds = 30;
  if (!ParseIntOptions(argc, argv, "projector_object_bench",
                       {{"--scale", "PROJECTORS", 1, &scale}, {"--rounds", "N", 3, &rounds}}))
    return 2;

  const std::filesystem::path root =
      WriteCatalogueRoot("projector_object_bench", catalogue_maker::ScaledCatalogueOptions(scale));
  if (root.empty()) return ReportFailure("the catalogue was not written");
  cinema_test::Host::Reset();
  cinema_test::Host::SetPluginPath(KESTROVE_SOURCE_DIR);  // res/description/projector.json
  if (!RegisterProjectorGenerator() || !RegisterAmGadgets()) return ReportFailure("registration failed");
  vellum_core::SetPluginRootFolder(root.string());
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = vellum_core::GetDatabase();
  if (!db) return ReportFailure("catalogue did not load");
  size_t withFormulas = 0;
  const std::vector<std::pair<Int32, Int32>> models = PickModels(*db, 200, withFormulas);

  std::vector<BaseObject*> projectors;
  for (size_t i = 0; i < models.size(); ++i) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    if (!op) return ReportFailure("no projector");
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
    data->SetInt32(PROJECTOR_CATALOGUE_ID, models[i].first);
    data->SetInt32(PROJECTOR_LENS_ID, models[i].second);
    data->SetBool(PROJECTOR_LENS_LOCKED, false);
    data->SetBool(PROJECTOR_USE_LENS_FORMULAS, true);
    data->SetInt32(PROJECTOR_INPUT_MODE, static_cast<Int32>(i % 4) + 1);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 500);
    data->SetFloat(PROJECTOR_REQUESTED_WIDTH, 500);
    data->SetFloat(PROJECTOR_THROW_DISTANCE, 700);
    data->SetFloat(PROJECTOR_PIXEL_SIZE, 2.5);
    data->SetFloat(PROJECTOR_ILLUMINANCE, 400);
    data->SetBool(PROJECTOR_STACKING_ON, true);
    data->SetInt32(PROJECTOR_STACK_ROWS, 3);
    data->SetInt32(PROJECTOR_STACK_COLUMNS, 4);
    data->SetFloat(PROJECTOR_STACK_GAP, 5);
    projectors.push_back(op);
  }
  // The first pass resolves each model record (its cost is the catalogue's, not the pass's).
  for (BaseObject* op : projectors) UpdateDerivedValues(op, ProjectorGenerator::From(op)->GetModelRecord(op).get(), false);

  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const double step = (round % 2 ? 1 : -1) * 7.5;
    const auto start = Clock::now();
    const PassSnapshot pin;  // one catalogue snapshot for the scene's pass
    for (BaseObject* op : projectors) {
      BaseContainer* data = op->GetDataInstance();
      switch (data->GetInt32(PROJECTOR_INPUT_MODE)) {
        case 1: data->SetFloat(PROJECTOR_REQUESTED_WIDTH, 500 + step); break;
        case 2: data->SetFloat(PROJECTOR_THROW_DISTANCE, 700 + step); break;
        case 3: data->SetFloat(PROJECTOR_PIXEL_SIZE, 2.5 + step / 100); break;
        default: data->SetFloat(PROJECTOR_ILLUMINANCE, 400 + step); break;
      }
      ProjectorGenerator* generator = ProjectorGenerator::From(op);
      UpdateDerivedValues(op, generator->GetModelRecord(op).get(), false);
    }
    times.push_back(Seconds(Clock::now() - start));
  }
  const double scene = Median(times);
  std::printf("scene: %zu catalogue projectors (%zu with formula lenses), 3 x 4 stacks, automatic lens, modes 1-4\n",
              projectors.size(), withFormulas);
  ReportFigure("derived pass, whole scene / 16 ms", scene / kFrameSeconds, GoalAtMost(0.25),
               "derived pass, whole scene: %.3f ms (%.1f us per projector) = %.3f of a 16 ms frame", scene * 1e3,
               scene / projectors.size() * 1e6, scene / kFrameSeconds);

  std::vector<double> descriptions;
  BaseObject* shown = projectors.front();
  for (int round = 0; round < rounds; ++round) {
    Description description;
    Int32 flags = 0;
    const auto start = Clock::now();
    const Bool built = ProjectorGenerator::From(shown)->GetDDescription(shown, &description, flags);
    descriptions.push_back(Seconds(Clock::now() - start));
    if (!built) return ReportFailure("no description");
  }
  const double description = Median(descriptions);
  ReportFigure("description / 16 ms", description / kFrameSeconds, GoalAtMost(0.05),
               "description with its cycles: %.3f ms = %.4f of a 16 ms frame", description * 1e3,
               description / kFrameSeconds);

  for (BaseObject* op : projectors) BaseObject::Free(op);
  vellum_core::StopLensPrefetch();
  vellum_core::SetPluginRootFolder("");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return FigureExitStatus();
}
