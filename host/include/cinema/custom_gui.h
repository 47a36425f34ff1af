// Host dialogs and the Attribute Manager's custom GUIs. The stand-in keeps the smallest dialog the
// gadgets need: a layout of user areas with border space, recorded as a gadget tree that tests
// inspect (test control Dialogs), keyboard focus, a periodic timer, relayout requests and messages
// to the parent. An iCustomGui is such a dialog that the Attribute Manager mounts for one
// description element (test control Am::Open).
#pragma once

#include <memory>
#include <vector>

#include "cinema/data.h"
#include "cinema/gui.h"

namespace cinema {

class HostTimer;
struct DialogState;
class GeUserArea;

// Layout flags of every gadget and group (our values). The horizontal bits are 0..2, the vertical
// bits 3..5: an alignment (LEFT/RIGHT, TOP/BOTTOM; neither is CENTER, both is FIT: the gadget fills
// its cell) and SCALE (its column or row takes a share of the extra room). So BFH_SCALEFIT |
// BFV_SCALEFIT = 63 fills both ways. The layout rule is documented at GeDialog's layout calls.
enum : Int32 {
  BFH_CENTER = 0,
  BFH_LEFT = 1,
  BFH_RIGHT = 2,
  BFH_FIT = 3,        // fills the cell's width
  BFH_SCALE = 4,      // the column takes a share of the extra width
  BFH_SCALEFIT = 7,
  BFH_MASK = 7,
  BFV_CENTER = 0,
  BFV_TOP = 8,
  BFV_BOTTOM = 16,
  BFV_FIT = 24,       // fills the cell's height
  BFV_SCALE = 32,     // the row takes a share of the extra height
  BFV_SCALEFIT = 56,
  BFV_MASK = 56,
};

// Flags of AttachUserArea.
enum : Int32 {
  USERAREA_COREMESSAGE = 4,  // the area receives core messages (604 after EventAdd, at the pump)
};

// Dialog types of GeDialog::Open.
enum : Int32 {
  DLG_TYPE_MODAL_RESIZEABLE = 11,  // blocks: Open returns when the dialog is closed
  DLG_TYPE_ASYNC = 20,             // floating, non-modal: Open returns at once
};

// Borders of GroupBorder (our values; BORDER_GROUP_IN draws a one-pixel frame, with the group's
// title in a band on top when it has one).
enum : Int32 {
  BORDER_NONE = 0,
  BORDER_GROUP_IN = 1,
};

// Edit-text flags of AddEditText (recorded only).
enum : Int32 {
  EDITTEXT_PASSWORD = 1,
  EDITTEXT_HELPTEXT = 16,
};

// Ids of the host custom gadgets that AddCustomGui knows.
enum : Int32 {
  CUSTOMGUI_TREEVIEW = 1000475,  // cinema/treeview.h
};

// Messages and answers around dialog gadgets (four-character ids, our values).
enum : Int32 {
  BFM_EDITFIELD_SETCURSOR = FourCC("EFsc"),  // SendMessage to an edit text: move the caret
  BFM_EDITFIELD_CURSOR = 1,                  // its Int32: the caret as a byte offset (clamped)
  BFM_ACTION_KEYDOWN = FourCC("keyd"),       // Command of an edit text: the Down key (Bool)
  BFM_ACTION_KEYUP = FourCC("keyu"),         // Command of an edit text: the Up key (Bool)
  IDC_OK = 1,                                // the OK command of a dialog
};

class GeDialog;

// A gadget made by the host for AddCustomGui (the tree view, 1000475). The dialog owns it: it is
// destroyed when its group is flushed, when its dialog's window closes or with the dialog. The
// layout gives it a rectangle in dialog coordinates; Placed reports every new one.
class BaseCustomGui {
 public:
  BaseCustomGui(GeDialog& dialog, Int32 id, const BaseContainer& settings);
  virtual ~BaseCustomGui();
  BaseCustomGui(const BaseCustomGui&) = delete;
  BaseCustomGui& operator=(const BaseCustomGui&) = delete;

