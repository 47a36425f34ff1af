// The editor's pointer input: clicks on regions and what they do to the report, what the host is
// told, the block-option menus, hover, the wheel, the scroll bars and selecting text with the mouse.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cinema/data.h"
#include "rb_editor_state_fixture.h"
#include "report/editor/rb_render_cache.h"
#include "report/layout/report_pagination.h"
#include "report/model/report_demo.h"
#include "report/model/report_document.h"
#include "report_test_support.h"

using namespace cinema;
using editor_test::EditorFixture;

namespace {

// Records what the editor reports and answers menus from a script, recording each menu's labels.
class InputCountingHost : public RbEditorHost {
 public:
  void Changed(int blockId) override { changed.push_back(blockId); }
  void Command(int kind, int blockId) override { commands.emplace_back(kind, blockId); }
  void FocusEditor(double, double) override { ++focusCalls; }
  // Stands in for the modal menu. Each entry is kept as "id text", for example "900001 16:9", so
  // one string compare checks the id and the label, including the "&c&" that marks a ticked entry.
  int PopupMenu(const BaseContainer& menu) override {
    std::vector<std::string> labels;
    for (Int32 i = 0; i < menu.GetCount(); ++i)
      labels.push_back(std::to_string(menu.GetIndexId(i)) + " " + menu.GetString(menu.GetIndexId(i)).GetCStringCopy());
    menus.push_back(labels);
    // Runs after the labels are recorded and before the answer goes back, the moment at which a
    // real menu would still be open and the editor is waiting inside its own handler.
    if (duringMenu) duringMenu();
    return answer;
  }

  // Ids in the order they were reported: a block's id for a change to that block, -1 for a change
  // to the report as a whole.
  std::vector<int> changed;
  // Pairs of command number and block id; the id is 0 for commands that concern no single block.
  std::vector<std::pair<int, int>> commands;
  int focusCalls = 0;
  std::vector<std::vector<std::string>> menus;
  // The entry id PopupMenu gives back; 0 stands for a menu closed without a choice.
  int answer = 0;
  std::function<void()> duringMenu;  // e.g. a repaint while the menu is open
};

// Region numbers of a click.
struct Hit {
  // The defaults let a test name just the leading fields: {kRbHitAction, kind} is a press on an
  // enabled button that carries no section, block, value or arg.
  int type = kRbHitAction;
  int kind = 0;
  int section = 0;
  int block = 0;
  int value = 0;
  int arg = 0;
  bool disabled = false;
};

// Public: the case tables check the fixture through lambdas.
class InputTest : public EditorFixture {
 public:
  // Section 1 "Intro" holds Text block 2 and Render frames block 3; section 4 "Rig" holds Table
  // block 5 and All VPs view block 6. Three projectors and one scene camera.
  void SetUp() override {
    EditorFixture::SetUp();
    scene = report_test::DemoScene();
    report = NewReport();
    report.sections.push_back(MakeSection(1, "Intro", {{2, kRbBlockText}, {3, kRbBlockRenderFrames}}));
    report.sections.push_back(MakeSection(4, "Rig", {{5, kRbBlockTable}, {6, kRbBlockAllViews}}));
    // Ids 1 to 6 are taken by the two sections and four blocks, so the first thing a test adds
    // gets 7. The expected ids in the case tables depend on this.
    report.nextId = 7;
    // The editor is bound to the fixture's own report and scene. Tests reset the report by
    // assigning to it, which keeps this binding valid.
    editor.Bind(&report, &scene, nullptr, &host);
    Begin(editor, 1332, 1212);
    Unclip();
  }
  // Regions made by hand below are unclipped (a paint leaves the top bar's clip behind).
  void Unclip() {
    // Left and top at 0, right and bottom far beyond any coordinate used here, so a region added
    // next is visible over its full rectangle.
    editor.clip[0] = editor.clip[1] = 0;
    editor.clip[2] = editor.clip[3] = 1e9;
  }
  static RbSection MakeSection(int id, const char* title, std::vector<std::pair<int, int>> blocks) {
    RbSection section;
    section.id = id;
    section.title = title;
    for (const auto& [blockId, kind] : blocks) {
      RbBlock block;
      block.id = blockId;
      block.kind = kind;
      // One camera entry only, whatever the number of frames in the layout; the camera menu cases
      // rely on the later frames having no entry of their own.
      if (kind == kRbBlockRenderFrames) block.cameras = {"top"};
      section.blocks.push_back(block);
    }
    return section;
  }
  // The only region of the editor, at (10, 10, 40, 20), pressed in its middle; answers MouseDown.
  bool Click(const Hit& hit) {
    // Earlier regions go first, so nothing painted or left from a previous click can lie over the
    // one under test.
    editor.hits.clear();
    RbHitRegion& region = editor.AddHit(hit.type, 10, 10, 40, 20);
    region.kind = hit.kind;
    region.section = hit.section;
    region.block = hit.block;
    region.value = hit.value;
    region.arg = hit.arg;
    region.disabled = hit.disabled;
    // The middle of the rectangle: 10 + 40 / 2 = 30 and 10 + 20 / 2 = 20. The answer is true for
    // presses that start a drag, such as those on text fields and scroll bars, and false for the
    // buttons, check boxes and menus pressed through here.
    return editor.MouseDown(30, 20, false);
  }
  std::vector<int> SectionIds() const {
    std::vector<int> ids;
    for (const RbSection& s : report.sections) ids.push_back(s.id);
    return ids;
  }
  std::vector<int> BlockIds(size_t section) const {
    std::vector<int> ids;
    for (const RbBlock& b : report.sections[section].blocks) ids.push_back(b.id);
    return ids;
  }
  // Dereferences without a check, so the id must still be in the report. Cases that remove a block
  // therefore look at BlockIds instead.
  RbBlock& Block(int id) { return *editor.FindBlock(id, nullptr, nullptr); }

  RbReport report;
  RbSceneData scene;
  InputCountingHost host;
  RbEditor editor;
};

using Ids = std::vector<int>;

}  // namespace

