// Text editing of the report editor: the keys on single-line fields and text areas, the clipboard,
// Escape and what reaches the host, the insertion filter for line breaks and ill-formed UTF-8, caret
// steps over stored stray bytes, the caret under a click where the text was drawn (also on the
// first click), and the bisection's answers against a plain scan of every boundary.
#include <cmath>
#include <string>
#include <vector>

#include "host_control.h"
#include "rb_editor_state_fixture.h"
#include "report/model/report_demo.h"
#include "report/model/report_document.h"

using namespace cinema;
using editor_test::EditorFixture;

namespace {

constexpr int kBackspace = 61704, kTab = 61705, kEnter = 61709, kEscape = 61723, kDelete = 61823, kUp = 61824,
              kDown = 61825, kLeft = 61826, kRight = 61827, kHome = 61830, kEnd = 61831;
constexpr int kShift = 1, kCtrl = 2;
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Records what the editor reports.
class CountingHost : public RbEditorHost {
 public:
  void Changed(int blockId) override { changed.push_back(blockId); }
  void Command(int, int) override {}
  void FocusEditor(double, double) override { ++focus; }
  int PopupMenu(const BaseContainer&) override { return 0; }
  std::vector<int> changed;
  int focus = 0;
};

// One key: its code, qualifiers and typed text. A character key gives its code and itself as text.
struct Key {
  int code;
  int qualifier = 0;
  std::string text = {};
};
Key Type(const std::string& text) { return {static_cast<unsigned char>(text[0]), 0, text}; }
Key Ctrl(char letter) { return {letter, kCtrl, ""}; }

// Field 1 (the title) as a single-line field, field 8 (block 5's text) as a text area.
constexpr RbFieldKey kTitle{1, 0, 0};
constexpr RbFieldKey kBlockText{8, 0, 5};

class EditTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    report = editor_test::OneBlockReport();
    editor.Bind(&report, &scene, nullptr, &host);
    if (Proportional()) cinema_test::Fonts::SetMode(cinema_test::FontMode::Normal);
    ASSERT_TRUE(canvas.BeginDraw(800, 600));
    editor.canvas = &canvas;
  }
  void TearDown() override { canvas.EndDraw(); }
  // The installed fonts instead of the fixed metrics.
  virtual bool Proportional() const { return false; }

  std::string& Text(const RbFieldKey& key) { return *editor.FieldText(key); }
  double Advance() { return Chars(1, RbFontRole::Ui, 13); }
  // The area's width that wraps its UI-look text after `columns` characters.
  double AreaWidth(double columns) { return Chars(columns + 0.5, RbFontRole::Ui, 13) + 16; }

  // Paints the field as the edit view would (the UI look) and answers its region.
  RbHitRegion PaintField(const RbFieldKey& key, double width) {
    editor.hits.clear();
    if (key.field == 8)
      editor.PaintTextArea(kFieldX, kFieldY, width, key, nullptr);
    else
      editor.PaintTextField(kFieldX, kFieldY, width, key, nullptr, RbFontRole::Ui);
    return editor.hits.back();
  }
  // A press and release at the point: editing begins on a field's first press with the region's
  // metrics, and every press places the caret under the point.
  void Click(double x, double y) {
    if (editor.MouseDown(x, y, false)) editor.EndDrag();
  }
  // Starts editing with the caret and anchor given (the field painted first).
  void Start(const RbFieldKey& key, double width, size_t caret, size_t anchor) {
    editor.BeginEdit(PaintField(key, width));
    editor.caret = caret;
    editor.anchor = anchor;
  }
  std::string Press(const std::vector<Key>& keys) {
    std::string answers;
    for (const Key& key : keys) answers += editor.KeyDown(key.code, key.qualifier, key.text) ? 'T' : 'F';
    return answers;
  }

  static constexpr double kFieldX = 20, kFieldY = 30;
  RbReport report;
  RbSceneData scene;
  CountingHost host;
  RbEditor editor;
};

class ProportionalEditTest : public EditTest {
 protected:
  bool Proportional() const override { return true; }
};

}  // namespace

