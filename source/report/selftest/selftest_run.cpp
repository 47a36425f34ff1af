// The self-test run's set-up and scene report: the output folder, the checks over the synthetic
// scene, the font probe and the four snapshots; with a scene file its load, one evaluation, the
// scene read and the notes. The loaded scene's checks and the verdict follow in the verdict's file.
#include "report/selftest/selftest_run.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "report/editor/rb_canvas.h"
#include "report/editor/rb_render_cache.h"
#include "report/model/report_demo.h"
#include "report/model/report_document.h"
#include "report/model/report_scene_reader.h"
#include "report/selftest/selftest_core_checks.h"
#include "report/selftest/selftest_snapshot.h"
#include "report/selftest/selftest_verdict.h"

namespace cinema {

namespace {

// Creates the folder and its missing parents. False after one console line when it cannot be made;
// the run goes on and each later write fails on its own.
bool MakeOutputFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(folder), error);
  if (error) ReportTestFileFailure(folder, error.message());
  return !error;
}

// Lets the canvas discover its fonts on a small picture and appends its font report unchanged.
void AppendFontReport(TestLog& log) {
  RbCanvas canvas;
  if (canvas.BeginDraw(4, 4)) canvas.EndDraw();
  log.text += canvas.FontReport();
}

// Loads and evaluates the scene file; null (after its failed check) when it does not load.
BaseDocument* LoadTestScene(const std::string& scene, TestLog& log, TestProgressLog& progress) {
  LogTestProgress(progress, "loading " + TestLineText(scene));
  String error;
  BaseDocument* document = LoadDocument(Filename(scene), 3, nullptr, &error);
  const std::string reason = error.ToUtf8();
  log.Check(document != nullptr, "scene loads: " + TestLineText(scene) +
                                     (!document && !reason.empty() ? " (" + TestLineText(reason) + ")" : ""));
  if (!document) return nullptr;
  LogTestProgress(progress, "loaded; building caches");
  document->ExecutePasses(nullptr, true, true, true, 0);
  LogTestProgress(progress, "caches built");
  return document;
}

void NoteScene(const RbSceneData& scene, TestLog& log) {
  log.Note(SelfTestSceneNote(scene));
  for (const RbSceneProjector& projector : scene.projectors) {
    log.Note(SelfTestProjectorLine(projector));
    if (projector.machines.size() < 2) continue;
    for (const RbRigMachine& machine : projector.machines) log.Note(SelfTestMachineLine(projector, machine));
  }
}

}  // namespace

void AppendAllViewsBlock(RbReport& report) {
  if (report.sections.empty()) return;
  RbBlock views = MakeReportBlock(report, kRbBlockAllViews);
  report.sections.front().blocks.push_back(std::move(views));
}

std::vector<SelfTestSnapshotCase> SelfTestSnapshotCases(const RbSceneData& scene) {
  RbReport demo = MakeDemoReport(scene);
  demo.version = kSelfTestDemoVersion;
  RbReport allViews = demo;
  AppendAllViewsBlock(allViews);
  return {{"default", NewReport(), 0, 0},
          {"demo", demo, 0, 0},
          {"demo_scrolled", demo, 700, 860},
          {"demo_allvps", allViews, 520, 0}};
}

void RunReportSelfTestSteps(const std::string& folder, const std::string& scene, bool render) {
  // A folder that could not be made holds no earlier results to remove.
  if (MakeOutputFolder(folder)) RemoveEarlierTestResults(folder);

  TestLog log;
  const RbSceneData synthetic = MakeSelfTestScene();
  RunCoreSelfChecks(log, synthetic);
  AppendFontReport(log);
  const RbRenderCache cache;  // empty: every frame shows its placeholder
  for (SelfTestSnapshotCase& shot : SelfTestSnapshotCases(synthetic)) {
    Snapshot(folder, shot.name, std::move(shot.report), synthetic, cache, kSnapshotWidth, kSnapshotHeight,
             shot.editScroll, shot.pageScroll, log);
  }

  if (!scene.empty()) {
    TestProgressLog progress = StartTestProgress(folder);
    if (BaseDocument* document = LoadTestScene(scene, log, progress)) {
      const RbSceneData sceneData = ReadSceneData(document);
      NoteScene(sceneData, log);
      CheckLoadedScene(document, sceneData, folder, render, log, progress);
    }
  }
  WriteTestVerdict(folder, log);
}

}  // namespace cinema