// Runs a table of click sequences, each on a fresh copy of the report, and compares both the
// resulting report or editor state and the exact list of ids sent to Changed.
TEST_F(InputTest, ClicksChangeTheReportAndReportEachChange) {
  struct Case {
    const char* what;
    std::vector<Hit> clicks;
    Ids changed;
    std::function<void(InputTest&)> check;
  };
  // For an add-section button arg picks the place and the page break: 0 end, 1 top, 2 end on a new
  // page, 3 top on a new page. For the add-block buttons, block names the block to insert before,
  // and 0 appends.
  const auto A = [](int kind, int section, int block, int value = 0, int arg = 0) {
    return Hit{kRbHitAction, kind, section, block, value, arg, false};
  };
  // Section stays 0 because a check box is resolved by its block id alone; value is the frame
  // number for the pattern and solo boxes.
  const auto C = [](int kind, int block, int value = 0) { return Hit{kRbHitCheck, kind, 0, block, value, 0, false}; };
  // An empty changed list means the host must hear nothing: selecting, switching modes, moving
  // past an end, picking the preset already set, ids that are gone and disabled regions. Removing
  // section 1 reports its blocks 2 and 3 before the final -1, whereas moving or adding gives a
  // single -1. The pattern and solo bits grow just as far as the clicked frame, so frame 4 yields
  // five entries, and clearing a bit again does not shrink them.
  const Case cases[] = {
      {"add_section_end", {A(kRbKindAddSection, 0, 0, 0, 0)}, {-1},
       [](InputTest& t) {
         // The new section takes id 7 and its first text block id 8, which leaves nextId at 9.
         // This is an ASSERT because the lines below index the third section.
         ASSERT_EQ(t.SectionIds(), (Ids{1, 4, 7}));
         const RbSection& added = t.report.sections[2];
         EXPECT_EQ(added.title, "New section");
         EXPECT_FALSE(added.newPage);
         ASSERT_EQ(t.BlockIds(2), (Ids{8}));
         EXPECT_EQ(added.blocks[0].kind, kRbBlockText);
         EXPECT_EQ(t.report.nextId, 9);
         // Adding a section selects nothing, unlike adding a block, which selects the new one.
         EXPECT_EQ(t.editor.selectedBlock, 0);
       }},
      {"add_section_top", {A(kRbKindAddSection, 0, 0, 0, 1)}, {-1},
       [](InputTest& t) {
         EXPECT_EQ(t.SectionIds(), (Ids{7, 1, 4}));
         EXPECT_FALSE(t.report.sections[0].newPage);
       }},
      {"add_page_end", {A(kRbKindAddSection, 0, 0, 0, 2)}, {-1},
       [](InputTest& t) {
         EXPECT_EQ(t.SectionIds(), (Ids{1, 4, 7}));
         EXPECT_TRUE(t.report.sections[2].newPage);
       }},
      {"add_page_top", {A(kRbKindAddSection, 0, 0, 0, 3)}, {-1},
       [](InputTest& t) {
         EXPECT_EQ(t.SectionIds(), (Ids{7, 1, 4}));
         EXPECT_TRUE(t.report.sections[0].newPage);
       }},
      {"sec_down", {A(kRbKindSectionDown, 1, 0)}, {-1}, [](InputTest& t) { EXPECT_EQ(t.SectionIds(), (Ids{4, 1})); }},
      {"sec_down then sec_up", {A(kRbKindSectionDown, 1, 0), A(kRbKindSectionUp, 1, 0)}, {-1, -1},
       [](InputTest& t) { EXPECT_EQ(t.SectionIds(), (Ids{1, 4})); }},
      {"sec_up on the first", {A(kRbKindSectionUp, 1, 0)}, {}, [](InputTest& t) { EXPECT_EQ(t.SectionIds(), (Ids{1, 4})); }},
      {"sec_down on the last", {A(kRbKindSectionDown, 4, 0)}, {},
       [](InputTest& t) { EXPECT_EQ(t.SectionIds(), (Ids{1, 4})); }},
      {"sec_remove", {A(kRbKindSectionRemove, 1, 0)}, {2, 3, -1},
       [](InputTest& t) { EXPECT_EQ(t.SectionIds(), (Ids{4})); }},
      {"sec_remove of a gone section", {A(kRbKindSectionRemove, 99, 0)}, {},
       [](InputTest& t) { EXPECT_EQ(t.SectionIds(), (Ids{1, 4})); }},
      {"sec_break twice", {A(kRbKindSectionBreak, 4, 0), A(kRbKindSectionBreak, 4, 0)}, {-1, -1},
       [](InputTest& t) { EXPECT_FALSE(t.report.sections[1].newPage); }},
      {"sec_break", {A(kRbKindSectionBreak, 4, 0)}, {-1}, [](InputTest& t) { EXPECT_TRUE(t.report.sections[1].newPage); }},
      {"blk_remove", {A(kRbKindBlockRemove, 1, 3)}, {3}, [](InputTest& t) { EXPECT_EQ(t.BlockIds(0), (Ids{2})); }},
      {"blk_remove of a gone block", {A(kRbKindBlockRemove, 1, 99)}, {},
       [](InputTest& t) { EXPECT_EQ(t.BlockIds(0), (Ids{2, 3})); }},
      {"blk_up", {A(kRbKindBlockUp, 1, 3)}, {-1}, [](InputTest& t) { EXPECT_EQ(t.BlockIds(0), (Ids{3, 2})); }},
      {"blk_up on the first", {A(kRbKindBlockUp, 1, 2)}, {}, [](InputTest& t) { EXPECT_EQ(t.BlockIds(0), (Ids{2, 3})); }},
      {"blk_down on the last", {A(kRbKindBlockDown, 1, 3)}, {},
       [](InputTest& t) { EXPECT_EQ(t.BlockIds(0), (Ids{2, 3})); }},
      {"blk_down", {A(kRbKindBlockDown, 4, 5)}, {-1}, [](InputTest& t) { EXPECT_EQ(t.BlockIds(1), (Ids{6, 5})); }},
      {"header_remove", {A(kRbKindHeaderRemove, 0, 0)}, {-1}, [](InputTest& t) { EXPECT_FALSE(t.report.showHeader); }},
      {"header_remove then header_add", {A(kRbKindHeaderRemove, 0, 0), A(kRbKindHeaderAdd, 0, 0)}, {-1, -1},
       [](InputTest& t) { EXPECT_TRUE(t.report.showHeader); }},
      {"blk_select", {A(kRbKindBlockSelect, 1, 3)}, {}, [](InputTest& t) { EXPECT_EQ(t.editor.selectedBlock, 3); }},
      {"blk_select twice deselects", {A(kRbKindBlockSelect, 1, 3), A(kRbKindBlockSelect, 1, 3)}, {},
       [](InputTest& t) { EXPECT_EQ(t.editor.selectedBlock, 0); }},
      {"blk_select of another block", {A(kRbKindBlockSelect, 1, 3), A(kRbKindBlockSelect, 4, 5)}, {},
       [](InputTest& t) { EXPECT_EQ(t.editor.selectedBlock, 5); }},
      {"mode_pages deselects", {A(kRbKindBlockSelect, 1, 3), A(kRbKindModePages, 0, 0)}, {},
       [](InputTest& t) {
         // The selection belongs to the edit view, so switching to pages clears it as well as
         // setting the mode.
         EXPECT_EQ(t.editor.mode, 1);
         EXPECT_EQ(t.editor.selectedBlock, 0);
       }},
      {"mode_edit", {A(kRbKindModePages, 0, 0), A(kRbKindModeEdit, 0, 0)}, {},
       [](InputTest& t) { EXPECT_EQ(t.editor.mode, 0); }},
      {"layout with the preset it has", {Hit{kRbHitLayout, kRbKindLayout, 0, 3, 0, 0, false}}, {},
       [](InputTest& t) { EXPECT_EQ(t.Block(3).layout, 0); }},
      {"layout with another preset", {Hit{kRbHitLayout, kRbKindLayout, 0, 3, 0, 2, false}}, {3},
       [](InputTest& t) { EXPECT_EQ(t.Block(3).layout, 2); }},
      {"pattern grows the bits", {C(kRbKindPattern, 3, 4)}, {3},
       [](InputTest& t) { EXPECT_EQ(t.Block(3).patternBits, (std::vector<bool>{false, false, false, false, true})); }},
      {"pattern twice", {C(kRbKindPattern, 3, 1), C(kRbKindPattern, 3, 1)}, {3, 3},
       [](InputTest& t) { EXPECT_EQ(t.Block(3).patternBits, (std::vector<bool>{false, false})); }},
      {"pattern of a negative frame", {C(kRbKindPattern, 3, -1)}, {},
       [](InputTest& t) { EXPECT_TRUE(t.Block(3).patternBits.empty()); }},
      {"solo grows the bits", {C(kRbKindSolo, 3, 2)}, {3},
       [](InputTest& t) { EXPECT_EQ(t.Block(3).soloBits, (std::vector<bool>{false, false, true})); }},
      {"allpattern", {C(kRbKindAllPattern, 6)}, {6}, [](InputTest& t) { EXPECT_FALSE(t.Block(6).patternOnAll); }},
      {"allsolo", {C(kRbKindAllSolo, 6)}, {6}, [](InputTest& t) { EXPECT_TRUE(t.Block(6).soloOnAll); }},
      {"expandstacks", {C(kRbKindExpandStacks, 5)}, {5}, [](InputTest& t) { EXPECT_FALSE(t.Block(5).expandStacks); }},
      {"flagrange", {C(kRbKindFlagRange, 5)}, {5}, [](InputTest& t) { EXPECT_FALSE(t.Block(5).flagRange); }},
      {"add_allvps before a block", {A(kRbKindAddAllViews, 1, 3)}, {-1},
       [](InputTest& t) {
         // Block 7 lands in front of block 3, the one named by the click, and not at the end of
         // the section.
         ASSERT_EQ(t.BlockIds(0), (Ids{2, 7, 3}));
         EXPECT_EQ(t.Block(7).kind, kRbBlockAllViews);
         EXPECT_EQ(t.Block(7).caption, "View from each projector");
         EXPECT_EQ(t.editor.selectedBlock, 7);
         EXPECT_EQ(t.report.nextId, 8);
       }},
      {"add_text at the end", {A(kRbKindAddText, 4, 0)}, {-1},
       [](InputTest& t) {
         EXPECT_EQ(t.BlockIds(1), (Ids{5, 6, 7}));
         EXPECT_EQ(t.Block(7).kind, kRbBlockText);
         EXPECT_EQ(t.editor.selectedBlock, 7);
       }},
      {"add_render before a block of another section", {A(kRbKindAddRender, 1, 5)}, {-1},
       [](InputTest& t) {
         // Block 5 is in section 4, so section 1 has no such place to insert at and the new block
         // is appended there.
         EXPECT_EQ(t.BlockIds(0), (Ids{2, 3, 7}));
         // A new render block starts with one camera entry, the top view.
         EXPECT_EQ(t.Block(7).cameras, (std::vector<std::string>{"top"}));
       }},
      {"add_table in a gone section", {A(kRbKindAddTable, 99, 0)}, {},
       [](InputTest& t) {
         // The section is looked up before an id is handed out: a failed add must leave nextId at
         // 7 and the selection alone.
         EXPECT_EQ(t.report.nextId, 7);
         EXPECT_EQ(t.editor.selectedBlock, 0);
       }},
      {"a disabled button", {Hit{kRbHitAction, kRbKindSectionRemove, 1, 0, 0, 0, true}}, {},
       [](InputTest& t) { EXPECT_EQ(t.SectionIds(), (Ids{1, 4})); }},
      {"a disabled check box", {Hit{kRbHitCheck, kRbKindAllSolo, 0, 6, 0, 0, true}}, {},
       [](InputTest& t) { EXPECT_FALSE(t.Block(6).soloOnAll); }},
  };
  // Hit's fields in aggregate order: type, kind, section, block, value, arg, disabled.
  const RbReport start = report;
  // The check runs after the whole click sequence, so two-click cases show that the second click
  // works on what the first one left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copies into the bound object rather than replacing it. Selection and mode live in the
    // editor, not in the report, so they need their own reset below.
    report = start;
    editor.selectedBlock = 0;
    editor.mode = 0;
    host.changed.clear();
    for (const Hit& hit : c.clicks) EXPECT_FALSE(Click(hit));
    EXPECT_EQ(host.changed, c.changed);
    // Changes to the report go through Changed alone; none of these clicks may also raise a
    // command.
    EXPECT_TRUE(host.commands.empty());
    c.check(*this);
  }
}

