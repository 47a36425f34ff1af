// The editor's frames on the demo report at 1332 x 1212: the order of the regions, the paper and
// its place, the scroll bars and their clamping, the page column and the top bar's texts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "clipmap_control.h"
#include "rb_editor_state_fixture.h"
#include "report/layout/report_pagination.h"
#include "report/model/report_demo.h"
#include "report/model/report_document.h"
#include "report_test_support.h"

using namespace cinema;

namespace {

constexpr int kWidth = 1332, kHeight = 1212;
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
  void Paint(int w = kWidth, int h = kHeight, double scale = 1) {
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
    EXPECT_EQ(region.clipRight, kWidth);
    EXPECT_LE(region.y + region.h, 44);
  }
  EXPECT_TRUE(Drew("Installation report"));
  EXPECT_TRUE(Drew("5 SECTIONS"));
  EXPECT_TRUE(Drew("Pages " + report_test::kMiddot + " " + std::to_string(pages.size())));
  EXPECT_TRUE(Drew("HALL.C4D " + report_test::kMiddot + " DATABASE V2026.11.3"));
}

TEST_F(EditorFrameTest, AReportWithoutSectionsHasOnlyTheEndBar) {
  report = NewReport();
  Layout();
  Paint();
  EXPECT_EQ(SectionBarButtons(), (std::vector<std::pair<int, std::string>>{
                                     {0, "Add a new section at the end"},
                                     {2, "Add a new section that starts on the next page"}}));
  EXPECT_TRUE(Drew("0 SECTIONS"));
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
  for (const Case& c : {Case{kWidth, 1, 266}, Case{700, 1, 24}, Case{kWidth, 2, 48}, Case{2000, 2, 200}}) {
    Paint(c.width, kHeight, c.scale);
    const int row = static_cast<int>(68 * c.scale + 10 * c.scale);
    EXPECT_TRUE(Shows(c.left, row, editor.palette.border)) << c.width << " " << c.scale;
    EXPECT_TRUE(Shows(c.left + 2, row, kPaper)) << c.width << " " << c.scale;
    EXPECT_TRUE(Shows(c.left - 2, row, editor.palette.panel)) << c.width << " " << c.scale;
  }
}

TEST_F(EditorFrameTest, AShortReportStillShowsAPaper792UnitsHigh) {
  report = NewReport();
  for (const double scale : {1.0, 1.5}) {
    Paint(kWidth, 1800, scale);
    const int left = static_cast<int>(std::max((kWidth - 800 * scale) / 2, 24 * scale));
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
    ASSERT_TRUE(canvas.BeginDraw(kWidth, kHeight));
    editor.hits.clear();
    editor.PaintEditView(0, 44, kWidth, c.view);
    canvas.EndDraw();
    const RbHitRegion* bar = FirstOfType(kRbHitEditScroll);
    ASSERT_EQ(bar != nullptr, c.bar) << c.view;
    if (!bar) continue;
    EXPECT_EQ(bar->x, kWidth - 12);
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
    Paint(kWidth, 300, scale);  // a first paint learns the content height
    Paint(kWidth, 300, scale);
    const double view = 300 - 44 * scale;
    ASSERT_LT(view * view / editor.contentHeight[0], 26 * scale);
    const int column = static_cast<int>(kWidth - 6 * scale);
    int thumb = 0;
    for (int y = static_cast<int>(44 * scale); y < 300; ++y)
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
  EXPECT_DOUBLE_EQ(editor.scroll[0], longContent - (kHeight - 44));
  report.sections.resize(1);
  Layout();
  Paint();  // clamps with the old height, measures the new one
  Paint();
  EXPECT_LT(editor.contentHeight[0], longContent);
  EXPECT_DOUBLE_EQ(editor.scroll[0], std::max(editor.contentHeight[0] - (kHeight - 44), 0.0));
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
  const int left = (kWidth - 560) / 2;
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
  EXPECT_DOUBLE_EQ(editor.scroll[1], 2456 - (kHeight - 44));
  EXPECT_TRUE(Shows(left + 200, kHeight - 24 - 792 + 200, {0, 0, 1}));
  EXPECT_TRUE(Shows(left + 5, kHeight - 25, editor.palette.border));
  EXPECT_TRUE(Shows(left + 5, kHeight - 23, editor.palette.panel));
  // A narrow view keeps the pages 24 u from its left edge.
  Paint(500, kHeight);
  EXPECT_TRUE(Shows(24, 300, editor.palette.border));
  EXPECT_TRUE(Shows(23, 300, editor.palette.panel));
}

TEST_F(EditorFrameTest, APageViewWithoutPagesIsBackgroundOnly) {
  editor.mode = 1;
  Paint();
  EXPECT_DOUBLE_EQ(editor.contentHeight[1], 48);
  EXPECT_EQ(FirstOfType(kRbHitPageScroll), nullptr);
  EXPECT_TRUE(Shows(kWidth / 2, 600, editor.palette.panel));
}