TEST_F(EditTest, KeyTable) {
  struct Case {
    const char* name;
    RbFieldKey key;  // kTitle: single-line; kBlockText: an area wrapping after 10 characters
    std::string text;
    size_t caret, anchor;
    std::vector<Key> keys;
    std::string answers;
    std::string result;
    size_t caretAfter, anchorAfter;
    bool editing;
  };
  const std::string cafe = "Caf\xC3\xA9";  // é
  const std::string euro = "a\xE2\x82\xAC";  // a€
  const std::vector<Case> cases = {
      {"End then typing appends", kTitle, "Stage plan", 0, 0, {{kEnd}, Type(" v"), Type("2")}, "TTT",
       "Stage plan v2", 13, 13, true},
      {"End on a wrapped line stops at its end", kBlockText, "alpha beta gamma", 0, 0, {{kEnd}, Type("X")}, "TT",
       "alpha betaX gamma", 11, 11, true},
      {"Home goes to the line's start", kBlockText, "alpha beta gamma", 14, 14, {{kHome}}, "T", "alpha beta gamma",
       11, 11, true},
      {"Backspace removes a two-byte character", kTitle, cafe, 5, 5, {{kBackspace}}, "T", "Caf", 3, 3, true},
      {"Backspace removes a three-byte character", kTitle, euro, 4, 4, {{kBackspace}}, "T", "a", 1, 1, true},
      {"Backspace at the start does nothing", kTitle, "ab", 0, 0, {{kBackspace}}, "T", "ab", 0, 0, true},
      {"Backspace removes the selection", kTitle, "abcdef", 1, 4, {{kBackspace}}, "T", "aef", 1, 1, true},
      {"Delete removes the character after", kTitle, "\xC3\xA9t\xC3\xA9", 0, 0, {{kDelete}}, "T", "t\xC3\xA9", 0,
       0, true},
      {"Delete at the end does nothing", kTitle, "ab", 2, 2, {{kDelete}}, "T", "ab", 2, 2, true},
      {"Enter in an area breaks the line", kBlockText, "ab", 1, 1, {{kEnter}}, "T", "a\nb", 2, 2, true},
      {"Ctrl+Enter in an area ends editing", kBlockText, "ab", 1, 1, {{kEnter, kCtrl}}, "T", "ab", 0, 0, false},
      {"Enter in a field ends editing", kTitle, "ab", 1, 1, {{kEnter}}, "T", "ab", 0, 0, false},
      {"Tab ends editing", kTitle, "ab", 1, 1, {{kTab}}, "T", "ab", 0, 0, false},
      {"Typed line feed becomes a space in a field", kTitle, "ab", 1, 1, {{'\n', 0, "\n"}}, "T", "a b", 2, 2, true},
      {"Ctrl+A then typing replaces", kTitle, "Old title", 3, 3, {Ctrl('a'), Type("N")}, "TT", "N", 1, 1, true},
      {"Ctrl+A upper case too", kTitle, "Old", 1, 1, {Ctrl('A')}, "T", "Old", 3, 0, true},
      {"Up in a field goes to 0", kTitle, "abcdef", 3, 3, {{kUp}}, "T", "abcdef", 0, 0, true},
      {"Down in a field goes to the end", kTitle, "abcdef", 3, 3, {{kDown}}, "T", "abcdef", 6, 6, true},
      {"Shift+Down in a field keeps the anchor", kTitle, "abcdef", 3, 3, {{kDown, kShift}}, "T", "abcdef", 6, 3,
       true},
      {"Up on an area's first line goes to 0", kBlockText, "alpha beta gamma", 3, 3, {{kUp}}, "T",
       "alpha beta gamma", 0, 0, true},
      {"Down on an area's last line goes to the end", kBlockText, "alpha beta gamma", 12, 12, {{kDown}}, "T",
       "alpha beta gamma", 16, 16, true},
      {"Down keeps the column", kBlockText, "alpha beta gamma", 2, 2, {{kDown}}, "T", "alpha beta gamma", 13, 13,
       true},
      {"Shift+Up keeps the anchor", kBlockText, "alpha beta gamma", 13, 13, {{kUp, kShift}}, "T",
       "alpha beta gamma", 2, 13, true},
      {"Left with a selection collapses to its start", kTitle, "abcdef", 4, 1, {{kLeft}}, "T", "abcdef", 1, 1,
       true},
      {"Right with a selection collapses to its end", kTitle, "abcdef", 4, 1, {{kRight}}, "T", "abcdef", 4, 4,
       true},
      {"Shift+Left keeps the anchor", kTitle, "abcdef", 4, 1, {{kLeft, kShift}}, "T", "abcdef", 3, 1, true},
      {"Left steps over a whole character", kTitle, cafe, 5, 5, {{kLeft}}, "T", cafe, 3, 3, true},
      {"Right steps over a whole character", kTitle, euro, 1, 1, {{kRight}, {kRight}}, "TT", euro, 4, 4, true},
      {"Left at 0 stays", kTitle, "ab", 0, 0, {{kLeft}}, "T", "ab", 0, 0, true},
      {"Typing replaces the selection", kTitle, "abcdef", 1, 5, {Type("Z")}, "T", "aZf", 2, 2, true},
      {"Function key without text is not handled", kTitle, "ab", 1, 1, {{61745, 0, ""}}, "F", "ab", 1, 1, true},
      {"Ctrl with another letter is not handled", kTitle, "ab", 1, 1, {Ctrl('q'), {'B', kCtrl, "B"}}, "FF", "ab",
       1, 1, true},
      {"Control bytes alone type nothing", kTitle, "ab", 1, 1, {{1, 0, "\x01\r"}}, "T", "ab", 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text(c.key) = c.text;
    Start(c.key, c.key.field == 8 ? AreaWidth(10) : 300, c.caret, c.anchor);
    EXPECT_EQ(Press(c.keys), c.answers);
    EXPECT_EQ(Text(c.key), c.result);
    EXPECT_EQ(editor.caret, c.caretAfter);
    EXPECT_EQ(editor.anchor, c.anchorAfter);
    EXPECT_EQ(editor.editKey.field != 0, c.editing);
    editor.EndEdit();
  }
}

TEST_F(EditTest, KeysReportEachChangeAndEscapeRestoresReportingOnlyADifference) {
  Text(kTitle) = "Plan";
  Start(kTitle, 300, 4, 4);
  EXPECT_EQ(host.focus, 1);
  EXPECT_EQ(Press({Type("s"), {kLeft}, {kHome}}), "TTT");
  EXPECT_EQ(host.changed, std::vector<int>{-1});  // moves report nothing
  EXPECT_EQ(Press({{kEscape}}), "T");
  EXPECT_EQ(Text(kTitle), "Plan");
  EXPECT_EQ(host.changed, (std::vector<int>{-1, -1}));
  EXPECT_EQ(editor.editKey.field, 0);

  // Typed and taken back before Escape: the text is as it was, nothing more to report.
  Start(kTitle, 300, 4, 4);
  EXPECT_EQ(Press({Type("x"), {kBackspace}, {kEscape}}), "TTT");
  EXPECT_EQ(host.changed.size(), 4u);
  EXPECT_EQ(Text(kTitle), "Plan");
  // Not editing: no key is handled.
  EXPECT_EQ(Press({Type("x"), {kEscape}}), "FF");
}

TEST_F(EditTest, EndAfterAClickThenTypingAppendsAndBackspaceRemovesOneCharacter) {
  Text(kTitle) = "Caf\xC3\xA9 stage";
  PaintField(kTitle, 300);
  Click(kFieldX + 8 + 2 * Advance(), kFieldY + 12);
  EXPECT_EQ(editor.caret, 2u);
  EXPECT_EQ(Press({{kEnd}, Type("s")}), "TT");
  EXPECT_EQ(Text(kTitle), "Caf\xC3\xA9 stages");
  editor.caret = editor.anchor = 5;
  EXPECT_EQ(Press({{kBackspace}}), "T");
  EXPECT_EQ(Text(kTitle), "Caf stages");
  EXPECT_EQ(editor.caret, 3u);
}

TEST_F(EditTest, PastedLineFeedsBecomeSpacesInAFieldAndCarriageReturnsVanish) {
  cinema_test::Clipboard::SetText("one\ntwo\r\nthree\r");
  Text(kTitle) = "";
  Start(kTitle, 300, 0, 0);
  EXPECT_EQ(Press({Ctrl('v')}), "T");
  EXPECT_EQ(Text(kTitle), "one two three");
  EXPECT_EQ(editor.caret, 13u);
  editor.EndEdit();

  Text(kBlockText) = "";
  Start(kBlockText, AreaWidth(20), 0, 0);
  EXPECT_EQ(Press({Ctrl('V')}), "T");
  EXPECT_EQ(Text(kBlockText), "one\ntwo\nthree");
  EXPECT_EQ(host.changed, (std::vector<int>{-1, -1}));
}

TEST_F(EditTest, CopyCutAndPasteGoThroughTheClipboard) {
  Text(kTitle) = "Stage plan";
  Start(kTitle, 300, 0, 5);
  EXPECT_EQ(Press({Ctrl('c')}), "T");
  EXPECT_EQ(cinema_test::Clipboard::Text(), "Stage");
  EXPECT_EQ(Text(kTitle), "Stage plan");
  EXPECT_EQ(Press({Ctrl('x')}), "T");
  EXPECT_EQ(Text(kTitle), " plan");
  EXPECT_EQ(editor.caret, 0u);
  EXPECT_EQ(Press({{kEnd}, Ctrl('v')}), "TT");
  EXPECT_EQ(Text(kTitle), " planStage");

  // Without a selection nothing is copied; a clipboard without text pastes nothing.
  cinema_test::Clipboard::SetNonText();
  EXPECT_EQ(Press({Ctrl('C'), Ctrl('V')}), "TT");
  EXPECT_FALSE(cinema_test::Clipboard::Text().has_value());
  EXPECT_EQ(Text(kTitle), " planStage");

  // A cut whose copy fails keeps the text.
  editor.anchor = 0;
  cinema_test::Faults::Arm("Clipboard.Write");
  EXPECT_EQ(Press({Ctrl('X')}), "T");
  EXPECT_EQ(Text(kTitle), " planStage");
  EXPECT_EQ(editor.anchor, 0u);
}

TEST_F(EditTest, InsertedIllFormedUtf8GetsOneReplacementPerBadSequence) {
  struct Case {
    std::string typed, stored;
  };
  const std::vector<Case> cases = {
      {"ok \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "ok \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // é € 😀 pass
      {"a\xC3", "a" + kReplacement},                                  // cut short at the end
      {"a\xE2\x82z", "a" + kReplacement + "z"},                       // cut short: one sequence
      {"\x80\x80", kReplacement + kReplacement},                      // two stray continuations
      {"\xC0\xAF", kReplacement + kReplacement},                      // overlong lead
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},   // a surrogate
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},  // past U+10FFFF
      {"\xFF" "b", kReplacement + "b"},
      {"\xC3\r\xA9", kReplacement + kReplacement},  // a dropped byte never mends a sequence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Text(kTitle) = "";
    Start(kTitle, 300, 0, 0);
    EXPECT_EQ(Press({{'x', 0, c.typed}}), "T");
    EXPECT_EQ(Text(kTitle), c.stored);
    EXPECT_EQ(editor.caret, c.stored.size());
    editor.EndEdit();
  }
  // The clipboard hands over a host text, already decoded by the host's own rule: still well-formed.
  cinema_test::Clipboard::SetText("p\xE2\x82q");
  Text(kTitle) = "";
  Start(kTitle, 300, 0, 0);
  Press({Ctrl('v')});
  EXPECT_EQ(Text(kTitle), EncodeUtf8(DecodeUtf8(Text(kTitle))));
  EXPECT_NE(Text(kTitle).find(kReplacement), std::string::npos);
}