// These buttons change nothing themselves: they hand the host a command number, 0 to 3 for the top
// bar and 4 with a block id for rendering one block.
TEST_F(InputTest, TopBarButtonsAndRenderAskTheHost) {
  const std::pair<int, int> cases[] = {{kRbKindDemo, 0}, {kRbKindReload, 1}, {kRbKindRenderAll, 2}, {kRbKindExport, 3}};
  for (const auto& [kind, command] : cases) {
    host.commands.clear();
    EXPECT_FALSE(Click({kRbHitAction, kind}));
    // Comparing the whole list also catches a command sent twice; the block id is 0 because the
    // top bar acts for the whole report.
    EXPECT_EQ(host.commands, (std::vector<std::pair<int, int>>{{command, 0}}));
  }
  host.commands.clear();
  Click({kRbHitAction, kRbKindRenderBlock, 1, 3});
  Click({kRbHitAction, kRbKindRenderBlock, 1, 99});  // gone: nothing
  EXPECT_EQ(host.commands, (std::vector<std::pair<int, int>>{{4, 3}}));
  // Asking for a render is not an edit, so the host must not be told of a change.
  EXPECT_TRUE(host.changed.empty());
}

TEST_F(InputTest, NothingHappensWithoutABoundReport) {
  // First without a report but with a scene, then the other way round below: lacking either one is
  // enough for clicks to be ignored, menus and host commands included.
  editor.Bind(nullptr, &scene, nullptr, &host);
  Click({kRbHitAction, kRbKindAddSection});
  Click({kRbHitAction, kRbKindExport});
  Click({kRbHitOption, kRbKindQuality, 0, 3});
  editor.Bind(&report, nullptr, nullptr, &host);
  Click({kRbHitAction, kRbKindSectionRemove, 1});
  EXPECT_TRUE(host.changed.empty());
  EXPECT_TRUE(host.commands.empty());
  EXPECT_TRUE(host.menus.empty());
  // Section 1 exists in the report bound for the last click, so a removal that went through would
  // show here as one section.
  EXPECT_EQ(report.sections.size(), 2u);
}

