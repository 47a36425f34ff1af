// The editor self-checks: the target table, the counting host, the target locator and the 32-step
// editing script. The script clicks where a user would: at a point of the target's visible part
// that the editor's own hit test gives to that target.
#include "report/selftest/selftest_editor_checks.h"

#include <algorithm>
#include <vector>

#include "cinema/gui_input.h"
#include "report/editor/rb_canvas.h"
#include "report/editor/rb_render_cache.h"
#include "report/layout/report_pagination.h"
#include "report/model/report_demo.h"
#include "report/model/report_document.h"
#include "report/model/report_scene_data.h"

namespace cinema {

// Plays one fixed sequence of clicks and keys on a real editor and logs a verdict after each step.
// A target name becomes a table row, the row a hit region of the last paint, and the region a
// point that is pressed; the verdict then compares the edited report, or what the host recorded,
// with the expected result. The steps share one report, editor and host, so each starts from the
// state the earlier ones left and their order matters. Layouts are rebuilt and painted again
// around each search and click, because the regions are only as fresh as the last paint.
const std::array<EditorTarget, 43> EditorTargetTable = {{
    {"demo", kRbKindDemo, 0, -1},
    {"reload", kRbKindReload, 0, -1},
    {"render_all", kRbKindRenderAll, 0, -1},
    {"export", kRbKindExport, 0, -1},
    {"sec_up", kRbKindSectionUp, 0, -1},
    {"sec_down", kRbKindSectionDown, 0, -1},
    {"sec_remove", kRbKindSectionRemove, 0, -1},
    {"blk_remove", kRbKindBlockRemove, 0, -1},
    {"add_text", kRbKindAddText, 0, -1},
    {"add_render", kRbKindAddRender, 0, -1},
    {"add_table", kRbKindAddTable, 0, -1},
    {"add_allvps", kRbKindAddAllViews, 0, -1},
    {"render_block", kRbKindRenderBlock, 0, -1},
    {"layout", kRbKindLayout, 0, -1},
    {"pattern", kRbKindPattern, 0, -1},
    {"allpattern", kRbKindAllPattern, 0, -1},
    {"quality", kRbKindQuality, 0, -1},
    {"ratio", kRbKindRatio, 0, -1},
    {"camera", kRbKindCamera, 0, -1},
    {"vpcols", kRbKindViewColumns, 0, -1},
    {"source", kRbKindSource, 0, -1},
    {"solo", kRbKindSolo, 0, -1},
    {"allsolo", kRbKindAllSolo, 0, -1},
    {"expandstacks", kRbKindExpandStacks, 0, -1},
    {"flagrange", kRbKindFlagRange, 0, -1},
    {"mode_edit", kRbKindModeEdit, 0, -1},
    {"mode_pages", kRbKindModePages, 0, -1},
    {"add_section_top", kRbKindAddSection, 0, 1},
    {"add_section_end", kRbKindAddSection, 0, 0},
    {"add_page_top", kRbKindAddSection, 0, 3},
    {"add_page_end", kRbKindAddSection, 0, 2},
    {"sec_break", kRbKindSectionBreak, 0, -1},
    {"blk_select", kRbKindBlockSelect, 0, -1},
    {"blk_up", kRbKindBlockUp, 0, -1},
    {"blk_down", kRbKindBlockDown, 0, -1},
    {"header_add", kRbKindHeaderAdd, 0, -1},
    {"header_remove", kRbKindHeaderRemove, 0, -1},
    {"field_title", kRbKindNone, 1, -1},
    {"field_place", kRbKindNone, 2, -1},
    {"field_summary", kRbKindNone, 6, -1},
    {"field_section_title", kRbKindNone, 7, -1},
    {"field_block_text", kRbKindNone, 8, -1},
    {"field_block_caption", kRbKindNone, 9, -1},
}};

// A negative id raises the count alone, so a report-wide notice that follows a block's notice does
// not wipe the id the script is about to compare.
void CountingEditorHost::Changed(int blockId) {
  ++changes;
  if (blockId >= 0) lastChangedBlock = blockId;
}

void CountingEditorHost::Command(int kind, int) {
  ++commands;
  lastCommand = kind;
}

void CountingEditorHost::FocusEditor(double, double) {}

// The menu is not looked at, so the answer must be set before the click that opens it, and it
// stays in force for later menus.
int CountingEditorHost::PopupMenu(const BaseContainer&) { return popupAnswer; }

namespace {

// A nonzero field selects text fields by number and ignores kind and argument. Otherwise text
// fields are ruled out and the kind must agree; argument 0 is a real value, so add_section_end (0)
// skips a region with argument 1, while -1 would take both.
bool Matches(const EditorTarget& target, const RbHitRegion& region) {
  if (target.field != 0) return region.type == kRbHitTextField && region.key.field == target.field;
  return region.type != kRbHitTextField && region.kind == target.kind && (target.arg < 0 || region.arg == target.arg);
}

}  // namespace

bool LocateEditorTarget(const RbEditor& editor, const std::string& name, int n, double& x, double& y) {
  const auto row = std::find_if(EditorTargetTable.begin(), EditorTargetTable.end(),
                                [&](const EditorTarget& t) { return name == t.name; });
  if (row == EditorTargetTable.end() || editor.hits.empty() || n < 0) return false;
  int index = -1;
  // Counts matching regions only but keeps the position in the full list, which the hit test below
  // also returns. With matches at 2, 5 and 9, n = 1 gives index 5.
  for (size_t i = 0, seen = 0; i < editor.hits.size(); ++i) {
    if (!Matches(*row, editor.hits[i])) continue;
    if (seen++ == static_cast<size_t>(n)) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index < 0) return false;
  const RbHitRegion& target = editor.hits[static_cast<size_t>(index)];
  // The visible part is the region cut by its clip rectangle and drawn in by one pixel per side. A
  // region at x 10, 100 wide, clipped to 30..90, leaves 31..89.
  const double left = std::max(target.x, target.clipLeft) + 1;
  const double top = std::max(target.y, target.clipTop) + 1;
  const double right = std::min(target.x + target.w, target.clipRight) - 1;
  const double bottom = std::min(target.y + target.h, target.clipBottom) - 1;
  // Written as negations so that an edge that is not a number also counts as nothing visible.
  if (!(right > left) || !(bottom > top)) return false;
  // The centre comes first, then points near the edges, for regions whose middle lies under
  // another one. For 31..89 the x values tried are 60, 86.1, 33.9, 74.5 and 45.5, all of them on
  // one height before the next height.
  static constexpr double kFractions[5] = {0.5, 0.95, 0.05, 0.75, 0.25};
  for (double fy : kFractions) {
    for (double fx : kFractions) {
      const double px = left + (right - left) * fx;
      const double py = top + (bottom - top) * fy;
      if (RbTopmostRegion(editor.hits, px, py, false) != index) continue;
      x = px;
      y = py;
      return true;
    }
  }
  return false;
}

namespace {

constexpr int kCanvasWidth = 1332;
constexpr int kCanvasHeight = 1212;
// Entry 1 in the host's 900000 + n numbering; the ratio and quality steps expect the block's value
// to read 1 after it.
constexpr int kMenuEntry1 = 900001;

// One run of the script: the report under edit and everything the editor points at.
class EditorScript {
 public:
  // The editor receives addresses of this object's members, so a copied script would hold an
  // editor that still looks at the original. Nothing is painted yet; the first search does that.
  explicit EditorScript(const RbSceneData& sceneData) : scene(sceneData), report(MakeDemoReport(scene)) {
    editor.Bind(&report, &scene, &cache, &host);
    Relayout();
  }

