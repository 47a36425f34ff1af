// The edit view's painters on the demo report at 1332 x 1212, UI scale 1: the regions of the header
// row, a section, its add-block rows and blocks in painting order; page bands; the section number's
// fixed room; blocks without a preview; the sheet preview; FindBlock; the measuring pass; and the
// wrapped-lines cache giving the lines of the text as it is now.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "clipmap_control.h"
#include "rb_editor_state_fixture.h"
#include "report/editor/rb_render_cache.h"
#include "report/layout/report_pagination.h"
#include "report/model/report_demo.h"
#include "report_test_support.h"

using namespace cinema;
using editor_test::EditorFixture;

namespace {

constexpr int kWidth = 1332, kHeight = 1212;
// The content column as the edit view places it at this size: the paper centred in the room left
// of the option panel ((1332 - 240 - 560) / 2), the column 44 u inside it and 472 u wide.
constexpr double kColumnX = 266 + 44;
constexpr double kColumnWidth = 472;

// One region reduced to what the edit view decides: type, kind, ids, value and arg, the field key.
struct Region {
  int type, kind, section, block, arg, field;
  bool operator==(const Region&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Region& r) {
  return out << "{type " << r.type << " kind " << r.kind << " s" << r.section << " b" << r.block << " arg " << r.arg
             << " field " << r.field << "}";
}

Region Action(int kind, int section = 0, int block = 0, int arg = 0) {
  return {kRbHitAction, kind, section, block, arg, 0};
}
Region Field(int field) { return {kRbHitTextField, 0, 0, 0, 0, field}; }

std::vector<Region> Reduce(const std::vector<RbHitRegion>& hits) {
  std::vector<Region> out;
  for (const RbHitRegion& h : hits)
    out.push_back({h.type, h.kind, h.section, h.block, h.arg, h.type == kRbHitTextField ? h.key.field : 0});
  return out;
}

// The four buttons of an add-block row: section id in `section`, the before-block id in `block`.
void AddRow(std::vector<Region>& out, int section, int before) {
  for (int kind : {kRbKindAddText, kRbKindAddRender, kRbKindAddTable, kRbKindAddAllViews})
    out.push_back(Action(kind, section, before));
}

class EditViewTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    scene = report_test::DemoScene();
    report = MakeDemoReport(scene);
    Relayout();
    editor.Bind(&report, &scene, &cache, nullptr);
  }
  void Relayout() {
    sheet = LayoutSheet(report, scene, {});
    editor.sheet = &sheet;
  }
  // Makes the editor ready for its painters on a fresh canvas: no regions, unclipped, no pointer.
  void Start(double scale = 1) {
    if (canvas.Drawing()) canvas.EndDraw();
    ASSERT_TRUE(canvas.BeginDraw(kWidth, kHeight));
    canvas.FillRect(0, 0, kWidth, kHeight, editor.palette.window);
    editor.canvas = &canvas;
    editor.uiScale = scale;
    editor.width = kWidth;
    editor.height = kHeight;
    editor.measuring = false;
    editor.hits.clear();
    editor.clip[0] = editor.clip[1] = 0;
    editor.clip[2] = editor.clip[3] = 1e9;
  }
  const RbHitRegion* FindHit(int kind, int block = -1) const {
    for (const RbHitRegion& h : editor.hits)
      if (h.kind == kind && (block < 0 || h.block == block)) return &h;
    return nullptr;
  }
  // A digest of every pixel, to tell whether a call drew anything.
  unsigned long long PixelDigest() const {
    unsigned long long digest = 1469598103934665603ull;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        UInt16 r = 0, g = 0, b = 0;
        canvas.Bitmap()->GetPixel(x, y, &r, &g, &b);
        digest = (digest ^ (r << 16 | g << 8 | b)) * 1099511628211ull;
      }
    return digest;
  }
  std::vector<cinema_test::ClipMapText> DrawnTexts() const { return cinema_test::ClipMaps::Texts(*canvas.Surface()); }
  bool Drew(const std::string& text) const {
    const auto texts = DrawnTexts();
    return cinema_test::ClipMaps::FindText(texts, text) != nullptr;
  }

  RbSceneData scene;
  RbReport report;
  RbSheet sheet;
  RbRenderCache cache;
  RbEditor editor;
};

}  // namespace