TEST_F(InputTest, MenusShowTheEntriesWithTheCurrentOneTickedAndApplyAChoice) {
  // Two columns put the tick on the second entry, so the test can tell a tick that follows the
  // value from one fixed on the first entry.
  Block(6).columns = 2;
  Block(3).layout = 2;  // three frames, one camera entry
  // The third projector's camera id, which the camera cases expect to be stored; a reference is
  // enough because the test leaves the scene unchanged.
  const std::string& p3 = scene.projectors[2].cameraId;
  struct Case {
    const char* what;
    // For camera menus value is the frame whose camera is being picked, counted from 0; the other
    // menus leave it at 0.
    int kind, block, value, answer;
    // The exact labels expected; left empty where the case does not compare them.
    std::vector<std::string> shown;
    Ids changed;
    std::function<void(InputTest&)> check;
  };
  // Entry ids are 900000 plus the position, so 900002 picks the third entry and is past the end of
  // a two-entry menu. Closing, picking the ticked entry and an id past the end all leave the block
  // alone and report nothing. Picking a camera for the second of three frames fills the list to
  // three entries, with "top" in the frames that had none of their own.
  const Case cases[] = {
      {"16:9", kRbKindRatio, 3, 0, 900001,
       {"900000 From projector&c&", "900001 16:9", "900002 4:3", "900003 Panoramic"}, {3},
       [](InputTest& t) { EXPECT_EQ(t.Block(3).aspect, 1); }},
      {"Realistic", kRbKindQuality, 3, 0, 900001, {"900000 Viewport&c&", "900001 Realistic"}, {3},
       [](InputTest& t) { EXPECT_EQ(t.Block(3).quality, 1); }},
      {"closed", kRbKindQuality, 3, 0, 0, {"900000 Viewport&c&", "900001 Realistic"}, {},
       [](InputTest& t) { EXPECT_EQ(t.Block(3).quality, 0); }},
      {"the ticked entry", kRbKindRatio, 3, 0, 900000,
       {"900000 From projector&c&", "900001 16:9", "900002 4:3", "900003 Panoramic"}, {},
       [](InputTest& t) { EXPECT_EQ(t.Block(3).aspect, 0); }},
      {"an id past the entries", kRbKindQuality, 3, 0, 900002, {"900000 Viewport&c&", "900001 Realistic"}, {},
       [](InputTest& t) { EXPECT_EQ(t.Block(3).quality, 0); }},
      {"3 per row", kRbKindViewColumns, 6, 0, 900002, {"900000 1 per row", "900001 2 per row&c&", "900002 3 per row"},
       {6}, [](InputTest& t) { EXPECT_EQ(t.Block(6).columns, 3); }},
      {"a table source reports the report", kRbKindSource, 5, 0, 900003,
       {"900000 " + TableSourceName(0) + "&c&", "900001 " + TableSourceName(1), "900002 " + TableSourceName(2),
        "900003 " + TableSourceName(3), "900004 " + TableSourceName(4)},
       {-1}, [](InputTest& t) { EXPECT_EQ(t.Block(5).tableSource, 3); }},
      {"a camera of the third frame", kRbKindCamera, 3, 2, 900006,
       {"900000 Camera: top view&c&", "900001 Camera: current viewport", "900002 Camera: Cam1",
        "900003 " + scene.cameras[3].menuLabel, "900004 " + scene.cameras[4].menuLabel,
        "900005 " + scene.cameras[5].menuLabel},
       {}, [](InputTest& t) { EXPECT_EQ(t.Block(3).cameras, (std::vector<std::string>{"top"})); }},
      {"a camera of the second frame", kRbKindCamera, 3, 1, 900005, {}, {3},
       [&p3](InputTest& t) { EXPECT_EQ(t.Block(3).cameras, (std::vector<std::string>{"top", p3, "top"})); }},
      {"a camera of a frame the block lacks", kRbKindCamera, 3, 3, 900005, {}, {},
       [](InputTest& t) { EXPECT_EQ(t.Block(3).cameras.size(), 1u); }},
  };
  // The table is written for this scene: with six cameras, 900005 is the last valid camera entry
  // and 900006 the first invalid one.
  ASSERT_EQ(scene.cameras.size(), 6u);
  // Ties answer 900005 to the id expected in the second-frame case.
  ASSERT_EQ(scene.cameras[5].id, p3);
  // Taken after the two edits above, so every case starts with two columns in block 6 and three
  // frames in block 3.
  const RbReport start = report;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    report = start;
    host.changed.clear();
    host.menus.clear();
    host.answer = c.answer;
    EXPECT_FALSE(Click({kRbHitOption, c.kind, 0, c.block, c.value}));
    if (!c.shown.empty()) {
      ASSERT_EQ(host.menus.size(), 1u);
      EXPECT_EQ(host.menus[0], c.shown);
    }
    EXPECT_EQ(host.changed, c.changed);
    c.check(*this);
  }
  // The camera menu past the block's frames is never shown.
  EXPECT_TRUE(host.menus.empty());
}

