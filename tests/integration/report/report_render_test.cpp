// The report's frames rendered through the booted module on the example stage: the demo report's
// "Render all" renders one frame per dialog tick with the rendering status shown, the laid-out
// pages then carry the pictures (the first page goes to <build>/test-output/report_render/), and the
// stage itself is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host_control.h"
#include "report/editor/report_builder_dialog.h"
#include "stage_scene.h"
#include "module_ids.h"

using namespace cinema;
using cinema_test::Dialogs;
using cinema_test::Host;
namespace fs = std::filesystem;

namespace {

using integration_test::kReportCommand;
constexpr int kRenderAll = 2;
constexpr int kDemoContent = 0;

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