TEST_F(EditViewTest, SectionRecordsItsRegionsInPaintingOrder) {
  // The demo's first section (id 1): a Text block (2) and the Render frames block (3).
  Start();
  const double x = kColumnX, y = 100, w = kColumnWidth;
  const double h = editor.PaintSection(x, y, w, 0);
  std::vector<Region> expected = {Action(0), Action(26, 1), Action(5, 1), Action(6, 1), Action(7, 1), Field(7)};
  AddRow(expected, 1, 2);
  for (int block : {2, 3}) {
    expected.insert(expected.end(),
                    {Action(27, 1, block), Field(block == 2 ? 8 : 9), Action(28, 1, block), Action(29, 1, block),
                     Action(8, 1, block)});
    AddRow(expected, 1, block == 2 ? 3 : 0);
  }
  ASSERT_EQ(Reduce(editor.hits), expected);

  // The section's own region spans its whole height; the four buttons stand 23 u apart from
  // x + w - 89 u, 10 u below the top.
  EXPECT_DOUBLE_EQ(editor.hits[0].h, h);
  EXPECT_DOUBLE_EQ(editor.hits[0].w, w);
  const char* tips[] = {"Start this section on a new page", "Move section up", "Move section down", "Delete section"};
  for (int i = 0; i < 4; ++i) {
    const RbHitRegion& button = editor.hits[static_cast<size_t>(1 + i)];
    EXPECT_DOUBLE_EQ(button.x, x + w - 89 + 23 * i);
    EXPECT_DOUBLE_EQ(button.y, y + 10);
    EXPECT_DOUBLE_EQ(button.w, 20);
    EXPECT_EQ(button.tipTitle, tips[i]);
    EXPECT_TRUE(button.tipText.empty());
    EXPECT_FALSE(button.disabled);
  }
  // The title field names the section; text fields carry their key.
  EXPECT_EQ(editor.hits[5].key, (RbFieldKey{7, 1, 0}));
  EXPECT_EQ(editor.hits[11].key, (RbFieldKey{8, 1, 2}));
  EXPECT_EQ(editor.hits[20].key, (RbFieldKey{9, 1, 3}));
  EXPECT_TRUE(Drew("01"));

  // Each block: the select frame 8 u either side, its three buttons over the body's top right.
  for (int block : {2, 3}) {
    const RbHitRegion* frame = FindHit(kRbKindBlockSelect, block);
    ASSERT_NE(frame, nullptr);
    EXPECT_DOUBLE_EQ(frame->x, x - 8);
    EXPECT_DOUBLE_EQ(frame->w, w + 16);
    const double offsets[] = {66, 43, 20};
    const int kinds[] = {kRbKindBlockUp, kRbKindBlockDown, kRbKindBlockRemove};
    const char* titles[] = {"Move up", "Move down", "Delete block"};
    for (int i = 0; i < 3; ++i) {
      const RbHitRegion* button = FindHit(kinds[i], block);
      ASSERT_NE(button, nullptr);
      EXPECT_DOUBLE_EQ(button->x, x + w - offsets[i]);
      EXPECT_DOUBLE_EQ(button->y, frame->y + 2);
      EXPECT_EQ(button->tipTitle, titles[i]);
    }
  }
  // The last add-block row ends the section: it is 22 u high and the section ends with it.
  EXPECT_DOUBLE_EQ(editor.hits.back().y + 21, y + h);
}

