// Test control of host dialogs (cinema/custom_gui.h): finds open dialogs by plugin id, reads their
// gadget tree with rectangles, values and states, and drives them as a user does (edits, clicks,
// combobox choices, typing, keys, area clicks and wheel, user close, resize). Included at the end of
// host_control.h; tests include that.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cinema/cinema.h"

namespace cinema_test {

using cinema::Int32;

// A user-area gadget of a dialog's layout, in the order CreateLayout added it (the flat view the
// Attribute-Manager gadget tests read; Dialogs::Tree gives the whole tree).
struct GadgetRecord {
  std::string kind;  // "userArea"
  Int32 id = 0;
  Int32 flags = 0;              // layout flags (BFH_*, BFV_*)
  Int32 initWidth = 0, initHeight = 0;
  cinema::GeUserArea* area = nullptr;  // attached area, or null
  Int32 userAreaFlags = 0;             // AttachUserArea's flags
};

struct DialogLayout {
  bool borderSet = false;  // GroupBorderSpace was called (outside any group)
  Int32 borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0;
  Int32 width = 0, height = 0;      // the size the host gave it (Am::Open, Open)
  std::vector<GadgetRecord> gadgets;
  Int32 activeGadget = -1;          // the last Activate id (-1: none)
  Int32 timerMs = 0;                // the dialog's periodic timer (0: none)
};

// One node of a dialog's gadget tree. Rectangles are in dialog coordinates (the dialog's top-left
// inner corner is (0, 0); the window's screen origin is DialogWindow::x, y). A hidden gadget and
// everything in it has an empty rectangle.
struct GadgetNode {
  // "dialog" (the root), "group", "scrollGroup", "staticText", "comboBox", "editText", "editNumber",
  // "editNumberArrows", "slider", "checkbox", "button", "separator", "userArea", "customGui"
  std::string kind;
  Int32 id = 0;
  Int32 flags = 0;                     // BFH_* | BFV_*
  Int32 x = 0, y = 0, w = 0, h = 0;    // laid-out rectangle
  Int32 minWidth = 0, minHeight = 0;   // measured minimum
  Int32 initWidth = 0, initHeight = 0; // as given
  // Values: numbers and bools as set or edited; text of texts, buttons, checkboxes and edit texts.
  bool hasValue = false;       // a setter or an edit wrote a value
  double value = 0;            // Int32, Float and Bool (0/1) values
  double min = 0, max = 0, step = 0;
  Int32 format = 0;            // SetFloat's format
  std::string text;            // UTF-8
  Int32 caret = 0;             // edit text: byte offset of the caret
  std::vector<std::pair<Int32, std::string>> items;  // combobox children (value, text) in order
  std::string filter;          // combobox with type-to-filter: the typed filter
  bool enabled = true;
  bool hidden = false;         // hidden itself (HideElement); shown() also needs shown ancestors
  bool focus = false;          // has the keyboard focus
  // Groups.
  Int32 cols = 0, rows = 0;
  std::string title;
  Int32 border = 0;            // BORDER_*
  bool borderTitle = true;     // false after GroupBorderNoTitle
  Int32 borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0;
  Int32 spaceX = 4, spaceY = 4;
  Int32 groupFlags = 0;        // GroupBegin's group flags, ScrollGroupBegin's scroll flags
  Int32 scrollY = 0;           // scroll group: scrolled pixels; content height in minHeight of child
  Int32 editFlags = 0;         // edit text
  Int32 borderStyle = 0;       // static text
  bool allowFiltering = false; // combobox
  // Areas and custom gadgets.
  cinema::GeUserArea* area = nullptr;
  Int32 userAreaFlags = 0;
  Int32 customGuiId = 0;
  cinema::BaseCustomGui* custom = nullptr;
  std::vector<GadgetNode> children;
};

// An open window of a dialog (GeDialog::Open).
struct DialogWindow {
  Int32 type = 0;        // DLG_TYPE_*
  Int32 pluginId = 0, subId = 0, flags = 0;
  Int32 x = 0, y = 0;    // screen position of the top-left corner
  Int32 w = 0, h = 0;    // size
  std::string title;     // UTF-8
  bool open = false;
};

// Options of a click into a user area through its dialog.
struct AreaClickOptions {
  bool doubleClick = false;
  bool right = false;       // the right button (BFM_INPUT_CHANNEL 2)
  Int32 qualifiers = 0;     // QSHIFT | QCTRL
};

class Dialogs {
 public:
  // The flat user-area view of a dialog's layout.
  static DialogLayout Layout(const cinema::GeDialog& dialog);
  // The open dialog with this plugin id (the latest opened), or null.
  static cinema::GeDialog* Find(Int32 pluginId);
  // Every open dialog, in the order they were opened.
  static std::vector<cinema::GeDialog*> Open();
  // The dialog's window (open false when closed; the last values are kept).
  static DialogWindow Window(const cinema::GeDialog& dialog);
  // The whole gadget tree; its root has kind "dialog" and the window's inner size.
  static GadgetNode Tree(const cinema::GeDialog& dialog);
  // The shown or hidden gadget with this id (the first in layout order), or nullopt.
  static std::optional<GadgetNode> Gadget(const cinema::GeDialog& dialog, Int32 id);