TEST_F(EditTest, CaretStepsOverStoredStrayBytesOneByteAtATime) {
  // Stored texts may hold bytes no insertion would make: the caret passes them one by one and
  // never stops inside the valid é.
  const std::string stored = "a\x80\xC3\xC3\xA9\xE2\x82";
  Text(kTitle) = stored;
  Start(kTitle, 300, 0, 0);
  std::vector<size_t> right;
  for (int i = 0; i < 8; ++i) {
    Press({{kRight}});
    right.push_back(editor.caret);
  }
  EXPECT_EQ(right, (std::vector<size_t>{1, 2, 3, 5, 6, 7, 7, 7}));
  std::vector<size_t> left;
  for (int i = 0; i < 8; ++i) {
    Press({{kLeft}});
    left.push_back(editor.caret);
  }
  EXPECT_EQ(left, (std::vector<size_t>{6, 5, 3, 2, 1, 0, 0, 0}));
  // Backspace after the é removes it whole; after a stray byte, that byte alone.
  editor.caret = editor.anchor = 5;
  Press({{kBackspace}});
  EXPECT_EQ(Text(kTitle), "a\x80\xC3\xE2\x82");
  Press({{kBackspace}});
  EXPECT_EQ(Text(kTitle), "a\x80\xE2\x82");
  // A caret left inside a valid character (say by a caller) is taken to its start first.
  Text(kTitle) = "x\xE2\x82\xACy";
  editor.caret = editor.anchor = 2;
  Press({{kRight}});
  EXPECT_EQ(editor.caret, 4u);
}

