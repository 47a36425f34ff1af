// The host's modal helpers: message boxes, popup menus, the colour chooser and the rename dialog,
// and opening a file with the system's application. Main thread only: a call from another thread is
// a logged thread violation ("threadViolation"). The stand-in answers from the test's scripts (first
// in, first out; test control Modals, Menus and Choosers); an unscripted call gets the default
// answer written beside it and an "unexpectedModal" log entry. Every call is logged with what it
// showed and its answer.
#pragma once

#include "cinema/data.h"
#include "cinema/types.h"

namespace cinema {

// Buttons (low four bits) and icon of a message box.
enum : Int32 {
  MESSAGE_OK = 0,
  MESSAGE_OKCANCEL = 1,
  MESSAGE_YESNOCANCEL = 3,
  MESSAGE_YESNO = 4,
  MESSAGE_ICON_STOP = 16,
  MESSAGE_ICON_QUESTION = 32,
  MESSAGE_ICON_WARNING = 48,
  MESSAGE_ICON_INFO = 64,
};

// Answers of a message box.
enum : Int32 {
  MESSAGE_ANSWER_OK = 1,
  MESSAGE_ANSWER_CANCEL = 2,
  MESSAGE_ANSWER_YES = 6,
  MESSAGE_ANSWER_NO = 7,
};

// Shows `text` with the buttons and icon of `flags` and waits for the answer. Unscripted, the
// stand-in answers OK for an OK box, Cancel for OK/Cancel and Yes/No/Cancel, and No for Yes/No
// (our choice: the answer that changes nothing).
Int32 MessageDialog(Int32 flags, const String& text);
// A message box with an OK button.
void MessageDialog(const String& text);
// The same box as MessageDialog(flags, text).
Int32 GeOutString(const String& text, Int32 flags);
// A Yes/No question; true for Yes (unscripted: No).
Bool QuestionDialog(const String& text);

class GeDialog;

// ---- Popup menus ----
// A menu is a container read in its order:
// - a String entry is a command: its id is the answer when chosen, its text the label; a label
//   ending in "&c&" is shown ticked (the mark is not part of the label);
// - an entry with id 0 is a separator (whatever its value; a container keeps one value per id, so
//   a level has at most one separator);
// - a sub-container is a submenu titled by its String at POPUP_SUBMENU_TITLE; its other entries
//   follow these rules, its own id is never an answer;
// - entries of other types are ignored.
enum : Int32 {
  MOUSEPOS = 2147483647,     // as a screen coordinate of ShowPopupMenu: where the pointer is
  POPUP_SUBMENU_TITLE = 1,   // id of a submenu's title
};

// Shows `menu` at the screen point (x, y) (MOUSEPOS: at the pointer, our pointer (0, 0) before
// one is scripted) for `dialog` or for no dialog (null), with popup `flags` (recorded only, e.g.
// 584), and waits for the choice. Returns the chosen command id, or 0 when the menu was closed
// without one. Logged "popupMenu" with the menu's structure. Scripted answers (test control
// Menus): an id that the menu does not offer (a submenu id, a separator, an id not in it) answers 0
// and is logged "menuAnswerNotOffered". Unscripted, off the main thread, or for a dialog that is
// not open: 0.
Int32 ShowPopupMenu(GeDialog* dialog, Int32 x, Int32 y, const BaseContainer& menu, Int32 flags = 0);

// ---- Choosers ----
// The colour chooser, opened on *colour (RGB 0..1): true and the chosen colour in *colour, or false
// (colour untouched) when cancelled, unscripted, off the main thread or for a null pointer. Logged
// "colourChooser". `flags` are recorded only.
Bool GeChooseColor(Vector* colour, Int32 flags = 0);
// The rename dialog, prefilled with *name: true and the typed name in *name (an empty one too), or
// false (name untouched) when cancelled, unscripted, off the main thread or for a null pointer.
// Logged "renameDialog".
Bool RenameDialog(String* name);

// ---- Files ----
// Opens a file with the application the system associates with it. The stand-in never starts a
// program: it records the path (test control Choosers::OpenedFiles) and logs "executeFile". True
// when the file exists; false for a missing file, an empty path, off the main thread, or on fault
// site "GeExecuteFile".
Bool GeExecuteFile(const Filename& path);

}  // namespace cinema
