// The tree-view gadget: walks the module's rows through its callback table, scrolls, draws the rows
// in view into a user area of its own and takes row clicks from test control TreeViews. Relies on
// the dialog's layout for its rectangle (BaseCustomGui::Placed).
#include <algorithm>
#include <vector>

#include "cinema/treeview.h"
#include "core/host_state.h"
#include "gui/gadget_hosting.h"
#include "modal_control.h"

namespace cinema {

namespace {

// Turns the module's object tree, reached through a TreeViewFunctions table, into a flat list of
// rows with pixel positions, and uses that list for drawing, scrolling and test clicks. Walk
// builds the list afresh for each reader, ClampScroll then fits the shared scroll offset to it,
// and InView picks the rows in the window, so those steps must run in that order. Drawing happens
// in TreeDrawArea, which works on the gadget's TreeViewState by reference. Clicks end in
// TreeViewState::Press, whose callbacks may destroy the gadget, so the state also keeps a list of
// living trees to check against. SetRoot supplies the table; until then the walk is empty.
constexpr Int32 kIndentPerLevel = 12;
constexpr Int32 kTextInset = 4;
constexpr int kMaxDepth = 64;  // a cycle in GetDown/GetNext must not walk forever

// One row of the walk: the module's object, its level and its place in the unscrolled list.
struct Row {
  // The pointer is handed back to the callbacks as it came; the tree does not look inside it.
  void* obj = nullptr;
  Int32 depth = 0;
  Int32 top = 0;
  Int32 height = 0;
};

}  // namespace

// Default for modules that do not override it: the area's current font height plus 4 pixels, or 16
// when no area is given. The walk passes the tree's own area.
Int32 TreeViewFunctions::GetLineHeight(void*, void*, void*, Int32, GeUserArea* area) {
  return area ? area->DrawGetFontHeight() + 4 : 16;
}

// The area the tree draws itself into; sized to the gadget's rectangle.
class TreeDrawArea : public GeUserArea {
 public:
  explicit TreeDrawArea(TreeViewState& tree) : tree_(tree) {}
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

 private:
  TreeViewState& tree_;
};

// Holds everything behind one TreeViewCustomGui. The area member keeps a reference to this object,
// so the state must stay at one address; the gadget holds it through a unique_ptr.
struct TreeViewState {
  TreeViewCustomGui* self = nullptr;
  bool frame = false;
  bool alternate = false;
  Int32 treeColumn = 0;  // the LV_TREE column's id (0 before SetLayout)
  void* root = nullptr;
  TreeViewFunctions* functions = nullptr;
  void* userData = nullptr;
  Int32 scroll = 0;
  size_t lastRowCount = 0;  // rows of the last walk (the next one reserves as many)
  Int32 x = 0, y = 0, w = 0, h = 0;
  TreeDrawArea area{*this};

  static std::vector<TreeViewCustomGui*>& Live() {
    static auto* live = new std::vector<TreeViewCustomGui*>();  // main thread; never destroyed
    return *live;
  }
  static TreeViewState& Of(const TreeViewCustomGui& tree) { return *tree.state_; }
  // Compares addresses without dereferencing them, so it may be asked about a tree that has
  // already been destroyed.
  static bool IsLive(const TreeViewCustomGui* tree) {
    const auto& live = Live();
    return std::find(live.begin(), live.end(), tree) != live.end();
  }

  Int32 Inset() const { return frame ? 1 : 0; }
  // The frame takes one pixel at the top and one at the bottom: a framed gadget 100 high has a
  // window of 98. The result does not drop below 0.
  Int32 WindowHeight() const { return std::max(0, h - 2 * Inset()); }

  // Every row, depth first; children follow an opened row.
  std::vector<Row> Walk() {
    std::vector<Row> rows;
    if (!functions) return rows;
    rows.reserve(lastRowCount);
    Int32 top = 0;
    WalkLevel(functions->GetFirst(root, userData), 0, top, rows);
    lastRowCount = rows.size();
    return rows;
  }

  // Appends obj, its siblings and their opened descendants. The running top is shared by reference
  // across levels, so a row after a subtree starts below its last child.
  void WalkLevel(void* obj, Int32 depth, Int32& top, std::vector<Row>& rows) {
    for (; obj; obj = functions->GetNext(root, userData, obj)) {
      // A height of at least 1 keeps the tops strictly rising, which the binary searches in InView
      // depend on.
      const Int32 height = std::max(1, functions->GetLineHeight(root, userData, obj, treeColumn, &area));
      rows.push_back({obj, depth, top, height});
      top += height;
      // Rows at depth 63 are still listed, but their children are not visited.
      if (depth + 1 >= kMaxDepth) continue;
      if (void* child = functions->GetDown(root, userData, obj); child && functions->IsOpened(root, userData, obj)) {
        WalkLevel(child, depth + 1, top, rows);
      }
    }
  }

