// Test control of the host's modal helpers (cinema/dialogs.h: popup menus, colour chooser, rename
// dialog, opening files) and of modal dialog sessions (GeDialog::Open with type 11), and of the
// tree-view gadget (cinema/treeview.h). Answers are scripted first in, first out; everything shown is
// recorded until Host::Reset or the class's Clear. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cinema/cinema.h"

namespace cinema_test {

using cinema::Int32;

// ---- Popup menus (ShowPopupMenu) ----

// One item of a shown menu, in menu order.
struct MenuItemRecord {
  std::string kind;    // "entry", "separator" or "submenu"
  Int32 id = 0;        // the entry's command id or the submenu's container id (0 for a separator)
  std::string text;    // UTF-8: the label without the "&c&" mark, or the submenu's title
  bool ticked = false;
  std::vector<MenuItemRecord> items;  // a submenu's items
};

struct MenuRecord {
  bool forDialog = false;  // shown for a dialog (not null)
  bool atPointer = false;  // x and y were MOUSEPOS
  Int32 x = 0, y = 0;      // the screen point it opened at (the pointer's for MOUSEPOS)
  Int32 flags = 0;
  std::vector<MenuItemRecord> items;
  // The structure as logged ("popupMenu"): items joined by " | "; an entry is <id> "<label>" with
  // " [x]" when ticked, a separator "---", a submenu <id> "<title>" { items }.
  std::string structure;
  Int32 answer = 0;         // what ShowPopupMenu returned
  Int32 scriptedId = 0;     // the scripted answer taken (0 when none)
  bool scripted = false;    // false: unscripted, answered 0, logged "unexpectedModal"
  bool offered = true;      // false: the scripted id was not in the menu (answered 0, logged)
  bool mainThread = true;   // false: refused as a thread violation (answered 0)
};

class Menus {
 public:
  // Answers for the next popup menus: the id to choose, or 0 to close the menu without a choice.
  static void ScriptAnswers(const std::vector<Int32>& ids);
  // Every menu shown since the last Clear, in order.
  static std::vector<MenuRecord> Records();
  // Forgets the records and unused answers.
  static void Clear();
};

// ---- Colour chooser, rename dialog, opened files ----

struct ChooserRecord {
  std::string kind;            // "colour" (GeChooseColor) or "rename" (RenameDialog)
  cinema::Vector colourIn;     // colour: the colour it opened with
  cinema::Vector colourOut;    // colour: the answer (as colourIn when cancelled)
  std::string textIn;          // rename: the prefilled name (UTF-8)
  std::string textOut;         // rename: the answer (as textIn when cancelled)
  bool cancelled = true;
  bool scripted = false;       // false: unscripted, cancelled and logged "unexpectedModal"
  bool mainThread = true;      // false: refused as a thread violation (cancelled)
};

class Choosers {
 public:
  // The next colour chooser's answer (nullopt: the user cancels); first in, first out.
  static void ScriptColour(const std::optional<cinema::Vector>& colour);
  // The next rename dialog's answer (nullopt: the user cancels); first in, first out.
  static void ScriptRename(const std::optional<std::string>& utf8);
  // Every chooser shown since the last Clear, in order.
  static std::vector<ChooserRecord> Records();
  // Paths GeExecuteFile was asked to open (those it answered true for), in order.
  static std::vector<std::string> OpenedFiles();
  // Forgets records, unused answers and opened files.
  static void Clear();
};

// ---- Modal dialog sessions (GeDialog::Open with type 11) ----

// One step of a modal session, made with the helpers below. Steps act on the open modal dialog the
// way test control Dialogs does on any dialog; a step that cannot act (no tree view, no such row, a
// refused input) is logged "modalStepFailed" and the session goes on.
struct ModalStep {
  enum class Kind { Type, Key, TreeClick, TreeClickBelowRows, Ok, UserClose, Wait, SavePicture };
  Kind kind = Kind::Wait;
  std::string text;     // Type: the UTF-8 text; SavePicture: the PNG's path
  Int32 key = 0;        // Key: a KEY_* code or a character's code point
  Int32 qualifiers = 0; // Key: QSHIFT | QCTRL held
  Int32 gadget = 0;     // TreeClick*: the tree view's gadget id (0: the dialog's first tree view)
  Int32 row = 0;        // TreeClick: index into TreeViews::VisibleRows
  bool right = false;   // TreeClick*: the right button
  Int32 ms = 0;         // Wait: virtual milliseconds (Host::Advance: timers fire, jobs run)
  bool boxes = false;   // SavePicture: outline the layout boxes