  GeDialog& GetDialog() const { return *dialog_; }
  Int32 GetId() const { return id_; }
  const BaseContainer& GetSettings() const { return settings_; }
  // The gadget's own minimum (false: the size given to AddCustomGui is the minimum).
  virtual Bool GetMinSize(Int32& w, Int32& h) { return false; }
  // The layout placed the gadget at (x, y) with size w x h (dialog coordinates).
  virtual void Placed(Int32 x, Int32 y, Int32 w, Int32 h) {}

 private:
  GeDialog* dialog_;
  Int32 id_;
  BaseContainer settings_;
};

// A host dialog. Main thread only: any call from another thread is logged "threadViolation" and
// answered as a cancel (false, 0, or nothing done). The host calls the virtual slots; the rest are
// host calls the dialog makes on itself.
//
// Life: a dialog object is constructed closed. Open makes its window: the host calls CreateLayout,
// then InitValues, then each attached area's InitValues and Sized (layout order), and logs
// "dialogOpen" ("<type> <x> <y> <w> <h>", id = plugin id). Closing (Close, a user close, the end of a
// modal session) calls DestroyWindow, flushes the whole gadget tree (areas detached, custom gadgets
// destroyed), stops the dialog's timer and logs "dialogClose". Closed, the gadget calls fail: reads
// answer false, writes are ignored, each call logs one "dialogClosed" line with the gadget id. A
// dialog that was never opened (the Attribute Manager's custom GUIs, tests) builds and reads its tree
// as an open one does, without a window.
class GeDialog {
 public:
  GeDialog();
  virtual ~GeDialog();
  GeDialog(const GeDialog&) = delete;
  GeDialog& operator=(const GeDialog&) = delete;

  // ---- Slots the host calls ----
  virtual Bool CreateLayout() { return true; }
  // The base answers false on fault site "Dialog.InitValues" (Open then fails and closes).
  virtual Bool InitValues();
  virtual Bool Command(Int32 id, const BaseContainer& msg) { return true; }
  // Core messages (EVMSG_CHANGE 604 after EventAdd, at the pump).
  virtual Bool CoreMessage(Int32 id, const BaseContainer& msg) { return true; }
  // Default: a BFM_ACTION from a child goes at once to Command(its 'meid', msg); anything else
  // answers 0 (a key that is not handled does nothing: there is no default button).
  virtual Int32 Message(const BaseContainer& msg, BaseContainer& result);
  // A user close asks first: true keeps the window open. The module's own Close() does not ask.
  virtual Bool AskClose() { return false; }
  virtual void Timer(const BaseContainer& msg) {}
  // The window is about to go (any close); the gadget tree still exists.
  virtual void DestroyWindow() {}

  // ---- Opening and closing ----
  // Opens the window. `type` DLG_TYPE_ASYNC (20) returns at once and keeps the dialog in the host's
  // list of open dialogs; DLG_TYPE_MODAL_RESIZEABLE (11) blocks: the test's modal script runs on the
  // open dialog (test control Modals) and Open returns when the dialog is closed; without a script
  // the host logs "unexpectedModal" and closes it as a user close would. Position: x, y are the
  // window's top-left on the screen; -1 (the host's default) and -2 (the placement code) both put it
  // at (100, 100), our choice. Size: w x h, at least the layout's minimum size (0 or less: the
  // minimum). Opening a dialog that is open only answers true. False (the window closed again) when
  // CreateLayout or InitValues answers false, or on fault site "Dialog.Open".
  Bool Open(Int32 type, Int32 pluginId, Int32 x = -1, Int32 y = -1, Int32 w = 0, Int32 h = 0, Int32 subId = 0,
            Int32 flags = 0);
  // Closes the window without asking AskClose; false when it is not open.
  Bool Close();
  Bool IsOpen() const;
  // Opens the dialog inside a saved layout: when test control Dialogs::RecordLayout holds a window
  // for (pluginId, subId), it opens asynchronously at that position and size; otherwise at the
  // defaults (-1, -1, minimum size). `secret` is the host's layout data (not read by the stand-in).
  Bool RestoreLayout(Int32 pluginId, Int32 subId, void* secret);
  // The window title (recorded; an empty title is allowed).
  Bool SetTitle(const String& title);
  // Periodic timer on the virtual clock (Timer every `ms`, fired in time order with every other
  // timer, only while the window is open; 0 or less stops; replaced by a new call). A dialog that is
  // never opened ticks as long as it lives (the Attribute Manager's custom GUIs).
  void SetTimer(Int32 ms);