TEST_F(EditViewTest, AddBlockRowsCarryTheBlockTheyInsertBefore) {
  Start();
  const double x = kColumnX, y = 200, w = kColumnWidth;
  EXPECT_DOUBLE_EQ(editor.PaintAddBlockRow(x, y, w, 9, 11), 22);
  ASSERT_EQ(editor.hits.size(), 4u);
  struct Expected {
    const char* label;
    const char* title;
    const char* text;
  };
  const Expected buttons[] = {
      {"+ Text", "Text", "A free paragraph typed directly on the page."},
      {"+ Render frames", "Render frames",
       "One to three renders from scene cameras, in a chosen layout. Viewport or Realistic preset, aspect from the "
       "projector."},
      {"+ Table", "Table",
       "A table filled from the scene or the projector database: inventory, placement, surfaces or power budget."},
      {"+ All VPs view", "All VPs view",
       "One frame per projector in the scene, seen from its own lens, with optional test pattern."},
  };
  // Centred between the two lines with 6 u on each side of the group and between the buttons.
  double total = 18;
  for (const Expected& b : buttons) total += canvas.TextWidth(b.label, RbFontRole::Ui, 10) + 22;
  double bx = x + (w - total - 12) / 2 + 6;
  for (size_t i = 0; i < 4; ++i) {
    const RbHitRegion& hit = editor.hits[i];
    EXPECT_EQ(hit.kind, 9 + static_cast<int>(i));
    EXPECT_EQ(hit.section, 9);
    EXPECT_EQ(hit.block, 11);
    EXPECT_DOUBLE_EQ(hit.x, bx);
    EXPECT_DOUBLE_EQ(hit.y, y + 1);
    EXPECT_DOUBLE_EQ(hit.h, 20);
    EXPECT_EQ(hit.tipTitle, buttons[i].title);
    EXPECT_EQ(hit.tipText, buttons[i].text);
    EXPECT_TRUE(Drew(buttons[i].label));
    bx += hit.w + 6;
  }

  // A column narrower than the buttons: no lines, the buttons start 6 u in.
  Start();
  editor.PaintAddBlockRow(x, y, 100, 9, 0);
  EXPECT_DOUBLE_EQ(editor.hits[0].x, x + 6);
  EXPECT_EQ(editor.hits[0].block, 0);

  // A section without blocks paints one row, before block 0.
  report.sections[0].blocks.clear();
  Start();
  editor.PaintSection(x, y, w, 0);
  std::vector<Region> expected = {Action(0), Action(26, 1), Action(5, 1), Action(6, 1), Action(7, 1), Field(7)};
  AddRow(expected, 1, 0);
  EXPECT_EQ(Reduce(editor.hits), expected);
}

TEST_F(EditViewTest, HeaderRowShowsTheTitleBlockOrTheAddButton) {
  for (double scale : {1.0, 2.0}) {
    const double x = 40 * scale, y = 60 * scale, w = 472 * scale;
    // Shown: the hover region and the pale "×" in the 80 u gutter, then the title block's fields.
    report.showHeader = true;
    Start(scale);
    editor.measuring = true;
    const double titleHeight = editor.PaintTitleBlock(x, y, w - 80 * scale);
    editor.measuring = false;
    EXPECT_DOUBLE_EQ(editor.PaintHeaderRow(x, y, w), titleHeight) << scale;
    const std::vector<Region> shown = {Action(0),  Action(31), Field(1), Field(6),
                                       Field(2),   Field(3),   Field(4), Field(5)};
    ASSERT_EQ(Reduce(editor.hits), shown) << scale;
    EXPECT_DOUBLE_EQ(editor.hits[0].h, titleHeight);
    EXPECT_DOUBLE_EQ(editor.hits[0].w, w);
    EXPECT_DOUBLE_EQ(editor.hits[1].x, x + w - 20 * scale);
    EXPECT_DOUBLE_EQ(editor.hits[1].y, y);
    EXPECT_EQ(editor.hits[1].tipTitle, "Remove header");
    EXPECT_DOUBLE_EQ(editor.hits[2].w, w - 80 * scale);  // the title
    EXPECT_DOUBLE_EQ(editor.hits[3].w, 330 * scale);     // the summary
    const double column = (w - 80 * scale - 30 * scale) / 4;
    for (int i = 0; i < 4; ++i) {
      EXPECT_DOUBLE_EQ(editor.hits[static_cast<size_t>(4 + i)].x, x + i * (column + 10 * scale));
      EXPECT_DOUBLE_EQ(editor.hits[static_cast<size_t>(4 + i)].w, column);
    }
    for (const char* caption : {"VIDEO INSTALLATION REPORT", "VENUE", "CLIENT", "DATES", "VERSION"})
      EXPECT_TRUE(Drew(caption)) << caption;

    // Hidden: only the centred "+ Header", always pale, 38 u in all.
    report.showHeader = false;
    Start(scale);
    EXPECT_DOUBLE_EQ(editor.PaintHeaderRow(x, y, w), 38 * scale);
    ASSERT_EQ(Reduce(editor.hits), std::vector<Region>{Action(30)});
    const double bw = canvas.TextWidth("+ Header", RbFontRole::Ui, 10 * scale) + 22 * scale;
    EXPECT_DOUBLE_EQ(editor.hits[0].x, x + (w - bw) / 2);
    EXPECT_DOUBLE_EQ(editor.hits[0].y, y + scale);
    EXPECT_DOUBLE_EQ(editor.hits[0].w, bw);
    EXPECT_DOUBLE_EQ(editor.hits[0].h, 20 * scale);
    EXPECT_EQ(editor.hits[0].tipTitle, "Add the document header");
    EXPECT_EQ(editor.hits[0].tipText, "The title, the summary, and the venue, client, dates and version.");
    EXPECT_TRUE(Drew("+ Header"));
  }
}

