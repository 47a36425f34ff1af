// The end of the self-test run: the loaded scene's checks in their order, and the verdict written
// with the whole log as "report_test.txt".
#include "report/selftest/selftest_verdict.h"

#include <filesystem>
#include <system_error>

#include "projector/projector_state.h"
#include "report/editor/rb_render_cache.h"
#include "report/model/report_demo.h"
#include "report/selftest/selftest_probes.h"
#include "report/selftest/selftest_rigs.h"
#include "report/selftest/selftest_snapshot.h"

namespace cinema {

// Frames the run: old result files go first, so that a result found afterwards comes from this
// run; then the loaded scene is checked, and the verdict closes the log. Removing a file that does
// not exist is no error, and a failed removal is reported without stopping the run.
void RemoveEarlierTestResults(const std::string& folder) {
  for (const char* name : {kTestResultFileName, kDialogResultFileName}) {
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) ReportTestFileFailure(path.string(), error.message());
  }
}

// Takes over the document: it is freed here without rendering, or handed on to the window, so the
// caller must not use it afterwards.
void CheckLoadedScene(BaseDocument* document, const RbSceneData& scene, const std::string& folder, bool render,
                      TestLog& log, TestProgressLog& progress) {
  CheckBuiltRigs(log, ListDocumentProjectors(document), scene);
  LogTestProgress(progress, "scene read: " + std::to_string(scene.projectors.size()) + " projector(s), " +
                                std::to_string(scene.cameras.size()) + " camera choice(s)");
  if (!render) {
    const RbRenderCache cache;
    RbReport demo = MakeDemoReport(scene);
    LogTestProgress(progress, "snapshot");
    Snapshot(folder, "scene", demo, scene, cache, kSnapshotWidth, kSnapshotHeight, 0, 0, log);
    BaseDocument::Free(document);
    return;
  }
  // Probes come first, while the document is still the run's own.
  RunProbeRenders(document, scene, folder, log, progress);
  OpenSelfTestWindow(document, folder, log, progress);
}

std::string TestVerdictText(int failures) {
  return failures == 0 ? "ALL PASSED" : std::to_string(failures) + " FAILURE(S)";
}

bool WriteTestVerdict(const std::string& folder, TestLog& log, const char* fileName) {
  // Counts the failures logged so far, so this must follow the last check.
  log.text += "\n" + TestVerdictText(log.failures) + "\n";
  return WriteTestFile(TestFilePath(folder, fileName), log.text);
}

}  // namespace cinema
