// The editor's record: palette from the host theme, field lookup, binding, regions and tooltips,
// and the paint of an editor without a report.
#include "rb_editor_state_fixture.h"
#include "report/model/report_document.h"

using namespace cinema;
using editor_test::EditorFixture;

namespace {

// Takes the fixed-metrics fixture as it is: its SetUp resets the host before a test runs, so theme
// colours set in one test do not carry over into the next.
class EditorStateTest : public EditorFixture {};

// Lays a palette out as a list so that one EXPECT_EQ can compare two palettes colour by colour. A
// colour missing from this list would go uncompared.
std::vector<RbColour> Members(const RbPalette& p) {
  return {p.window,     p.panel,       p.raised,       p.hover,      p.border,     p.text,      p.textSecondary,
          p.textMuted,  p.textFaint,   p.accent,       p.accentText, p.accentLight, p.accentBright, p.accentDeep,
          p.accentDark, p.selection,   p.accentWash,   p.barTop,     p.barBottom};
}

// The tolerance absorbs floating-point rounding in blended colours but is far below one 8-bit step
// (1/255, about 0.0039), so a channel that is off by one step still fails.
void ExpectColour(const RbColour& c, double r, double g, double b) {
  EXPECT_NEAR(c.r, r, 1e-9);
  EXPECT_NEAR(c.g, g, 1e-9);
  EXPECT_NEAR(c.b, b, 1e-9);
}

// A report with two sections; block 11 lies in the second.
RbReport TwoSectionReport() {
  // The first section stays without blocks, so finding block 11 takes a search that goes on past
  // an empty section. The version keeps whatever NewReport gives it.
  RbReport report = NewReport();
  report.place = "Hall";
  report.client = "Client";
  report.dates = "May";
  report.summary = "Summary";
  RbSection first;
  first.id = 1;
  first.title = "First";
  RbSection second;
  second.id = 2;
  second.title = "Second";
  RbBlock block;
  block.id = 11;
  block.text = "Block text";
  block.caption = "Block caption";
  second.blocks.push_back(block);
  report.sections = {first, second};
  return report;
}

}  // namespace

TEST_F(EditorStateTest, DarkThemeGivesTheDefaultPalette) {
  cinema_test::Gui::SetTheme(cinema_test::GuiTheme::Dark);
  EXPECT_EQ(Members(RbPalette::FromTheme()), Members(RbPalette()));
  // Pins two defaults to literal values, because the comparison above would still pass if the
  // theme palette and the default palette changed together.
  ExpectColour(RbPalette().window, 0x2B / 255.0, 0x2B / 255.0, 0x2B / 255.0);
  ExpectColour(RbPalette().accent, 0x2F / 255.0, 0x7F / 255.0, 0xD8 / 255.0);
}

TEST_F(EditorStateTest, WhiteBackgroundWithBlackTextBlendsTheLightPalette) {
  cinema_test::Gui::SetColor(1000, 255, 255, 255);
  cinema_test::Gui::SetColor(1003, 0, 0, 0);
  const RbPalette p = RbPalette::FromTheme();
  ExpectColour(p.window, 1, 1, 1);
  // With white at 1 and black at 0, a grey tells directly how far it is blended: 0.91 lies 9 % of
  // the way from background to text colour, 0.04 lies 96 % of the way.
  ExpectColour(p.panel, 0.91, 0.91, 0.91);
  ExpectColour(p.border, 0.87, 0.87, 0.87);
  ExpectColour(p.text, 0.04, 0.04, 0.04);
  ExpectColour(p.accentText, 0x1C / 255.0, 0x3F / 255.0, 0x6B / 255.0);
  ExpectColour(p.barTop, 1, 1, 1);
  // The accent is not blended with the theme and keeps its default value, while accentText above
  // does change for a light background.
  ExpectColour(p.accent, RbPalette().accent.r, RbPalette().accent.g, RbPalette().accent.b);
}

