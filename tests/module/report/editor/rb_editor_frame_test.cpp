// The editor's frames on the demo report at 1332 x 1212: the order of the regions, the paper and
// its place, the scroll bars and their clamping, the page column and the top bar's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cinema/bitmaps.h"
#include "clipmap_control.h"
#include "host_control.h"
#include "rb_editor_state_fixture.h"
#include "report/editor/rb_render_cache.h"
#include "report/editor/report_builder_dialog.h"
#include "report/layout/report_pagination.h"
#include "report/model/report_demo.h"
#include "report/model/report_document.h"
#include "report_test_support.h"

using namespace cinema;

namespace {

constexpr int kFrameWidth = 1332, kFrameHeight = 1212;
const RbColour kPaper{0.953, 0.953, 0.953};

class EditorFrameTest : public editor_test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    scene = report_test::DemoScene();
    report = MakeDemoReport(scene);
    editor.Bind(&report, &scene, nullptr, nullptr);
  }
  void Layout() {
    pages = LayoutPages(report, scene, {});
    sheet = LayoutSheet(report, scene, {});
    editor.pages = &pages;
    editor.sheet = &sheet;
  }
  void Paint(int w = kFrameWidth, int h = kFrameHeight, double scale = 1) {
    ASSERT_TRUE(canvas.BeginDraw(w, h));
    editor.Paint(canvas, w, h, scale);
    canvas.EndDraw();
  }
  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const RbHitRegion& region : editor.hits) kinds.push_back(region.kind);
    return kinds;
  }
  // The section bars' regions (kind 32) as (arg, tooltip title), in painting order.
  std::vector<std::pair<int, std::string>> SectionBarButtons() const {
    std::vector<std::pair<int, std::string>> buttons;
    for (const RbHitRegion& region : editor.hits)
      if (region.kind == kRbKindAddSection) buttons.emplace_back(region.arg, region.tipTitle);
    return buttons;
  }
  const RbHitRegion* FirstOfType(int type) const {
    for (const RbHitRegion& region : editor.hits)
      if (region.type == type) return &region;
    return nullptr;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& text : cinema_test::ClipMaps::Texts(*canvas.Surface())) texts.push_back(text.text);
    return texts;
  }
  bool Drew(const std::string& text) const {
    const auto texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  RbSceneData scene;
  RbReport report;
  std::vector<RbPage> pages;
  RbSheet sheet;
  RbEditor editor;
};

// A page of the page view: the paper and one coloured square, so each page shows which it is.
RbPage ColouredPage(const RbColour& colour) {
  RbPage page;
  RbPageOp paper;
  paper.kind = kRbOpFill;
  paper.w = 595.276;
  paper.h = 841.89;
  paper.colour = kPaper;
  page.ops.push_back(paper);
  RbPageOp square = paper;
  square.x = square.y = 100;
  square.w = square.h = 300;
  square.colour = colour;
  page.ops.push_back(square);
  return page;
}

}  // namespace

TEST_F(EditorFrameTest, TheTopBarIsPaintedLastAndTheSectionBarsFrameTheSections) {
  Layout();
  Paint();
  const std::vector<int> kinds = Kinds();
  ASSERT_GE(kinds.size(), 6u);
  EXPECT_EQ(std::vector<int>(kinds.end() - 6, kinds.end()), (std::vector<int>{24, 25, 4, 3, 2, 1}));
  EXPECT_EQ(SectionBarButtons(), (std::vector<std::pair<int, std::string>>{
                                     {1, "Insert a new section at the top"},
                                     {3, "Insert a new section that starts on the next page"},
                                     {0, "Add a new section at the end"},
                                     {2, "Add a new section that starts on the next page"}}));
  // The top bar's regions carry the band as their clip; only "Export PDF" is drawn active.
  for (size_t i = editor.hits.size() - 6; i < editor.hits.size(); ++i) {
    const RbHitRegion& region = editor.hits[i];
    EXPECT_EQ(region.clipBottom, 44);
    EXPECT_EQ(region.clipRight, kFrameWidth);
    EXPECT_LE(region.y + region.h, 44);
  }
  EXPECT_TRUE(Drew("Installation report"));
  EXPECT_TRUE(Drew("5 SECTIONS"));
  EXPECT_TRUE(Drew("Pages " + report_test::kMiddot + " " + std::to_string(pages.size())));
  EXPECT_TRUE(Drew("HALL.C4D " + report_test::kMiddot + " DATABASE V2026.11.3"));
}

