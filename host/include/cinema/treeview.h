// The host's tree-view gadget (custom GUI 1000475): a scrolling list of rows that the module
// describes through a table of callbacks (TreeViewFunctions) over its own objects. A dialog makes
// one with AddCustomGui(id, CUSTOMGUI_TREEVIEW, ...). The stand-in draws the tree into a user area
// of its own (test control TreeViews reads its rows, paints it and clicks rows). Main thread only.
#pragma once

#include <memory>

#include "cinema/custom_gui.h"
#include "cinema/data.h"
#include "cinema/document.h"
#include "cinema/gui.h"

namespace cinema {

// Keys of the tree view's settings container (AddCustomGui's last argument; its plugin id
// CUSTOMGUI_TREEVIEW is in cinema/custom_gui.h).
// Only the border and the alternating background change the drawing; the header is recorded but
// never drawn, the layout is always fixed and the selection always single (our choice: the
// quick pick's set-up is the only one used).
enum : Int32 {
  TREEVIEW_BORDER = FourCC("brdr"),          // Int32: 1 draws a one-pixel frame inside the gadget
  TREEVIEW_HAS_HEADER = FourCC("tvhh"),      // Bool
  TREEVIEW_FIXED_LAYOUT = FourCC("tvfl"),    // Bool
  TREEVIEW_ALTERNATE_BG = FourCC("tvab"),    // Bool: every second row on the window background
  TREEVIEW_NO_MULTISELECT = FourCC("tvnm"),  // Bool
  LV_TREE = FourCC("tree"),                  // column kind of SetLayout: the tree column
};

// Where a press landed: x and y in the tree's own pixels (0, 0 at the top-left of its first row
// when unscrolled, so y includes the scroll offset), and the row's index counted from the first
// row (-1 below the rows).
struct MouseInfo {
  Float x = 0, y = 0;
  Int32 line = -1;
};

// The module's description of its rows. `root` and `userData` are what SetRoot was given; `obj` is
// one of the module's objects (never null unless said). Every call runs on the main thread inside
// a tree-view call, a paint or a click. Slots without a body here keep the host default written
// beside them.
class TreeViewFunctions {
 public:
  virtual ~TreeViewFunctions() = default;

  // The first top-level object (null: no rows).
  virtual void* GetFirst(void* root, void* userData) = 0;
  // The first child of obj (null: none).
  virtual void* GetDown(void* root, void* userData, void* obj) = 0;
  // The object after obj on its level (null: the last).
  virtual void* GetNext(void* root, void* userData, void* obj) = 0;
  // [null] The object before obj on its level.
  virtual void* GetPred(void* root, void* userData, void* obj) { return nullptr; }
  // [the area's font height + 4, 17 with fixed metrics; 16 without an area] Height of obj's row in
  // pixels; values below 1 count as 1. `area` is the tree's drawing area.
  virtual Int32 GetLineHeight(void* root, void* userData, void* obj, Int32 column, GeUserArea* area);
  // [true] Whether obj's children are listed below it.
  virtual Bool IsOpened(void* root, void* userData, void* obj) { return true; }
  // [false] Whether obj's row is drawn selected.
  virtual Bool IsSelected(void* root, void* userData, void* obj) { return false; }
  // [nothing] Selects obj (mode SELECTION_* of cinema/document.h; the host's default click always
  // asks for SELECTION_NEW, single selection); obj is null for a click below the rows.
  virtual void Select(void* root, void* userData, void* obj, Int32 mode) {}
  // The text of obj's row.
  virtual String GetName(void* root, void* userData, void* obj) = 0;
  // A number that identifies obj while it lives.
  virtual Int64 GetId(void* root, void* userData, void* obj) = 0;
  // [false] A press on obj's row (obj null below the rows). True: handled, the host does nothing
  // more; false: the host selects obj (SELECTION_NEW) or, below the rows, calls Select(null).
  virtual Bool MouseDown(void* root, void* userData, void* obj, Int32 column, MouseInfo* mouseInfo,
                         Bool rightButton) {
    return false;
  }
};

struct TreeViewState;

// The tree-view gadget. The dialog's AddCustomGui(id, CUSTOMGUI_TREEVIEW, ...) makes it and the
// dialog owns it (see BaseCustomGui); the module casts the pointer it got to this class. Its size is
// the rectangle the layout gives it (Placed); its minimum is the size given to AddCustomGui.
//
// Rows (our rules): depth first from GetFirst, a row's children (GetDown) follow it while IsOpened
// is true, then GetNext; rows are stacked top down with their GetLineHeight. Only rows inside the
// visible window (the gadget's height minus the frame) are named (GetName) and drawn: a selected
// row on the focus colour with the selected text colour, otherwise the edit background, every
// second row on the window background with TREEVIEW_ALTERNATE_BG; the name in font 1 at x = 4 +
// 12 per level, vertically centred. The scroll offset is kept between 0 and the rows' height minus
// the window.
class TreeViewCustomGui : public BaseCustomGui {
 public:
  // Made by the host only (AddCustomGui).
  TreeViewCustomGui(GeDialog& dialog, Int32 id, const BaseContainer& settings);
  ~TreeViewCustomGui() override;
  TreeViewCustomGui(const TreeViewCustomGui&) = delete;
  TreeViewCustomGui& operator=(const TreeViewCustomGui&) = delete;

  // Column layout: `columns` columns, `layout` maps each column id to its kind. The stand-in shows
  // the one LV_TREE column; false (layout unchanged, logged "treeViewError") when `columns` is not 1
  // or the layout holds no LV_TREE column.
  Bool SetLayout(Int32 columns, const BaseContainer& layout);
  // The rows to show: GetFirst(root, userData) and the rest through `functions` (not owned; null
  // shows no rows). Takes effect at once (as Refresh).
  void SetRoot(void* root, TreeViewFunctions* functions, void* userData);
  // The module's objects or selection changed: asks for a repaint. The rows are walked afresh by
  // every paint, click and MakeVisible, which also keep the scroll offset in range.
  void Refresh();
  // Scrolls the least so that obj's row is fully in view (a row taller than the window shows its
  // top) and asks for a repaint; false (nothing moves) when obj is not a listed row.
  Bool MakeVisible(void* obj);

  // The layout's rectangle (dialog coordinates): the drawing area gets its size (and a paint).
  void Placed(Int32 x, Int32 y, Int32 w, Int32 h) override;

 private:
  friend struct TreeViewState;
  std::unique_ptr<TreeViewState> state_;
};

}  // namespace cinema