TEST_F(EditTest, EditingARemovedFieldEndsAtTheNextKey) {
  Text(kBlockText) = "text";
  Start(kBlockText, AreaWidth(10), 4, 4);
  report.sections.clear();
  EXPECT_FALSE(editor.KeyDown('a', 0, "a"));
  EXPECT_EQ(editor.editKey.field, 0);
  EXPECT_TRUE(host.changed.empty());
}

TEST_F(EditTest, BeginEditWithoutPainterMetricsUsesTheProvisionalOnes) {
  RbHitRegion region;
  region.type = kRbHitTextField;
  region.key = {7, 1, 0};
  region.x = 10;
  region.y = 20;
  region.w = 200;
  region.h = 24;
  editor.uiScale = 2;
  editor.BeginEdit(region);
  EXPECT_EQ(editor.editKey, region.key);
  EXPECT_EQ(editor.editBuffer, "Projection");
  EXPECT_EQ(editor.caret, 10u);
  EXPECT_EQ(editor.anchor, 10u);
  EXPECT_DOUBLE_EQ(editor.editTextX, 26);
  EXPECT_DOUBLE_EQ(editor.editTextY, 28);
  EXPECT_DOUBLE_EQ(editor.editWidth, 168);
  EXPECT_EQ(editor.editRole, RbFontRole::UiSemibold);
  EXPECT_DOUBLE_EQ(editor.editSize, 26);
  EXPECT_DOUBLE_EQ(editor.editPitch, 38);  // 26 x 1.45 = 37.7
  // A key that addresses nothing starts nothing.
  region.key = {7, 99, 0};
  editor.EndEdit();
  editor.BeginEdit(region);
  EXPECT_EQ(editor.editKey.field, 0);
  EXPECT_EQ(host.focus, 1);
}

