// Pictures for people: the block option panel of every block kind in the dark and the light
// palette, written to build/test-output/report_editor/option_panel_<kind>_<dark|light>.png.
#include <vector>

#include "cinema/bitmaps.h"
#include "rb_editor_state_fixture.h"
#include "report/editor/rb_render_cache.h"
#include "report/model/report_document.h"
#include "report_test_support.h"

using namespace cinema;

namespace {

class OptionPanelPicturesTest : public editor_test::EditorFixture {};

// One block per kind in a state that shows most of its rows: a Render frames block with three
// frames (top view, a projector camera with its test pattern, a camera the scene no longer has),
// rendered at 14:05; a placement table with a rig; an All VPs view block being rendered.
RbBlock PanelBlock(RbReport& report, const RbSceneData& scene, int kind) {
  RbBlock block = MakeReportBlock(report, kind);
  if (kind == kRbBlockRenderFrames) {
    block.layout = 2;
    block.cameras = {"top", scene.projectors[1].cameraId, "cam:00000000000000ff"};
    block.patternBits = {false, true, false};
  } else if (kind == kRbBlockTable) {
    block.tableSource = 1;
  } else if (kind == kRbBlockAllViews) {
    block.quality = 1;
  }
  return block;
}

}  // namespace

TEST_F(OptionPanelPicturesTest, EveryBlockKindInBothPalettes) {
  cinema_test::Fonts::SetMode(cinema_test::FontMode::Normal);
  RbSceneData scene = report_test::DemoScene();
  RbReport report = NewReport();
  report.sections.push_back({});
  RbSection& section = report.sections[0];
  section.id = report.nextId++;
  const RbPalette light = RbPalette::FromColours({0.93, 0.93, 0.93}, {0.1, 0.1, 0.1});
  const std::pair<const char*, int> kinds[] = {
      {"text", kRbBlockText}, {"render_frames", kRbBlockRenderFrames}, {"table", kRbBlockTable},
      {"all_vps", kRbBlockAllViews}};
  for (const auto& [kindName, kind] : kinds) {
    section.blocks = {PanelBlock(report, scene, kind)};
    RbBlock& block = section.blocks[0];
    RbRenderCache cache;
    if (kind == kRbBlockRenderFrames) cache.SetStatus(block.id, "14:05");
    if (kind == kRbBlockAllViews) cache.Enqueue(block, scene);
    for (const auto& [paletteName, palette] : {std::make_pair("dark", RbPalette()), std::make_pair("light", light)}) {
      RbEditor editor;
      editor.palette = palette;
      RbCanvas sheet;
      // Measured first so that the picture is the panel with a margin of 10 px, and 30 px on the right
      // where the last layout icon reaches past the box.
      ASSERT_TRUE(sheet.BeginDraw(240, 100));
      editor.Paint(sheet, 240, 100, 1);
      editor.Bind(&report, &scene, &cache, nullptr);
      editor.measuring = true;
      const double h = editor.PaintBlockOptions(20, 18, 180, section, block) + 16;
      editor.measuring = false;
      sheet.EndDraw();
      const int height = static_cast<int>(h) + 21;
      ASSERT_TRUE(sheet.BeginDraw(240, height));
      editor.Bind(nullptr, nullptr, nullptr, nullptr);
      editor.Paint(sheet, 240, height, 1);
      editor.Bind(&report, &scene, &cache, nullptr);
      editor.PaintOptionPanel(10, 10, section, block);
      sheet.EndDraw();
      // The whole box is in the picture: its border on the left edge, the window below it.
      const auto q = [](double v) { return static_cast<UInt16>(255 * v + 0.5); };
      UInt16 r = 0, g = 0, b = 0;
      sheet.Bitmap()->GetPixel(10, 10 + static_cast<int>(h / 2), &r, &g, &b);
      EXPECT_EQ(std::vector<UInt16>({r, g, b}),
                std::vector<UInt16>({q(palette.border.r), q(palette.border.g), q(palette.border.b)}))
          << kindName << " " << paletteName;
      sheet.Bitmap()->GetPixel(100, 10 + static_cast<int>(h) + 4, &r, &g, &b);
      EXPECT_EQ(std::vector<UInt16>({r, g, b}),
                std::vector<UInt16>({q(palette.window.r), q(palette.window.g), q(palette.window.b)}))
          << kindName << " " << paletteName;
      EXPECT_FALSE(editor.hits.empty() && kind != kRbBlockText);
      const auto file = editor_test::EditorOutputFolder() /
                        ("option_panel_" + std::string(kindName) + "_" + paletteName + ".png");
      EXPECT_EQ(sheet.Bitmap()->Save(Filename(file.string()), FILTER_PNG), IMAGERESULT_OK) << file;
    }
  }
}