  static Int32 TotalHeight(const std::vector<Row>& rows) {
    return rows.empty() ? 0 : rows.back().top + rows.back().height;
  }

  void ClampScroll(const std::vector<Row>& rows) {
    // Content 160 high in a window of 98 allows offsets 0 to 62. When the rows fit the window, the
    // upper bound is 0 and the tree returns to the top.
    scroll = std::clamp(scroll, 0, std::max(0, TotalHeight(rows) - WindowHeight()));
  }

  // Indices [first, last) of the rows that reach into the window.
  std::pair<size_t, size_t> InView(const std::vector<Row>& rows) const {
    const Int32 bottom = scroll + WindowHeight();
    auto first = std::partition_point(rows.begin(), rows.end(),
                                      [&](const Row& r) { return r.top + r.height <= scroll; });
    auto last = std::partition_point(first, rows.end(), [&](const Row& r) { return r.top < bottom; });
    return {static_cast<size_t>(first - rows.begin()), static_cast<size_t>(last - rows.begin())};
  }

  void Repaint() { area.Redraw(); }

  // Input reaches the tree only while its dialog takes input and its gadget is shown and enabled.
  bool TakesInput() const {
    GeDialog& dialog = self->GetDialog();
    if (DialogState::Of(dialog).Closed()) return false;
    const host::Gadget* gadget = host::FindGadget(dialog, self->GetId());
    return gadget && host::IsShown(*gadget) && gadget->rec.enabled;
  }

  // A press on obj's row (null: below the rows) at y (unscrolled tree pixels). The module's
  // MouseDown may close the dialog and so destroy this tree: nothing here is touched after a
  // callback unless the tree still lives.
  bool Press(void* obj, Int32 line, Int32 pressY, bool right) {
    if (!functions || !TakesInput()) {
      host::LogEvent("treeViewError", "input refused", self->GetId());
      return false;
    }
    // Copied to locals because MouseDown may free this object; the code after the callback reads
    // these copies, not the members.
    TreeViewCustomGui* tree = self;
    TreeViewFunctions* fns = functions;
    void* r = root;
    void* data = userData;
    const Int32 column = treeColumn;
    const Int32 id = tree->GetId();
    host::LogEvent("treeClick", (right ? "right " : "left ") + std::to_string(line), id);
    MouseInfo info;
    info.x = kTextInset;
    info.y = pressY;
    info.line = line;
    bool handled = false;
    try {
      handled = fns->MouseDown(r, data, obj, column, &info, right);
      // Select is the fallback for a press the module did not handle. For a press below the rows
      // obj is null here too.
      if (!handled && IsLive(tree)) fns->Select(r, data, obj, SELECTION_NEW);
    } catch (...) {
      host::LogEvent("fatal", "exception escaped a tree-view callback", id);
    }
    if (IsLive(tree)) Repaint();
    // True means the press was delivered, not that the module handled it; an exception from a
    // callback is logged and still ends here.
    return true;
  }