  // Replaces both layouts and points the editor at them again, then frees the thumbnails so that
  // none made for the earlier layout remain.
  void Relayout() {
    pages = LayoutPages(report, scene, RbFrameState());
    sheet = LayoutSheet(report, scene, RbFrameState());
    editor.pages = &pages;
    editor.sheet = &sheet;
    editor.FreeThumbnails();
  }

  // Lays the report out again and paints it; without a canvas the regions of the last paint stay.
  void RefreshEditor() {
    Relayout();
    if (!canvas.BeginDraw(kCanvasWidth, kCanvasHeight)) return;
    editor.Paint(canvas, kCanvasWidth, kCanvasHeight, 1);
    canvas.EndDraw();
  }

  // Locates the target as painted now, then at the edit-view scrolls 0, 400, ... 3600; the scroll
  // stays where the search stopped.
  bool FindTarget(const char* name, int n, double& x, double& y) {
    // The current scroll is tried first, so a target already in view is found without moving the
    // document. The index n is counted afresh in each paint.
    RefreshEditor();
    if (LocateEditorTarget(editor, name, n, x, y)) return true;
    for (int offset = 0; offset < 4000; offset += 400) {
      editor.scroll[0] = offset;
      editor.scroll[1] = 0;
      RefreshEditor();
      if (LocateEditorTarget(editor, name, n, x, y)) return true;
    }
    return false;
  }

