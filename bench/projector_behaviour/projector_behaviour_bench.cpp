// Projector behaviour speed, each figure a ratio against a reference measured in the same run:
// - one Attribute-Manager edit of the throw ratio on a catalogue projector with a 3 x 4 stack (its
//   whole reaction chain) against a 16 ms frame (goal <= 0.05);
// - the three execution passes of 200 projectors in one evaluation against the frame (goal <= 0.25);
// - the scene-extent refill of a 100,000-object scene against a bare depth-first walk multiplying the
//   same matrices (goal <= 3);
// - saving a custom preset through its button against WriteFileAtomically of the same text (goal
//   <= 1.2), and loading a 4 MiB preset against reading it and nlohmann::json::parse (goal <= 1.5).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "catalogue/catalogue_handle.h"
#include "catalogue/lens_prefetch.h"
#include "common/atomic_file_write.h"
#include "figure_report.h"
#include "host_control.h"
#include "models/custom_projector_preset.h"
#include "projector/custom_presets.h"
#include "projector/execution_passes.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "sample_catalogue.h"
#include "ui/gadgets/am_gadgets.h"

using namespace cinema;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kFrameSeconds = 0.016;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Time(int rounds, const std::function<void(int)>& body) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    body(round);
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  return Median(times);
}

[[noreturn]] void Fail(const char* what) { std::exit(ReportFailure(what)); }

BaseObject* CatalogueProjector(Int32 projectorId, Int32 lensId) {
  BaseObject* op = BaseObject::Alloc(kProjectorId);
  if (!op) Fail("no projector");
  BaseContainer* data = op->GetDataInstance();
  data->SetInt32(PROJECTOR_CUSTOM_MODE, 0);
  data->SetInt32(PROJECTOR_CATALOGUE_ID, projectorId);
  data->SetInt32(PROJECTOR_LENS_ID, lensId);
  data->SetBool(PROJECTOR_STACKING_ON, true);
  data->SetInt32(PROJECTOR_STACK_ROWS, 3);
  data->SetInt32(PROJECTOR_STACK_COLUMNS, 4);
  return op;
}

// A generated tree like the scene build leaves: root, camera, light and twelve unit Nulls.
BaseObject* GeneratedTree() {
  BaseObject* root = BaseObject::Alloc(5140);
  BaseObject* camera = BaseObject::Alloc(5103);
  camera->SetName(String("ProjectorCamera"));
  camera->InsertUnder(root);
  BaseObject* light = BaseObject::Alloc(5102);
  light->SetName(String("ProjectionLight"));
  light->InsertUnderLast(root);
  for (int i = 0; i < 12; ++i) {
    BaseObject* unit = BaseObject::Alloc(5140);
    unit->GetDataInstance()->SetInt32(kStackUnitIdFirst, i / 4);
    unit->InsertUnderLast(root);
  }
  return root;
}

