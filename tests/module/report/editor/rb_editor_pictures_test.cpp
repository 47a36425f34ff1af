// Pictures for people: the whole editor on the demo report (with an All VPs view block added and
// its frames rendered) in the dark and the light palette at UI scale 1 and 2, written to
// build/test-output/report_editor/editor_<view>_<palette>_<scale>x.png: the edit view with a
// selection in a paragraph, with a block of each kind selected (its option panel beside the paper),
// and the page view. Each picture is also checked for what a person would look at first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cinema/bitmaps.h"
#include "clipmap_control.h"
#include "rb_editor_state_fixture.h"
#include "report/editor/rb_render_cache.h"
#include "report/layout/report_pagination.h"
#include "report/model/report_demo.h"
#include "report/model/report_document.h"
#include "report_test_support.h"

using namespace cinema;

namespace {

constexpr int kPictureWidth = 1332, kPictureHeight = 1212;

// A w x h picture shading from one colour to another across, standing for a rendered frame.
cinema::BaseBitmap* FramePicture(int w, int h, int index) {
  cinema::BaseBitmap* picture = cinema::BaseBitmap::Alloc();
  if (!picture || picture->Init(w, h, 24) != IMAGERESULT_OK) return picture;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      picture->SetPixel(x, y, 40 + 150 * x / w, 60 + 40 * index, 90 + 120 * y / h);
  return picture;
}

class EditorPicturesTest : public editor_test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    cinema_test::Fonts::SetMode(cinema_test::FontMode::Normal);
    scene = report_test::DemoScene();
    report = MakeDemoReport(scene);
    report.sections.back().blocks.push_back(MakeReportBlock(report, kRbBlockAllViews));
    for (const RbSection& section : report.sections)
      for (const RbBlock& block : section.blocks)
        for (int i = 0; i < block.FrameCount(scene); ++i) cache.StorePicture(block.id, i, FramePicture(320, 200, i));
    const RbFrameState state = [this](int block, int frame) { return cache.FrameState(block, frame); };
    pages = LayoutPages(report, scene, state);
    sheet = LayoutSheet(report, scene, state);
  }
  // A fresh editor bound to the report, at the palette.
  void Setup(RbEditor& editor, const RbPalette& palette) {
    editor.Bind(&report, &scene, &cache, nullptr);
    editor.pages = &pages;
    editor.sheet = &sheet;
    editor.palette = palette;
  }
  void Paint(RbEditor& editor, double scale) {
    const int w = static_cast<int>(kPictureWidth * scale), h = static_cast<int>(kPictureHeight * scale);
    ASSERT_TRUE(canvas.BeginDraw(w, h));
    editor.Paint(canvas, w, h, scale);
    canvas.EndDraw();
  }
  void Save(const std::string& name) {
    const auto file = editor_test::EditorOutputFolder() / ("editor_" + name + ".png");
    EXPECT_EQ(canvas.Bitmap()->Save(Filename(file.string()), FILTER_PNG), IMAGERESULT_OK) << file;
  }
  RbBlock* FirstOfKind(int kind) {
    for (RbSection& section : report.sections)
      for (RbBlock& block : section.blocks)
        if (block.kind == kind) return &block;
    return nullptr;
  }
  // Texts drawn inside the box, each cut by the clip it was drawn in: none overlaps another, none
  // ends outside the box.
  void ExpectTextsApartInside(double left, double top, double right, double bottom, const std::string& what) {
    std::vector<cinema_test::ClipMapText> inside;
    for (const auto& text : cinema_test::ClipMaps::Texts(*canvas.Surface()))
      if (text.x1 >= left && text.y1 >= top && text.y1 < bottom && text.x1 < right) inside.push_back(text);
    EXPECT_GE(inside.size(), 2u) << what;  // at least the heading and one more row
    for (size_t i = 0; i < inside.size(); ++i) {
      const auto& a = inside[i];
      EXPECT_LE(std::min(a.x2, a.clipX2), right) << what << ": " << a.text;
      for (size_t j = i + 1; j < inside.size(); ++j) {
        const auto& b = inside[j];
        const bool apart = std::min(a.x2, a.clipX2) < b.x1 || std::min(b.x2, b.clipX2) < a.x1 || a.y2 < b.y1 ||
                           b.y2 < a.y1;
        EXPECT_TRUE(apart) << what << ": \"" << a.text << "\" and \"" << b.text << "\"";
      }
    }
  }

  RbSceneData scene;
  RbReport report;
  RbRenderCache cache;
  std::vector<RbPage> pages;
  RbSheet sheet;
};

struct Look {
  const char* name;
  RbPalette palette;
};

std::vector<Look> Looks() {
  return {{"dark", RbPalette()}, {"light", RbPalette::FromColours({0.93, 0.93, 0.93}, {0.1, 0.1, 0.1})}};
}

