// The block option panel: its rows per block kind with their regions, the camera rows of a Render
// frames block, the layout icons, the table switches, the render button and status line by the
// render cache's state, the panel box, and measuring that draws and records nothing. Texts are read
// from the canvas's record of drawn texts.
#include <algorithm>

#include "clipmap_control.h"
#include "rb_editor_state_fixture.h"
#include "report/editor/rb_render_cache.h"
#include "report/layout/report_layout_presets.h"
#include "report/model/report_demo.h"
#include "report/model/report_document.h"
#include "report_test_support.h"

using namespace cinema;
using editor_test::EditorFixture;
using report_test::kEllipsis;
using report_test::kEmDash;
using report_test::kMiddot;

namespace {

// A report with one section (id 1) holding one block of the test's choosing (id 5), the demo scene
// (three projectors, the second a 2 x 2 rig, one scene camera) and a render cache.
class OptionPanelTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    scene = report_test::DemoScene();
    report = NewReport();
    RbSection s;
    s.id = 1;
    s.title = "Projection";
    report.sections.push_back(s);
  }

  RbBlock& SetBlock(int kind) {
    RbBlock b = MakeReportBlock(report, kind);
    b.id = 5;
    report.sections[0].blocks = {b};
    return report.sections[0].blocks[0];
  }
  RbSection& Section() { return report.sections[0]; }
  RbBlock& Block() { return report.sections[0].blocks[0]; }

  // A fresh paint surface with the editor bound afterwards, so that no view of the editor's own
  // paint is in the record; `withCache` false binds no render cache.
  void Start(double scale = 1, bool withCache = true, int w = 1400, int h = 1400) {
    editor.Bind(nullptr, nullptr, nullptr, nullptr);
    Begin(editor, w, h, scale);
    editor.Bind(&report, &scene, withCache ? &cache : nullptr, nullptr);
    editor.hits.clear();
  }
  // The rows of the selected block at (20, 10), wide enough that no text wraps; answers the height.
  double Rows(double scale = 1, bool withCache = true) {
    Start(scale, withCache);
    return editor.PaintBlockOptions(20, 10, 1200, Section(), Block());
  }
  std::vector<cinema_test::ClipMapText> Texts() const { return cinema_test::ClipMaps::Texts(*canvas.Surface()); }
  bool Drew(const std::string& text) const { return cinema_test::ClipMaps::FindText(Texts(), text) != nullptr; }
  std::vector<std::string> DrawnTexts() const {
    std::vector<std::string> out;
    for (const auto& t : Texts()) out.push_back(t.text);
    return out;
  }
  std::vector<const RbHitRegion*> RegionsOfKind(int kind) const {
    std::vector<const RbHitRegion*> out;
    for (const RbHitRegion& r : editor.hits)
      if (r.kind == kind) out.push_back(&r);
    return out;
  }
  std::vector<int> Kinds() const {
    std::vector<int> out;
    for (const RbHitRegion& r : editor.hits) out.push_back(r.kind);
    return out;
  }
  std::string ProjectorCamera(int place) const { return scene.projectors[place - 1].cameraId; }

  RbReport report;
  RbSceneData scene;
  RbRenderCache cache;
  RbEditor editor;
};

}  // namespace

TEST_F(OptionPanelTest, HeadingIsTheKindNameWithAsciiLettersUpperCased) {
  const std::pair<int, const char*> cases[] = {
      {kRbBlockText, "TEXT"},
      {kRbBlockRenderFrames, "RENDER FRAMES"},
      {kRbBlockTable, "TABLE"},
      {kRbBlockAllViews, "ALL VPS VIEW"},
  };
  for (const auto& [kind, heading] : cases) {
    SetBlock(kind);
    Rows();
    const std::vector<std::string> texts = DrawnTexts();
    ASSERT_FALSE(texts.empty()) << heading;
    EXPECT_EQ(texts.front(), heading);
    canvas.EndDraw();
  }
}

