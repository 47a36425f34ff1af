// Probe renders and the window through the stand-in renderer and dialogs: a projector with a
// camera gives every probe file and the progress lines, card and content that look alike fail,
// a projector without camera gives "no picture" with its reason, pictures that cannot be saved
// fail, a scene without projectors renders nothing, only the test-pattern renders put the projector
// on its pattern, and the window opens on the handed-over scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_control.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "report/editor/rb_render_frame.h"
#include "report/editor/report_builder_dialog.h"
#include "report/model/report_scene_reader.h"
#include "report/selftest/selftest_probes.h"
#include "progress_texts.h"
#include "report_test_support.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;
using cinema_test::Nodes;
using report_test::ReadFile;
using report_test::ScratchFolder;
using report_test::SplitLines;
using selftest_test::ProgressTexts;

namespace {

namespace fs = std::filesystem;

const char* kProbeFiles[] = {"probe_1.png", "probe_2.png", "probe_3.png", "probe_4.png",
                             "probe_card.png", "probe_content.png", "probe_top.png"};

class ProbeRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    ASSERT_TRUE(RegisterProjectorGenerator());
    doc = BaseDocument::Alloc();
    projector = BaseObject::Alloc(kProjectorId);
    projector->SetName(String("Front"));
    projector->GetDataInstance()->SetInt32(PROJECTOR_CUSTOM_MODE, 1);
    doc->InsertObject(projector, nullptr, nullptr);
    BaseObject* floor = BaseObject::Alloc(Ocube);
    doc->InsertObject(floor, nullptr, projector);
  }
  void TearDown() override {
    ReleaseSelfTestDialog();
    if (doc) BaseDocument::Free(doc);
    Host::Reset();
  }
  // Gives the projector a generated scene holding only its camera.
  void BuildCamera() {
    BaseObject* root = BaseObject::Alloc(Onull);
    BaseObject* camera = BaseObject::Alloc(Ocamera);
    camera->SetName(String("ProjectorCamera"));
    camera->SetRelPos(Vector(0, 0, -10));
    camera->InsertUnder(root);
    Nodes::SetCache(projector, root);
  }
  TestLog Run(const fs::path& folder) {
    TestLog log;
    TestProgressLog progress = StartTestProgress(folder.string());
    RunProbeRenders(doc, ReadSceneData(doc), folder.string(), log, progress);
    return log;
  }

  BaseDocument* doc = nullptr;
  BaseObject* projector = nullptr;
};

TEST_F(ProbeRenderTest, ProjectorWithCameraGivesEveryProbeFileAndItsLines) {
  BuildCamera();
  const fs::path folder = ScratchFolder("selftest_probes");
  const TestLog log = Run(folder);
  for (const char* file : kProbeFiles) EXPECT_TRUE(fs::exists(folder / file)) << file;

  const std::vector<std::string> lines = SplitLines(log.text);
  ASSERT_EQ(lines.size(), 6u) << log.text;
  // The virtual clock stands still during a render.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"      probe standard renderer, content: picture in 0.00 s",
                                      "      probe viewport renderer, content: picture in 0.00 s",
                                      "      probe standard renderer, test pattern: picture in 0.00 s",
                                      "      probe viewport renderer, test pattern: picture in 0.00 s"}));
  EXPECT_EQ(lines[5].rfind("      probe top view: bounds ", 0), 0u) << lines[5];
  // The stand-in's projector without light shows no pattern: card and content look alike and fail.
  EXPECT_EQ(lines[4], "FAIL  renders: 'Show test pattern' changes the picture (card vs content)");
  EXPECT_EQ(log.failures, 1);

  const std::vector<std::string> progress = ProgressTexts(folder);
  ASSERT_EQ(progress.size(), 12u) << ReadFile(folder / "report_progress.txt");
  EXPECT_EQ(progress[0], "probe standard renderer, content from P1");
  EXPECT_EQ(progress[1], "  picture in 0.00 s");
  EXPECT_EQ(progress[6], "probe viewport renderer, test pattern from P1");
  EXPECT_EQ(progress[8], "probe test pattern on / off from P1");
  EXPECT_EQ(progress[9], "  two pictures");
  EXPECT_EQ(progress[10], "probe top view");
  EXPECT_EQ(progress[11].rfind("  picture -- bounds ", 0), 0u) << progress[11];
}