// Every region with an action, as (kind, section, block), in painting order: the header's remove
// button, the top section bar, per section its four buttons and per block an add-block row (its
// before-id the block's) and the block's select, up, down and remove, a last add-block row, the
// end bar and the top bar.
TEST_F(EditorFrameTest, TheEditViewRecordsItsActionsDownTheColumnAndTheTopBarLast) {
  Layout();
  Paint();
  using Action = std::tuple<int, int, int>;
  std::vector<Action> expected = {{31, 0, 0}, {32, 0, 0}, {32, 0, 0}};
  auto addRow = [&](int section, int before) {
    for (const int kind : {9, 10, 11, 12}) expected.emplace_back(kind, section, before);
  };
  for (const RbSection& section : report.sections) {
    for (const int kind : {26, 5, 6, 7}) expected.emplace_back(kind, section.id, 0);
    for (const RbBlock& block : section.blocks) {
      addRow(section.id, block.id);
      for (const int kind : {27, 28, 29, 8}) expected.emplace_back(kind, section.id, block.id);
    }
    addRow(section.id, 0);
  }
  for (const int kind : {32, 32, 24, 25, 4, 3, 2, 1}) expected.emplace_back(kind, 0, 0);
  std::vector<Action> actions;
  for (const RbHitRegion& region : editor.hits)
    if (region.kind != 0) actions.emplace_back(region.kind, region.section, region.block);
  EXPECT_EQ(actions, expected);
  // The column is taller than the view: the scroll bar lies between the end bar and the top bar.
  const auto bar = std::find_if(editor.hits.begin(), editor.hits.end(),
                                [](const RbHitRegion& r) { return r.type == kRbHitEditScroll; });
  ASSERT_NE(bar, editor.hits.end());
  EXPECT_EQ(editor.hits.end() - bar, 7);
}

TEST_F(EditorFrameTest, AReportWithoutSectionsHasOnlyTheEndBar) {
  report = NewReport();
  Layout();
  Paint();
  EXPECT_EQ(SectionBarButtons(), (std::vector<std::pair<int, std::string>>{
                                     {0, "Add a new section at the end"},
                                     {2, "Add a new section that starts on the next page"}}));
  EXPECT_TRUE(Drew("0 SECTIONS"));
  // The header row's remove button, then the end bar, then the top bar.
  EXPECT_EQ(Kinds(), (std::vector<int>{0, 31, 0, 0, 0, 0, 0, 0, 32, 32, 24, 25, 4, 3, 2, 1}));
}

TEST_F(EditorFrameTest, BeforeALayoutThePagesToggleCountsNoPageAndTheStampStandsInForMissingNames) {
  scene.documentName.clear();
  scene.catalogueStamp.clear();
  Paint();
  EXPECT_TRUE(Drew("Pages " + report_test::kMiddot + " 0"));
  EXPECT_TRUE(Drew("UNTITLED " + report_test::kMiddot + " DATABASE UNKNOWN"));
  // The edit toggle is active in the edit view, the pages toggle in the page view.
  auto active = [&](int kind) {
    for (const RbHitRegion& region : editor.hits)
      if (region.kind == kind) return Shows(static_cast<int>(region.x) + 2, static_cast<int>(region.y) + 2,
                                            editor.palette.accentWash);
    return false;
  };
  EXPECT_TRUE(active(kRbKindModeEdit));
  EXPECT_FALSE(active(kRbKindModePages));
  EXPECT_TRUE(active(kRbKindExport));
  EXPECT_FALSE(active(kRbKindRenderAll));
  editor.mode = 1;
  Paint();
  EXPECT_FALSE(active(kRbKindModeEdit));
  EXPECT_TRUE(active(kRbKindModePages));
}

TEST_F(EditorFrameTest, TheStampIsLeftOutWhenTheBarHasNoRoomForIt) {
  Paint(760, 480);
  for (const std::string& text : Texts()) EXPECT_EQ(text.find("DATABASE"), std::string::npos) << text;
}

