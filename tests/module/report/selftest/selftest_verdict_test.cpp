// The verdict and the result file, the removal of earlier results, and the loaded scene's steps:
// without rendering the "scene" snapshot, with rendering and no projector straight to the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "report/model/report_scene_reader.h"
#include "report/selftest/selftest_probes.h"
#include "report/selftest/selftest_verdict.h"
#include "progress_texts.h"
#include "report_test_support.h"

using namespace cinema;
using cinema_test::Host;
using report_test::ReadFile;
using report_test::ScratchFolder;
using report_test::WriteFile;
using selftest_test::ProgressTexts;

namespace {

namespace fs = std::filesystem;

// Checks how a TestLog becomes the verdict text and report_test.txt, how old result files are
// cleared, and which way CheckLoadedScene takes through a loaded scene. The verdict tests work on
// scratch folders and compare whole files. The scene tests register the projector type, build a
// document, read it and then start the progress log before the call. Progress lines, log text and
// files on disk together show which steps ran.
TEST(TestVerdict, CountsFailuresOrSaysAllPassed) {
  struct Case {
    int failures;
    const char* text;
  };
  const Case cases[] = {{0, "ALL PASSED"}, {1, "1 FAILURE(S)"}, {3, "3 FAILURE(S)"}, {12, "12 FAILURE(S)"}};
  for (const Case& c : cases) EXPECT_EQ(TestVerdictText(c.failures), c.text);
}

TEST(TestVerdict, ResultFileEndsWithABlankLineAndTheVerdict) {
  const fs::path folder = ScratchFolder("selftest_verdict");
  TestLog passed;
  passed.Check(true, "one");
  passed.Note("a note");
  ASSERT_TRUE(WriteTestVerdict(folder.string(), passed));
  EXPECT_EQ(ReadFile(folder / "report_test.txt"), "PASS  one\n      a note\n\nALL PASSED\n");

  TestLog failed;
  // Written into the same folder as the first log. The expected text holds none of the earlier
  // lines, so the file is replaced and not extended. Three of four checks fail, and only those are
  // counted.
  for (const char* label : {"a", "b", "c"}) failed.Check(false, label);
  failed.Check(true, "d");
  ASSERT_TRUE(WriteTestVerdict(folder.string(), failed));
  EXPECT_EQ(ReadFile(folder / "report_test.txt"), "FAIL  a\nFAIL  b\nFAIL  c\nPASS  d\n\n3 FAILURE(S)\n");
}

TEST(TestVerdict, UnwritableFolderFailsWithoutAFile) {
  // The last folder is never created, so opening the file fails.
  const fs::path folder = ScratchFolder("selftest_verdict_missing") / "missing";
  Host::Reset();
  TestLog log;
  EXPECT_FALSE(WriteTestVerdict(folder.string(), log));
  const auto console = Host::Log("console");
  // Exactly one complaint, and the size is asserted first because the next line reads element 0.
  ASSERT_EQ(console.size(), 1u);
  EXPECT_NE(console[0].text.find("report_test.txt"), std::string::npos) << console[0].text;
  EXPECT_FALSE(fs::exists(folder / "report_test.txt"));
}

TEST(TestVerdict, EarlierResultsAreRemovedOthersStay) {
  Host::Reset();
  const fs::path folder = ScratchFolder("selftest_verdict_earlier");
  // The progress file holds the same text as the two results, so it can only be spared for its
  // name and not for its content.
  for (const char* name : {"report_test.txt", "dialog_test.txt", "report_progress.txt"})
    WriteFile(folder / name, "\nALL PASSED\n");
  RemoveEarlierTestResults(folder.string());
  EXPECT_FALSE(fs::exists(folder / "report_test.txt"));
  EXPECT_FALSE(fs::exists(folder / "dialog_test.txt"));
  EXPECT_TRUE(fs::exists(folder / "report_progress.txt"));
  RemoveEarlierTestResults(folder.string());  // nothing to remove: no complaint
  EXPECT_TRUE(Host::Log("console").empty());
}

class LoadedSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    // Registered after the reset and before a test allocates a projector by its id; a failure here
    // ends the test before its body runs.
    ASSERT_TRUE(RegisterProjectorGenerator());
  }
  void TearDown() override {
    // The kept window is let go before the host is reset, so it does not outlive the host state it
    // was opened in.
    ReleaseSelfTestDialog();
    Host::Reset();
  }
};

TEST_F(LoadedSceneTest, WithoutRenderingTheSceneSnapshotIsWrittenAndNoProbe) {
  const fs::path folder = ScratchFolder("selftest_scene_snapshot");
  BaseDocument* doc = BaseDocument::Alloc();
  BaseObject* projector = BaseObject::Alloc(kProjectorId);
  // From here the document owns the projector, which goes when the document is freed.
  doc->InsertObject(projector, nullptr, nullptr);
  // Read before the call, because `doc` is gone afterwards while the camera count is still needed
  // for the expected text.
  const RbSceneData scene = ReadSceneData(doc);
  TestLog log;
  TestProgressLog progress = StartTestProgress(folder.string());
  CheckLoadedScene(doc, scene, folder.string(), false, log, progress);  // frees doc
  EXPECT_EQ(ProgressTexts(folder),
            (std::vector<std::string>{"scene read: 1 projector(s), " + std::to_string(scene.cameras.size()) +
                                          " camera choice(s)",
                                      "snapshot"}));
  for (const char* file : {"scene.png", "scene.pdf", "scene_page1.png"})
    EXPECT_TRUE(fs::exists(folder / file)) << file;
  // The scene does hold a projector, so it is the false flag that keeps the probes away, not an
  // empty scene.
  EXPECT_FALSE(fs::exists(folder / "probe_1.png"));
  EXPECT_NE(log.text.find("PASS  scene.pdf well formed"), std::string::npos) << log.text;
  EXPECT_EQ(KeptSelfTestDialog(), nullptr);
}

TEST_F(LoadedSceneTest, RenderingWithoutProjectorsGoesStraightToTheWindow) {
  const fs::path folder = ScratchFolder("selftest_scene_window");
  BaseDocument* doc = BaseDocument::Alloc();
  TestLog log;
  TestProgressLog progress = StartTestProgress(folder.string());
  // The same call with rendering on. With no projector there is nothing to probe, and the progress
  // goes from the reading straight to the window. Even this empty document offers two camera
  // choices.
  CheckLoadedScene(doc, ReadSceneData(doc), folder.string(), true, log, progress);  // the host owns doc
  EXPECT_EQ(ProgressTexts(folder), (std::vector<std::string>{"scene read: 0 projector(s), 2 camera choice(s)",
                                                             "opening the Report Builder window"}));
  EXPECT_EQ(log.text,
            "PASS  window: the Report Builder opens on the scene\n"
            "      renders run in the window: see dialog_test.txt and dialog_progress.txt\n");
  // The window works on the active document, so the scene must have become that document and must
  // not be freed here.
  EXPECT_EQ(GetActiveDocument(), doc);
}

}  // namespace
