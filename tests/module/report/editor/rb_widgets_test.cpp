// The editor's widgets: the same height measuring and painting with nothing recorded while
// measuring, button states, placeholders, the edited field's scroll, selections across lines,
// page breaks, and the widget sheet pictures in both palettes.
#include <cmath>

#include "cinema/bitmaps.h"
#include "rb_editor_state_fixture.h"
#include "report/layout/report_layout_presets.h"
#include "report/model/report_document.h"

using namespace cinema;
using editor_test::EditorFixture;

namespace {

// Each test gets its own report, scene and editor, so nothing carries over between tests. Inside a
// test, the loops paint repeatedly with one editor, and fields such as editKey, caret, mouseX and
// fieldStyle stay as last set. Tests set these fields, call one Paint method directly, then check
// the returned height, the regions in hits or the canvas pixels.
class WidgetsTest : public EditorFixture {
 protected:
  // A report with one section (id 1) holding block 5; its text and caption are the test's.
  void SetUp() override {
    EditorFixture::SetUp();
    report = editor_test::OneBlockReport();
    // Binding passes addresses, so later edits through BlockText() are what the editor paints,
    // with no second Bind.
    editor.Bind(&report, &scene, nullptr, nullptr);
  }
  // The reference points into the report's containers and holds only while sections and blocks are
  // not added, removed or replaced.
  std::string& BlockText() { return report.sections[0].blocks[0].text; }

  // Report and scene are declared before the editor that points at them, so they are destroyed
  // after it.
  RbReport report;
  RbSceneData scene;
  RbEditor editor;
};

// The border expected of a pale button: each channel keeps a quarter of its distance from the grey
// 0.953. A channel of 0.153 gives 0.953 - 0.25 x 0.8 = 0.753.
RbColour Pale(const RbColour& c) {
  return {0.953 + 0.25 * (c.r - 0.953), 0.953 + 0.25 * (c.g - 0.953), 0.953 + 0.25 * (c.b - 0.953)};
}

}  // namespace