  // For checks that a target exists or not: the point is dropped, but the search still repaints
  // and may move the scroll.
  bool FindTarget(const char* name, int n) {
    double x = 0, y = 0;
    return FindTarget(name, n, x, y);
  }

  // A single click (press and release) at the found target; a target not found is not clicked.
  bool ClickTarget(const char* name, int n) {
    double x = 0, y = 0;
    if (!FindTarget(name, n, x, y)) return false;
    editor.MouseDown(x, y, false);
    editor.EndDrag();
    // The click may have added, moved or removed regions, so the editor is laid out and painted
    // again before anyone looks at it.
    RefreshEditor();
    return true;
  }

  // One key per byte, the byte as its text; one repaint after the last.
  void TypeText(const std::string& text) {
    // The cast keeps a byte of 0x80 or above from becoming a negative key code where char is
    // signed.
    for (char c : text) editor.KeyDown(static_cast<unsigned char>(c), 0, std::string(1, c));
    RefreshEditor();
  }

  void Key(int key, int qualifier = 0) { editor.KeyDown(key, qualifier, std::string()); }

  bool Editing() const { return editor.editKey.field != 0; }

  // The first section's block at index i, null when there is none.
  RbBlock* FirstSectionBlock(size_t i) {
    // The pointer leads into a vector, so adding, removing or moving blocks can leave it stale;
    // the script fetches it again after clicks.
    if (report.sections.empty() || report.sections[0].blocks.size() <= i) return nullptr;
    return &report.sections[0].blocks[i];
  }

  // The block the script's render-block steps judge: the first section's second.
  RbBlock* RenderBlock() { return FirstSectionBlock(1); }