TEST_F(OptionPanelTest, TextBlockShowsItsHintAndUnknownKindsOnlyTheHeading) {
  SetBlock(kRbBlockText);
  const double textHeight = Rows();
  EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"TEXT", "Typed on the page."}));
  EXPECT_TRUE(editor.hits.empty());
  EXPECT_GT(textHeight, 18.5);
  canvas.EndDraw();

  Block().kind = 7;
  EXPECT_DOUBLE_EQ(Rows(), 14.5 + 4);  // the heading and its gap
  EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"TEXT"}));
  EXPECT_TRUE(editor.hits.empty());
  canvas.EndDraw();
}

TEST_F(OptionPanelTest, AspectExplanationOnlyForFromProjector) {
  const std::string fromP1 = "Aspect from P1 resolution (1920 " + report_test::kTimes + " 1200)";
  const std::string pick = "Pick a projector camera to inherit its aspect (16:10 for now)";
  struct Case {
    int aspect;
    const char* camera;  // the first frame's; "" names the first projector's camera
    std::string expected;  // "" for none
  };
  const Case cases[] = {
      {0, "", fromP1}, {0, "top", pick}, {1, "", ""}, {2, "", ""}, {3, "top", ""},
  };
  for (const Case& c : cases) {
    RbBlock& b = SetBlock(kRbBlockRenderFrames);
    b.aspect = c.aspect;
    b.cameras = {*c.camera ? std::string(c.camera) : ProjectorCamera(1)};
    Rows();
    const std::vector<std::string> texts = DrawnTexts();
    const auto ratio = std::find(texts.begin(), texts.end(), AspectName(c.aspect));
    ASSERT_NE(ratio, texts.end()) << c.aspect;
    // The line after the aspect drop-down is the explanation, else the layout caption.
    ASSERT_NE(ratio + 1, texts.end());
    EXPECT_EQ(ratio[1], c.expected.empty() ? "LAYOUT" : c.expected) << c.aspect << " " << c.camera;
    // The explanation is 6 u below the drop-down; the caption 6 u below that or the drop-down.
    const auto ratioRegion = RegionsOfKind(kRbKindRatio);
    ASSERT_EQ(ratioRegion.size(), 1u);
    const auto layout = RegionsOfKind(kRbKindLayout);
    ASSERT_FALSE(layout.empty());
    const double gap = layout[0]->y - (ratioRegion[0]->y + 24);
    if (c.expected.empty())
      EXPECT_DOUBLE_EQ(gap, 6 + 18.5);
    else
      EXPECT_DOUBLE_EQ(gap, 6 + 14.5 + 6 + 18.5);  // one line of 10 u text at 1.45 pitch
    canvas.EndDraw();
  }
}

TEST_F(OptionPanelTest, CheckBoxesOnlyForProjectorCamerasWithTheFrameIndexAsValue) {
  RbBlock& b = SetBlock(kRbBlockRenderFrames);
  b.layout = 2;  // 1 large + 2 small: three frames
  b.cameras = {"view", ProjectorCamera(2), "cam:" + ObjectHexId(0xC001)};
  b.patternBits = {false, true, false};
  b.soloBits = {false, false, false};
  Rows();

  const auto cameras = RegionsOfKind(kRbKindCamera);
  ASSERT_EQ(cameras.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cameras[i]->value, i);
    EXPECT_EQ(cameras[i]->type, kRbHitOption);
    EXPECT_DOUBLE_EQ(cameras[i]->x, 20 + 50);
    EXPECT_DOUBLE_EQ(cameras[i]->w, 1200 - 50);
    EXPECT_TRUE(Drew("FRAME " + std::to_string(i + 1)));
  }
  EXPECT_TRUE(Drew("Camera: current viewport"));
  EXPECT_TRUE(Drew("Camera: from P2 " + kMiddot + " Projector 2"));
  EXPECT_TRUE(Drew("Camera: Cam1"));

  const auto pattern = RegionsOfKind(kRbKindPattern);
  const auto solo = RegionsOfKind(kRbKindSolo);
  ASSERT_EQ(pattern.size(), 1u);
  ASSERT_EQ(solo.size(), 1u);
  EXPECT_EQ(pattern[0]->value, 1);
  EXPECT_EQ(solo[0]->value, 1);
  EXPECT_EQ(pattern[0]->type, kRbHitCheck);
  // Below the second frame's drop-down, 4 u apart; the third frame follows 6 u below.
  EXPECT_DOUBLE_EQ(pattern[0]->y, cameras[1]->y + 24 + 4);
  EXPECT_DOUBLE_EQ(solo[0]->y, pattern[0]->y + 18.85 + 4);
  EXPECT_DOUBLE_EQ(cameras[2]->y, solo[0]->y + 18.85 + 6);
  EXPECT_DOUBLE_EQ(cameras[1]->y, cameras[0]->y + 24 + 6);
  // The ticked test-pattern box is filled with the accent, the unticked solo box is not.
  EXPECT_TRUE(Shows(static_cast<int>(pattern[0]->x) + 6, static_cast<int>(pattern[0]->y + 9), editor.palette.accent));
  EXPECT_FALSE(Shows(static_cast<int>(solo[0]->x) + 6, static_cast<int>(solo[0]->y + 9), editor.palette.accent));
  canvas.EndDraw();
}