TEST_F(EditViewTest, PageBandsStandWhereTheSheetStartsAPageOrTheSectionAsksForOne) {
  const double x = kColumnX, w = kColumnWidth;
  auto sectionHeight = [&](int index) {
    editor.measuring = true;
    const double h = editor.PaintSection(x, 0, w, index);
    editor.measuring = false;
    return h;
  };
  // "Projector inventory" (index 2) starts page 2 of the sheet: a band without a remove button.
  Start();
  editor.PaintSection(x, 40, w, 2);
  EXPECT_TRUE(Drew("PAGE 2"));
  EXPECT_FALSE(Drew("\xE2\xA4\x93 PAGE BREAK"));
  EXPECT_EQ(Reduce(editor.hits)[1], Action(26, 6));  // the section's own button comes first
  EXPECT_DOUBLE_EQ(editor.hits[1].y, 40 + 42 + 10);   // below the 42 u band

  // "Placement" (index 3): its Render frames block 12 starts page 3, a band above its add-block row.
  Start();
  editor.PaintSection(x, 40, w, 3);
  EXPECT_TRUE(Drew("PAGE 3"));
  EXPECT_FALSE(Drew("\xE2\xA4\x93 PAGE BREAK"));  // a block's band has no remove button
  const RbHitRegion* rowBefore12 = nullptr;
  for (const RbHitRegion& hit : editor.hits)
    if (hit.kind == kRbKindAddText && hit.block == 12) rowBefore12 = &hit;
  ASSERT_NE(rowBefore12, nullptr);
  const RbHitRegion* block11 = FindHit(kRbKindBlockSelect, 11);
  ASSERT_NE(block11, nullptr);
  EXPECT_DOUBLE_EQ(rowBefore12->y, block11->y + block11->h + 42 + 1);

  // A section that asks for a new page gets the band with its remove button, even on page 1.
  const double before = sectionHeight(1);
  report.sections[1].newPage = true;
  EXPECT_DOUBLE_EQ(sectionHeight(1), before + 42);
  Start();
  editor.PaintSection(x, 40, w, 1);
  EXPECT_TRUE(Drew("\xE2\xA4\x93 PAGE BREAK"));
  const std::vector<Region> reduced = Reduce(editor.hits);
  ASSERT_GE(reduced.size(), 3u);
  EXPECT_EQ(reduced[1], Action(26, 4));  // the band's "×"
  EXPECT_EQ(reduced[2], Action(26, 4));  // the section's "⤓", now drawn active
}