// The paper's left edge is centred in the room left of the option panel's 240 u, and never less
// than 24 u from the view's left edge; its top is 24 u below the view's.
TEST_F(EditorFrameTest, ThePaperIsCentredBesideThePanelRoomOrKept24UnitsIn) {
  report = NewReport();
  struct Case {
    int width;
    double scale;
    int left;
  };
  for (const Case& c : {Case{kFrameWidth, 1, 266}, Case{700, 1, 24}, Case{kFrameWidth, 2, 48}, Case{2000, 2, 200}}) {
    Paint(c.width, kFrameHeight, c.scale);
    const int row = static_cast<int>(68 * c.scale + 10 * c.scale);
    EXPECT_TRUE(Shows(c.left, row, editor.palette.border)) << c.width << " " << c.scale;
    EXPECT_TRUE(Shows(c.left + 2, row, kPaper)) << c.width << " " << c.scale;
    EXPECT_TRUE(Shows(c.left - 2, row, editor.palette.panel)) << c.width << " " << c.scale;
  }
}

TEST_F(EditorFrameTest, AShortReportStillShowsAPaper792UnitsHigh) {
  report = NewReport();
  for (const double scale : {1.0, 1.5}) {
    Paint(kFrameWidth, 1800, scale);
    const int left = static_cast<int>(std::max((kFrameWidth - 800 * scale) / 2, 24 * scale));
    const int top = static_cast<int>(68 * scale);
    const int bottom = top + static_cast<int>(792 * scale);  // first row below the paper
    EXPECT_TRUE(Shows(left + 2, bottom - 3, kPaper)) << scale;
    EXPECT_TRUE(Shows(left + 2, bottom - 1, editor.palette.border)) << scale;
    EXPECT_TRUE(Shows(left + 2, bottom + 1, editor.palette.panel)) << scale;
  }
}

TEST_F(EditorFrameTest, TheScrollBarShowsOnlyWhenTheContentIsHalfAPixelTallerThanTheView) {
  Layout();
  Paint();
  const double content = editor.contentHeight[0];
  ASSERT_GT(content, 100);
  struct Case {
    double view;
    bool bar;
  };
  for (const Case& c : {Case{content - 0.5, false}, Case{content - 0.6, true}, Case{content + 10, false}}) {
    ASSERT_TRUE(canvas.BeginDraw(kFrameWidth, kFrameHeight));
    editor.hits.clear();
    editor.PaintEditView(0, 44, kFrameWidth, c.view);
    canvas.EndDraw();
    const RbHitRegion* bar = FirstOfType(kRbHitEditScroll);
    ASSERT_EQ(bar != nullptr, c.bar) << c.view;
    if (!bar) continue;
    EXPECT_EQ(bar->x, kFrameWidth - 12);
    EXPECT_EQ(bar->w, 12);
    EXPECT_EQ(bar->y, 44);
    EXPECT_EQ(bar->h, c.view);
    EXPECT_EQ(bar->clipRight, 1e9);  // unclipped
  }
}

// The thumb is the view's share of the content, never shorter than 26 u (drawn 4 u shorter).
TEST_F(EditorFrameTest, TheScrollThumbIsAtLeast26UnitsHigh) {
  Layout();
  for (const double scale : {1.0, 2.0}) {
    Paint(kFrameWidth, 250, scale);  // a first paint learns the content height
    Paint(kFrameWidth, 250, scale);
    const double view = 250 - 44 * scale;
    ASSERT_LT(view * view / editor.contentHeight[0], 26 * scale);
    const int column = static_cast<int>(kFrameWidth - 6 * scale);
    int thumb = 0;
    for (int y = static_cast<int>(44 * scale); y < 250; ++y)
      if (Shows(column, y, editor.palette.textFaint)) ++thumb;
    EXPECT_EQ(thumb, static_cast<int>(22 * scale)) << scale;
  }
}