TEST_F(OptionPanelTest, CameraTheSceneNoLongerOffersShowsMissing) {
  RbBlock& b = SetBlock(kRbBlockRenderFrames);
  b.cameras = {"proj:00000000deadbeef"};
  Rows();
  EXPECT_TRUE(Drew("Camera: missing"));
  // Still a projector camera: its switches stay.
  EXPECT_EQ(RegionsOfKind(kRbKindPattern).size(), 1u);
  EXPECT_EQ(RegionsOfKind(kRbKindSolo).size(), 1u);
  canvas.EndDraw();
}

TEST_F(OptionPanelTest, LayoutIconsAre54UnitsApartWithTheBlocksPresetSelected) {
  for (double scale : {1.0, 2.0}) {
    for (int layout : {0, 3, 9}) {
      RbBlock& b = SetBlock(kRbBlockRenderFrames);
      b.layout = layout;
      Rows(scale);
      const auto icons = RegionsOfKind(kRbKindLayout);
      const auto& presets = LayoutPresets();
      ASSERT_EQ(icons.size(), presets.size());
      for (size_t j = 0; j < icons.size(); ++j) {
        EXPECT_EQ(icons[j]->type, kRbHitLayout);
        EXPECT_EQ(icons[j]->arg, presets[j].id);
        EXPECT_EQ(icons[j]->block, 5);
        EXPECT_DOUBLE_EQ(icons[j]->x, 20 + 54 * scale * static_cast<double>(j));
        EXPECT_DOUBLE_EQ(icons[j]->y, icons[0]->y);
        // The selected icon is washed with the accent; a preset id no preset carries selects none.
        const bool selected = presets[j].id == layout;
        EXPECT_EQ(Shows(static_cast<int>(icons[j]->x + 2 * scale), static_cast<int>(icons[j]->y + 2 * scale),
                        editor.palette.accentWash),
                  selected)
            << "layout " << layout << " icon " << j;
      }
      // The frames follow the first preset when none carries the id.
      EXPECT_EQ(RegionsOfKind(kRbKindCamera).size(), FindLayoutPreset(layout).cells.size());
      canvas.EndDraw();
    }
  }
}

TEST_F(OptionPanelTest, ExpandStacksOnlyForPlacementAndRigTablesWithMachineLines) {
  RbSceneData noRigs = scene;
  noRigs.projectors.erase(noRigs.projectors.begin() + 1);
  struct Case {
    int source;
    bool withRig;
    bool expand;
  };
  const Case cases[] = {
      {0, true, false}, {1, true, true},   {2, true, false}, {3, true, false},
      {4, true, true},  {1, false, false}, {4, false, false},
  };
  const RbSceneData withRig = scene;
  for (const Case& c : cases) {
    scene = c.withRig ? withRig : noRigs;
    RbBlock& b = SetBlock(kRbBlockTable);
    b.tableSource = c.source;
    b.expandStacks = true;
    Rows();
    const std::vector<int> expected =
        c.expand ? std::vector<int>{kRbKindSource, kRbKindExpandStacks, kRbKindFlagRange}
                 : std::vector<int>{kRbKindSource, kRbKindFlagRange};
    EXPECT_EQ(Kinds(), expected) << "source " << c.source << (c.withRig ? " with" : " without") << " rig";
    EXPECT_TRUE(Drew(TableSourceName(c.source)));
    EXPECT_EQ(Drew("Expand stacks"), c.expand);
    EXPECT_TRUE(Drew("Flag shifts out of lens range"));
    EXPECT_TRUE(Drew("Filled from the scene and the database."));
    canvas.EndDraw();
  }
}