TEST_F(InputTest, ARepaintWhileAMenuIsOpenKeepsTheChoice) {
  editor.hits.clear();
  RbHitRegion& ratio = editor.AddHit(kRbHitOption, 10, 10, 40, 20);
  ratio.kind = kRbKindRatio;
  ratio.block = 3;
  host.answer = 900002;
  // Replaces the regions as a paint would. Clearing and then giving up the storage makes a
  // reference kept across the menu likely to point at freed memory, not at old but intact numbers.
  host.duringMenu = [this] {
    editor.hits.clear();
    editor.hits.shrink_to_fit();
    Begin(editor, 1332, 1212);
  };
  // The argument refers into the very list that the menu callback clears, so DoAction must take
  // what it needs from the region before opening the menu.
  editor.DoAction(editor.hits[0]);  // a region of the paint that the menu's repaint replaces
  // 900002 is the third aspect entry, "4:3", stored as 2.
  EXPECT_EQ(Block(3).aspect, 2);
  EXPECT_EQ(host.changed, (Ids{3}));
}

TEST_F(InputTest, TheTopmostVisibleRegionTakesThePress) {
  editor.hits.clear();
  RbHitRegion& below = editor.AddHit(kRbHitAction, 0, 0, 200, 200);
  below.kind = kRbKindBlockSelect;
  below.block = 3;
  // The clip is narrowed after the lower region was added and before the upper one, so it applies
  // to the upper region alone: a region keeps the clip in force when it is added.
  editor.clip[0] = 0;
  editor.clip[1] = 0;
  editor.clip[2] = 100;
  editor.clip[3] = 100;
  RbHitRegion& above = editor.AddHit(kRbHitAction, 50, 50, 100, 100);  // visible only up to (100, 100)
  above.kind = kRbKindBlockSelect;
  above.block = 5;
  // The point lies in both regions; the one added later wins.
  editor.MouseDown(60, 60, false);
  EXPECT_EQ(editor.selectedBlock, 5);
  // x = 120 is inside the upper rectangle, which runs from 50 to 150, but beyond its clip at 100.
  editor.MouseDown(120, 60, false);  // clipped part of the upper region: the lower one
  EXPECT_EQ(editor.selectedBlock, 3);
  editor.MouseDown(200, 60, false);  // right edge excluded
  // A press that did reach the lower region would toggle block 3 off and give 0, so an unchanged 3
  // shows that nothing was hit.
  EXPECT_EQ(editor.selectedBlock, 3);
}

TEST_F(InputTest, HoverChangesOnlyWhenTheHoveredActionChanges) {
  editor.hits.clear();
  // The order of adding fixes the indices the steps expect: header 0, remove 1, the disabled
  // button 2, the text field 3 and the twin 4.
  RbHitRegion& header = editor.AddHit(kRbHitAction, 0, 0, 300, 100);  // kind 0: the header's hover area
  RbHitRegion& remove = editor.AddHit(kRbHitAction, 250, 0, 20, 20);
  // Fields are set through the returned reference before the next region is added, since adding
  // may move the regions already stored.
  remove.kind = kRbKindHeaderRemove;
  RbHitRegion& off = editor.AddHit(kRbHitAction, 0, 0, 30, 30);
  off.kind = kRbKindExport;
  off.disabled = true;
  RbHitRegion& field = editor.AddHit(kRbHitTextField, 100, 0, 50, 50);  // not an action: no hover
  field.key = {1, 0, 0};
  RbHitRegion& twin = editor.AddHit(kRbHitAction, 0, 200, 300, 100);  // same numbers as the header
  (void)header;
  struct Step {
    double x, y;
    bool changed;
    int index, kind, value;
  };
  // The steps build on each other, as each compares with the hover left by the one before. With
  // nothing hovered the index is -1 and the value -1; the value is what sets that state apart from
  // the header, whose kind is 0 as well.
  const Step steps[] = {
      {10, 10, true, 0, 0, 0},     // the disabled button is skipped
      {20, 20, false, 0, 0, 0},    // still the header
      {120, 10, false, 0, 0, 0},   // a text field on top does not count
      {255, 5, true, 1, kRbKindHeaderRemove, 0},
      {10, 250, true, 4, 0, 0},    // from the button to the twin: the action changed
      {10, 150, true, -1, 0, -1},  // nothing hovered
      {-1, -1, false, -1, 0, -1},
      {10, 10, true, 0, 0, 0},
      {10, 250, false, 4, 0, 0},   // header to twin: the same action
  };
  (void)twin;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.x << ", " << s.y);
    EXPECT_EQ(editor.Hover(s.x, s.y), s.changed);
    // The index follows the pointer even when the answer is false: moving straight from header to
    // twin gives 4 without counting as a change, because the action's numbers are compared and not
    // its position in the list.
    EXPECT_EQ(editor.hoverIndex, s.index);
    EXPECT_EQ(editor.hoverKind, s.kind);
    EXPECT_EQ(editor.hoverValue, s.value);
    // The position is stored on every move, whether or not the hovered action changed.
    EXPECT_EQ(editor.mouseX, s.x);
    EXPECT_EQ(editor.mouseY, s.y);
  }
}

