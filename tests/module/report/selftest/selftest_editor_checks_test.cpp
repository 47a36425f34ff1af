// The editor self-checks: the scripted run on the demo report passes all its 32 lines, and the
// target locator finds a point the editor's own hit test gives to the named target, or nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "host_control.h"
#include "report/selftest/selftest_editor_checks.h"
#include "report/selftest/selftest_log.h"
#include "report_test_support.h"

using namespace cinema;

namespace {

class EditorChecksTest : public ::testing::Test {
 protected:
  void SetUp() override { cinema_test::Host::Reset(); }
};

// Compares the whole log with a fixed script, so a line that is renamed, dropped or moved fails
// here. The order of the texts is the order in which the script acts on one report.
TEST_F(EditorChecksTest, ScriptPassesAllItsLinesOnTheDemoReport) {
  const std::vector<std::string> expected = {
      "editor: Demo content reaches the dialog",
      "editor: Export PDF reaches the dialog",
      "editor: typing appends at the end of the title",
      "editor: Backspace deletes one character",
      "editor: Escape restores the field",
      "editor: Enter breaks a line in a textarea",
      "editor: Ctrl+A then typing replaces the text",
      "editor: a click elsewhere commits the edit",
      "editor: + Section adds one at the end",
      "editor: + Page break puts a section that opens a page at the top",
      "editor: a section's x removes it",
      "editor: moving a section down swaps it with the next",
      "editor: and up puts it back",
      "editor: a section can be made to start on a new page",
      "editor: the header's x removes the cover",
      "editor: and the bar left in its place brings it back",
      "editor: a block shows no options until it is picked",
      "editor: a block can be picked in the document",
      "editor: the block picked is the render block",
      "editor: clicking a block opens its inspector beside it",
      "editor: a layout button sets the layout and drops the block's pictures",
      "editor: the test pattern checkbox toggles its frame",
      "editor: 'Only this projector' toggles its frame and drops its picture",
      "editor: picking 16:9 in the ratio menu sets it",
      "editor: picking Realistic sets the preset",
      "editor: a menu closed without a pick changes nothing",
      "editor: Create render reaches the dialog",
      "editor: + All VPs view inserts the block where its bar sits",
      "editor: a block's x removes it",
      "editor: a block moves down past the next one",
      "editor: and back up again",
      "editor: every change was reported to the dialog",
  };
  const RbSceneData scene = report_test::DemoScene();
  TestLog log;
  RunEditorSelfChecks(log, scene);
  const std::vector<std::string> lines = report_test::SplitLines(log.text);
  // Must stop the test on a mismatch, since the loop below reads one log line for each expected
  // text.
  ASSERT_EQ(lines.size(), expected.size()) << log.text;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], "PASS  " + expected[i]);
  EXPECT_EQ(log.failures, 0);
}

// The script must not stop at the first target it cannot find: a log that is cut short could hide
// how many checks failed. The line count therefore stays 32 and only the verdicts change.
TEST_F(EditorChecksTest, WithoutACanvasEveryLineIsStillWrittenAndTheClicksFail) {
  // The large count keeps the fault standing for the whole script, so that a later repaint cannot
  // get a canvas and find targets after all.
  cinema_test::Faults::Arm("GeClipMap.Alloc", 1, 1000000);
  const RbSceneData scene = report_test::DemoScene();
  TestLog log;
  RunEditorSelfChecks(log, scene);
  const std::vector<std::string> lines = report_test::SplitLines(log.text);
  ASSERT_EQ(lines.size(), 32u);
  // Nothing was painted, so nothing was found, clicked or changed: only the lines that expect
  // an unchanged report pass (Escape leaves the title, two removals leave the count, no options).
  const std::vector<size_t> passing = {4, 10, 16};
  // The positions count from 0 in the script's order: 4 is the Escape line, 10 the removal of a
  // section and 16 the block that shows no options. Inserting a script line before one of them
  // shifts it here too. The other 29 of the 32 must fail.
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool pass = std::find(passing.begin(), passing.end(), i) != passing.end();
    // The verdict takes six characters, "PASS" or "FAIL" and two spaces, so comparing the first
    // six ignores the label.
    EXPECT_EQ(lines[i].substr(0, 6), pass ? "PASS  " : "FAIL  ") << lines[i];
  }
  EXPECT_EQ(log.failures, 29);
}