TEST_F(OptionPanelTest, RigTableWithHiddenMachineLinesOffersTheSwitchUnticked) {
  // The rig table holds machine lines under notes only; hidden, they can be shown again here.
  for (bool expand : {false, true}) {
    RbBlock& b = SetBlock(kRbBlockTable);
    b.tableSource = 4;
    b.expandStacks = expand;
    Rows();
    const auto stacks = RegionsOfKind(kRbKindExpandStacks);
    ASSERT_EQ(stacks.size(), 1u) << expand;
    EXPECT_EQ(stacks[0]->type, kRbHitCheck);
    EXPECT_EQ(stacks[0]->value, 0);
    EXPECT_EQ(Shows(static_cast<int>(stacks[0]->x) + 6, static_cast<int>(stacks[0]->y + 9), editor.palette.accent),
              expand);
    canvas.EndDraw();
  }
}

TEST_F(OptionPanelTest, AllViewsRowsAndProjectorCount) {
  for (bool projectors : {true, false}) {
    if (!projectors) scene.projectors.clear();
    RbBlock& b = SetBlock(kRbBlockAllViews);
    b.columns = 3;
    Rows();
    EXPECT_EQ(Kinds(), (std::vector<int>{kRbKindQuality, kRbKindViewColumns, kRbKindAllPattern, kRbKindAllSolo,
                                         kRbKindRenderBlock}));
    EXPECT_TRUE(Drew("3 per row"));
    EXPECT_TRUE(Drew("Test pattern on all"));
    EXPECT_TRUE(Drew("Only the viewed projector"));
    const std::string count = projectors ? "3" : "0";
    EXPECT_TRUE(Drew("One frame per image " + kEmDash + " a rig counts once (" + count + ")."));
    // No projectors, no frames: nothing to render.
    EXPECT_TRUE(Drew("Create render"));
    EXPECT_EQ(editor.hits.back().disabled, !projectors);
    canvas.EndDraw();
  }
}

TEST_F(OptionPanelTest, RenderButtonAndStatusLineFollowTheRenderCache) {
  const std::string notYet = "Not rendered yet " + kEmDash + " frames show as placeholders.";
  struct Case {
    const char* name;
    int kind;
    int layout;    // Render frames: 0 one frame, 2 three frames
    int quality;
    bool withCache;
    const char* status;  // the cache's status of the block
    bool queued;         // the block's frames are queued
    std::string button;
    bool disabled;
    std::string line;
  };
  const Case cases[] = {
      {"no cache", kRbBlockRenderFrames, 0, 0, false, "", false, "Create render", false, notYet},
      {"never rendered", kRbBlockRenderFrames, 0, 0, true, "", false, "Create render", false, notYet},
      {"rendered", kRbBlockRenderFrames, 0, 0, true, "14:05", false, "Re-render", false,
       "Viewport render " + kMiddot + " 14:05"},
      {"rendered realistic", kRbBlockAllViews, 0, 1, true, "09:30", false, "Re-render", false,
       "Realistic render " + kMiddot + " 09:30"},
      {"busy, one frame", kRbBlockRenderFrames, 0, 0, true, "", true, "Rendering" + kEllipsis, true,
       "Rendering 1 frame (Viewport preset)" + kEllipsis},
      {"busy, three frames", kRbBlockRenderFrames, 2, 1, true, "14:05", true, "Rendering" + kEllipsis, true,
       "Rendering 3 frames (Realistic preset)" + kEllipsis},
      {"busy all views", kRbBlockAllViews, 0, 0, true, "", true, "Rendering" + kEllipsis, true,
       "Rendering 3 frames (Viewport preset)" + kEllipsis},
  };
  for (const Case& c : cases) {
    cache.Clear();
    RbBlock& b = SetBlock(c.kind);
    b.layout = c.layout;
    b.quality = c.quality;
    if (*c.status) cache.SetStatus(5, c.status);
    if (c.queued) cache.Enqueue(b, scene);
    // Another block's queue and status do not count.
    RbBlock other = b;
    other.id = 77;
    cache.Enqueue(other, scene);
    cache.SetStatus(77, "23:59");
    Rows(1, c.withCache);

    ASSERT_EQ(editor.hits.back().kind, kRbKindRenderBlock) << c.name;
    const RbHitRegion& button = editor.hits.back();
    EXPECT_EQ(button.type, kRbHitAction);
    EXPECT_EQ(button.section, 1);
    EXPECT_EQ(button.block, 5);
    EXPECT_EQ(button.disabled, c.disabled) << c.name;
    EXPECT_DOUBLE_EQ(button.h, 24);
    EXPECT_DOUBLE_EQ(button.w, canvas.TextWidth(c.button, RbFontRole::Ui, 13) + 22) << c.name;
    const std::vector<std::string> texts = DrawnTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], c.button) << c.name;
    EXPECT_EQ(texts.back(), c.line) << c.name;
    // The line sits 4 u below the button.
    const auto line = Texts().back();
    EXPECT_GE(line.y1, button.y + 28 - 1) << c.name;
    canvas.EndDraw();
  }
}