TEST_F(EditTest, BlinkTogglesOnlyWhileEditing) {
  EXPECT_FALSE(editor.BlinkCaret());
  EXPECT_TRUE(editor.caretVisible);
  Start(kTitle, 300, 0, 0);
  EXPECT_TRUE(editor.BlinkCaret());
  EXPECT_FALSE(editor.caretVisible);
  Press({{kRight}});  // a handled key shows the caret again
  EXPECT_TRUE(editor.caretVisible);
}

// The first press in a field places the caret with the metrics the field was drawn with, so it
// lands where a second press at the same point lands once the field is edited: paper-look fields
// and areas are drawn at other sizes and insets than the provisional UI metrics.
TEST_F(ProportionalEditTest, FirstClickLandsWhereASecondClickLands) {
  Text(kTitle) = "Installation report for the arena";
  Text(kBlockText) =
      "Projectors hang from the rigging truss above the stage and cover the back wall of the hall with one "
      "seamless picture, blended at the seams and tuned for the audience seated far back";
  struct Case {
    RbFieldKey key;
    double size;  // paper-look text size in u, 0 for the UI look
    double scale;
    double dx, dy;  // the press, from the field's corner, in u
  };
  const std::vector<Case> cases = {
      {kTitle, 24, 1, 150, 10},  {kTitle, 9, 2, 80, 6},       {kTitle, 0, 1, 120, 10},
      {kBlockText, 11, 1, 70, 26}, {kBlockText, 16, 1.5, 90, 37}, {kBlockText, 0, 1, 60, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.key.field << " size " << c.size << " scale " << c.scale);
    editor.uiScale = c.scale;
    auto paint = [&] {
      editor.hits.clear();
      if (c.size > 0) {
        editor.fieldStyle.set = true;
        editor.fieldStyle.size = c.size;
        editor.fieldStyle.role = RbFontRole::Paper;
      }
      if (c.key.field == 8)
        editor.PaintTextArea(kFieldX, kFieldY, 260 * c.scale, c.key, nullptr);
      else
        editor.PaintTextField(kFieldX, kFieldY, 260 * c.scale, c.key, nullptr, RbFontRole::Ui);
    };
    const double x = kFieldX + c.dx * c.scale, y = kFieldY + c.dy * c.scale;
    paint();
    Click(x, y);
    const size_t first = editor.caret;
    EXPECT_GT(first, 0u);
    EXPECT_LT(first, Text(c.key).size());
    paint();
    Click(x, y);
    EXPECT_EQ(editor.caret, first);
    editor.EndEdit();
  }
}

