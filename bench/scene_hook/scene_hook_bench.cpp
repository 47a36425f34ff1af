// Scene hook speed. With 20 custom projectors over a field of 10,000 boxes: a camera-mapping run
// after one projector moved (goal 0.5 of a 16 ms frame), a run in which nothing changed (goal 0.1),
// and the hook's main-thread execution pass, whose material re-apply and purge walk 1,000 materials
// and the 10,000 objects (goal 0.25). Each is the median of its rounds, printed as a fraction of
// the frame measured in the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_options.h"
#include "core/projector_prefs.h"
#include "figure_report.h"
#include "host_control.h"
#include "objects/frame.h"
#include "objects/lens_generator.h"
#include "objects/openbox.h"
#include "scenehook/camera_mapping.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"

using namespace cinema;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kFrameSeconds = 0.016;
constexpr int kProjectors = 20;
constexpr int kBoxes = 10000;
constexpr int kMaterials = 1000;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void SetOffset(BaseObject* op, const Vector& pos) {
  Matrix m = op->GetMl();
  m.off = pos;
  op->SetMl(m);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 40;
  if (!ParseIntOptions(argc, argv, "scene_hook_bench", {{"--rounds", "N", 5, &rounds}})) return 2;
  cinema_test::Host::Reset();
  if (!RegisterProjectorGenerator() || !RegisterOpenBox() || !RegisterLensGenerator() || !RegisterFrame() ||
      !RegisterProjectorInteractionHook())
    return ReportFailure("registration failed");
  BaseContainer prefs;
  prefs.SetFloat(PREF_CAMERA_MAPPED_PROJECTION, 1.0);
  prefs.SetFloat(PREF_LIGHT_BUDGET, 0);
  SetWorldPluginData(kPrefsId, prefs);

  BaseDocument* doc = BaseDocument::Alloc();
  if (!doc) return ReportFailure("no document");
  InsertBaseDocument(doc);
  SetActiveDocument(doc);
  ProjectorInteractionHook* hook = GetProjectorInteractionHook(doc);
  BaseSceneHook* hookNode = doc->FindSceneHook(kProjectorInteractionHookId);
  if (!hook || !hookNode) return ReportFailure("the document has no scene hook");

  // 20 custom projectors in a row at z = -2000, looking along +z over the field of boxes.
  std::vector<BaseObject*> projectors;
  for (int i = 0; i < kProjectors; ++i) {
    BaseObject* op = BaseObject::Alloc(kProjectorId);
    if (!op) return ReportFailure("no projector");
    op->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 1);
    doc->InsertObject(op);
    SetOffset(op, Vector(-9500 + 1000 * i, 0, -2000));
    projectors.push_back(op);
  }
  // 10,000 boxes in a 100 x 100 grid in front of them.
  for (int i = 0; i < kBoxes; ++i) {
    BaseObject* box = PolygonObject::Alloc(0, 0);
    if (!box) return ReportFailure("no box");
    cinema_test::Nodes::SetBoundingBox(box, Vector(0), Vector(40));
    doc->InsertObject(box);
    SetOffset(box, Vector(-10000 + 200 * (i % 100), -500 + 10 * (i / 100 % 10), 1000 + 100 * (i / 100)));
  }
  // 1,000 materials, most used by texture tags of the boxes.
  std::vector<BaseMaterial*> materials;
  for (int i = 0; i < kMaterials; ++i) {
    BaseMaterial* mat = BaseMaterial::Alloc(5703);
    if (!mat) return ReportFailure("no material");
    mat->SetName(String(("Material " + std::to_string(i)).c_str()));
    doc->InsertMaterial(mat);
    materials.push_back(mat);
  }
  int boxIndex = 0;
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) {
    if (op->GetType() != 5100) continue;
    if (BaseTag* tag = op->MakeTag(5616)) tag->SetMaterial(materials[boxIndex % kMaterials]);
    ++boxIndex;
  }

  // Builds, map cameras and tags, until the mapping is quiet.
  for (int i = 0; i < 6; ++i) {
    cinema_test::Host::Evaluate(doc);
    RunCameraMappingJob(hook, doc);
  }

  // The timings mean something only when every unit maps and tags objects.
  size_t tags = 0;
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) {
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) {
      if (tag->GetType() == kTextureTagId && tag->GetDataInstance()->GetInt32(kCameraMappingMarkerId) == 1) ++tags;
    }
  }
  if (hook->mapping.units.size() != kProjectors || tags == 0)
    return ReportFailure(std::to_string(hook->mapping.units.size()) + " mapping units and " + std::to_string(tags) +
                         " mapping tags after setup");

  std::vector<double> moved, quiet, pass;
  int busyQuietRuns = 0;
  for (int round = 0; round < rounds; ++round) {
    BaseObject* op = projectors[round % kProjectors];
    SetOffset(op, op->GetMl().off + Vector(0, (round / kProjectors) % 2 ? -30 : 30, 0));
    cinema_test::Host::Evaluate(doc);
    auto start = Clock::now();
    UpdateCameraMapping(hook, doc);
    moved.push_back(Seconds(start));
    // Settle the departures, then time a run with nothing to do.
    UpdateCameraMapping(hook, doc);
    UpdateCameraMapping(hook, doc);
    start = Clock::now();
    if (UpdateCameraMapping(hook, doc)) ++busyQuietRuns;
    quiet.push_back(Seconds(start));
  }
  if (busyQuietRuns > 0)
    return ReportFailure(std::to_string(busyQuietRuns) + " of the quiet runs still had work to do");
  for (int round = 0; round < rounds; ++round) {
    hook->jobs->mappingJobPending.store(true);  // the job is already queued: the pass posts nothing
    const auto start = Clock::now();
    hook->Execute(hookNode, doc, nullptr, kProjectorInteractionPriority, 0);
    pass.push_back(Seconds(start));
  }
  cinema_test::Host::DrainJobs();

  const double m = Median(moved), q = Median(quiet), p = Median(pass);
  std::printf("scene: %d projectors, %d boxes, %d materials, %zu mapping tags\n", kProjectors, kBoxes, kMaterials,
              tags);
  ReportFigure("mapping run after a move / 16 ms", m / kFrameSeconds, GoalAtMost(0.5),
               "mapping run after one unit moved: %.4f ms = %.4f of a 16 ms frame", m * 1e3, m / kFrameSeconds);
  ReportFigure("quiet mapping run / 16 ms", q / kFrameSeconds, GoalAtMost(0.1),
               "quiet mapping run: %.4f ms = %.4f of a 16 ms frame", q * 1e3, q / kFrameSeconds);
  ReportFigure("main-thread execution pass / 16 ms", p / kFrameSeconds, GoalAtMost(0.25),
               "main-thread execution pass: %.4f ms = %.4f of a 16 ms frame", p * 1e3, p / kFrameSeconds);
  cinema_test::Host::Reset();
  return FigureExitStatus();
}