TEST_F(WidgetsTest, MeasuringGivesThePaintedHeightAndRecordsNothing) {
  for (double scale : {1.0, 2.0}) {
    Begin(editor, 600, 400, scale);
    BlockText() = "A text area in the paper look that wraps over several lines of the column";
    // Each widget once measuring, once painting: (height, regions recorded).
    auto run = [&](bool measuring) {
      // Both passes count from an empty list; without this, regions left by an earlier pass would
      // spoil the zero and the eight expected below.
      editor.hits.clear();
      editor.measuring = measuring;
      std::vector<double> heights;
      heights.push_back(editor.PaintCaption(10, 10, "Caption", editor.palette.text));
      heights.push_back(editor.PaintCheckbox(10, 30, "Tick", true, 20, nullptr, 0));
      heights.push_back(editor.PaintPageBreak(10, 60, 300, 2, 1));
      heights.push_back(editor.PaintTextArea(10, 110, 300, {8, 0, 5}, nullptr));
      // The style serves only the next text area, which clears it. The area above therefore has
      // the UI look, and this one, only 120 wide, has the paper look and must wrap.
      editor.fieldStyle.set = true;
      editor.fieldStyle.size = 11;
      editor.fieldStyle.role = RbFontRole::Paper;
      heights.push_back(editor.PaintTextArea(10, 190, 120, {8, 0, 5}, nullptr));
      heights.push_back(editor.PaintWrapped(10, 300, 120, BlockText().c_str(), 12, editor.palette.text));
      editor.PaintButton(10, 10, 50, 20, "B", 12, false, false, 1, 0, 0, false, false);
      editor.PaintTextField(10, 10, 50, {1, 0, 0}, nullptr, RbFontRole::Ui);
      editor.PaintDropdown(10, 10, 80, "Drop", 3, nullptr, 0);
      editor.PaintLayoutIcon(10, 10, LayoutPresets()[2], true, nullptr);
      editor.measuring = false;
      return std::make_pair(heights, editor.hits.size());
    };
    const auto [measured, measuredRegions] = run(true);
    const auto [painted, paintedRegions] = run(false);
    // The heights are compared exactly, without tolerance, so measuring has to go through the same
    // arithmetic and rounding as painting.
    EXPECT_EQ(measured, painted) << "scale " << scale;
    EXPECT_EQ(measuredRegions, 0u);
    // Check box, page-break button, two text areas, button, field, drop-down, icon.
    EXPECT_EQ(paintedRegions, 8u);
    EXPECT_DOUBLE_EQ(painted[0], 14.5 * scale);
    EXPECT_DOUBLE_EQ(painted[1], 18.85 * scale);
    EXPECT_DOUBLE_EQ(painted[2], 42 * scale);
    EXPECT_DOUBLE_EQ(painted[3], 64 * scale);  // the UI look's fixed height
    // The bound is the 2 units of padding plus two lines: 2 + 2 x 17 = 36 at scale 1 and 4 + 2 x
    // 34 = 72 at scale 2. Exceeding it takes a third line.
    EXPECT_GT(painted[4], 2 * scale + 2 * std::floor(11 * scale * 1.55 + 0.5));  // grows with its lines
    EXPECT_FALSE(editor.fieldStyle.set);  // consumed also while measuring
    // Regions are stored in painting order, and caption and wrapped text add none, so the field is
    // at index 5, the drop-down at 6 and the icon at 7. Reordering the calls in run shifts these
    // indices.
    const double fieldHeight = editor.hits[5].h;
    EXPECT_DOUBLE_EQ(fieldHeight, 24 * scale);
    EXPECT_DOUBLE_EQ(editor.hits[6].h, 24 * scale);
    EXPECT_DOUBLE_EQ(editor.hits[7].w, 48 * scale);
    EXPECT_DOUBLE_EQ(editor.hits[7].h, 32 * scale);
    EXPECT_EQ(editor.hits[7].arg, LayoutPresets()[2].id);
    EXPECT_EQ(editor.hits[7].kind, 14);
    canvas.EndDraw();
  }
}

TEST_F(WidgetsTest, ButtonStates) {
  const RbPalette& p = editor.palette;
  struct Case {
    const char* name;
    bool active, disabled, pale;
    double mouseX;       // inside the button at 40, outside at -1
    double clipRight;    // the editor's clip: 1e9 or a cut at x 30
    RbColour fill;       // pixel inside the button, away from the label
    RbColour border;     // pixel on the border
  };
  // Active and hovered together give a fill of their own, selection. Disabling removes both the
  // hover fill and the accent border but leaves the active wash. Hovering a pale button brings
  // back the full border colour.
  const Case cases[] = {
      {"inactive", false, false, false, -1, 1e9, p.window, p.border},
      {"active", true, false, false, -1, 1e9, p.accentWash, p.accent},
      {"hovered", false, false, false, 40, 1e9, p.hover, p.border},
      {"active hovered", true, false, false, 40, 1e9, p.selection, p.accent},
      {"disabled never hovers", true, true, false, 40, 1e9, p.accentWash, p.border},
      {"pale", false, false, true, -1, 1e9, p.window, Pale(p.border)},
      {"pale hovered is full", false, false, true, 40, 1e9, p.hover, p.border},
      {"hover only over the visible part", false, false, false, 40, 30, p.window, p.border},
  };
  for (const Case& c : cases) {
    Begin(editor, 200, 60);
    editor.mouseX = c.mouseX;
    // Row 20 is within the button's 10 to 34, so mouseX and the clip alone decide whether it is
    // hovered.
    editor.mouseY = 20;
    // With the cut at 30, a mouse at 40 is inside the button but outside its visible part. Both
    // sampled pixels, at x 10 and 14, stay left of the cut.
    editor.clip[2] = c.clipRight;
    editor.PaintButton(10, 10, 100, 24, "Label", 12, c.active, c.disabled, 7, 2, 3, false, c.pale);
    editor.clip[2] = 1e9;
    EXPECT_TRUE(Shows(14, 14, c.fill)) << c.name;
    EXPECT_TRUE(Shows(10, 20, c.border)) << c.name;
    // Stops here if the region is absent, because the lines below index it. Exactly one also means
    // that nothing is left from the previous case.
    ASSERT_EQ(editor.hits.size(), 1u);
    // A disabled button still records its region and only marks it as disabled.
    EXPECT_EQ(editor.hits[0].disabled, c.disabled) << c.name;
    EXPECT_EQ(editor.hits[0].kind, 7);
    EXPECT_EQ(editor.hits[0].section, 2);
    EXPECT_EQ(editor.hits[0].block, 3);
    canvas.EndDraw();
  }
}