TEST_F(OptionPanelTest, RegionsCarryTheBlockAndNoTooltip) {
  for (int kind : {kRbBlockRenderFrames, kRbBlockTable, kRbBlockAllViews}) {
    RbBlock& b = SetBlock(kind);
    b.cameras = {ProjectorCamera(1)};
    Rows();
    ASSERT_FALSE(editor.hits.empty());
    for (const RbHitRegion& r : editor.hits) {
      EXPECT_EQ(r.block, 5) << kind;
      EXPECT_TRUE(r.tipTitle.empty()) << kind;
      EXPECT_TRUE(r.tipText.empty()) << kind;
      // Only the render button records the section; nothing else is disabled.
      EXPECT_EQ(r.section, r.kind == kRbKindRenderBlock ? 1 : 0) << kind;
      if (r.kind != kRbKindRenderBlock) {
        EXPECT_FALSE(r.disabled) << kind;
      }
    }
    canvas.EndDraw();
  }
}

TEST_F(OptionPanelTest, MeasuringGivesThePaintedHeightAndDrawsNothing) {
  for (double scale : {1.0, 2.0}) {
    for (int kind : {kRbBlockText, kRbBlockRenderFrames, kRbBlockTable, kRbBlockAllViews}) {
      RbBlock& b = SetBlock(kind);
      b.layout = 2;
      b.cameras = {ProjectorCamera(1), "top", ProjectorCamera(3)};
      cache.SetStatus(5, "14:05");
      Start(scale);
      editor.measuring = true;
      const double measured = editor.PaintBlockOptions(20, 10, 180 * scale, Section(), Block());
      editor.PaintOptionPanel(300, 10, Section(), Block());
      editor.measuring = false;
      EXPECT_TRUE(editor.hits.empty()) << kind;
      EXPECT_TRUE(Texts().empty()) << kind;
      EXPECT_TRUE(Shows(330, 30, editor.palette.window)) << kind;
      const double painted = editor.PaintBlockOptions(20, 10, 180 * scale, Section(), Block());
      EXPECT_DOUBLE_EQ(measured, painted) << kind << " at " << scale;
      EXPECT_FALSE(editor.hits.empty() && kind != kRbBlockText);
      canvas.EndDraw();
    }
  }
}