TEST_F(EditViewTest, SectionNumbersKeepTheTitlesX) {
  report.sections.resize(100);
  for (int i = 0; i < 100; ++i) report.sections[static_cast<size_t>(i)].id = 1000 + i;
  Start();
  const double room = canvas.TextWidth("00 ", RbFontRole::UiSemibold, 15);
  const struct {
    int index;
    const char* number;
  } cases[] = {{0, "01"}, {8, "09"}, {9, "10"}, {99, "100"}};
  for (const auto& c : cases) {
    Start();
    editor.PaintSection(kColumnX, 30, kColumnWidth, c.index);
    EXPECT_TRUE(Drew(c.number)) << c.number;
    const RbHitRegion* title = nullptr;
    for (const RbHitRegion& hit : editor.hits)
      if (hit.type == kRbHitTextField && hit.key.field == 7) title = &hit;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->key.section, 1000 + c.index);
    EXPECT_DOUBLE_EQ(title->x, kColumnX + room) << c.number;
    EXPECT_DOUBLE_EQ(title->w, kColumnWidth - 104 - room) << c.number;
  }
}

TEST_F(EditViewTest, BlockWithoutAPreviewIsEightUnitsHigh) {
  // Blocks added since the last relayout: the sheet does not hold them.
  RbSection& section = report.sections[1];
  section.blocks.push_back(MakeReportBlock(report, kRbBlockTable));
  section.blocks.push_back(MakeReportBlock(report, kRbBlockRenderFrames));
  for (double scale : {1.0, 2.0}) {
    for (size_t i : {size_t{1}, size_t{2}}) {
      RbBlock& block = section.blocks[i];
      Start(scale);
      EXPECT_DOUBLE_EQ(editor.PaintBlock(kColumnX, 50, kColumnWidth, section, block), 8 * scale);
      // The frame and its buttons only: no preview, and no caption field where no caption line is.
      const std::vector<Region> expected = {Action(27, 4, block.id), Action(28, 4, block.id),
                                            Action(29, 4, block.id), Action(8, 4, block.id)};
      EXPECT_EQ(Reduce(editor.hits), expected) << "kind " << block.kind << " scale " << scale;
      EXPECT_DOUBLE_EQ(editor.hits[0].h, 8 * scale);
    }
  }
  // Without a sheet every Table block is 8 u.
  editor.sheet = nullptr;
  Start();
  EXPECT_DOUBLE_EQ(editor.PaintBlockBody(kColumnX, 50, kColumnWidth, section, section.blocks[0]), 8);
}

TEST_F(EditViewTest, SheetOpsDrawTheBlocksItemsAtScreenScale) {
  const double k = 560 / 595.276;
  auto span = [&](int blockId, int sectionId) {
    double top = -1, bottom = 0;
    for (const RbSheetItem& item : sheet.items) {
      if (blockId ? item.blockId != blockId : item.blockId != 0 || item.sectionId != sectionId) continue;
      if (top < 0) top = item.y;
      bottom = item.y + item.height;
    }
    return (bottom - top) * k;
  };
  // Block 11 (the placement table) has two items: the space between them counts.
  Start();
  EXPECT_NEAR(editor.PaintSheetOps(kColumnX, 60, 11, 0), span(11, 0), 1e-9);
  EXPECT_GT(span(11, 0), (sheet.items[11].height + sheet.items[12].height) * k);
  EXPECT_TRUE(editor.hits.empty());

  // Id 0: the section's heading items; the sheet's 44-unit margin falls on the column's left edge
  // and the item's top on y.
  Start();
  const double h = editor.PaintSheetOps(kColumnX, 60, 0, 6);
  EXPECT_NEAR(h, span(0, 6), 1e-9);
  const RbSheetItem& item = sheet.items[6];
  ASSERT_EQ(item.sectionId, 6);
  const RbPageOp* title = report_test::FindText(item.ops, "Projector inventory");
  ASSERT_NE(title, nullptr);
  const auto texts = DrawnTexts();
  const cinema_test::ClipMapText* heading = cinema_test::ClipMaps::FindText(texts, "Projector inventory");
  ASSERT_NE(heading, nullptr);
  EXPECT_NEAR(heading->x1, kColumnX + k * title->x - 44, 1.0);
  EXPECT_GE(heading->y1, 60);
  EXPECT_LE(heading->y2, 60 + h);

  // At UI scale 2 everything doubles.
  Start(2);
  EXPECT_NEAR(editor.PaintSheetOps(kColumnX, 60, 0, 6), 2 * span(0, 6), 1e-9);

  // An id no item carries: nothing.
  Start();
  const unsigned long long blank = PixelDigest();
  EXPECT_EQ(editor.PaintSheetOps(kColumnX, 60, 999, 0), 0);
  EXPECT_EQ(editor.PaintSheetOps(kColumnX, 60, 0, 999), 0);
  EXPECT_EQ(PixelDigest(), blank);
  editor.sheet = nullptr;
  EXPECT_EQ(editor.PaintSheetOps(kColumnX, 60, 11, 0), 0);
}