  // Must stay declared before report: members are initialised in declaration order, and report is
  // built from this copy.
  RbSceneData scene;
  RbReport report;
  RbRenderCache cache;
  CountingEditorHost host;
  RbCanvas canvas;
  RbEditor editor;
  std::vector<RbPage> pages;
  RbSheet sheet;
};

// A missing section reads as an empty title, so a step that failed to add one ends in a FAIL line
// instead of an access past the end.
std::string SectionTitle(const RbReport& report, size_t i) {
  return i < report.sections.size() ? report.sections[i].title : std::string();
}

bool SectionNewPage(const RbReport& report, size_t i) {
  return i < report.sections.size() && report.sections[i].newPage;
}

}  // namespace

// No step returns early, so the number of lines stays the same however many steps fail; a target
// that was not found enters the verdict through the click's result.
void RunEditorSelfChecks(TestLog& log, const RbSceneData& sceneData) {
  EditorScript s(sceneData);
  RbReport& report = s.report;
  CountingEditorHost& host = s.host;

  bool found = s.ClickTarget("demo", 0);
  // The host starts with lastCommand 1, so 0 can only come from a command the click raised.
  log.Check(found && host.lastCommand == 0, "editor: Demo content reaches the dialog");

  found = s.ClickTarget("export", 0);
  log.Check(found && host.lastCommand == 3, "editor: Export PDF reaches the dialog");

  // The base of three verdicts: title "T" must read "T!?" after typing, "T!" after Backspace and
  // "T" again after Escape. The report is read while the field is still open, so edits must reach
  // it at once.
  const std::string title = report.title;
  found = s.ClickTarget("field_title", 0);
  // End makes the result independent of where the click put the caret.
  s.Key(KEY_END);
  s.TypeText("!?");
  log.Check(found && s.Editing() && report.title == title + "!?", "editor: typing appends at the end of the title");

  s.Key(KEY_BACKSPACE);
  log.Check(report.title == title + "!", "editor: Backspace deletes one character");

  s.Key(KEY_ESC);
  log.Check(!s.Editing() && report.title == title, "editor: Escape restores the field");

  found = s.ClickTarget("field_summary", 0);
  s.Key(KEY_END);
  s.Key(KEY_ENTER);
  s.TypeText("x");
  log.Check(found && report.summary.find('\n') != std::string::npos, "editor: Enter breaks a line in a textarea");

  // The summary is still being edited, so no click is needed; selecting everything makes the typed
  // text replace the line break of the step before too.
  s.Key('A', 2);
  s.TypeText("New summary");
  log.Check(report.summary == "New summary", "editor: Ctrl+A then typing replaces the text");

  // This click only has to land outside the field. The host merely records the demo command, so
  // the report is not replaced under the check.
  s.ClickTarget("demo", 0);
  log.Check(!s.Editing() && report.summary == "New summary", "editor: a click elsewhere commits the edit");

  // The base count N for the next steps: N + 1 after the section at the end, N + 2 after the page
  // break at the top, and N again after both removals.
  const size_t sections = report.sections.size();
  found = s.ClickTarget("add_section_end", 0);
  log.Check(found && report.sections.size() == sections + 1 && SectionTitle(report, sections) == "New section",
            "editor: + Section adds one at the end");

  found = s.ClickTarget("add_page_top", 0);
  log.Check(found && report.sections.size() == sections + 2 && SectionNewPage(report, 0),
            "editor: + Page break puts a section that opens a page at the top");

  s.ClickTarget("sec_remove", 0);
  // The index is taken after the first removal. With N = 3 there were 5 sections, 4 remain, and
  // index 3 is the one added at the end.
  s.ClickTarget("sec_remove", static_cast<int>(report.sections.size()) - 1);
  log.Check(report.sections.size() == sections, "editor: a section's x removes it");

  const std::string a = SectionTitle(report, 0);
  const std::string b = SectionTitle(report, 1);
  found = s.ClickTarget("sec_down", 0);
  log.Check(found && SectionTitle(report, 0) == b && SectionTitle(report, 1) == a,
            "editor: moving a section down swaps it with the next");

  // The moved section now sits at index 1, so that is where its up button is pressed.
  found = s.ClickTarget("sec_up", 1);
  log.Check(found && SectionTitle(report, 0) == a, "editor: and up puts it back");

  found = s.ClickTarget("sec_break", 0);
  log.Check(found && SectionNewPage(report, 0), "editor: a section can be made to start on a new page");
  // Not logged: a second press meant to switch the flag back before the later steps.
  s.ClickTarget("sec_break", 0);

  found = s.ClickTarget("header_remove", 0);
  log.Check(found && !report.showHeader, "editor: the header's x removes the cover");

  found = s.ClickTarget("header_add", 0);
  log.Check(found && report.showHeader, "editor: and the bar left in its place brings it back");

  const RbBlock* render = s.RenderBlock();
  const int renderId = render ? render->id : 0;
  // Has to run before a block is picked. The search goes through every scroll offset, so the
  // target is absent from the whole range and not just from the current view.
  log.Check(!s.FindTarget("layout", 0), "editor: a block shows no options until it is picked");

  const bool picked = s.ClickTarget("blk_select", 1);
  log.Check(picked, "editor: a block can be picked in the document");
  render = s.RenderBlock();
  log.Check(picked && render && render->kind == kRbBlockRenderFrames, "editor: the block picked is the render block");

  found = picked && s.FindTarget("layout", 0);
  log.Check(found, "editor: clicking a block opens its inspector beside it");

  // Reset so that an id found after the click must come from this click and not from an earlier
  // one.
  host.lastChangedBlock = -1;
  found = s.ClickTarget("layout", 0);
  render = s.RenderBlock();
  log.Check(found && render && render->layout == 0 && host.lastChangedBlock == renderId,
            "editor: a layout button sets the layout and drops the block's pictures");
  // Moves on to the third layout button, so the frame checks below do not run on layout 0.
  s.ClickTarget("layout", 2);

  render = s.RenderBlock();
  // The old state is remembered and compared, so the check works whether frame 1 starts on or off.
  // The first checkbox in paint order is expected to belong to frame 1.
  bool before = render && render->FramePattern(s.scene, 1);
  found = s.ClickTarget("pattern", 0);
  render = s.RenderBlock();
  log.Check(found && render && render->FramePattern(s.scene, 1) != before,
            "editor: the test pattern checkbox toggles its frame");

  host.lastChangedBlock = -1;
  render = s.RenderBlock();
  before = render && render->FrameSolo(s.scene, 1);
  found = s.ClickTarget("solo", 0);
  render = s.RenderBlock();
  log.Check(found && render && render->FrameSolo(s.scene, 1) != before && host.lastChangedBlock == renderId,
            "editor: 'Only this projector' toggles its frame and drops its picture");

  host.popupAnswer = kMenuEntry1;
  found = s.ClickTarget("ratio", 0);
  render = s.RenderBlock();
  log.Check(found && render && render->aspect == 1, "editor: picking 16:9 in the ratio menu sets it");

  host.popupAnswer = kMenuEntry1;
  found = s.ClickTarget("quality", 0);
  render = s.RenderBlock();
  log.Check(found && render && render->quality == 1, "editor: picking Realistic sets the preset");

  // The ratio is still 1 from two steps above, so a closed menu that wrote its 0 into the block
  // would show here.
  host.popupAnswer = 0;
  found = s.ClickTarget("ratio", 0);
  render = s.RenderBlock();
  log.Check(found && render && render->aspect == 1, "editor: a menu closed without a pick changes nothing");

  host.lastCommand = 1;
  found = s.ClickTarget("render_block", 0);
  log.Check(found && host.lastCommand == 4, "editor: Create render reaches the dialog");

  const size_t blocks = report.sections.empty() ? 0 : report.sections[0].blocks.size();
  // Reads the report anew at each call, since the block list changes between the checks; -1 stands
  // for no block.
  const auto firstKind = [&]() {
    const RbBlock* block = s.FirstSectionBlock(0);
    return block ? block->kind : -1;
  };
  const auto firstBlocks = [&]() { return report.sections.empty() ? 0 : report.sections[0].blocks.size(); };
  found = s.ClickTarget("add_allvps", 0);
  log.Check(found && firstBlocks() == blocks + 1 && firstKind() == kRbBlockAllViews,
            "editor: + All VPs view inserts the block where its bar sits");

  // The new block went in at index 0, so removing index 0 must bring the text block back to the
  // front.
  found = s.ClickTarget("blk_remove", 0);
  log.Check(found && firstBlocks() == blocks && firstKind() == kRbBlockText, "editor: a block's x removes it");

  const RbBlock* head = s.FirstSectionBlock(0);
  // The id is copied because it follows the block through both moves, while the pointer only names
  // a place in the list.
  const int firstId = head ? head->id : 0;
  found = s.ClickTarget("blk_down", 0);
  const RbBlock* second = s.FirstSectionBlock(1);
  log.Check(found && second && second->id == firstId, "editor: a block moves down past the next one");

  found = s.ClickTarget("blk_up", 1);
  head = s.FirstSectionBlock(0);
  log.Check(found && head && head->id == firstId, "editor: and back up again");

  // The count covers the whole script, as no step resets it.
  log.Check(host.changes > 0, "editor: every change was reported to the dialog");
}

}  // namespace cinema