// A press in a long single-line field scrolled to its end finds the character under the point.
TEST_F(EditTest, ClickInAScrolledFieldCountsTheScroll) {
  Text(kTitle) = std::string(200, 'a');
  const double width = 300;
  PaintField(kTitle, width);
  Click(kFieldX + 100, kFieldY + 12);
  editor.caret = editor.anchor = 200;  // End
  PaintField(kTitle, width);           // the paint scrolls the caret into view
  ASSERT_GT(editor.editScrollX, 0);
  const RbHitRegion scrolled = PaintField(kTitle, width);
  EXPECT_DOUBLE_EQ(scrolled.fieldScrollX, editor.editScrollX);
  Click(kFieldX + 8 + 10 * Advance(), kFieldY + 12);
  EXPECT_EQ(editor.caret, static_cast<size_t>(std::lround((editor.editScrollX + 10 * Advance()) / Advance())));
}

// Every boundary of [begin, end) after begin with the width of the text from begin to it.
std::vector<std::pair<size_t, double>> PrefixTable(RbCanvas& canvas, const std::string& text, size_t begin,
                                                   size_t end, int role, double size) {
  std::vector<std::pair<size_t, double>> table;
  for (size_t b = begin; b < end;) {
    b += RbCharLength(text, b, end);
    table.emplace_back(b, canvas.TextWidth(text.substr(begin, b - begin), role, size));
  }
  return table;
}

// The answer of a scan of every boundary: the nearest prefix width, the earlier on a tie.
size_t ScanNearest(const std::vector<std::pair<size_t, double>>& table, size_t begin, double a) {
  size_t best = begin;
  double distance = std::fabs(a);
  for (const auto& [boundary, width] : table)
    if (std::fabs(a - width) < distance) {
      best = boundary;
      distance = std::fabs(a - width);
    }
  return best;
}