TEST_F(EditViewTest, SheetOpsOutsideTheViewAreDroppedWithoutLosingAnyVisiblePixel) {
  // The placement table straddles a view band: drawn with the band as the editor's clip (ops
  // outside dropped) and drawn whole, the band shows the same pixels and the same texts. The band
  // holds only the last two pixel rows of the first row's text and the first two of the last row's.
  Start();
  editor.PaintSheetOps(kColumnX, 60, 11, 0);
  const auto cells = DrawnTexts();
  const cinema_test::ClipMapText* first = cinema_test::ClipMaps::FindText(cells, "P1");
  const cinema_test::ClipMapText* last = cinema_test::ClipMaps::FindText(cells, "P3");
  ASSERT_TRUE(first && last);
  const int bandTop = first->y2 - 1;
  const int bandHeight = last->y1 + 2 - bandTop;
  auto draw = [&](bool cull) {
    Start();
    canvas.PushClip(0, bandTop, kWidth, bandHeight);
    if (cull) {
      editor.clip[1] = bandTop;
      editor.clip[3] = bandTop + bandHeight;
    }
    editor.PaintSheetOps(kColumnX, 60, 11, 0);
    canvas.PopClip();
    std::vector<unsigned> pixels;
    for (int y = bandTop; y < bandTop + bandHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        UInt16 r = 0, g = 0, b = 0;
        canvas.Bitmap()->GetPixel(x, y, &r, &g, &b);
        pixels.push_back(static_cast<unsigned>(r << 16 | g << 8 | b));
      }
    std::vector<std::string> texts;
    for (const auto& t : DrawnTexts()) texts.push_back(t.text);
    return std::make_pair(pixels, texts);
  };
  const auto whole = draw(false);
  const auto culled = draw(true);
  for (const char* edge : {"P1", "P3"})
    EXPECT_NE(std::find(culled.second.begin(), culled.second.end(), edge), culled.second.end()) << edge;
  EXPECT_EQ(culled.second, whole.second);
  EXPECT_TRUE(culled.first == whole.first);
}

TEST_F(EditViewTest, BlockBarShowsSelectionAndAHoverReachingTowardsThePanel) {
  RbSection& section = report.sections[0];
  RbBlock& block = section.blocks[0];
  const double x = kColumnX, y = 300, w = kColumnWidth;
  struct Case {
    const char* name;
    bool selected;
    double mouseX;
    RbColour bar;
  };
  const Case cases[] = {
      {"selected", true, -1, editor.palette.accent},
      {"hovered 99 u right of the column", false, x + w + 99, editor.palette.border},
      {"pointer 101 u right: no bar", false, x + w + 101, editor.palette.window},
      {"hovered 10 u left of the column", false, x - 10, editor.palette.border},
  };
  for (const Case& c : cases) {
    Start();
    editor.selectedBlock = c.selected ? block.id : 0;
    editor.optionPanelY = -1;
    editor.mouseX = c.mouseX;
    editor.mouseY = y + 5;
    const double h = editor.PaintBlock(x, y, w, section, block);
    EXPECT_TRUE(Shows(static_cast<int>(x - 7), static_cast<int>(y + h / 2), c.bar)) << c.name;
    EXPECT_DOUBLE_EQ(editor.optionPanelY, c.selected ? y : -1) << c.name;
  }
  editor.selectedBlock = 0;
  editor.mouseX = editor.mouseY = -1;
}