// One notch moves 48 px times the UI scale, a positive one towards the top, and the result is held
// between 0 and content minus view.
TEST_F(InputTest, WheelStaysBetweenTheTopAndTheEndOfTheContent) {
  struct Case {
    int mode;
    double scale, content, view, from, notches, to;
    bool changed;
  };
  // Three notches down from 0 give 3 * 48 = 144; from 500 they would give 644 but stop at 1000 -
  // 400 = 600. At scale 2 one notch is 96. Content of 300 in a view of 400 leaves no range, so it
  // stays at 0.
  const Case cases[] = {
      {0, 1, 1000, 400, 0, -3, 144, true},  {0, 1, 1000, 400, 0, 3, 0, false},
      {0, 1, 1000, 400, 500, -3, 600, true}, {0, 1, 1000, 400, 600, -1, 600, false},
      {0, 2, 1000, 400, 0, -1, 96, true},   {0, 1, 300, 400, 0, -3, 0, false},
      {1, 1, 2000, 400, 100, 1, 52, true},  {1, 1, 2000, 400, 10, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.from << " " << c.notches);
    editor.mode = c.mode;
    editor.uiScale = c.scale;
    editor.viewHeight = c.view;
    editor.contentHeight[c.mode] = c.content;
    editor.scroll[c.mode] = c.from;
    // An arbitrary mark in the other mode's slot, so that a write to the wrong one shows up.
    editor.scroll[1 - c.mode] = 7;
    // The answer tells whether the scroll moved, so a wheel turn at either end gives false.
    EXPECT_EQ(editor.Wheel(0, 0, c.notches), c.changed);
    EXPECT_DOUBLE_EQ(editor.scroll[c.mode], c.to);
    EXPECT_EQ(editor.scroll[1 - c.mode], 7);  // the other view keeps its place
  }
}

TEST_F(InputTest, APressOffTheThumbCentresItAndTheThumbFollowsTheDrag) {
  // View 1168 px under a 44 px bar, content 4672: thumb 292, free track 876, range 3504.
  editor.viewTop = 44;
  // The thumb is 1168 * 1168 / 4672 = 292 high, which leaves 1168 - 292 = 876 to travel for a
  // range of 4672 - 1168 = 3504, or 4 px of content for each px of drag.
  editor.viewHeight = 1168;
  editor.contentHeight[0] = 4672;
  editor.hits.clear();
  editor.AddHit(kRbHitEditScroll, 1320, 44, 12, 1168);
  EXPECT_TRUE(editor.MouseDown(1325, 644, false));
  EXPECT_EQ(editor.dragMode, 2);
  // The press is 644 - 44 = 600 below the top of the bar. Centring puts the thumb's top at 600 -
  // 146 = 454, and 454 of 876 px gives a scroll of 1816.
  EXPECT_DOUBLE_EQ(editor.scroll[0], 3504.0 * 454 / 876);
  EXPECT_DOUBLE_EQ(editor.dragOffset, 146);  // the thumb is centred on the pointer
  EXPECT_TRUE(editor.Drag(1325, 744));
  // 100 px further down moves the thumb's top to 554 and the scroll by 400 to 2216.
  EXPECT_DOUBLE_EQ(editor.scroll[0], 3504.0 * 554 / 876);
  // Drag answers whether anything moved, so repeating a position gives false.
  EXPECT_FALSE(editor.Drag(1325, 744));
  // Far outside the bar at either end the scroll stops at its limits instead of leaving the range.
  EXPECT_TRUE(editor.Drag(1325, 5000));
  EXPECT_DOUBLE_EQ(editor.scroll[0], 3504);
  EXPECT_TRUE(editor.Drag(1325, 0));
  EXPECT_DOUBLE_EQ(editor.scroll[0], 0);
  editor.EndDrag();
  EXPECT_EQ(editor.dragMode, 0);
  EXPECT_FALSE(editor.Drag(1325, 600));

  // A press on the thumb keeps the scroll and grabs the thumb where it was pressed.
  editor.scroll[0] = 1752;  // thumb top 44 + 438
  EXPECT_TRUE(editor.MouseDown(1325, 500, false));
  EXPECT_DOUBLE_EQ(editor.scroll[0], 1752);
  // The thumb's top is at 44 + 438 = 482, so a press at 500 holds it 18 px down. Keeping that
  // offset is what stops the thumb from jumping when the drag begins.
  EXPECT_DOUBLE_EQ(editor.dragOffset, 18);
}

TEST_F(InputTest, ThePageViewBarScrollsThePagesWithAThumbOfAtLeast26u) {
  editor.uiScale = 2;
  editor.viewTop = 88;
  editor.viewHeight = 400;
  // In proportion the thumb would be 400 * 400 / 1e6 = 0.16 px high, so the minimum of 26 applies,
  // doubled by the UI scale.
  editor.contentHeight[1] = 1e6;  // thumb max(0.16, 52) = 52, track 348, range 999600
  editor.hits.clear();
  editor.AddHit(kRbHitPageScroll, 1300, 88, 24, 400);
  EXPECT_TRUE(editor.MouseDown(1310, 88 + 200, false));
  EXPECT_EQ(editor.dragMode, 3);
  // The press is 200 px below the top of the bar and half the thumb is 26, so the thumb's top goes
  // to 174 of the 348 px track, exactly halfway through the range.
  EXPECT_DOUBLE_EQ(editor.scroll[1], 999600.0 * (200 - 26) / 348);
  EXPECT_DOUBLE_EQ(editor.dragOffset, 26);
  // The two bars drive separate scroll values; dragging the page bar leaves the edit view where it
  // was.
  EXPECT_EQ(editor.scroll[0], 0);
  // Content shorter than the view: the bar never scrolls.
  editor.contentHeight[1] = 100;
  editor.scroll[1] = 0;
  editor.MouseDown(1310, 400, false);
  EXPECT_EQ(editor.scroll[1], 0);
}

// Text fields: the field's text as drawn at (20, 100) in Ui at 13 px with an inset of 8.
class FieldInputTest : public InputTest {
 protected:
  // The text must be set before a press, because the caret is placed by measuring the block's
  // current text.
  void SetUp() override {
    InputTest::SetUp();
    Block(2).text = "Rigging by the venue crew.";
    Field();
  }
  // Rebuilds the single region, so it can be called again after an action or a new text. The key
  // names the text of block 2 in section 1.
  void Field() {
    editor.hits.clear();
    RbHitRegion& region = editor.AddHit(kRbHitTextField, 20, 100, 400, 24);
    region.key = {8, 1, 2};
    region.fieldRole = RbFontRole::Ui;
    region.fieldSize = 13;
    region.fieldInset = 8;
  }
  // x of the boundary before character n of the text.
  double At(double n) { return 28 + Chars(n, RbFontRole::Ui, 13); }
};