  // ---- Input as a user gives it. Each refuses (false, logged "inputRefused" with the id) a
  // gadget that is unknown, disabled or not shown, and any input to a closed dialog. ----
  // Sets the gadget's value as typed (numbers clamped to its limits; an edit text's caret goes to
  // the end), then calls Command(id, msg) with the value in BFM_ACTION_VALUE. Answers Command's.
  static bool Edit(cinema::GeDialog& dialog, Int32 id, const cinema::GeData& value);
  // A click on a button (Command(id)), a checkbox (toggles, then Command(id)). Id IDC_OK (1) is
  // the dialog's OK: Command(1) whether or not a gadget 1 exists.
  static bool Click(cinema::GeDialog& dialog, Int32 id);
  // Chooses the combobox child with value `childId` (false when it has none, or when the typed
  // filter hides it): Command(id). Choosing clears the filter.
  static bool Choose(cinema::GeDialog& dialog, Int32 id, Int32 childId);
  // The children a combobox offers now, in order: all of them, or with type-to-filter those whose
  // text contains the typed filter, ASCII letters compared without case (our rule).
  static std::vector<std::pair<Int32, std::string>> OfferedChildren(cinema::GeDialog& dialog, Int32 id);
  // Types text into the focused gadget: an edit text gets each character at its caret and a
  // Command(id) per character; a combobox with type-to-filter narrows its filter; a focused area
  // gets one key InputEvent per character. Returns how many characters were taken.
  static int Type(cinema::GeDialog& dialog, const std::string& text);
  // One key to the focused gadget. An edit text: Down and Up arrive as Command(id) with the Bool
  // BFM_ACTION_KEYDOWN / BFM_ACTION_KEYUP set, Backspace deletes before the caret (Command(id)),
  // Enter goes to Message as an input container (device 'keyb', channel KEY_ENTER); a focused area
  // gets InputEvent; with no gadget focused the key goes to Message. Returns the receiver's answer.
  static bool Key(cinema::GeDialog& dialog, Int32 key, Int32 qualifiers = 0);
  // A click at (x, y), area coordinates, into user area `id`: the area takes the focus, then gets
  // InputEvent with the point in screen coordinates (window origin + layout position + point).
  static bool ClickArea(cinema::GeDialog& dialog, Int32 id, Int32 x, Int32 y, const AreaClickOptions& options = {});
  // The mouse wheel over user area `id` at (x, y): InputEvent with channel BFM_INPUT_MOUSEWHEEL and
  // the delta in BFM_INPUT_VALUE (Int32; positive: away from the user).
  static bool Wheel(cinema::GeDialog& dialog, Int32 id, Int32 x, Int32 y, Int32 delta);
  // The same with the turn also in notches: BFM_INPUT_SCROLL_NOTCHES (Float) = `notches` beside
  // BFM_INPUT_VALUE = `delta`.
  static bool WheelNotches(cinema::GeDialog& dialog, Int32 id, Int32 x, Int32 y, double notches, Int32 delta);
  // The window's close control: AskClose, and the window closes only when it answered false.
  // True when the window closed.
  static bool UserClose(cinema::GeDialog& dialog);
  // The user resizes the window to w x h (at least the layout's minimum); areas get Sized and a paint.
  static bool Resize(cinema::GeDialog& dialog, Int32 w, Int32 h);
  // The window RestoreLayout(pluginId, subId) opens: a saved layout's position and size.
  static void RecordLayout(Int32 pluginId, Int32 subId, Int32 x, Int32 y, Int32 w, Int32 h);

  // ---- Pictures (dialog_pictures.cpp) ----
  // Draws every shown gadget of the dialog in the current theme, each area's latest paint inside
  // its rectangle, and with `boxes` an outline and id of every layout box; writes a PNG. False when
  // the dialog has no size or the file cannot be written.
  static bool SavePng(const cinema::GeDialog& dialog, const std::string& path, bool boxes = false);
  // Record-only pictures (Reset: off): SavePng lays out and walks everything but touches no pixels
  // and writes no file (answers true).
  static void SetPictureRecordOnly(bool on);
};

}  // namespace cinema_test

#include "modal_control.h"