TEST_F(EditorFrameTest, DeletingSectionsAtTheEndPullsTheScrollBack) {
  Layout();
  Paint();
  editor.scroll[0] = 1e9;
  Paint();
  const double longContent = editor.contentHeight[0];
  EXPECT_DOUBLE_EQ(editor.scroll[0], longContent - (kFrameHeight - 44));
  report.sections.resize(1);
  Layout();
  Paint();  // clamps with the old height, measures the new one
  Paint();
  EXPECT_LT(editor.contentHeight[0], longContent);
  EXPECT_DOUBLE_EQ(editor.scroll[0], std::max(editor.contentHeight[0] - (kFrameHeight - 44), 0.0));
}

TEST_F(EditorFrameTest, ThreePagesStandCentredInAColumnOfTheirHeightsGapsAndMargins) {
  pages = {ColouredPage({1, 0, 0}), ColouredPage({0, 1, 0}), ColouredPage({0, 0, 1})};
  editor.pages = &pages;
  editor.mode = 1;
  Paint();
  EXPECT_DOUBLE_EQ(editor.contentHeight[1], 24 + 3 * 792 + 2 * 16 + 24);
  const RbHitRegion* bar = FirstOfType(kRbHitPageScroll);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(FirstOfType(kRbHitEditScroll), nullptr);
  // Page i's box: left 386 ((1332 - 560) / 2), 560 wide, top 68 + i x 808; its square 100 points in.
  const int left = (kFrameWidth - 560) / 2;
  EXPECT_TRUE(Shows(left, 300, editor.palette.border));
  EXPECT_TRUE(Shows(left + 559, 300, editor.palette.border));
  EXPECT_TRUE(Shows(left - 1, 300, editor.palette.panel));
  EXPECT_TRUE(Shows(left + 560, 300, editor.palette.panel));
  EXPECT_TRUE(Shows(left + 200, 68 + 200, {1, 0, 0}));
  EXPECT_TRUE(Shows(left + 200, 68 + 808 + 200, {0, 1, 0}));
  EXPECT_TRUE(Shows(left + 5, 68 + 800, editor.palette.panel));  // the gap
  // Scrolled to the end, the last page ends 24 u above the view's bottom.
  editor.scroll[1] = 1e9;
  Paint();
  EXPECT_DOUBLE_EQ(editor.scroll[1], 2456 - (kFrameHeight - 44));
  EXPECT_TRUE(Shows(left + 200, kFrameHeight - 24 - 792 + 200, {0, 0, 1}));
  EXPECT_TRUE(Shows(left + 5, kFrameHeight - 25, editor.palette.border));
  EXPECT_TRUE(Shows(left + 5, kFrameHeight - 23, editor.palette.panel));
  // A narrow view keeps the pages 24 u from its left edge.
  Paint(500, kFrameHeight);
  EXPECT_TRUE(Shows(24, 300, editor.palette.border));
  EXPECT_TRUE(Shows(23, 300, editor.palette.panel));
}

TEST_F(EditorFrameTest, APageViewWithoutPagesIsBackgroundOnly) {
  editor.mode = 1;
  Paint();
  EXPECT_DOUBLE_EQ(editor.contentHeight[1], 48);
  EXPECT_EQ(FirstOfType(kRbHitPageScroll), nullptr);
  EXPECT_TRUE(Shows(kFrameWidth / 2, 600, editor.palette.panel));
}

namespace {

// A 64 x 40 picture of one colour (0..255 channels).
cinema::BaseBitmap* PlainPicture(int r, int g, int b) {
  cinema::BaseBitmap* picture = cinema::BaseBitmap::Alloc();
  if (!picture) return nullptr;
  picture->Init(64, 40, 24);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) picture->SetPixel(x, y, r, g, b);
  return picture;
}

}  // namespace