TEST_F(FieldInputTest, APressPlacesTheCaretAndADragExtendsTheSelection) {
  EXPECT_TRUE(editor.MouseDown(At(4), 110, false));
  EXPECT_EQ(editor.editKey, (RbFieldKey{8, 1, 2}));
  EXPECT_EQ(editor.caret, 4u);
  // Anchor and caret at the same place mean an empty selection; the drag below moves the caret and
  // leaves the anchor.
  EXPECT_EQ(editor.anchor, 4u);
  EXPECT_EQ(editor.dragMode, 1);
  // Keyboard focus is requested when editing begins, not on every press, which the second press
  // below confirms.
  EXPECT_EQ(host.focusCalls, 1);
  EXPECT_TRUE(editor.Drag(At(10), 110));
  EXPECT_FALSE(editor.Drag(At(10), 110));
  EXPECT_EQ(editor.caret, 10u);
  EXPECT_EQ(editor.anchor, 4u);
  editor.EndDrag();
  // A second press in the same field keeps editing it without beginning again.
  EXPECT_TRUE(editor.MouseDown(At(2), 110, false));
  EXPECT_EQ(editor.caret, 2u);
  EXPECT_EQ(host.focusCalls, 1);
  // A press on nothing ends editing; the text stays and nothing is reported.
  Block(2).text += " Typed.";
  EXPECT_FALSE(editor.MouseDown(600, 600, false));
  // Field 0 means that nothing is being edited.
  EXPECT_EQ(editor.editKey.field, 0);
  EXPECT_EQ(Block(2).text, "Rigging by the venue crew. Typed.");
  EXPECT_TRUE(host.changed.empty());
}

TEST_F(FieldInputTest, ADoubleClickSelectsTheWordUnderThePointer) {
  struct Case {
    const char* text;
    double at;
    size_t anchor, caret;
  };
  // Anchor is the start of the word and caret its end. In the first text "venue" covers 15 to 20,
  // and either boundary still selects it. The last word runs from 21 to 26 with its full stop, so
  // punctuation does not split a word.
  const Case cases[] = {
      {"Rigging by the venue crew.", 17, 15, 20},  // inside "venue"
      {"Rigging by the venue crew.", 15, 15, 20},  // at its start
      {"Rigging by the venue crew.", 20, 15, 20},  // at its end
      {"Rigging by the venue crew.", 0, 0, 7},
      {"Rigging by the venue crew.", 30, 21, 26},  // past the end: the last word
      {"stage\nleft", 3, 0, 5},                     // a line feed ends a word
      {"stage\nleft", 7, 6, 10},
      {"a  b", 2, 2, 2},                            // between two spaces: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.at);
    // Ends the previous case's editing before the text is swapped, so no caret or selection from
    // the old text carries over and the double click itself has to begin the editing.
    editor.EndEdit();
    Block(2).text = c.text;
    Field();
    EXPECT_TRUE(editor.MouseDown(At(c.at), 110, true));
    EXPECT_EQ(editor.anchor, c.anchor);
    EXPECT_EQ(editor.caret, c.caret);
    EXPECT_TRUE(editor.caretVisible);
  }
}

TEST_F(FieldInputTest, ModesAndTheHeaderButtonsEndEditingAndKeepTheText) {
  for (int kind : {kRbKindModePages, kRbKindHeaderAdd, kRbKindHeaderRemove}) {
    SCOPED_TRACE(kind);
    // The page-mode case leaves the editor in mode 1, so the next round has to go back to the edit
    // view.
    editor.mode = 0;
    Field();
    editor.MouseDown(At(3), 110, false);
    ASSERT_EQ(editor.editKey.field, 8);
    RbHitRegion action;
    action.kind = kind;
    // Called directly rather than through MouseDown, so it is the action itself that must end the
    // editing and not a press outside the field.
    editor.DoAction(action);
    EXPECT_EQ(editor.editKey.field, 0);
    EXPECT_EQ(Block(2).text, "Rigging by the venue crew.");
  }
}

namespace {

// The demo report laid out and painted at 1332 x 1212, UI scale 1, as the dialog shows it.
class PaintedInputTest : public InputTest {
 public:
  // The demo report is assigned into the object that the base fixture already bound. The cache is
  // set before the first paint.
  void SetUp() override {
    InputTest::SetUp();
    report = MakeDemoReport(scene);
    editor.cache = &cache;
    Repaint();
  }
  // Lays the report out afresh and paints it, which also rebuilds editor.hits. Call it after a
  // change to the report, scroll, selection or mode before looking for regions; pointers from an
  // earlier Find must not be used afterwards.
  void Repaint() {
    // Both layouts get the same view of the render cache, so pages and sheet agree on the state of
    // each frame.
    const RbFrameState state = [this](int block, int frame) { return cache.FrameState(block, frame); };
    pages = LayoutPages(report, scene, state);
    sheet = LayoutSheet(report, scene, state);
    // The editor keeps pointers to the fixture's members, which is why the layouts are stored here
    // and not in locals.
    editor.pages = &pages;
    editor.sheet = &sheet;
    ASSERT_TRUE(canvas.BeginDraw(1332, 1212));
    editor.Paint(canvas, 1332, 1212, 1);
    canvas.EndDraw();
  }
  // The first painted region of the type and kind that passes the test, or null.
  const RbHitRegion* Find(int type, int kind, const std::function<bool(const RbHitRegion&)>& test = {}) const {
    // Goes in paint order, so among overlapping matches it gives the lowest, while a press goes to
    // the topmost. The result points into editor.hits and lasts until the next repaint.
    for (const RbHitRegion& region : editor.hits)
      if (region.type == type && region.kind == kind && (!test || test(region))) return &region;
    return nullptr;
  }
  // Presses the middle of the region's visible part; answers MouseDown.
  bool Press(const RbHitRegion& region, double fx = 0.5, double fy = 0.5) {
    // Cuts the rectangle to its clip first, because the middle of a partly hidden region may lie
    // where presses do not reach it. fx and fy are fractions of what remains; a region hidden
    // completely has no valid point to press.
    const double left = std::max(region.x, region.clipLeft), right = std::min(region.x + region.w, region.clipRight);
    const double top = std::max(region.y, region.clipTop), bottom = std::min(region.y + region.h, region.clipBottom);
    return editor.MouseDown(left + (right - left) * fx, top + (bottom - top) * fy, false);
  }

  RbRenderCache cache;
  std::vector<RbPage> pages;
  RbSheet sheet;
};

}  // namespace