  static BaseCustomGui* Make(GeDialog& dialog, Int32 id, const BaseContainer& settings) {
    return new TreeViewCustomGui(dialog, id, settings);
  }
};

namespace {
// The host's custom gadget maker for CUSTOMGUI_TREEVIEW, known from start-up on.
const bool registered = (host::SetCustomGadgetMaker(CUSTOMGUI_TREEVIEW, &TreeViewState::Make), true);
}  // namespace

// Paints background, frame and then rows, so that later calls cover earlier ones. Without a
// callback table the walk is empty and the row loop, which uses the table, does not run.
void TreeDrawArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  TreeViewState& t = tree_;
  const Int32 w = GetWidth(), h = GetHeight();
  const Int32 inset = t.Inset();
  OffScreenOn();
  DrawSetPen(COLOR_BG_EDIT);
  DrawRectangle(0, 0, w - 1, h - 1);
  if (t.frame) {
    Int32 r1 = 0, g1 = 0, b1 = 0, r2 = 0, g2 = 0, b2 = 0;
    GetColorRGB(COLOR_BG_EDIT, r1, g1, b1);
    GetColorRGB(COLOR_TEXT, r2, g2, b2);
    // The frame colour is halfway between background and text: dividing the sum of two 0 to 255
    // channels by 510 averages them and scales to 0 to 1. Channels 40 and 200 give 240 / 510,
    // which is 120 again in the pen.
    DrawSetPen(Vector((r1 + r2) / 510.0, (g1 + g2) / 510.0, (b1 + b2) / 510.0));
    DrawLine(0, 0, w - 1, 0);
    DrawLine(0, h - 1, w - 1, h - 1);
    DrawLine(0, 0, 0, h - 1);
    DrawLine(w - 1, 0, w - 1, h - 1);
  }
  const std::vector<Row> rows = t.Walk();
  t.ClampScroll(rows);
  const auto [first, last] = t.InView(rows);
  // Keeps rows that are cut by the window's edge from painting over the frame.
  SetClippingRegion(inset, inset, w - 2 * inset, t.WindowHeight());
  DrawSetFont(FONT_DEFAULT);
  const Int32 fontHeight = DrawGetFontHeight();
  for (size_t i = first; i < last; ++i) {
    const Row& row = rows[i];
    const Int32 top = inset + row.top - t.scroll;
    const bool selected = t.functions->IsSelected(t.root, t.userData, row.obj);
    // Stripes go by the index in the whole list, so a row keeps its shade while scrolling.
    // Selection wins over the stripe.
    if (selected || (t.alternate && i % 2 == 1)) {
      DrawSetPen(selected ? COLOR_FOCUS : COLOR_BG);
      DrawRectangle(inset, top, w - 1 - inset, top + row.height - 1);
    }
    DrawSetTextCol(selected ? COLOR_TEXT_SELECTED : COLOR_TEXT, COLOR_TRANS);
    const String name = t.functions->GetName(t.root, t.userData, row.obj);
    // With a frame, a row at depth 2 has its text at 1 + 4 + 24 = 29. Vertically the text is
    // centred: a row of 20 with a font of 16 leaves 2 pixels above.
    DrawText(name, inset + kTextInset + kIndentPerLevel * row.depth, top + (row.height - fontHeight) / 2);
  }
  ClearClippingRegion();
}

TreeViewCustomGui::TreeViewCustomGui(GeDialog& dialog, Int32 id, const BaseContainer& settings)
    : BaseCustomGui(dialog, id, settings), state_(std::make_unique<TreeViewState>()) {
  state_->self = this;
  state_->frame = settings.GetInt32(TREEVIEW_BORDER) != 0;
  state_->alternate = settings.GetBool(TREEVIEW_ALTERNATE_BG);
  TreeViewState::Live().push_back(this);
}

// Leaving the live list is what tells a running Press that its tree has gone.
TreeViewCustomGui::~TreeViewCustomGui() {
  auto& live = TreeViewState::Live();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Each entry of layout maps a column id to a column type. The id of the LV_TREE entry is kept and
// passed to the callbacks; a refused layout leaves the former id in place.
Bool TreeViewCustomGui::SetLayout(Int32 columns, const BaseContainer& layout) {
  Int32 treeColumn = -1;
  for (Int32 i = 0; i < layout.GetCount(); ++i) {
    if (layout.GetIndexData(i)->GetInt32() == LV_TREE) treeColumn = layout.GetIndexId(i);
  }
  if (columns != 1 || treeColumn < 0) {
    host::LogEvent("treeViewError", "SetLayout needs one tree column", GetId());
    return false;
  }
  state_->treeColumn = treeColumn;
  return true;
}

// The three pointers are stored, not owned: they must stay valid for as long as the tree may walk,
// draw or be clicked.
void TreeViewCustomGui::SetRoot(void* root, TreeViewFunctions* functions, void* userData) {
  state_->root = root;
  state_->functions = functions;
  state_->userData = userData;
  state_->scroll = 0;
  Refresh();
}

void TreeViewCustomGui::Refresh() {
  // Every reader walks the rows afresh and clamps the scroll offset, so a refresh only repaints.
  state_->Repaint();
}

Bool TreeViewCustomGui::MakeVisible(void* obj) {
  TreeViewState& t = *state_;
  const std::vector<Row> rows = t.Walk();
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.obj == obj; });
  if (!obj || it == rows.end()) return false;
  const Int32 window = t.WindowHeight();
  // Scrolls no further than needed. With a window of 98 and scroll 0, a row at 200 of height 16
  // ends at 216, so scroll becomes 118. The check of the top comes second so that a row taller
  // than the window shows its beginning.
  if (it->top + it->height > t.scroll + window) t.scroll = it->top + it->height - window;
  if (it->top < t.scroll) t.scroll = it->top;
  t.ClampScroll(rows);
  t.Repaint();
  return true;
}