  // ---- Layout (inside CreateLayout, or between LayoutFlushGroup and LayoutChanged) ----
  // Layout rule (our choice, one function): every gadget gets a minimum size:
  // - static text, checkbox, button: text width in host font 1 (+ 20 for a checkbox's box, + 16 for
  //   a button's frame), height = font height + 6; combobox: widest child + 24, at least 80; edit text
  //   80 x (font height + 6); edit number 70, with arrows 86; slider 100 x (font height + 6);
  //   separator 1 px high; user area: GetMinSize, else its initial size; custom gadget: its
  //   GetMinSize, else the given size;
  // - the given initial width and height are a floor for every kind;
  // - a group is a grid of `cols` columns (`cols` > 0: filled row after row, as many rows as needed,
  //   no more columns than cells; cols = 0 with rows > 0: `rows` rows filled column after column;
  //   both 0: one column) in insertion order; each column is as
  //   wide as its widest cell and each row as high as its highest cell, plus GroupSpace between
  //   columns and rows (default 4, 4), GroupBorderSpace around (default 0) and, with a BORDER_GROUP_IN,
  //   a one-pixel frame whose top becomes a title band of font height + 4 when the group has a title;
  // - a scroll group's minimum height is its given height (its content scrolls vertically; with no
  //   given height, its content's);
  // - extra room goes equally to the columns holding a BFH_SCALE cell and the rows holding a BFV_SCALE
  //   cell (the remainder one pixel each from the first); without such a column the content keeps
  //   its minimum; a FIT cell fills its cell, LEFT/RIGHT/TOP/BOTTOM align, CENTER centres;
  // - hidden gadgets take no room and are no cell; the dialog itself is one column (cols 1).
  // A call with an id already in the dialog is refused, logged "gadgetError" ("two gadgets with one
  // id"); ids 0 and below may repeat.
  //
  // Opens a group; gadgets added until GroupEnd go into it. `title` is shown with a BORDER_GROUP_IN.
  Bool GroupBegin(Int32 id, Int32 flags, Int32 cols, Int32 rows, const String& title = String(),
                  Int32 groupFlags = 0, Int32 initw = 0, Int32 inith = 0);
  // Closes the innermost open group (or scroll group); false when none is open.
  Bool GroupEnd();
  // Space between the current group's edge and its content, in pixels (negative reads as 0). Before
  // any group is open it is the dialog's own border space.
  Bool GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom);
  // Space between the current group's columns and rows (negative reads as 0).
  Bool GroupSpace(Int32 spacex, Int32 spacey);
  // Border of the current group (BORDER_*); with a title the frame's top is the title band.
  Bool GroupBorder(Int32 borderType);
  Bool GroupBorderNoTitle(Int32 borderType);
  // Opens a scroll group: one column, scrolled vertically whatever `scrollFlags` says (recorded);
  // `inith` is its minimum height. Closed by GroupEnd.
  Bool ScrollGroupBegin(Int32 id, Int32 flags, Int32 scrollFlags, Int32 initw = 0, Int32 inith = 0);
  // Static text; BFH_LEFT/RIGHT/CENTER also align the text in its rectangle.
  Bool AddStaticText(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name, Int32 borderStyle = 0);
  // Combobox; `allowFiltering` turns on type-to-filter (Dialogs::Type narrows the children shown).
  Bool AddComboBox(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0, Bool specialAlign = false,
                   Bool allowFiltering = false);
  // Adds a child (value `subId`, text) to a combobox; false for another kind of gadget.
  Bool AddChild(Int32 id, Int32 subId, const String& child);
  // Removes every child of a combobox (its value stays).
  Bool FreeChildren(Int32 id);
  // Edit text (EDITTEXT_* flags recorded).
  Bool AddEditText(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0, Int32 editFlags = 0);
  // Number fields, without and with arrows.
  Bool AddEditNumber(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  Bool AddEditNumberArrows(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  Bool AddSlider(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  Bool AddCheckbox(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name);
  Bool AddButton(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name);
  // A horizontal line (gadget id 0).
  Bool AddSeparatorH(Int32 initw, Int32 flags = BFH_FIT);
  // Adds a user-area gadget; false when the id is taken or the call fails ("GeDialog.AddUserArea").
  Bool AddUserArea(Int32 id, Int32 flags, Int32 initw = 0, Int32 inith = 0);
  // Attaches an area to the user-area gadget `id` (USERAREA_* flags) and calls the area's Init.
  // The dialog does not own the area. False, logged "gadgetError", when there is no such gadget,
  // the gadget already has an area ("attaching an attached area"), or the area is attached to this
  // or another dialog.
  Bool AttachUserArea(GeUserArea& area, Int32 id, Int32 userAreaFlags = 0);
  // A host custom gadget (CUSTOMGUI_TREEVIEW); the dialog owns what it returns. Null for an unknown
  // plugin id or a taken id. minw x minh is its minimum unless the gadget says otherwise.
  BaseCustomGui* AddCustomGui(Int32 id, Int32 pluginId, const String& name, Int32 flags, Int32 minw, Int32 minh,
                              const BaseContainer& settings);
  // The custom gadget `id` when it was made by `pluginId`, else null.
  BaseCustomGui* FindCustomGui(Int32 id, Int32 pluginId);

  // ---- Runtime ----
  // Removes everything inside group `id` (areas detached, custom gadgets destroyed, ids free again)
  // and makes it the current group for the gadgets added next; GroupEnd-free: the next
  // LayoutChanged(id) closes it. False for an unknown id or a gadget that is no group.
  Bool LayoutFlushGroup(Int32 id);
  // Measures and lays the dialog out again (logged "layoutChanged" with `id`); areas whose size
  // changed get Sized and a paint. Closes a group left open by LayoutFlushGroup.
  Bool LayoutChanged(Int32 id = 0);
  // Hides or shows a gadget or group (no room while hidden, no input). Takes effect at the next
  // LayoutChanged. False for an unknown id.
  Bool HideElement(Int32 id, Bool hide);
  // Enables or disables a gadget (disabled gadgets refuse input). False for an unknown id.
  Bool Enable(Int32 id, Bool enable);
  // Value setters: stored, numbers clamped to [min, max]; they never call Command. SetInt32 and
  // SetFloat also store the limits and step (SetFloat its format: 0 plain number); a checkbox takes
  // SetBool, a combobox SetInt32 (its child value). False for an unknown id.
  Bool SetInt32(Int32 id, Int32 value, Int32 min = -2147483647 - 1, Int32 max = 2147483647, Int32 step = 1);
  Bool SetFloat(Int32 id, Float value, Float min = -1e300, Float max = 1e300, Float step = 1.0, Int32 format = 0);
  Bool SetBool(Int32 id, Bool value);
  // Texts of static texts, edit texts, buttons and checkboxes; an edit text keeps its caret
  // (clamped to the new text).
  Bool SetString(Int32 id, const String& text);
  // Value reads: false (output untouched) for an unknown or flushed id, on a closed dialog, or on
  // fault site "Dialog.Get:<id>". Numbers convert (GetInt32 of a float rounds half away from zero).
  Bool GetInt32(Int32 id, Int32& value) const;
  Bool GetFloat(Int32 id, Float& value) const;
  Bool GetBool(Int32 id, Bool& value) const;
  Bool GetString(Int32 id, String& value) const;
  // Moves the keyboard focus to gadget `id` (an area then answers HasFocus true); logged "activate".
  // False for an unknown id.
  Bool Activate(Int32 id);
  Bool ActivateGadget(Int32 id) { return Activate(id); }
  // A message to a gadget: BFM_EDITFIELD_SETCURSOR moves an edit text's caret. Answers 1 when taken.
  Int32 SendMessage(Int32 id, const BaseContainer& msg);
  // Sends a message to the dialog's parent: for a mounted custom GUI the Attribute Manager (see
  // test control Am::Open for 'bACT' and 'fLAY'); logged "parentMessage" with the message id.
  // False when the dialog has no parent.
  Bool SendParentMessage(const BaseContainer& msg);

 private:
  friend struct DialogState;
  std::unique_ptr<DialogState> state_;
};

// One property of a custom GUI (not used by the stand-in beyond recording); a list ends with type 0.
struct CustomProperty {
  Int32 type = 0;
  Int32 id = 0;
  const char* ident = nullptr;
};

class CustomGuiData;

// The custom GUI of one description element in the Attribute Manager. The host calls, in this
// order when it mounts one (test control Am::Open): CreateLayout, SetData with the nodes' values,
// InitValues, CustomGuiWidth/CustomGuiHeight (the dialog's size; the attached areas get it minus
// the border space and their Sized slot); later SetData again on a refresh, GetData, CoreMessage
// 604 after EventAdd, and the sizes again after a 'fLAY'.
class iCustomGui : public GeDialog {
 public:
  iCustomGui(const BaseContainer& settings, CustomGuiData* plugin);
  ~iCustomGui() override;

  // [false] Takes the value of the selected nodes.
  virtual Bool SetData(const TriState<GeData>& tristate) { return false; }
  // [empty] The GUI's value.
  virtual TriState<GeData> GetData() { return TriState<GeData>(); }
  // [0: the Attribute Manager's default width 300, our choice] Preferred size in pixels.
  virtual Int32 CustomGuiWidth() { return 0; }
  // [0: the sum of the areas' minimum heights, our choice]
  virtual Int32 CustomGuiHeight() { return 0; }

  const BaseContainer& GetSettings() const { return settings_; }
  CustomGuiData* GetPlugin() const { return plugin_; }

 private:
  BaseContainer settings_;
  CustomGuiData* plugin_ = nullptr;
};

// Ids of messages and containers around custom GUIs and user areas (four-character ids).
enum : Int32 {
  BFM_ACTION = FourCC("bACT"),        // 'bACT': a gadget's new value for its parent
  BFM_ACTION_ID = FourCC("meid"),     // 'meid': the gadget id (Int32)
  BFM_ACTION_VALUE = FourCC("meva"),  // 'meva': the value (GeData)
  BFM_ACTION_INDRAG = FourCC("medr"), // 'medr': true while dragging (a live change)
  BFM_LAYOUT_CHANGED = FourCC("fLAY"), // 'fLAY': the GUI's size changed, lay out again
  BFM_GETCURSORINFO = FourCC("cinf"), // 'cinf': which cursor to show (user-area Message)
  BFM_CURSORINFO_X = 3,               // 'cinf': pointer x, global coordinates (Int32)
  BFM_CURSORINFO_Y = 4,               // 'cinf': pointer y, global coordinates (Int32)
  RESULT_CURSOR = 1,                  // 'cinf' result: the cursor id (Int32)
  EVMSG_CHANGE = 604,                 // core message: something changed (after EventAdd)
};

}  // namespace cinema