TEST_F(PaintedInputTest, PaintedButtonsAddSelectAndSwitchTheView) {
  const size_t sections = report.sections.size();
  // The end bar lies below the view: the wheel takes the view to the end of the paper first.
  EXPECT_TRUE(editor.Wheel(0, 0, -1000));
  // 1000 notches far exceed the paper's length, so the scroll must stop exactly at the end.
  EXPECT_EQ(editor.scroll[0], editor.contentHeight[0] - editor.viewHeight);
  // The wheel just changes the scroll value; the end bar gets a region at its new place with the
  // next paint.
  Repaint();
  // Several buttons share this kind; arg 0 is the one that appends a section without a page break.
  const RbHitRegion* addEnd = Find(kRbHitAction, kRbKindAddSection, [](const RbHitRegion& r) { return r.arg == 0; });
  ASSERT_NE(addEnd, nullptr);
  EXPECT_FALSE(Press(*addEnd));
  ASSERT_EQ(report.sections.size(), sections + 1);
  EXPECT_EQ(report.sections.back().title, "New section");
  EXPECT_EQ(host.changed, (Ids{-1}));

  // Back at the top, select the hero block through its frame, then pick "Realistic" in its panel.
  EXPECT_TRUE(editor.Wheel(0, 0, 1000));
  Repaint();
  const int hero = report.sections[0].blocks[1].id;
  // The frame's region carries the block's id, which picks the hero out of the other selectable
  // blocks.
  const RbHitRegion* frame = Find(kRbHitAction, kRbKindBlockSelect, [&](const RbHitRegion& r) { return r.block == hero; });
  ASSERT_NE(frame, nullptr);
  Press(*frame, 0.02, 0.5);  // the left edge of the frame, beside the body
  EXPECT_EQ(editor.selectedBlock, hero);
  // The option panel belongs to the selected block, so its regions exist once the selection has
  // been painted.
  Repaint();
  const RbHitRegion* quality = Find(kRbHitOption, kRbKindQuality);
  ASSERT_NE(quality, nullptr);
  // Confirms that the region found belongs to the hero's panel before it is pressed, since the
  // search above did not filter by block.
  EXPECT_EQ(quality->block, hero);
  host.changed.clear();
  host.answer = 900001;
  EXPECT_FALSE(Press(*quality));
  EXPECT_EQ(report.sections[0].blocks[1].quality, 1);
  EXPECT_EQ(host.changed, (Ids{hero}));

  // The pages button switches to the page view and deselects; the wheel then scrolls the pages.
  Repaint();
  const RbHitRegion* toPages = Find(kRbHitAction, kRbKindModePages);
  ASSERT_NE(toPages, nullptr);
  Press(*toPages);
  EXPECT_EQ(editor.mode, 1);
  EXPECT_EQ(editor.selectedBlock, 0);
  Repaint();
  // The wheel test below needs pages taller than the view; otherwise there would be no range to
  // scroll.
  ASSERT_GT(editor.contentHeight[1], editor.viewHeight);
  EXPECT_TRUE(editor.Wheel(600, 600, -1));
  // One notch at UI scale 1 is 48 px, and it goes to the page view alone.
  EXPECT_EQ(editor.scroll[1], 48);
  EXPECT_EQ(editor.scroll[0], 0);
}

// The first press meets the paragraph as laid out for reading, the second as drawn for editing. If
// the two broke or measured lines differently, the caret would jump between the presses.
TEST_F(PaintedInputTest, TheFirstPressInAParagraphPlacesTheCaretWhereASecondPressWould) {
  const int text = report.sections[0].blocks[0].id;
  const auto paragraph = [&](const RbHitRegion& r) { return r.key.field == 8 && r.key.block == text; };
  const RbHitRegion* field = Find(kRbHitTextField, 0, paragraph);
  ASSERT_NE(field, nullptr);
  // A copy, because the repaints in the loop rebuild the list that field points into.
  const RbHitRegion region = *field;
  const std::string before = report.sections[0].blocks[0].text;
  ASSERT_GT(before.size(), 20u);
  for (const auto& [fx, fy] : {std::pair{0.3, 0.2}, std::pair{0.7, 0.5}, std::pair{0.1, 0.9}}) {
    SCOPED_TRACE(testing::Message() << fx << ", " << fy);
    // Returns the paragraph to its unedited drawing, so every point is tried as a true first
    // press.
    editor.EndEdit();
    Repaint();
    EXPECT_TRUE(Press(region, fx, fy));
    ASSERT_EQ(editor.editKey.field, 8);
    const size_t first = editor.caret;
    // Rules out a caret left at 0, with which the comparison below could succeed without the point
    // having been measured.
    EXPECT_GT(first, 0u);
    editor.EndDrag();
    Repaint();  // now drawn as edited: the painter's own metrics
    const RbHitRegion* again = Find(kRbHitTextField, 0, paragraph);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(Press(*again, fx, fy));
    EXPECT_EQ(editor.caret, first);
    editor.EndDrag();
  }
  // Placing the caret must neither alter the text nor count as a change.
  EXPECT_EQ(report.sections[0].blocks[0].text, before);
  EXPECT_TRUE(host.changed.empty());
}

TEST_F(PaintedInputTest, HoveringABlockAndItsButtonsChangesTheHoveredAction) {
  const int hero = report.sections[0].blocks[1].id;
  const RbHitRegion* remove = Find(kRbHitAction, kRbKindBlockRemove, [&](const RbHitRegion& r) { return r.block == hero; });
  ASSERT_NE(remove, nullptr);
  const double x = remove->x + remove->w / 2, y = remove->y + remove->h / 2;
  EXPECT_TRUE(editor.Hover(x, y));
  EXPECT_EQ(editor.hoverKind, kRbKindBlockRemove);
  EXPECT_EQ(editor.hoverBlock, hero);
  // One px further is still on the same button, so there is nothing new to draw.
  EXPECT_FALSE(editor.Hover(x + 1, y + 1));
  // The button lies over the block's own region; leaving it downwards uncovers the select action
  // beneath.
  EXPECT_TRUE(editor.Hover(x, y + 60));  // down into the block's frame
  EXPECT_EQ(editor.hoverKind, kRbKindBlockSelect);
  Repaint();
  EXPECT_FALSE(editor.Hover(x, y + 60));  // the same regions after a repaint: no change
}