// The locator is asked for targets by name, so two rows with the same name would make one of them
// unreachable. A row with a field number looks for a text field and must leave its kind at 0.
TEST_F(EditorChecksTest, TargetTableHasUniqueNamesAndTheFieldRowsAreKindNone) {
  std::vector<std::string> names;
  for (const EditorTarget& target : EditorTargetTable) {
    // Compares with the names already passed, so each pair of rows is looked at once.
    for (const std::string& seen : names) EXPECT_NE(seen, target.name);
    names.emplace_back(target.name);
    if (target.field != 0) {
      EXPECT_EQ(target.kind, 0) << target.name;
    }
  }
  EXPECT_EQ(names.front(), "demo");
  EXPECT_EQ(names.back(), "field_block_caption");
}

// Builds a hit region as painting would leave it. The clip limits keep their defaults, and cases
// that need a clipped region set them afterwards.
RbHitRegion Region(int type, int kind, double x, double y, double w, double h, int arg = 0) {
  RbHitRegion region;
  region.type = type;
  region.kind = kind;
  region.x = x;
  region.y = y;
  region.w = w;
  region.h = h;
  region.arg = arg;
  return region;
}

// A text field is told apart by the field number in its key, not by its kind, which stays 0.
RbHitRegion Field(int field, double x, double y, double w, double h) {
  RbHitRegion region = Region(kRbHitTextField, 0, x, y, w, h);
  region.key.field = field;
  return region;
}

// One search in a list of regions. The index n counts matches from 0, and x and y are read only
// when a point is expected.
struct LocateCase {
  const char* what;
  std::vector<RbHitRegion> hits;
  const char* name;
  int n;
  bool found;
  double x, y;  // the point when found
};