// Which renders put the probed projector on its test pattern: the renderer's line for the projector
// shows the copy's show-slide flag and slide file. A projector that shows a picture file with its
// slide off keeps both, unless the render lists it for the pattern.
TEST_F(ProbeRenderTest, OnlyTheTestPatternProbesAndTheCardShowThePattern) {
  BuildCamera();
  BaseContainer* data = projector->GetDataInstance();
  data->SetBool(PROJECTOR_STATE_SHOW_SLIDE, false);
  data->SetFilename(PROJECTOR_SLIDE_FILE, Filename("slide.png"));
  Run(ScratchFolder("selftest_probes_pattern"));
  std::vector<std::string> seen;
  for (const auto& entry : Host::Log("render"))
    if (entry.text.rfind("projector Front ", 0) == 0) seen.push_back(entry.text);
  const std::string own = "projector Front 9100=1 9102=0 9103=(0, 0, 0) 4012=slide.png";
  const std::string pattern = "projector Front 9100=1 9102=1 9103=(0, 0, 0) 4012=";
  // Probes 1 to 4, the card, the content and the top view.
  EXPECT_EQ(seen, (std::vector<std::string>{own, own, pattern, pattern, pattern, own, own}));
  EXPECT_EQ(data->GetBool(PROJECTOR_STATE_SHOW_SLIDE), false);  // the user's projector stays as it was
}

TEST_F(ProbeRenderTest, ProjectorWithoutCameraGivesNoPictureWithItsReason) {
  const fs::path folder = ScratchFolder("selftest_probes_nocamera");
  const TestLog log = Run(folder);
  const std::string reason = kRbRenderNoProjectorCamera;
  const std::vector<std::string> lines = SplitLines(log.text);
  ASSERT_EQ(lines.size(), 6u) << log.text;
  EXPECT_EQ(lines[0], "      probe standard renderer, content: no picture in 0.00 s (" + reason + ")");
  EXPECT_EQ(lines[4], "FAIL  renders: 'Show test pattern' changes the picture (card vs content)");
  const std::vector<std::string> progress = ProgressTexts(folder);
  ASSERT_GE(progress.size(), 10u);
  EXPECT_EQ(progress[1], "  no picture in 0.00 s -- " + reason);
  EXPECT_EQ(progress[9], "  missing picture -- " + reason);
  for (const char* file : {"probe_1.png", "probe_card.png", "probe_content.png"})
    EXPECT_FALSE(fs::exists(folder / file)) << file;
}

TEST_F(ProbeRenderTest, ProbePicturesThatCannotBeSavedFail) {
  BuildCamera();
  const fs::path folder = ScratchFolder("selftest_probes_unwritable") / "missing";
  const TestLog log = Run(folder);
  for (int k = 1; k <= 4; ++k)
    EXPECT_NE(log.text.find("FAIL  probe_" + std::to_string(k) + ".png written\n"), std::string::npos) << log.text;
  EXPECT_EQ(log.failures, 5);  // the four pictures and the alike card and content
}

TEST_F(ProbeRenderTest, SceneWithoutProjectorsRendersNothing) {
  const fs::path folder = ScratchFolder("selftest_probes_empty");
  TestLog log;
  TestProgressLog progress = StartTestProgress(folder.string());
  RunProbeRenders(doc, RbSceneData(), folder.string(), log, progress);
  EXPECT_EQ(log.text, "");
  EXPECT_FALSE(fs::exists(folder / "report_progress.txt"));
}

TEST_F(ProbeRenderTest, WindowOpensOnTheHandedOverSceneAndIsKept) {
  const fs::path folder = ScratchFolder("selftest_window");
  TestLog log;
  TestProgressLog progress = StartTestProgress(folder.string());
  BaseDocument* scene = doc;
  doc = nullptr;  // the host owns it from here on
  OpenSelfTestWindow(scene, folder.string(), log, progress);
  EXPECT_EQ(GetActiveDocument(), scene);
  EXPECT_EQ(log.text,
            "PASS  window: the Report Builder opens on the scene\n"
            "      renders run in the window: see dialog_test.txt and dialog_progress.txt\n");
  ReportBuilderDialog* dialog = KeptSelfTestDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsOpen());
  EXPECT_TRUE(dialog->selfTestActive);
  EXPECT_EQ(ProgressTexts(folder), std::vector<std::string>{"opening the Report Builder window"});
}

TEST_F(ProbeRenderTest, WindowThatDoesNotOpenFailsAndStillNotes) {
  const fs::path folder = ScratchFolder("selftest_window_fault");
  TestLog log;
  TestProgressLog progress = StartTestProgress(folder.string());
  Faults::Arm("Dialog.Open");
  BaseDocument* scene = doc;
  doc = nullptr;
  OpenSelfTestWindow(scene, folder.string(), log, progress);
  EXPECT_EQ(log.text,
            "FAIL  window: the Report Builder opens on the scene\n"
            "      renders run in the window: see dialog_test.txt and dialog_progress.txt\n");
  ASSERT_NE(KeptSelfTestDialog(), nullptr);
  EXPECT_FALSE(KeptSelfTestDialog()->selfTestActive);
}

}  // namespace