TEST_F(EditViewTest, ButtonsArePaleOnlyWhileThePointerIsAwayAndNothingAsksForThem) {
  // The outline's top-left pixel of the section's "↑" and of the first block's "×": the border
  // colour, or three quarters of the way to paper grey when pale.
  const double x = kColumnX, y = 100, w = kColumnWidth;
  const RbColour full = editor.palette.border;
  const RbColour pale{0.953 + 0.25 * (full.r - 0.953), 0.953 + 0.25 * (full.g - 0.953),
                      0.953 + 0.25 * (full.b - 0.953)};
  struct Case {
    const char* name;
    bool newPage;
    bool selected;
    double mouseX, mouseY;  // relative to the section's top left
    bool sectionPale, blockPale;
  };
  const Case cases[] = {
      {"pointer away", false, false, -500, -500, true, true},
      {"pointer in the section's title row", false, false, 5, 15, false, true},
      {"section starts a new page", true, false, -500, -500, false, true},
      {"block selected", false, true, -500, -500, true, false},
  };
  for (const Case& c : cases) {
    report.sections[0].newPage = c.newPage;
    editor.selectedBlock = c.selected ? 2 : 0;
    editor.mouseX = x + c.mouseX;
    editor.mouseY = y + c.mouseY;
    Start();
    editor.PaintSection(x, y, w, 0);
    const RbHitRegion* up = FindHit(kRbKindSectionUp);
    const RbHitRegion* remove = FindHit(kRbKindBlockRemove, 2);
    ASSERT_TRUE(up && remove);
    EXPECT_TRUE(Shows(static_cast<int>(up->x), static_cast<int>(up->y), c.sectionPale ? pale : full)) << c.name;
    EXPECT_TRUE(Shows(static_cast<int>(remove->x), static_cast<int>(remove->y), c.blockPale ? pale : full))
        << c.name;
  }
}

TEST_F(EditViewTest, FindBlockAnswersTheBlockWithItsSectionAndIndex) {
  RbSection* section = nullptr;
  int index = -1;
  RbBlock* block = editor.FindBlock(8, &section, &index);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->id, 8);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->id, 6);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(editor.FindBlock(3, nullptr, nullptr), &report.sections[0].blocks[1]);

  // Not found (a section id is no block id): null, the outs left as they were.
  RbSection sentinel;
  section = &sentinel;
  index = 77;
  for (int id : {0, 6, 999}) {
    EXPECT_EQ(editor.FindBlock(id, &section, &index), nullptr) << id;
    EXPECT_EQ(section, &sentinel);
    EXPECT_EQ(index, 77);
  }
  RbEditor unbound;
  EXPECT_EQ(unbound.FindBlock(8, nullptr, nullptr), nullptr);
}