void TreeViewCustomGui::Placed(Int32 x, Int32 y, Int32 w, Int32 h) {
  TreeViewState& t = *state_;
  t.x = x;
  t.y = y;
  t.w = std::max(0, w);
  t.h = std::max(0, h);
  // The area must have its new size before the repaint, since drawing takes width and height from
  // the area.
  cinema_test::UserAreas::SetSize(t.area, t.w, t.h);
  t.Repaint();
}

}  // namespace cinema

namespace cinema_test {

using cinema::Int32;
using cinema::TreeViewCustomGui;
using cinema::TreeViewState;

// Id 0 accepts any tree of the dialog; the one created first wins.
TreeViewCustomGui* TreeViews::Find(const cinema::GeDialog& dialog, Int32 id) {
  for (TreeViewCustomGui* tree : TreeViewState::Live()) {
    if (&tree->GetDialog() == &dialog && (id == 0 || tree->GetId() == id)) return tree;
  }
  return nullptr;
}

std::vector<TreeRow> TreeViews::VisibleRows(TreeViewCustomGui& tree) {
  TreeViewState& t = TreeViewState::Of(tree);
  std::vector<TreeRow> out;
  const auto rows = t.Walk();
  t.ClampScroll(rows);
  const auto [first, last] = t.InView(rows);
  for (size_t i = first; i < last; ++i) {
    TreeRow row;
    row.object = rows[i].obj;
    row.name = t.functions->GetName(t.root, t.userData, row.object).ToUtf8();
    row.selected = t.functions->IsSelected(t.root, t.userData, row.object);
    row.depth = rows[i].depth;
    row.index = static_cast<Int32>(i);
    // Converts from the unscrolled list to area coordinates, so the top of a partly scrolled-out
    // row can be negative.
    row.top = t.Inset() + rows[i].top - t.scroll;
    row.height = rows[i].height;
    out.push_back(std::move(row));
  }
  return out;
}

int TreeViews::RowCount(TreeViewCustomGui& tree) {
  return static_cast<int>(TreeViewState::Of(tree).Walk().size());
}

Int32 TreeViews::ScrollOffset(const TreeViewCustomGui& tree) {
  TreeViewState& t = TreeViewState::Of(tree);
  // The rows may have changed since the last read, so the stored offset is clamped first; this
  // updates the state even though tree is const.
  t.ClampScroll(t.Walk());
  return t.scroll;
}

// Row counts from the first row in view, not from the start of the list: with rows [1, 4) in view,
// row 2 hits index 3. The press lands at half the row's height.
bool TreeViews::ClickRow(TreeViewCustomGui& tree, Int32 row, bool right) {
  TreeViewState& t = TreeViewState::Of(tree);
  const auto rows = t.Walk();
  t.ClampScroll(rows);
  const auto [first, last] = t.InView(rows);
  if (row < 0 || static_cast<size_t>(row) >= last - first) {
    cinema::host::LogEvent("treeViewError", "no visible row " + std::to_string(row), tree.GetId());
    return false;
  }
  const auto& hit = rows[first + static_cast<size_t>(row)];
  return t.Press(hit.obj, static_cast<Int32>(first) + row, hit.top + hit.height / 2, right);
}

bool TreeViews::ClickBelowRows(TreeViewCustomGui& tree, bool right) {
  TreeViewState& t = TreeViewState::Of(tree);
  const auto rows = t.Walk();
  t.ClampScroll(rows);
  const Int32 end = TreeViewState::TotalHeight(rows);
  // The press needs at least one free pixel under the last row. Three rows of 16 in a window of 98
  // end at 48, so the press goes to y 48 with line -1.
  if (end - t.scroll >= t.WindowHeight()) {
    cinema::host::LogEvent("treeViewError", "no room below the rows", tree.GetId());
    return false;
  }
  return t.Press(nullptr, -1, end, right);
}

cinema::GeUserArea& TreeViews::Area(TreeViewCustomGui& tree) { return TreeViewState::Of(tree).area; }
bool TreeViews::HasFrame(const TreeViewCustomGui& tree) { return TreeViewState::Of(tree).frame; }
bool TreeViews::AlternatesRows(const TreeViewCustomGui& tree) { return TreeViewState::Of(tree).alternate; }

}  // namespace cinema_test
