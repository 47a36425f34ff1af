// The report's frames rendered through the booted module on the example stage: the demo report's
// "Render all" renders one frame per dialog tick with the rendering status shown, the laid-out
// pages then carry the pictures (the first page goes to <build>/test-output/report_render/), and the
// stage itself is left as it was; a frame shows the stage as its render does, also on a scene just
// opened and with the viewed projector alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host_control.h"
#include "module_ids.h"
#include "report/editor/report_builder_dialog.h"
#include "shell_command.h"
#include "stage_file.h"
#include "stage_scene.h"

using namespace cinema;
using cinema_test::Dialogs;
using cinema_test::Host;
using cinema_test::Modals;
namespace fs = std::filesystem;

namespace {

using integration_test::kReportCommand;
constexpr int kRenderAll = 2;
constexpr int kDemoContent = 0;
constexpr int kExportPdf = 3;

class ReportRenderThroughModule : public integration_test::StageScene {
 protected:
  ReportRenderThroughModule() : StageScene("report_render", true) {}
  void TearDown() override {
    if (GeDialog* dialog = Dialogs::Find(kReportCommand)) dialog->Close();
    StageScene::TearDown();
  }
  // The projectors' switches and every top-level object's counters: what a render must not change.
  std::string StageState() const {
    std::string state;
    for (BaseObject* projector : projectors_) {
      const BaseContainer* data = projector->GetDataInstance();
      state += projector->GetName().ToUtf8() + " " + std::to_string(data->GetInt32(9100, 1)) + " " +
               std::to_string(data->GetInt32(9102, 1)) + " " + std::to_string(data->GetVector(9103).x) + " " +
               data->GetFilename(4012).GetPath() + "\n";
    }
    for (BaseObject* op = doc_->GetFirstObject(); op; op = op->GetNext())
      state += op->GetName().ToUtf8() + " " + std::to_string(op->GetDirty(0xffff)) + "\n";
    return state;
  }
};

int Count(const std::string& kind, const std::string& text) {
  int n = 0;
  for (const auto& entry : Host::Log(kind)) n += entry.text == text ? 1 : 0;
  return n;
}

using integration_test::PictureFile;

int PicturesOnPages(const std::vector<RbPage>& pages) {
  int n = 0;
  for (const RbPage& page : pages)
    for (const RbPageOp& op : page.ops) n += op.kind == 4 ? 1 : 0;
  return n;
}

}  // namespace

TEST_F(ReportRenderThroughModule, RenderAllRendersTheDemoFramesOnePerTick) {
  ASSERT_TRUE(CallCommand(kReportCommand));
  auto* dialog = static_cast<ReportBuilderDialog*>(Dialogs::Find(kReportCommand));
  ASSERT_NE(dialog, nullptr);
  RbEditorHost& host = *dialog;
  host.Command(kDemoContent, 0);
  ASSERT_EQ(dialog->scene.projectors.size(), 3u);
  // The hero block looks from the top and from the first and the third projector ("Projector left"
  // and "Projector right"; the rig between them lies inside the top view).
  const std::vector<std::string> heroCameras = {"top", dialog->scene.projectors[0].cameraId,
                                                dialog->scene.projectors[2].cameraId};
  EXPECT_EQ(dialog->report.sections[0].blocks[1].cameras, heroCameras);
  host.Command(kRenderAll, 0);
  const size_t frames = dialog->cache.Queue().size();
  ASSERT_EQ(frames, 4u);  // the hero block's top view and two projector views, the audience view
  EXPECT_EQ(PicturesOnPages(dialog->pages), 0);
  const std::string before = StageState();
  Host::ClearLog();

  for (size_t tick = 1; tick <= frames; ++tick) {
    Host::Advance(40);
    EXPECT_EQ(Count("render", "call flags 3"), static_cast<int>(tick));
    EXPECT_EQ(dialog->cache.Queue().size(), frames - tick);
    EXPECT_EQ(Count("status", "Installation report: rendering frames"), static_cast<int>(tick));
  }
  EXPECT_EQ(Count("render", "result 0"), static_cast<int>(frames));
  EXPECT_TRUE(dialog->renderErrors.empty());
  EXPECT_EQ(Host::CountOf("statusClear"), 1);
  EXPECT_EQ(PicturesOnPages(dialog->pages), static_cast<int>(frames));
  EXPECT_EQ(StageState(), before);

  Host::Advance(400);  // nothing queued: no further render
  EXPECT_EQ(Count("render", "call flags 3"), static_cast<int>(frames));

  // The first page in the page view: each of the hero block's frames shows a lit part of the stage.
  RbEditor& editor = dialog->area.editor;
  editor.mode = 1;
  cinema_test::UserAreas::SetSize(dialog->area, 1332, 1212);
  ASSERT_TRUE(cinema_test::UserAreas::Paint(dialog->area));
  ASSERT_FALSE(editor.thumbnails.empty());
  cinema::BaseBitmap* page = editor.thumbnails[0];
  ASSERT_NE(page, nullptr);
  const fs::path out = fs::path(KESTROVE_TEST_OUTPUT_DIR) / "report_render";
  fs::create_directories(out);
  EXPECT_EQ(page->Save(Filename((out / "demo_first_page.png").string()), FILTER_PNG), IMAGERESULT_OK);
  const int hero = dialog->report.sections[0].blocks[1].id;
  const double scale = 2 * editor.U(560) / 595.276;
  int heroFrames = 0;
  for (const RbPageOp& op : dialog->pages[0].ops) {
    if (op.kind != 4 || op.pictureBlockId != hero) continue;
    ++heroFrames;
    double brightest = 0;
    for (double y = op.y + 4; y < op.y + op.h - 4; y += 2)
      for (double x = op.x + 4; x < op.x + op.w - 4; x += 2)
        brightest = std::max(brightest, integration_test::Brightness(page, static_cast<Int32>(scale * x),
                                                                     static_cast<Int32>(scale * y)));
    EXPECT_GT(brightest, 150) << "frame " << op.pictureFrameIndex;
  }
  EXPECT_EQ(heroFrames, 3);
  EXPECT_EQ(Host::CountOf("fatal"), 0);
}