// The reference of the extent refill: the same depth-first walk and matrix products, nothing else.
void BareWalk(BaseObject* first, const Matrix& parent, Vector& sink) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    const Matrix global = parent * op->GetMl();
    sink += global * op->GetMp();
    BareWalk(op->GetDown(), global, sink);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--rounds" && i + 1 < argc) rounds = std::max(3, std::atoi(argv[++i]));
    else {
      std::fprintf(stderr, "usage: projector_behaviour_bench [--rounds N]\n");
      return 2;
    }
  }
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("projector_behaviour_bench_" + std::to_string(::getpid()));
  const std::filesystem::path catalogue = root / vellum_core::kInstalledCatalogueRelativePath;
  std::filesystem::create_directories(catalogue.parent_path());
  std::string error;
  if (!catalogue_maker::WriteSampleCatalogue(catalogue, catalogue_maker::ScaledCatalogueOptions(500), &error)) Fail(error.c_str());
  cinema_test::Host::Reset();
  cinema_test::Host::SetPluginPath(KESTROVE_SOURCE_DIR);
  if (!RegisterProjectorGenerator() || !RegisterAmGadgets()) Fail("registration failed");
  vellum_core::SetPluginRootFolder(root.string());
  const std::shared_ptr<const vellum_core::ProjectorDatabase> db = vellum_core::GetDatabase();
  if (!db || db->GetRelations().empty()) Fail("catalogue did not load");
  const vellum_core::RelationRecord& relation = db->GetRelations().front();

  BaseDocument* doc = BaseDocument::Alloc();
  InsertBaseDocument(doc);
  SetActiveDocument(doc);

  // 1. One edit of the throw ratio as the Attribute Manager makes it.
  BaseObject* edited = CatalogueProjector(relation.IdProjector, relation.IdLens);
  doc->InsertObject(edited);
  cinema_test::Am::Set(edited, PROJECTOR_THROW_RATIO, GeData(1.2));
  const double edit = Time(rounds, [&](int round) {
    cinema_test::Am::Set(edited, PROJECTOR_THROW_RATIO, GeData(round % 2 ? 1.3 : 1.1));
  });
  ReportFigure("AM edit / 16 ms", edit / kFrameSeconds, GoalAtMost(0.05),
               "AM edit of 2008, 3 x 4 stack: %.3f ms = %.4f of a 16 ms frame", edit * 1e3, edit / kFrameSeconds);

  // 2. The passes of 200 projectors in one evaluation (no build: the trees are given).
  BaseDocument* scene = BaseDocument::Alloc();
  InsertBaseDocument(scene);
  for (int i = 0; i < 200; ++i) {
    BaseObject* op = CatalogueProjector(relation.IdProjector, relation.IdLens);
    Matrix m;
    m.off = Vector(i * 150.0, 0, 0);
    op->SetMl(m);
    scene->InsertObject(op);
    cinema_test::Nodes::SetCache(op, GeneratedTree());
  }
  const double passes = Time(rounds, [&](int) {
    cinema_test::Host::Advance(kSceneExtentValidMs + 1);  // each evaluation refills the extent once
    if (!scene->ExecutePasses(nullptr, false, true, false, 0)) Fail("evaluation refused");
  });
  ReportFigure("passes of 200 projectors / 16 ms", passes / kFrameSeconds, GoalAtMost(0.25),
               "passes of 200 projectors: %.3f ms = %.4f of a 16 ms frame", passes * 1e3, passes / kFrameSeconds);

  // 3. The extent refill of 100,000 objects (groups of 10 under 10,000 top-level Nulls).
  BaseDocument* big = BaseDocument::Alloc();
  for (int i = 0; i < 10000; ++i) {
    BaseObject* group = BaseObject::Alloc(5140);
    group->SetRelPos(Vector(i, 0, 0));
    big->InsertObject(group);
    for (int k = 0; k < 9; ++k) {
      BaseObject* child = BaseObject::Alloc(5140);
      child->SetRelPos(Vector(0, k, 0));
      cinema_test::Nodes::SetBoundingBox(child, Vector(), Vector(1, 1, 1));
      child->InsertUnderLast(group);
    }
  }
  Vector min, max;
  const double refill = Time(rounds, [&](int) {
    ForgetCachedSceneExtent();
    GetCachedSceneExtent(big, min, max);
  });
  Vector sink;
  const double walk = Time(rounds, [&](int) { BareWalk(big->GetFirstObject(), Matrix(), sink); });
  ReportFigure("scene extent / bare walk", refill / walk, GoalAtMost(3),
               "scene extent of 100000 objects: %.3f ms against a bare walk of %.3f ms = %.2fx%s", refill * 1e3,
               walk * 1e3, refill / walk, sink.x == -1 ? " " : "");

  // 4. and 5. Presets through the buttons, the file named by QV_PRESET_FILE.
  const std::filesystem::path preset = root / "machine.json";
  setenv("QV_PRESET_FILE", preset.c_str(), 1);
  BaseObject* custom = BaseObject::Alloc(kProjectorId);
  doc->InsertObject(custom);
  ProjectorGenerator* generator = ProjectorGenerator::From(custom);
  const std::string text = vellum_core::WriteCustomProjectorPreset(CustomPresetFromProjector(custom, "Custom Projector"));
  const std::filesystem::path reference = root / "reference.json";
  const double save = Time(rounds, [&](int) { SaveCustomPreset(*generator, custom); });
  const double atomic = Time(rounds, [&](int) {
    std::string e;
    if (!vellum_core::WriteFileAtomically(reference, text, &e)) Fail(e.c_str());
  });
  ReportFigure("preset save / atomic write", save / atomic, GoalAtMost(1.2),
               "preset save: %.3f ms against WriteFileAtomically %.3f ms = %.2fx", save * 1e3, atomic * 1e3,
               save / atomic);

  std::string big_text = text;
  big_text.insert(big_text.size() - 2, std::string(kMaxPresetFileBytes - text.size(), ' '));
  std::ofstream(preset, std::ios::binary) << big_text;
  const double load = Time(rounds, [&](int) { LoadCustomPreset(*generator, custom); });
  const double parse = Time(rounds, [&](int) {
    std::ifstream in(preset, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (nlohmann::json::parse(bytes, nullptr, false).is_discarded()) Fail("padded preset does not parse");
  });
  if (!cinema_test::Modals::Records().empty()) Fail("a preset button showed a failure box");
  ReportFigure("preset load / read and parse", load / parse, GoalAtMost(1.5),
               "preset load of %zu bytes: %.3f ms against read and parse %.3f ms = %.2fx", big_text.size(), load * 1e3,
               parse * 1e3, load / parse);
  unsetenv("QV_PRESET_FILE");

  BaseDocument::Free(big);
  cinema_test::Host::Reset();
  vellum_core::StopLensPrefetch();
  vellum_core::SetPluginRootFolder("");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return FigureExitStatus();
}