std::string Suffix(const Look& look, double scale) {
  return std::string(look.name) + "_" + std::to_string(static_cast<int>(scale)) + "x";
}

}  // namespace

TEST_F(EditorPicturesTest, EditViewWithASelectionInAParagraph) {
  RbBlock* text = FirstOfKind(kRbBlockText);
  ASSERT_NE(text, nullptr);
  for (const Look& look : Looks()) {
    for (const double scale : {1.0, 2.0}) {
      RbEditor editor;
      Setup(editor, look.palette);
      editor.editKey = {8, report.sections[0].id, text->id};
      editor.editBuffer = text->text;
      editor.anchor = 4;
      editor.caret = 60;
      Paint(editor, scale);
      // The edited field is the white box with the selection inside it.
      const RbHitRegion* field = nullptr;
      for (const RbHitRegion& region : editor.hits)
        if (region.type == kRbHitTextField && region.key == editor.editKey) field = &region;
      ASSERT_NE(field, nullptr);
      const int y = static_cast<int>(editor.editTextY + 2 * scale);  // above the letters
      EXPECT_TRUE(Shows(static_cast<int>(field->x + field->w - 3 * scale), y, {1, 1, 1})) << Suffix(look, scale);
      int selected = 0;
      for (int x = static_cast<int>(field->x); x < field->x + field->w; ++x)
        if (Shows(x, y, look.palette.selection)) ++selected;
      EXPECT_GT(selected, 150 * scale) << Suffix(look, scale);
      Save("selection_" + Suffix(look, scale));
    }
  }
}

TEST_F(EditorPicturesTest, EditViewWithEachBlockKindSelected) {
  const std::pair<const char*, int> kinds[] = {{"text", kRbBlockText},
                                               {"render_frames", kRbBlockRenderFrames},
                                               {"table", kRbBlockTable},
                                               {"all_vps", kRbBlockAllViews}};
  for (const auto& [kindName, kind] : kinds) {
    RbBlock* block = FirstOfKind(kind);
    ASSERT_NE(block, nullptr) << kindName;
    for (const Look& look : Looks()) {
      for (const double scale : {1.0, 2.0}) {
        const std::string what = std::string(kindName) + "_" + Suffix(look, scale);
        RbEditor editor;
        Setup(editor, look.palette);
        editor.selectedBlock = block->id;
        Paint(editor, scale);
        // Scrolled so that the block starts 40 u below the view's top.
        editor.scroll[0] = std::max(editor.optionPanelY - editor.viewTop - 40 * scale, 0.0);
        Paint(editor, scale);
        Paint(editor, scale);
        // The panel: 200 u wide, 10 u right of the paper, its box stroked in `border`.
        const double paperLeft = std::max((kPictureWidth * scale - 800 * scale) / 2, 24 * scale);
        const double panelLeft = paperLeft + 570 * scale;
        const int probeY = static_cast<int>(editor.optionPanelY + 4 * scale);
        EXPECT_TRUE(Shows(static_cast<int>(panelLeft), probeY, look.palette.border)) << what;
        EXPECT_TRUE(Shows(static_cast<int>(panelLeft + 100 * scale), probeY, look.palette.raised)) << what;
        // The selection bar left of the block.
        EXPECT_TRUE(Shows(static_cast<int>(paperLeft + 37 * scale), probeY, look.palette.accent)) << what;
        ExpectTextsApartInside(panelLeft, editor.optionPanelY, panelLeft + 200 * scale, kPictureHeight * scale, what);
        Save("block_" + what);
      }
    }
  }
}

TEST_F(EditorPicturesTest, PageViewWithRenderedFrames) {
  for (const Look& look : Looks()) {
    for (const double scale : {1.0, 2.0}) {
      RbEditor editor;
      Setup(editor, look.palette);
      editor.mode = 1;
      Paint(editor, scale);
      ASSERT_GE(editor.thumbnails.size(), 2u);
      EXPECT_NE(editor.thumbnails[0], nullptr);
      EXPECT_EQ(editor.thumbnails[0]->GetBw(), static_cast<int>(1120 * scale));
      // The hero frame of the first page shows its picture, not a placeholder: the frame's centre
      // pixel is neither paper nor white.
      const auto frames = report_test::OpsOfKind(pages[0].ops, kRbOpPicture);
      ASSERT_FALSE(frames.empty());
      const double k = 560 * scale / 595.276;
      const int cx = static_cast<int>((kPictureWidth * scale - 560 * scale) / 2 + k * (frames[0]->x + frames[0]->w / 2));
      const int cy = static_cast<int>(68 * scale + k * (frames[0]->y + frames[0]->h / 2));
      EXPECT_FALSE(Shows(cx, cy, {0.953, 0.953, 0.953}));
      EXPECT_FALSE(Shows(cx, cy, {1, 1, 1}));
      Save("pages_" + Suffix(look, scale));
    }
  }
}