TEST_F(OptionPanelTest, PanelBoxHoldsItsContentTenAndEightUnitsIn) {
  for (double scale : {1.0, 2.0}) {
    RbBlock& b = SetBlock(kRbBlockAllViews);
    b.quality = 1;
    Start(scale);
    editor.measuring = true;
    const double h = editor.PaintBlockOptions(0, 0, 180 * scale, Section(), Block());
    editor.measuring = false;
    const double x = 100, y = 40;
    editor.PaintOptionPanel(x, y, Section(), Block());
    const double w = 200 * scale, boxH = h + 16 * scale;
    // Border on the box's edge, raised fill inside, the window outside.
    EXPECT_TRUE(Shows(static_cast<int>(x), static_cast<int>(y + boxH / 2), editor.palette.border));
    EXPECT_TRUE(Shows(static_cast<int>(x + w - 1), static_cast<int>(y + boxH / 2), editor.palette.border));
    EXPECT_TRUE(Shows(static_cast<int>(x + 4 * scale), static_cast<int>(y + boxH - 4 * scale), editor.palette.raised));
    EXPECT_TRUE(Shows(static_cast<int>(x + w + 2), static_cast<int>(y + 10), editor.palette.window));
    EXPECT_TRUE(Shows(static_cast<int>(x + 10), static_cast<int>(y + boxH + 2), editor.palette.window));
    // Content from (x + 10 u, y + 8 u), 180 u wide.
    const auto texts = Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().text, "ALL VPS VIEW");
    EXPECT_EQ(texts.front().x1, static_cast<int>(x + 10 * scale));
    const auto quality = RegionsOfKind(kRbKindQuality);
    ASSERT_EQ(quality.size(), 1u);
    EXPECT_DOUBLE_EQ(quality[0]->x, x + 10 * scale);
    EXPECT_DOUBLE_EQ(quality[0]->y, y + 8 * scale + 18.5 * scale);
    EXPECT_DOUBLE_EQ(quality[0]->w, 180 * scale);
    EXPECT_TRUE(Drew("Realistic"));
    // The status line is the content's last row: it ends 8 u above the box's bottom.
    const RbHitRegion& button = editor.hits.back();
    EXPECT_LE(button.y + 28 * scale, y + boxH - 8 * scale);
    canvas.EndDraw();
  }
}

TEST_F(OptionPanelTest, PanelFollowsTheSelectionInTheEditViewOnly) {
  report = MakeDemoReport(scene);
  RbSection* section = nullptr;
  const RbBlock* frames = nullptr;
  const RbBlock* text = nullptr;
  for (RbSection& s : report.sections)
    for (const RbBlock& b : s.blocks) {
      if (!frames && b.kind == kRbBlockRenderFrames) frames = &b, section = &s;
      if (!text && b.kind == kRbBlockText) text = &b;
    }
  ASSERT_TRUE(frames && text);
  struct Case {
    const char* name;
    int selected;
    int mode;
    bool panel;
  };
  const Case cases[] = {
      {"render frames", frames->id, 0, true},
      {"text", text->id, 0, true},
      {"nothing selected", 0, 0, false},
      {"an id the report no longer holds", 999, 0, false},
      {"page view", frames->id, 1, false},
  };
  for (const Case& c : cases) {
    editor.Bind(&report, &scene, &cache, nullptr);
    editor.selectedBlock = c.selected;
    editor.mode = c.mode;
    ASSERT_TRUE(canvas.BeginDraw(1332, 1212));
    editor.Paint(canvas, 1332, 1212, 1);
    const bool headed = Drew("RENDER FRAMES") || Drew("TEXT");
    EXPECT_EQ(headed, c.panel) << c.name;
    if (c.selected == frames->id && c.panel) {
      // The rows start 8 u below the selected block's top, right of the paper's right edge.
      const RbHitRegion* select = nullptr;
      for (const RbHitRegion& r : editor.hits)
        if (r.kind == kRbKindBlockSelect && r.block == frames->id) select = &r;
      ASSERT_NE(select, nullptr);
      const auto quality = RegionsOfKind(kRbKindQuality);
      ASSERT_EQ(quality.size(), 1u);
      EXPECT_DOUBLE_EQ(quality[0]->y, select->y + 8 + 18.5);
      EXPECT_GT(quality[0]->x, select->x + select->w);
      EXPECT_EQ(quality[0]->block, frames->id);
      EXPECT_EQ(RegionsOfKind(kRbKindRenderBlock).back()->section, section->id);
    }
    canvas.EndDraw();
  }
}