// A frame rendered again into a bitmap at the freed one's address: after the relayout (thumbnails
// freed, thumbsStale set) the page view shows the new frame, not the scaled copy of the old one.
TEST_F(EditorFrameTest, AFrameReRenderedAtTheOldAddressShowsInThePageView) {
  report = NewReport();
  RbSection section;
  section.id = report.nextId++;
  section.blocks.push_back(MakeReportBlock(report, kRbBlockRenderFrames));
  report.sections.push_back(section);
  const int blockId = report.sections[0].blocks[0].id;
  RbRenderCache cache;
  editor.Bind(&report, &scene, &cache, nullptr);
  editor.mode = 1;
  auto relayout = [&] {
    pages = LayoutPages(report, scene, [&](int block, int frame) { return cache.FrameState(block, frame); });
    editor.pages = &pages;
    editor.FreeThumbnails();
  };
  cache.StorePicture(blockId, 0, PlainPicture(255, 0, 0));
  relayout();
  Paint();
  const auto pictures = report_test::OpsOfKind(pages[0].ops, kRbOpPicture);
  ASSERT_EQ(pictures.size(), 1u);
  const double scale = 560 / 595.276;
  const int px = static_cast<int>((kFrameWidth - 560) / 2 + scale * (pictures[0]->x + pictures[0]->w / 2));
  const int py = static_cast<int>(68 + scale * (pictures[0]->y + pictures[0]->h / 2));
  EXPECT_TRUE(Shows(px, py, {1, 0, 0}));

  const cinema::BaseBitmap* old = cache.Picture(blockId, 0);
  cinema_test::Host::SetAddressReuse(true);
  cache.Forget(blockId);
  cinema::BaseBitmap* rendered = PlainPicture(0, 0, 255);
  ASSERT_EQ(rendered, old);
  cache.StorePicture(blockId, 0, rendered);
  cinema_test::Host::SetAddressReuse(false);
  relayout();
  Paint();
  EXPECT_TRUE(Shows(px, py, {0, 0, 1}));
  EXPECT_EQ(editor.thumbCanvas->PictureCount(), 1);
}

// Twelve pages, each with its own colour. Far from the top, the first pages' pictures are freed;
// pictures made at their addresses show their own pages, and the first pages come back right.
TEST_F(EditorFrameTest, PagePicturesFarOutsideTheViewAreFreedAndMadeAgain) {
  for (int i = 0; i < 12; ++i) pages.push_back(ColouredPage({i / 11.0, 1 - i / 11.0, 0.5}));
  editor.pages = &pages;
  editor.mode = 1;
  const int left = (kFrameWidth - 560) / 2;
  auto showsPage = [&](int page, int top) {
    const RbColour c{page / 11.0, 1 - page / 11.0, 0.5};
    return Shows(left + 200, top + 200, c);
  };
  Paint();
  ASSERT_EQ(editor.thumbnails.size(), 12u);
  EXPECT_NE(editor.thumbnails[0], nullptr);
  EXPECT_NE(editor.thumbnails[1], nullptr);
  EXPECT_EQ(editor.thumbnails[2], nullptr);  // not in view: not made
  EXPECT_TRUE(showsPage(0, 68));

  cinema_test::Host::SetAddressReuse(true);
  editor.scroll[1] = 8 * 808;
  Paint();
  cinema_test::Host::SetAddressReuse(false);
  EXPECT_EQ(editor.thumbnails[0], nullptr);
  EXPECT_EQ(editor.thumbnails[1], nullptr);
  EXPECT_NE(editor.thumbnails[7], nullptr);  // its bottom reaches into the view
  EXPECT_NE(editor.thumbnails[8], nullptr);
  EXPECT_NE(editor.thumbnails[9], nullptr);
  EXPECT_TRUE(showsPage(8, 68));
  EXPECT_TRUE(showsPage(9, 68 + 808));

  // One view height up: page 7 is kept while the pictures of pages 9 and 10 stay within reach.
  editor.scroll[1] = 7 * 808;
  Paint();
  EXPECT_NE(editor.thumbnails[9], nullptr);
  EXPECT_TRUE(showsPage(7, 68));

  editor.scroll[1] = 0;
  Paint();
  EXPECT_EQ(editor.thumbnails[8], nullptr);
  EXPECT_EQ(editor.thumbnails[9], nullptr);
  EXPECT_TRUE(showsPage(0, 68));
  EXPECT_TRUE(showsPage(1, 68 + 808));
}