TEST_F(ReportRenderThroughModule, FramesOfASceneJustOpenedShowEveryCardAsTheStagesRender) {
  // The settled stage rendered from the audience camera: the rig is camera-mapped past the light
  // budget, the other two keep their lights.
  BaseBitmap* render = Render(Settings(), "report_render", "stage_settled.png");
  ASSERT_NE(render, nullptr);
  // The stage opened again as the self-test opens a scene: loaded, evaluated once and made the
  // active document, with no evaluation since that the scene hook's mapping work could follow.
  const std::string file = std::string(KESTROVE_SOURCE_DIR) + "/examples/stage.scene.json";
  BaseDocument* opened = LoadDocument(Filename(file), 3, nullptr, nullptr);
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(opened->ExecutePasses(nullptr, true, true, true, 0));
  InsertBaseDocument(opened);
  SetActiveDocument(opened);

  ASSERT_TRUE(CallCommand(kReportCommand));
  auto* dialog = static_cast<ReportBuilderDialog*>(Dialogs::Find(kReportCommand));
  ASSERT_NE(dialog, nullptr);
  RbEditorHost& host = *dialog;
  host.Command(kDemoContent, 0);
  host.Command(kRenderAll, 0);
  for (int tick = 0; tick < 8 && !dialog->cache.Queue().empty(); ++tick) Host::Advance(40);
  ASSERT_TRUE(dialog->cache.Queue().empty());
  EXPECT_TRUE(dialog->renderErrors.empty());
  const fs::path pdf = root_ / "opened.pdf";
  Modals::ScriptFileSelect(pdf.string());
  Modals::ScriptAnswers({MESSAGE_ANSWER_NO});
  host.Command(kExportPdf, 0);
  std::string tool;
  ASSERT_EQ(integration_test::RunTool("pdfimages -png '" + pdf.string() + "' '" + (root_ / "frame").string() + "'",
                                      tool),
            0)
      << tool;

  // The audience view is the widest frame; over a square of 50 cm of the screen around each card's
  // centre its mean brightness is the render's, within what the PDF's JPEG and the two picture
  // sizes change (the rig's card dark, or lit by a real light, differs by far more).
  std::vector<fs::path> frames;
  for (const auto& entry : fs::directory_iterator(root_))
    if (entry.path().filename().string().rfind("frame-", 0) == 0) frames.push_back(entry.path());
  ASSERT_EQ(frames.size(), 4u);
  std::unique_ptr<PictureFile> audience;
  for (const fs::path& path : frames) {
    auto frame = std::make_unique<PictureFile>(path.string());
    ASSERT_NE(frame->bmp, nullptr) << path;
    const BaseBitmap* widest = audience ? audience->bmp : nullptr;
    if (!widest || frame->bmp->GetBw() * widest->GetBh() > widest->GetBw() * frame->bmp->GetBh())
      audience = std::move(frame);
  }
  const nlohmann::json example = nlohmann::json::parse(std::ifstream(file));
  integration_test::StageView stage;
  std::string error;
  ASSERT_TRUE(stage.Read(example, error)) << error;
  BaseBitmap& view = *audience->bmp;
  const double frameAspect = static_cast<double>(view.GetBw()) / view.GetBh();
  for (const char* name : {"Projector left", "Projector centre stack", "Projector right"}) {
    Vector centre;
    ASSERT_TRUE(stage.CardCentre(example, name, centre)) << name;
    EXPECT_NEAR(stage.MeanOverSquare(view, frameAspect, centre, 25),
                stage.MeanOverSquare(*render, Settings().GetFloat(6006), centre, 25), 6)
        << name;
  }
  dialog->Close();
  KillDocument(opened);
  EXPECT_EQ(Host::CountOf("fatal"), 0);
}