TEST_F(WidgetsTest, PlaceholderShowsOnlyForAnEmptyFieldNotBeingEdited) {
  // Whether anything but the field's fill lies inside the text area.
  auto inked = [&](int x0, int y0, int x1, int y1) {
    // The right and bottom bounds are excluded, so a call with x from 18 to 19 looks at a single
    // column.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (!Shows(x, y, editor.palette.panel)) return true;
    return false;
  };
  struct Case {
    const char* name;
    bool edited;
    bool caretVisible;
    bool expectInk;
  };
  const Case cases[] = {
      {"placeholder", false, true, true},
      {"edited, caret hidden: nothing", true, false, false},
      {"edited, caret shown", true, true, true},
  };
  for (const Case& c : cases) {
    Begin(editor, 300, 60);
    // A default key matches no field, which is how "nothing is being edited" is expressed. The
    // block's text stays empty throughout, so any ink is the placeholder or the caret.
    editor.editKey = c.edited ? RbFieldKey{8, 0, 5} : RbFieldKey();
    editor.caretVisible = c.caretVisible;
    editor.PaintTextField(10, 10, 200, {8, 0, 5}, "Type here", RbFontRole::Ui);
    // The area leaves out the field's 8 unit side insets (18 to 202 of 10 to 210) and its border
    // rows, which would otherwise count as ink.
    EXPECT_EQ(inked(18, 13, 202, 31), c.expectInk) << c.name;
    canvas.EndDraw();
  }
  // The caret alone: two pixel columns at most.
  Begin(editor, 300, 60);
  // caretVisible is still true from the last case, so the caret is painted here.
  editor.editKey = {8, 0, 5};
  editor.PaintTextField(10, 10, 200, {8, 0, 5}, "Type here", RbFontRole::Ui);
  EXPECT_TRUE(inked(18, 13, 19, 31));
  EXPECT_FALSE(inked(20, 13, 202, 31));
  canvas.EndDraw();
}

TEST_F(WidgetsTest, EditedFieldKeepsTheCaretTwoUnitsInsideItsRightEdge) {
  for (double scale : {1.0, 2.0}) {
    // The scroll persists from one paint to the next, so the second scale has to start unscrolled
    // like the first.
    editor.editScrollX = 0;
    BlockText() = std::string(60, 'x');
    editor.editKey = {8, 0, 5};
    // Caret and anchor together mean no selection. Sixty characters are wider than the field,
    // which forces it to scroll.
    editor.caret = editor.anchor = 60;
    Begin(editor, 600, 100, scale);
    editor.PaintTextField(10, 10, 200, {8, 0, 5}, nullptr, RbFontRole::Ui);
    const double caretX = Chars(60, RbFontRole::Ui, 13 * scale);
    // The width passed in is in pixels and is not scaled; only the 8 unit insets are. That leaves
    // 184 at scale 1 and 168 at scale 2.
    EXPECT_DOUBLE_EQ(editor.editWidth, 200 - 16 * scale);
    EXPECT_NEAR(editor.editScrollX, caretX - (editor.editWidth - 2 * scale), 1e-6);
    EXPECT_DOUBLE_EQ(editor.editTextX, 10 + 8 * scale);
    EXPECT_DOUBLE_EQ(editor.editSize, 13 * scale);
    // Back before the scrolled start: the scroll follows the caret.
    editor.caret = editor.anchor = 3;
    editor.PaintTextField(10, 10, 200, {8, 0, 5}, nullptr, RbFontRole::Ui);
    // This step needs the scroll left by the paint before it: character 3 is then left of the
    // visible part, and the scroll moves back just far enough to put the caret at the left edge.
    EXPECT_NEAR(editor.editScrollX, Chars(3, RbFontRole::Ui, 13 * scale), 1e-6);
    // A caret past the end reads as the end.
    editor.caret = editor.anchor = 500;
    editor.PaintTextField(10, 10, 200, {8, 0, 5}, nullptr, RbFontRole::Ui);
    EXPECT_NEAR(editor.editScrollX, caretX - (editor.editWidth - 2 * scale), 1e-6);
    canvas.EndDraw();
  }
}