  // Types text into the focused gadget (Dialogs::Type).
  static ModalStep Type(const std::string& utf8);
  // One key to the focused gadget (Dialogs::Key).
  static ModalStep Key(Int32 key, Int32 qualifiers = 0);
  // A press on visible row `row` of a tree view, or below its last row.
  static ModalStep TreeClick(Int32 row, bool right = false, Int32 gadget = 0);
  static ModalStep TreeClickBelowRows(bool right = false, Int32 gadget = 0);
  // The OK command: Dialogs::Click(IDC_OK), Command(1) as the dialog's OK sends it.
  static ModalStep Ok();
  // The user closes the window (Dialogs::UserClose: AskClose is asked; true keeps it open).
  static ModalStep UserClose();
  static ModalStep Wait(Int32 ms);
  // Dialogs::SavePng of the modal dialog as it is now.
  static ModalStep SavePicture(const std::string& path, bool boxes = false);

  // How the step is reported: type "abc", key 61825, tree click row 3, tree click below rows
  // (" right" added for the right button), ok, user close, wait 40 ms, save picture <path>.
  std::string Describe() const;
};

struct ModalSessionRecord {
  Int32 pluginId = 0;
  bool scripted = false;  // false: no script; closed as a user close and logged "unexpectedModal"
  int stepsRun = 0;
  // Steps left when the dialog closed inside an earlier step (its own Close or an accepted user
  // close), as Describe gives them; each is also logged "modalStepUnused".
  std::vector<std::string> unusedSteps;
  // "dialog" (closed by a step), "scriptEnd" (the steps ran out with the window open: the host closes
  // it as a user close, and without asking when AskClose keeps it, logged "modalForcedClose"), or
  // "unscripted".
  std::string endedBy;
};

class ModalScripts {
 public:
  // The steps of the next modal session of a dialog opened with `pluginId` (0: of any dialog). A
  // session takes the first script queued for its id, else the first for 0.
  static void Script(const std::vector<ModalStep>& steps, Int32 pluginId = 0);
  // Every modal session since the last Clear, in order of opening.
  static std::vector<ModalSessionRecord> Sessions();
  // Forgets sessions and unused scripts.
  static void Clear();
};

// ---- Tree views (cinema/treeview.h) ----

// One row in view, top down.
struct TreeRow {
  std::string name;     // GetName, UTF-8
  bool selected = false;
  Int32 depth = 0;      // 0 for top-level objects
  Int32 index = 0;      // the row's index counted from the first row
  Int32 top = 0;        // top edge in the gadget's pixels (after scrolling and the frame)
  Int32 height = 0;     // GetLineHeight
  void* object = nullptr;
};

class TreeViews {
 public:
  // The tree view of gadget `id` in a dialog (0: the first one), or null.
  static cinema::TreeViewCustomGui* Find(const cinema::GeDialog& dialog, Int32 id = 0);
  // The rows in view now, top down (names are asked for these rows only).
  static std::vector<TreeRow> VisibleRows(cinema::TreeViewCustomGui& tree);
  // All rows, and the scroll offset in pixels.
  static int RowCount(cinema::TreeViewCustomGui& tree);
  static Int32 ScrollOffset(const cinema::TreeViewCustomGui& tree);
  // A press on visible row `row` (an index into VisibleRows): MouseDown(obj) first; when it answers
  // false, Select(obj, SELECTION_NEW) and a repaint. False, logged "treeViewError", when there is no
  // such row or the tree's dialog refuses input (closed, tree hidden or disabled).
  static bool ClickRow(cinema::TreeViewCustomGui& tree, Int32 row, bool right = false);
  // A press below the last row: MouseDown(null), then Select(null) when it answers false. False when
  // the rows fill the window (no room below them) or input is refused.
  static bool ClickBelowRows(cinema::TreeViewCustomGui& tree, bool right = false);
  // The user area the tree draws itself into (UserAreas::Paint, DisplayList and Picture read it).
  static cinema::GeUserArea& Area(cinema::TreeViewCustomGui& tree);
  // The settings it was made with, as flags: frame, alternate rows.
  static bool HasFrame(const cinema::TreeViewCustomGui& tree);
  static bool AlternatesRows(const cinema::TreeViewCustomGui& tree);
};

}  // namespace cinema_test