// Wherever the dialog makes the area's canvas forget its scaled pictures (binding, a render step,
// a changed block, the demo content), the page-picture canvas forgets its own too: the frames it
// scaled may be replaced by new bitmaps at the same addresses.
TEST(EditorFrameDialogTest, TheDialogDropsThePagePictureCanvassScaledFramesWithTheAreas) {
  cinema_test::Host::Reset();
  cinema::BaseDocument* document = cinema::BaseDocument::Alloc();
  cinema::InsertBaseDocument(document);
  ReportBuilderDialog dialog;
  RbEditor& editor = dialog.area.editor;
  std::unique_ptr<cinema::BaseBitmap, void (*)(cinema::BaseBitmap*)> frame(
      PlainPicture(0, 128, 0), [](cinema::BaseBitmap* b) { cinema::BaseBitmap::Free(b); });
  editor.thumbCanvas = new RbCanvas();
  // Gives the page-picture canvas one scaled frame.
  auto scaleOne = [&] {
    ASSERT_TRUE(editor.thumbCanvas->BeginDraw(200, 200));
    editor.thumbCanvas->DrawPicture(frame.get(), 0, 0, 100, 80);
    editor.thumbCanvas->EndDraw();
    ASSERT_EQ(editor.thumbCanvas->PictureCount(), 1);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> actions = {
      {"bind", [&] { dialog.BindDocument(document); }},
      {"changed block", [&] { dialog.Changed(dialog.report.sections[0].blocks[0].id); }},
      {"demo content", [&] { dialog.Command(0, 0); }},
      {"render step", [&] {
         dialog.renderStep = [&](cinema::BaseDocument*, const RbReport&, const RbSceneData&, std::string&) {
           dialog.cache.Forget(dialog.cache.Queue().front().first);
         };
         dialog.Command(2, 0);
         ASSERT_FALSE(dialog.cache.Queue().empty());
         dialog.Timer(cinema::BaseContainer());
       }},
  };
  for (const auto& [name, act] : actions) {
    // The demo content replaces an empty report without asking; the other actions need blocks.
    dialog.report = std::string(name) == "demo content" ? NewReport() : MakeDemoReport(dialog.scene);
    scaleOne();
    act();
    EXPECT_EQ(editor.thumbCanvas->PictureCount(), 0) << name;
  }
  cinema_test::Host::Reset();
}

// A change of UI scale remakes the visible page pictures at twice the new on-screen size.
TEST_F(EditorFrameTest, AScaleChangeRemakesTheVisiblePagePictures) {
  pages = {ColouredPage({1, 0, 0}), ColouredPage({0, 1, 0})};
  editor.pages = &pages;
  editor.mode = 1;
  Paint();
  ASSERT_NE(editor.thumbnails[0], nullptr);
  EXPECT_EQ(editor.thumbnails[0]->GetBw(), 1120);
  EXPECT_EQ(editor.thumbnails[0]->GetBh(), 1584);
  Paint(kFrameWidth, kFrameHeight, 1.5);
  ASSERT_NE(editor.thumbnails[0], nullptr);
  EXPECT_EQ(editor.thumbnails[0]->GetBw(), 1680);
  EXPECT_EQ(editor.thumbnails[0]->GetBh(), 2376);
  const int left = (kFrameWidth - 840) / 2;
  EXPECT_TRUE(Shows(left + 300, 102 + 300, {1, 0, 0}));
}

// Without a surface for the page pictures each page is drawn straight into the view, in its box.
TEST_F(EditorFrameTest, PagesAreDrawnDirectlyWhenNoPagePictureCanBeMade) {
  pages = {ColouredPage({1, 0, 0}), ColouredPage({0, 1, 0})};
  editor.pages = &pages;
  editor.mode = 1;
  Paint();  // the target canvas has its surface; the next surface made is the picture canvas's
  editor.FreeThumbnails();
  delete editor.thumbCanvas;
  editor.thumbCanvas = nullptr;
  cinema_test::Faults::Arm("GeClipMap.Init", 1, 1000);
  Paint();
  cinema_test::Faults::Clear();
  ASSERT_EQ(editor.thumbnails.size(), 2u);
  EXPECT_EQ(editor.thumbnails[0], nullptr);
  const int left = (kFrameWidth - 560) / 2;
  EXPECT_TRUE(Shows(left + 200, 68 + 200, {1, 0, 0}));
  EXPECT_TRUE(Shows(left + 200, 68 + 808 + 200, {0, 1, 0}));
  EXPECT_TRUE(Shows(left + 5, 68 + 800, editor.palette.panel));  // the paper stays in its box
}