TEST_F(ReportRenderThroughModule, ASoloFrameLooksAsTheStageDoesWithTheOthersSwitchedOff) {
  // The hero block's second frame looks through "Projector left" with the viewed projector alone.
  ASSERT_TRUE(CallCommand(kReportCommand));
  auto* dialog = static_cast<ReportBuilderDialog*>(Dialogs::Find(kReportCommand));
  ASSERT_NE(dialog, nullptr);
  RbEditorHost& host = *dialog;
  host.Command(kDemoContent, 0);
  RbBlock& hero = dialog->report.sections[0].blocks[1];
  ASSERT_EQ(hero.cameras.size(), 3u);
  hero.soloBits = {false, true, false};
  host.Command(kRenderAll, 0);
  for (int tick = 0; tick < 8 && !dialog->cache.Queue().empty(); ++tick) Host::Advance(40);
  ASSERT_TRUE(dialog->cache.Queue().empty());
  const fs::path pdf = root_ / "solo.pdf";
  Modals::ScriptFileSelect(pdf.string());
  Modals::ScriptAnswers({MESSAGE_ANSWER_NO});
  host.Command(kExportPdf, 0);
  std::string tool;
  ASSERT_EQ(integration_test::RunTool("pdfimages -png -f 1 -l 1 '" + pdf.string() + "' '" +
                                          (root_ / "solo").string() + "'",
                                      tool),
            0)
      << tool;
  const PictureFile solo((root_ / "solo-001.png").string());  // the page's second picture, after the top view
  ASSERT_NE(solo.bmp, nullptr);
  BaseBitmap* frame = solo.bmp;
  const Int32 width = frame->GetBw(), height = frame->GetBh();

  // The stage itself with the rig (camera-mapped) and "Projector right" (a real light) switched
  // off, settled, rendered through the same camera at the frame's size.
  for (BaseObject* other : {projectors_[1], projectors_[2]}) {
    other->GetDataInstance()->SetBool(9100, false);
    other->SetDirty(DIRTYFLAGS_DATA);
  }
  for (int round = 0; round < 4; ++round) Settle();  // the rig's tags go after the departure delay
  BaseObject* camera = integration_test::FindFirst(projectors_[0]->GetCache(), 5103, "ProjectorCamera");
  ASSERT_NE(camera, nullptr);
  doc_->GetRenderBaseDraw()->SetSceneCamera(camera);
  BaseContainer settings = Settings();
  settings.SetInt32(5008, width);
  settings.SetInt32(5009, height);
  settings.SetFloat(6006, static_cast<Float>(width) / height);
  BaseBitmap* stage = Render(settings, "report_render", "stage_left_alone.png");
  ASSERT_NE(stage, nullptr);

  // Cell by cell (4 x 2 of the picture) the pictures agree: the mean difference of a pixel's
  // brightness stays within what the PDF's JPEG changes. The rig's card left on the screen, or
  // the right's light, would draw their own lines and texts over cells of the left's card.
  for (Int32 row = 0; row < 2; ++row)
    for (Int32 column = 0; column < 4; ++column) {
      double difference = 0;
      const Int32 x0 = width * column / 4, x1 = width * (column + 1) / 4;
      const Int32 y0 = height * row / 2, y1 = height * (row + 1) / 2;
      for (Int32 y = y0; y < y1; ++y)
        for (Int32 x = x0; x < x1; ++x) {
          UInt16 r = 0, g = 0, b = 0, sr = 0, sg = 0, sb = 0;
          frame->GetPixel(x, y, &r, &g, &b);
          stage->GetPixel(x, y, &sr, &sg, &sb);
          difference += std::abs((r + g + b) - (sr + sg + sb)) / 3.0;
        }
      difference /= (x1 - x0) * (y1 - y0);
      EXPECT_LT(difference, 6) << "cell " << column << ", " << row;
    }
}