// The locator shrinks the visible part of the n-th match by one pixel on each side and tries
// points inside it, the centre first, until the editor's hit test gives one to that match. Later
// regions lie on top of earlier ones, so the order within each list is part of the case.
TEST_F(EditorChecksTest, LocatorCases) {
  // A region (10, 20, 100, 50) has the inset area 11..109 x 21..69: span 98 x 48.
  const RbHitRegion demo = Region(kRbHitAction, kRbKindDemo, 10, 20, 100, 50);
  // The centre of the inset area is (60, 45). The covering regions in the cases below are placed
  // around this point.
  const double cx = 11 + 98 * 0.5, cy = 21 + 48 * 0.5;
  // Clipping leaves columns 10 to 12, and the inset of one pixel on each side shrinks them to 11
  // to 11, a span of zero.
  RbHitRegion clippedNarrow = demo;
  clippedNarrow.clipRight = 12;  // visible 10..12: nothing left inside the inset
  // The inset rows 61 to 69 span 8, so the expected centre is y = 65, although the middle of the
  // unclipped region is 45.
  RbHitRegion clippedUp = demo;
  clippedUp.clipTop = 60;  // visible rows 60..70 only: inset 61..69
  // Some expected points traced: a cover over columns 50 to 70 and rows 30 to 50 hides (60, 45),
  // and the next free point on that line is x = 11 + 93.1 = 104.1. A cover over the full width of
  // rows 40 to 55 forces a new line, y = 21 + 45.6 = 66.6. When the match asked for is too small
  // to hit, the search fails and does not move on to a later match. In the last case the region
  // between the two matches is of another kind and is not counted, so n = 1 is the third region,
  // with its centre at (50, 150).
  const std::vector<LocateCase> cases = {
      {"unknown name", {demo}, "no_such_target", 0, false, 0, 0},
      {"no regions", {}, "demo", 0, false, 0, 0},
      {"centre of the only match", {demo}, "demo", 0, true, cx, cy},
      {"negative n", {demo}, "demo", -1, false, 0, 0},
      {"too few matches", {demo}, "demo", 1, false, 0, 0},
      {"visible area 2 pixels wide", {Region(kRbHitAction, kRbKindDemo, 10, 20, 2, 50)}, "demo", 0, false, 0, 0},
      {"visible area 2 pixels high, a later one visible",
       {Region(kRbHitAction, kRbKindDemo, 10, 20, 100, 2), demo}, "demo", 0, false, 0, 0},
      {"clipped to 2 pixels wide", {clippedNarrow}, "demo", 0, false, 0, 0},
      {"clip moves the centre", {clippedUp}, "demo", 0, true, cx, 61 + 8 * 0.5},
      {"covered centre: 0.95 on the same line",
       {demo, Region(kRbHitAction, kRbKindExport, 50, 30, 20, 20)}, "demo", 0, true, 11 + 98 * 0.95, cy},
      {"covered centre row: the 0.95 line next",
       {demo, Region(kRbHitAction, kRbKindExport, 0, 40, 200, 15)}, "demo", 0, true, cx, 21 + 48 * 0.95},
      {"covered at all 25 points", {demo, Region(kRbHitOption, kRbKindRatio, 0, 0, 500, 500)}, "demo", 0, false, 0, 0},
      {"an earlier region below does not cover",
       {Region(kRbHitAction, kRbKindExport, 0, 0, 500, 500), demo}, "demo", 0, true, cx, cy},
      {"an action row ignores a text field of the same number",
       {Region(kRbHitTextField, kRbKindDemo, 10, 20, 100, 50)}, "demo", 0, false, 0, 0},
      {"a field row ignores an action whose key has its field",
       {[] {
          // The key holds the field number that "field_title" looks for, but the region is an
          // action. Only the region's type keeps it from matching.
          RbHitRegion r = Region(kRbHitAction, kRbKindNone, 10, 20, 100, 50);
          r.key.field = 1;
          return r;
        }()},
       "field_title", 0, false, 0, 0},
      {"a field row counts only its own field number",
       {Field(2, 10, 20, 100, 50), Field(1, 10, 20, 100, 50)}, "field_title", 1, false, 0, 0},
      {"a field row finds its own field", {Field(1, 10, 20, 100, 50)}, "field_title", 0, true, cx, cy},
      {"argument -1 matches any argument", {Region(kRbHitAction, kRbKindSectionUp, 10, 20, 100, 50, 7)}, "sec_up", 0,
       true, cx, cy},
      {"add_section_top wants argument 1",
       {Region(kRbHitAction, kRbKindAddSection, 10, 20, 100, 50, 0)}, "add_section_top", 0, false, 0, 0},
      {"add_section_end finds argument 0",
       {Region(kRbHitAction, kRbKindAddSection, 10, 20, 100, 50, 0)}, "add_section_end", 0, true, cx, cy},
      {"n counts matches in paint order",
       {Region(kRbHitAction, kRbKindSectionUp, 0, 0, 10, 10), Region(kRbHitAction, kRbKindSectionDown, 0, 200, 40, 40),
        Region(kRbHitAction, kRbKindSectionUp, 0, 100, 100, 100), Region(kRbHitAction, kRbKindSectionUp, 300, 0, 10, 10)},
       "sec_up", 1, true, 1 + 98 * 0.5, 101 + 98 * 0.5},
  };
  for (const LocateCase& c : cases) {
    RbEditor editor;
    // The regions are put straight into the editor, so nothing has to be painted and each case
    // controls positions and overlaps exactly.
    editor.hits = c.hits;
    // No case expects -7, so finding it again after a failed search shows that the locator left
    // both outputs untouched.
    double x = -7, y = -7;
    EXPECT_EQ(LocateEditorTarget(editor, c.name, c.n, x, y), c.found) << c.what;
    if (c.found) {
      EXPECT_DOUBLE_EQ(x, c.x) << c.what;
      EXPECT_DOUBLE_EQ(y, c.y) << c.what;
    } else {
      EXPECT_EQ(x, -7) << c.what;
      EXPECT_EQ(y, -7) << c.what;
    }
  }
}

}  // namespace