// The bisection answers as a scan of every boundary would, over texts with multi-byte characters
// and stray bytes, short and long (where the probes are placed by the widths), in a proportional
// font, on a single line and on each line of an area.
TEST_F(ProportionalEditTest, CaretIndexAtMatchesAScanOfEveryBoundary) {
  std::string longText;
  for (int i = 0; longText.size() < 3000; ++i)
    longText += i % 7 == 0 ? "WWW \xE2\x80\x94 " : i % 5 == 0 ? "iiii\xC3\xA9 " : "projection cone ";
  const std::vector<std::string> texts = {
      "Projector positions and projection cones",
      "W\xC3\xA9ll \xE2\x80\x94 iii WWW mmm \xF0\x9F\x98\x80 end",
      "a\x80\xC3\xC3\xA9 \xE2\x82 broken",
      "",
      longText,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    Text(kTitle) = text;
    editor.BeginEdit(PaintField(kTitle, 2000));
    const auto table = PrefixTable(canvas, text, 0, text.size(), editor.editRole, editor.editSize);
    const double full = canvas.TextWidth(text, editor.editRole, editor.editSize);
    const double step = std::max(0.75, full / 300);
    for (double a = -5; a <= full + 10; a += step)
      EXPECT_EQ(editor.CaretIndexAt(editor.editTextX + a, 0), ScanNearest(table, 0, a)) << "at " << a;
    EXPECT_EQ(editor.CaretIndexAt(NAN, 0), 0u);
    editor.EndEdit();
  }

  Text(kBlockText) = texts[1] + " " + texts[0] + " " + texts[2];
  const std::string& text = Text(kBlockText);
  editor.BeginEdit(PaintField(kBlockText, 200));
  const RbTextLines lines = editor.WrapText(text, editor.editWidth, editor.editRole, editor.editSize);
  ASSERT_GT(lines.size(), 2u);
  for (size_t line = 0; line < lines.size(); ++line) {
    const auto [begin, end] = lines[line];
    const auto table = PrefixTable(canvas, text, begin, end, editor.editRole, editor.editSize);
    const double y = editor.editTextY + editor.editPitch * (static_cast<double>(line) + 0.5);
    for (double a = -2; a <= editor.editWidth + 4; a += 1.5)
      EXPECT_EQ(editor.CaretIndexAt(editor.editTextX + a, y), ScanNearest(table, begin, a))
          << "line " << line << " at " << a;
  }
}

// On the demo report's edit view as the dialog paints it: a press in the last line of the first
// Text block's paragraph lands where a second press lands; End and typing append a sentence, each
// key reported as a change of the report.
TEST_F(ProportionalEditTest, TypingAtTheEndOfTheDemoParagraph) {
  report = MakeDemoReport(scene);
  editor.Bind(&report, &scene, nullptr, &host);
  const RbBlock& block = report.sections[0].blocks[0];
  ASSERT_EQ(block.kind, kRbBlockText);
  const std::string paragraph = block.text;
  const RbFieldKey key{8, report.sections[0].id, block.id};
  auto paint = [&] {
    canvas.EndDraw();
    ASSERT_TRUE(canvas.BeginDraw(1332, 1212));
    editor.Paint(canvas, 1332, 1212, 1);
  };
  paint();
  const RbHitRegion* field = nullptr;
  for (const RbHitRegion& region : editor.hits)
    if (region.type == kRbHitTextField && region.key == key) field = &region;
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->multiLine);
  // Into the paragraph's last line.
  const double x = field->x + field->w * 0.4, y = field->y + field->h - field->fieldPitch * 0.5;
  Click(x, y);
  ASSERT_EQ(editor.editKey, key);
  const size_t first = editor.caret;
  EXPECT_GT(first, 0u);
  paint();
  Click(x, y);
  EXPECT_EQ(editor.caret, first);

  const std::string sentence = " Rigging by the venue crew.";
  EXPECT_EQ(Press({{kEnd}}), "T");
  for (const char c : sentence) EXPECT_EQ(Press({Type(std::string(1, c))}), "T");
  EXPECT_EQ(*editor.FieldText(key), paragraph + sentence);
  EXPECT_EQ(host.changed, std::vector<int>(sentence.size(), -1));
}