TEST_F(WidgetsTest, SelectionReachesFourUnitsPastTheLinesItContinuesFrom) {
  BlockText() = "aaaa bbbb";
  editor.editKey = {8, 0, 5};
  // The selection covers characters 1 to 7. "bbbb" starts at character 5, so it takes in the last
  // three letters of the first line and the first two of the second.
  editor.anchor = 1;
  editor.caret = 7;
  // A visible caret would paint over the selection's edge.
  editor.caretVisible = false;
  Begin(editor, 300, 120);
  const double w = Chars(1, RbFontRole::Ui, 13);
  // Wrap width 6 characters: lines "aaaa" and "bbbb".
  const double width = 16 + 6.5 * w;
  const double h = editor.PaintTextArea(10, 10, width, {8, 0, 5}, nullptr);
  EXPECT_DOUBLE_EQ(h, 64);
  const int pitch = 19;       // 13 x 1.45 to whole pixels
  const int line0 = 10 + 4;   // first line's top
  const int left = 10 + 8;
  const RbColour sel = editor.palette.selection;
  EXPECT_FALSE(Shows(left + static_cast<int>(w / 2), line0 + 1, sel));       // before the anchor
  EXPECT_TRUE(Shows(left + static_cast<int>(4 * w) + 2, line0 + 1, sel));    // 4 u past "aaaa"
  // Pixel 2 past the text is filled and pixel 5 is not, which brackets the 4 unit extension.
  EXPECT_FALSE(Shows(left + static_cast<int>(4 * w) + 5, line0 + 1, sel));
  EXPECT_TRUE(Shows(left + 1, line0 + pitch + 1, sel));                      // continues on line 1
  // The line where the selection ends gets no extension, so 2 pixels past its second letter is
  // already bare.
  EXPECT_FALSE(Shows(left + static_cast<int>(2 * w) + 2, line0 + pitch + 1, sel));  // ends at the caret
  EXPECT_EQ(editor.editPitch, pitch);
  EXPECT_TRUE(editor.editMultiLine);
  canvas.EndDraw();
}

TEST_F(WidgetsTest, PageBreakAddsItsLabelAndRemoveButtonOnlyForASection) {
  for (int section : {0, 1}) {
    Begin(editor, 400, 80);
    // The height is 42 with or without a section, so the label and button never move what follows.
    // The column starts at 50, which puts the sampled x of 10 within the 45 units of overhang.
    EXPECT_DOUBLE_EQ(editor.PaintPageBreak(50, 0, 300, 3, section), 42);
    EXPECT_TRUE(Shows(10, 27, editor.palette.panel));   // the band reaches 45 u past the column
    EXPECT_TRUE(Shows(10, 18, editor.palette.border));  // its top rule
    EXPECT_TRUE(Shows(10, 35, editor.palette.border));  // its bottom rule
    ASSERT_EQ(editor.hits.size(), section ? 1u : 0u);
    if (section) {
      EXPECT_EQ(editor.hits[0].kind, 26);
      EXPECT_EQ(editor.hits[0].section, 1);
      EXPECT_DOUBLE_EQ(editor.hits[0].w, 16);
    }
    canvas.EndDraw();
  }
}