TEST_F(EditViewTest, MeasuringDrawsNothingAndAnswersThePaintedHeight) {
  report.sections[1].newPage = true;
  report.sections[0].blocks[0].text = "A paragraph long enough to wrap over a few lines of the block's text field.";
  RbSection& first = report.sections[0];
  struct Case {
    std::string name;
    std::function<double()> paint;
  };
  std::vector<Case> cases = {
      {"header row", [&] { return editor.PaintHeaderRow(kColumnX, 60, kColumnWidth); }},
      {"hidden header row",
       [&] {
         report.showHeader = false;
         const double h = editor.PaintHeaderRow(kColumnX, 60, kColumnWidth);
         report.showHeader = true;
         return h;
       }},
      {"title block", [&] { return editor.PaintTitleBlock(kColumnX, 60, kColumnWidth); }},
      {"add-block row", [&] { return editor.PaintAddBlockRow(kColumnX, 60, kColumnWidth, 1, 2); }},
      {"text block", [&] { return editor.PaintBlock(kColumnX, 60, kColumnWidth, first, first.blocks[0]); }},
      {"frames block", [&] { return editor.PaintBlock(kColumnX, 60, kColumnWidth, first, first.blocks[1]); }},
      {"frames body", [&] { return editor.PaintBlockBody(kColumnX, 60, kColumnWidth, first, first.blocks[1]); }},
      {"sheet ops", [&] { return editor.PaintSheetOps(kColumnX, 60, 11, 0); }},
  };
  for (int i = 0; i < static_cast<int>(report.sections.size()); ++i)
    cases.push_back({"section " + std::to_string(i), [&, i] { return editor.PaintSection(kColumnX, 60, kColumnWidth, i); }});
  for (const Case& c : cases) {
    Start();
    const unsigned long long blank = PixelDigest();
    editor.measuring = true;
    const double measured = c.paint();
    EXPECT_TRUE(editor.measuring) << c.name;
    editor.measuring = false;
    EXPECT_TRUE(editor.hits.empty()) << c.name;
    EXPECT_TRUE(DrawnTexts().empty()) << c.name;
    EXPECT_EQ(PixelDigest(), blank) << c.name;
    EXPECT_FALSE(editor.fieldStyle.set) << c.name;
    const double painted = c.paint();
    EXPECT_DOUBLE_EQ(measured, painted) << c.name;
    EXPECT_GT(painted, 0) << c.name;
    EXPECT_FALSE(editor.hits.empty() && c.name != "sheet ops") << c.name;
    EXPECT_NE(PixelDigest(), blank) << c.name;
    EXPECT_FALSE(editor.fieldStyle.set) << c.name;
  }
}

TEST_F(EditViewTest, WrappedLinesFollowTheTextAsItIsNow) {
  Start();
  const double em = canvas.TextWidth("a", RbFontRole::Ui, 13);
  // One editor wraps the same string object through every change; each answer must equal that of
  // an editor that has never wrapped anything.
  std::string text = "aaa bbb ccc";
  struct Step {
    const char* change;
    std::function<void()> apply;
    double widthInChars;
    int role;
    double size;
  };
  const Step steps[] = {
      {"first wrap", [] {}, 7.5, RbFontRole::Ui, 13},
      {"same again", [] {}, 7.5, RbFontRole::Ui, 13},
      {"narrower", [] {}, 3.5, RbFontRole::Ui, 13},
      {"text changed in place", [&] { text[3] = 'x'; }, 3.5, RbFontRole::Ui, 13},
      {"text grown", [&] { text += " ddd eee"; }, 7.5, RbFontRole::Ui, 13},
      {"other role", [] {}, 7.5, RbFontRole::UiBold, 13},
      {"other size", [] {}, 7.5, RbFontRole::Ui, 26},
      {"text shrunk", [&] { text.resize(5); }, 7.5, RbFontRole::Ui, 26},
      {"emptied", [&] { text.clear(); }, 7.5, RbFontRole::Ui, 13},
  };
  for (const Step& s : steps) {
    s.apply();
    RbEditor fresh;
    fresh.canvas = &canvas;
    EXPECT_EQ(editor.WrapText(text, s.widthInChars * em, s.role, s.size),
              fresh.WrapText(text, s.widthInChars * em, s.role, s.size))
        << s.change;
  }
  // Far more texts than the cache keeps: the early ones still wrap correctly afterwards.
  for (int i = 0; i < 3000; ++i) editor.WrapText("word " + std::to_string(i) + " more words", 6 * em, RbFontRole::Ui, 13);
  EXPECT_EQ(editor.WrapText("word 1 more words", 6 * em, RbFontRole::Ui, 13),
            (RbTextLines{{0, 6}, {7, 11}, {12, 17}}));
}
