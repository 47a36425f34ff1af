// Projector scene build speed. The host asks every projector for its generated objects on every
// evaluation: a projector whose cache is current must answer at once (goal 0.01 of a 16 ms frame);
// a changed catalogue projector with mesh body, mesh lens and catalogue frame is rebuilt whole (goal
// 0.25); a 4 x 4 stack of it copies its parts into 16 machines with their projection parts and map
// cameras (goal 1.0). Each is the median of its rounds, printed as a fraction of the frame.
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
#include "objects/frame.h"
#include "objects/lens_generator.h"
#include "objects/openbox.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "sample_catalogue.h"

using namespace cinema;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kFrameSeconds = 0.016;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A projector with a mesh body, a mesh lens and a frame listed for it: (projector, lens, accessory).
bool PickMeshModel(const vellum_core::ProjectorDatabase& db, Int32& projectorId, Int32& lensId, Int32& frameId) {
  for (const auto& pa : db.GetAllProjectorAccessories()) {
    const vellum_core::ProjectorRecord* projector = db.FindProjector(pa.IdProjector);
    if (!projector || !db.FindAccessoryFrame(pa.IdAccessory) || !StartsWith(projector->Model3DName, "body_")) continue;
    for (const vellum_core::RelationRecord& relation : db.GetRelations()) {
      const vellum_core::LensRecord* lens = db.FindLens(relation.IdLens);
      if (relation.IdProjector != pa.IdProjector || !lens || !StartsWith(lens->Model3DName, "lens_")) continue;
      projectorId = pa.IdProjector;
      lensId = relation.IdLens;
      frameId = pa.IdAccessory;
      return true;
    }
  }
  return false;
}

// Median seconds of `rounds` calls of the projector's build; with `rebuild` every call sees a data
// change first and its new root becomes the cache, as the host does with it.
double TimeBuilds(BaseObject* op, int rounds, bool rebuild) {
  ProjectorGenerator* generator = ProjectorGenerator::From(op);
  const HierarchyHelp hh;
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    if (rebuild) op->SetDirty(DIRTYFLAGS_DATA);
    const auto start = Clock::now();
    BaseObject* root = generator->GetVirtualObjects(op, &hh);
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (rebuild && root != op->GetCache()) cinema_test::Nodes::SetCache(op, root);
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 200;
  if (!ParseIntOptions(argc, argv, "generated_scene_bench", {{"--rounds", "N", 5, &rounds}})) return 2;
  const std::filesystem::path root = WriteCatalogueRoot("generated_scene_bench", catalogue_maker::SampleCatalogueOptions());
  if (root.empty()) return ReportFailure("the catalogue was not written");
  cinema_test::Host::Reset();
  if (!RegisterProjectorGenerator() || !RegisterOpenBox() || !RegisterLensGenerator() || !RegisterFrame())
    return ReportFailure("registration failed");
  vellum_core::SetPluginRootFolder(root.string());
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = vellum_core::GetDatabase();
  Int32 projectorId = 0, lensId = 0, frameId = 0;
  if (!db || !PickMeshModel(*db, projectorId, lensId, frameId)) return ReportFailure("no mesh model in the catalogue");

  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* single = BaseObject::Alloc(kProjectorId);
  BaseObject* stacked = BaseObject::Alloc(kProjectorId);
  if (!doc || !single || !stacked) return ReportFailure("cannot allocate the scene");
  for (BaseObject* op : {single, stacked}) {
    BaseContainer* data = op->GetDataInstance();
    data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
    data->SetInt32(PROJECTOR_CATALOGUE_ID, projectorId);
    data->SetInt32(PROJECTOR_LENS_ID, lensId);
    data->SetBool(PROJECTOR_LENS_LOCKED, true);
    data->SetInt32(PROJECTOR_FRAME_CHOICE, 1000 + frameId);
    data->SetFloat(PROJECTOR_IMAGE_WIDTH, 400);
    doc->InsertObject(op);
  }
  BaseContainer* stack = stacked->GetDataInstance();
  stack->SetBool(PROJECTOR_STACKING_ON, true);
  stack->SetInt32(PROJECTOR_STACK_ROWS, 4);
  stack->SetInt32(PROJECTOR_STACK_COLUMNS, 4);
  // The first evaluation resolves the models and makes the materials on the main thread.
  cinema_test::Host::Evaluate(doc);
  cinema_test::Host::Evaluate(doc);

  const double unchanged = TimeBuilds(single, rounds * 10, false);
  const double full = TimeBuilds(single, rounds, true);
  const double grid = TimeBuilds(stacked, std::max(5, rounds / 4), true);
  std::printf("scene: catalogue projector %d with mesh body, mesh lens %d and catalogue frame %d\n", projectorId, lensId,
              frameId);
  ReportFigure("unchanged cache", unchanged / kFrameSeconds, GoalAtMost(0.01),
               "unchanged cache: %.3f us = %.7f of a 16 ms frame", unchanged * 1e6, unchanged / kFrameSeconds);
  ReportFigure("full build", full / kFrameSeconds, GoalAtMost(0.25), "full build: %.4f ms = %.4f of a 16 ms frame",
               full * 1e3, full / kFrameSeconds);
  ReportFigure("4 x 4 stack build", grid / kFrameSeconds, GoalAtMost(1.0),
               "4 x 4 stack build: %.4f ms = %.4f of a 16 ms frame", grid * 1e3, grid / kFrameSeconds);

  BaseDocument::Free(doc);
  vellum_core::StopLensPrefetch();
  vellum_core::SetPluginRootFolder("");
  cinema_test::Host::Reset();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return FigureExitStatus();
}