TEST_F(WidgetsTest, CheckboxRegionCoversBoxAndLabel) {
  Begin(editor, 300, 60);
  const double h = editor.PaintCheckbox(10, 10, "Label", false, 21, &report.sections[0].blocks[0], 4);
  ASSERT_EQ(editor.hits.size(), 1u);
  // The label starts 19 units from the box's left edge, and the region ends where its five
  // characters end.
  EXPECT_NEAR(editor.hits[0].w, 19 + Chars(5, RbFontRole::Ui, 13), 1e-6);
  EXPECT_DOUBLE_EQ(editor.hits[0].h, h);
  // The block id comes from the block passed in, and the value from the last argument.
  EXPECT_EQ(editor.hits[0].block, 5);
  EXPECT_EQ(editor.hits[0].value, 4);
  EXPECT_EQ(editor.hits[0].type, kRbHitCheck);
  canvas.EndDraw();
}

// Pictures for people: every widget in both palettes at UI scale 1 and 2.
TEST_F(WidgetsTest, WidgetSheetPictures) {
  cinema_test::Fonts::SetMode(cinema_test::FontMode::Normal);
  BlockText() = "Projectors hang on the truss above the stage; the text wraps in its area.";
  // An empty caption lets the caption field below show its placeholder.
  report.sections[0].blocks[0].caption = "";
  RbPalette light = RbPalette::FromColours({0.93, 0.93, 0.93}, {0.1, 0.1, 0.1});
  for (const auto& [name, palette] : {std::make_pair("dark", RbPalette()), std::make_pair("light", light)}) {
    for (int scale : {1, 2}) {
      RbCanvas sheet;
      const int w = 420 * scale, h = 520 * scale;
      ASSERT_TRUE(sheet.BeginDraw(w, h));
      editor.palette = palette;
      // Has to come before the widgets: they take no canvas or scale themselves and use the ones
      // given here.
      editor.Paint(sheet, w, h, scale);
      // Positions and widths are passed in pixels, so the sheet multiplies each by the scale to
      // keep both sizes laid out alike.
      const double u = scale;
      double y = 12 * u;
      const double x = 16 * u;
      y += editor.PaintCaption(x, y, "Widgets", palette.textMuted) + 4 * u;
      // 100 units in falls within the second button, which spans 88 to 168, so only that one looks
      // hovered.
      editor.mouseX = x + 100 * u;
      editor.mouseY = y + 5 * u;
      editor.PaintButton(x, y, 80 * u, 24 * u, "Inactive", 12, false, false, 1, 0, 0, false, false);
      editor.PaintButton(x + 88 * u, y, 80 * u, 24 * u, "Hovered", 12, false, false, 1, 0, 0, false, false);
      editor.PaintButton(x + 176 * u, y, 80 * u, 24 * u, "Active", 12, true, false, 1, 0, 0, false, false);
      editor.PaintButton(x + 264 * u, y, 80 * u, 24 * u, "Disabled", 12, true, true, 1, 0, 0, false, false);
      // Moves the mouse off the sheet so that no later widget is painted as hovered.
      editor.mouseX = editor.mouseY = -1;
      y += 32 * u;
      editor.PaintTextField(x, y, 250 * u, {2, 0, 0}, "Venue", RbFontRole::Ui);
      y += 32 * u;
      editor.editKey = {1, 0, 0};
      // Caret 9 with anchor 0 shows the field with its first nine characters selected.
      editor.caret = 9;
      editor.anchor = 0;
      editor.PaintTextField(x, y, 250 * u, {1, 0, 0}, nullptr, RbFontRole::UiSemibold);
      editor.editKey = RbFieldKey();
      y += 32 * u;
      y += editor.PaintTextArea(x, y, 380 * u, {8, 0, 5}, "Text") + 8 * u;
      sheet.FillRect(x, y, 380 * u, 120 * u, {0.953, 0.953, 0.953});
      editor.fieldStyle = {true, 11, RbFontRole::Paper, 1.55, {0.125, 0.125, 0.125}};
      const double area = editor.PaintTextArea(x + 10 * u, y + 8 * u, 360 * u, {8, 0, 5}, nullptr);
      // Set again because the text area above has used up its style.
      editor.fieldStyle = {true, 10, RbFontRole::Paper, 1.55, {0.431, 0.431, 0.431}};
      editor.PaintTextField(x + 10 * u, y + 14 * u + area, 360 * u, {9, 0, 5}, "Caption", RbFontRole::Ui);
      editor.PaintButton(x + 10 * u, y + 90 * u, 90 * u, 20 * u, "Pale", 11, false, false, 1, 0, 0, false, true);
      y += 128 * u;
      editor.PaintDropdown(x, y, 160 * u, "16:9", 3, nullptr, 1);
      editor.PaintCheckbox(x + 180 * u, y + 3 * u, "Test pattern", true, 20, nullptr, 0);
      y += 34 * u;
      for (size_t i = 0; i < LayoutPresets().size(); ++i)
        editor.PaintLayoutIcon(x + 56 * u * static_cast<double>(i), y, LayoutPresets()[i], i == 2, nullptr);
      y += 40 * u;
      // The band overhangs the column by 45 units on each side, so the shift lines its left end up
      // with the other widgets. It spans 390 units from x = 16 and ends at 406 of 420.
      y += editor.PaintPageBreak(x + 45 * u, y, 300 * u, 2, 1);
      editor.PaintWrapped(x, y, 380 * u, BlockText().c_str(), 12, palette.textSecondary);
      // A hand-made region, appended last so that hoverIndex can name it; the tooltip takes its
      // place and texts from it.
      editor.hits.push_back({});
      editor.hits.back().x = x + 264 * u;
      editor.hits.back().y = 28 * u;
      editor.hits.back().w = 80 * u;
      editor.hits.back().h = 24 * u;
      editor.hits.back().tipTitle = "Disabled";
      editor.hits.back().tipText = "A button that is shown but does nothing.";
      editor.hoverIndex = static_cast<int>(editor.hits.size()) - 1;
      // Painted last so that the tooltip lies over the other widgets.
      editor.PaintTooltip();
      // The editor is reused for the next picture, where the old index would point at an unrelated
      // region or none.
      editor.hoverIndex = -1;
      sheet.EndDraw();
      const auto file = editor_test::EditorOutputFolder() /
                        ("widget_sheet_" + std::string(name) + "_" + std::to_string(scale) + "x.png");
      // Only the saving is checked; how the widgets look is left to whoever opens the pictures.
      EXPECT_EQ(sheet.Bitmap()->Save(Filename(file.string()), FILTER_PNG), IMAGERESULT_OK) << file;
    }
  }
}

TEST_F(WidgetsTest, StyledTextAreaIsAtLeastOneLineHighAndAMissingTextShowsItsPlaceholder) {
  Begin(editor, 300, 200);
  for (const RbFieldKey key : {RbFieldKey{8, 0, 5}, RbFieldKey{8, 0, 99}}) {  // empty, gone
    // Set for each key because painting consumes it.
    editor.fieldStyle = {true, 11, RbFontRole::Paper, 1.55, {0, 0, 0}};
    // One line of 17 (11 x 1.55 = 17.05, rounded) plus 2 of padding gives 19, for the empty text
    // and for block 99, which does not exist.
    EXPECT_DOUBLE_EQ(editor.PaintTextArea(10, 10, 200, key, "Caption"), 2 + std::floor(11 * 1.55 + 0.5));
  }
  canvas.EndDraw();
  // The area whose block is gone records a region too.
  EXPECT_EQ(editor.hits.size(), 2u);
}