TEST_F(EditorStateTest, FieldTextAddressesEveryReportText) {
  RbReport report = TwoSectionReport();
  RbEditor editor;
  EXPECT_EQ(editor.FieldText({1, 0, 0}), nullptr);  // nothing bound
  editor.Bind(&report, nullptr, nullptr, nullptr);
  struct Case {
    RbFieldKey key;
    const std::string* text;
  };
  // A key holds field, section id and block id. The expected values are addresses, so an equal
  // copy of the text would fail. Fields 8 and 9 find block 11 with section 0, so the block id
  // alone is enough; unknown ids and the field numbers 0 and 10 give null.
  const Case cases[] = {
      {{1, 0, 0}, &report.title},
      {{2, 0, 0}, &report.place},
      {{3, 0, 0}, &report.client},
      {{4, 0, 0}, &report.dates},
      {{5, 0, 0}, &report.version},
      {{6, 0, 0}, &report.summary},
      {{7, 2, 0}, &report.sections[1].title},
      {{7, 3, 0}, nullptr},
      {{8, 0, 11}, &report.sections[1].blocks[0].text},
      {{9, 0, 11}, &report.sections[1].blocks[0].caption},
      {{8, 0, 12}, nullptr},
      {{0, 0, 0}, nullptr},
      {{10, 0, 11}, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(editor.FieldText(c.key), c.text) << "field " << c.key.field;
}

TEST_F(EditorStateTest, BindDropsAnEditWithoutWritingBack) {
  RbReport report = TwoSectionReport();
  RbEditor editor;
  editor.Bind(&report, nullptr, nullptr, nullptr);
  // Sets up an unfinished edit by hand. The buffer differs from the block's text, so a write-back
  // during Bind would show in the first report.
  editor.editKey = {8, 0, 11};
  editor.editBuffer = "old text";
  editor.caret = 4;
  editor.anchor = 2;
  editor.editMultiLine = true;
  editor.editTextX = editor.editTextY = editor.editWidth = 5;
  editor.editScrollX = editor.editScrollY = 3;
  editor.mode = 1;
  editor.selectedBlock = 11;
  editor.scroll[0] = 40;

  // The second report has the same ids, so a key left over from the old edit would still find a
  // block here and could direct the old buffer into it.
  RbReport other = TwoSectionReport();
  editor.Bind(&other, nullptr, nullptr, nullptr);
  EXPECT_EQ(editor.editKey, RbFieldKey());
  EXPECT_TRUE(editor.editBuffer.empty());
  EXPECT_EQ(editor.caret, 0u);
  EXPECT_EQ(editor.anchor, 0u);
  EXPECT_FALSE(editor.editMultiLine);
  EXPECT_EQ(editor.editTextX + editor.editTextY + editor.editWidth + editor.editScrollX + editor.editScrollY, 0);
  EXPECT_EQ(report.sections[1].blocks[0].text, "Block text");
  EXPECT_EQ(editor.report, &other);
  // The view state outlives the change of report: mode, selected block and scroll position stay as
  // they were, and only the edit is dropped.
  EXPECT_EQ(editor.mode, 1);
  EXPECT_EQ(editor.selectedBlock, 11);
  EXPECT_EQ(editor.scroll[0], 40);
}

TEST_F(EditorStateTest, RegionsTakeTheClipAndTheTooltipGoesToTheLastOne) {
  RbEditor editor;
  editor.SetTooltip("Title", "Text");  // no region yet
  EXPECT_TRUE(editor.hits.empty());
  editor.AddHit(kRbHitAction, 1, 2, 3, 4);
  // Changed between the two calls to show that a region copies the clip when it is added: the
  // first keeps 0 and 1e9, the second gets 10 and 90.
  editor.clip[0] = 10;
  editor.clip[3] = 90;
  RbHitRegion& second = editor.AddHit(kRbHitCheck, 5, 6, 7, 8);
  EXPECT_EQ(second.clipLeft, 10);
  EXPECT_EQ(second.clipBottom, 90);
  EXPECT_EQ(second.type, kRbHitCheck);
  EXPECT_EQ(second.value, 0);
  EXPECT_EQ(editor.hits[0].clipLeft, 0);
  EXPECT_EQ(editor.hits[0].clipRight, 1e9);

  // Neither a null title nor a call while measuring may touch the last region, whose title must
  // still be empty afterwards.
  editor.SetTooltip(nullptr, "ignored");
  editor.measuring = true;
  editor.SetTooltip("While measuring", "ignored");
  editor.measuring = false;
  EXPECT_TRUE(editor.hits[1].tipTitle.empty());
  editor.SetTooltip("Title", "Body");
  editor.SetTooltip("Retitled", nullptr);  // keeps the body
  EXPECT_EQ(editor.hits[1].tipTitle, "Retitled");
  EXPECT_EQ(editor.hits[1].tipText, "Body");
  EXPECT_TRUE(editor.hits[0].tipTitle.empty());
}

TEST_F(EditorStateTest, WithoutAReportPaintShowsOnlyTheWindowColour) {
  RbEditor editor;
  editor.AddHit(kRbHitAction, 0, 0, 10, 10);
  ASSERT_TRUE(canvas.BeginDraw(40, 30));
  // Red underneath makes an unpainted pixel stand out from the window colour. The region added
  // before must be gone too, as Paint starts a new list even without a report.
  canvas.FillRect(0, 0, 40, 30, {1, 0, 0});
  editor.Paint(canvas, 40, 30, 1);
  canvas.EndDraw();
  EXPECT_TRUE(editor.hits.empty());
  for (int y = 0; y < 30; y += 7)
    for (int x = 0; x < 40; x += 7) EXPECT_TRUE(Shows(x, y, editor.palette.window)) << x << "," << y;
}

TEST_F(EditorStateTest, TooltipOpensAboveAtTheBottomAndStaysInsideAtTheRight) {
  struct Case {
    double x, y;          // region of 40 x 10
    int barLeft, barTop;  // where the tooltip's accent bar begins
  };
  // 400 x 300, body tooltip: W = 180, L = 14, one body line: H = 12 + 16 + 14 = 42.
  const Case cases[] = {
      {350, 280, 216, 232},  // right and bottom: x = 400 - 180 - 4, above: 280 - 42 - 6
      {100, 100, 30, 116},   // centred under the region: 120 - 90, 110 + 6
      {0, 0, 4, 16},         // never left of 4
  };
  for (const Case& c : cases) {
    RbEditor editor;
    // Has to come before AddHit, since the paint inside Begin empties the region list. It leaves
    // the canvas open for PaintTooltip to draw on.
    Begin(editor, 400, 300);
    RbHitRegion& region = editor.AddHit(kRbHitAction, c.x, c.y, 40, 10);
    region.tipTitle = "Title";
    region.tipText = "Body";
    editor.hoverIndex = 0;
    editor.PaintTooltip();
    // The probes measure the box: the accent bar covers columns 0 to 179 and ends before 180,
    // which gives W = 180, and the border on row 41 is the last row of H = 42.
    EXPECT_TRUE(Shows(c.barLeft, c.barTop, editor.palette.accent)) << c.x << "," << c.y;
    EXPECT_TRUE(Shows(c.barLeft + 179, c.barTop + 1, editor.palette.accent)) << c.x << "," << c.y;
    EXPECT_FALSE(Shows(c.barLeft + 180, c.barTop, editor.palette.accent)) << c.x << "," << c.y;
    EXPECT_TRUE(Shows(c.barLeft, c.barTop + 41, editor.palette.border)) << c.x << "," << c.y;
    // The tooltip registers no region of its own, so it cannot become a target for the pointer.
    EXPECT_EQ(editor.hits.size(), 1u);
    canvas.EndDraw();
  }
}

TEST_F(EditorStateTest, NoTooltipForAStaleHoverIndexOrAnEmptyTitle) {
  RbEditor editor;
  Begin(editor, 200, 100);
  editor.AddHit(kRbHitAction, 10, 10, 40, 10).tipText = "Body only";
  // No hover, a region that has body text but no title, and an index one past the last region. All
  // three paints go onto the same canvas, so the single scan below covers them together.
  for (int index : {-1, 0, 1}) {
    editor.hoverIndex = index;
    editor.PaintTooltip();
  }
  for (int y = 0; y < 100; y += 3)
    for (int x = 0; x < 200; x += 3) ASSERT_TRUE(Shows(x, y, editor.palette.window)) << x << "," << y;
  canvas.EndDraw();
}
