// Dialog layout: the layout calls build the gadget tree, and one rule (documented at GeDialog's
// layout calls in cinema/custom_gui.h) measures and places it. Relies on the font registry for the
// dialog font's metrics and on test control UserAreas for sizing and painting attached areas.
#include <algorithm>
#include <cstdint>

#include "gui/gadget_hosting.h"
#include "raster/font_registry.h"

namespace cinema {

namespace host {

namespace {

// Text width and font height are both measured with this one font, so a change here resizes every
// gadget that is measured by its text.
SizedFont DialogFont() {
  SizedFont font;
  font.face = FindFaceByName("DejaVu Sans", "Book");
  font.size = 13;
  return font;
}

// Pixels that Measure adds to a text's size, or whole widths for gadgets whose content does not
// set their width. They are minimums: a larger initial size given by the caller wins.
constexpr Int32 kCheckboxBox = 20;
constexpr Int32 kButtonFrame = 16;
constexpr Int32 kComboArrow = 24;
constexpr Int32 kComboMinWidth = 80;
constexpr Int32 kEditTextWidth = 80;
constexpr Int32 kEditNumberWidth = 70;
constexpr Int32 kEditArrowsWidth = 86;
constexpr Int32 kSliderWidth = 100;
constexpr Int32 kFieldPad = 6;
constexpr Int32 kTitlePad = 4;

// The frame of a group's border: left, top, right, bottom.
void FrameOf(const cinema_test::GadgetNode& g, Int32& l, Int32& t, Int32& r, Int32& b) {
  // A BORDER_GROUP_IN line comes on top of the border space: spaces of 4 become 5 on each side,
  // and a title raises the top by the font height plus kTitlePad instead of 1. Other border types
  // add nothing. Measure and Place both use this, so the size asked for matches the space taken.
  l = g.borderLeft;
  t = g.borderTop;
  r = g.borderRight;
  b = g.borderBottom;
  if (g.border == BORDER_GROUP_IN) {
    l += 1;
    r += 1;
    b += 1;
    t += (g.borderTitle && !g.title.empty()) ? DialogFontHeight() + kTitlePad : 1;
  }
}

// A hidden gadget takes no cell, so later ones move up. Cell numbers are indexes into this list,
// which is why Measure and Place both build their grid from it.
std::vector<Gadget*> ShownKids(Gadget& g) {
  std::vector<Gadget*> out;
  for (auto& kid : g.kids)
    if (!kid->rec.hidden) out.push_back(kid.get());
  return out;
}

// The grid of a group: for `n` cells, the column count and each cell's column and row.
struct Grid {
  Int32 cols = 1, rows = 0;
  bool columnMajor = false;
  // Column-major order divides by rows, which starts at 0, so it may be used only with a positive
  // row count. With 3 columns, cell 5 is at column 2, row 1; column-major with 3 rows, it is at
  // column 1, row 2.
  Int32 Col(Int32 i) const { return columnMajor ? i / rows : i % cols; }
  Int32 Row(Int32 i) const { return columnMajor ? i % rows : i / cols; }
};

// A positive column count wins over a row count, and with neither there is one column. Scroll
// groups and the dialog's root always stack their gadgets in one column.
Grid GridOf(const Gadget& g, Int32 n) {
  Grid grid;
  if (g.rec.kind == "scrollGroup" || g.rec.kind == "dialog") return Grid{1, std::max(n, 0), false};
  if (g.rec.cols > 0) {
    grid.cols = std::max<Int32>(1, std::min(g.rec.cols, n));  // only columns that hold a cell
    // Rounds up: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows. An empty group gets one column
    // and no rows.
    grid.rows = (n + grid.cols - 1) / grid.cols;
  } else if (g.rec.rows > 0) {
    // The row count is kept as asked, even if some rows stay empty, and columns are added as
    // needed: 5 cells in 2 rows give (5 + 1) / 2 = 3 columns, filled downwards.
    grid.rows = g.rec.rows;
    grid.cols = std::max<Int32>(1, (n + grid.rows - 1) / grid.rows);
    grid.columnMajor = true;
  } else {
    grid.cols = 1;
    grid.rows = n;
  }
  return grid;
}

// The sizes and scale marks of a grid. colScale runs parallel to colW and rowScale to rowH, so
// Share can walk each pair with one index.
struct Tracks {
  std::vector<Int32> colW, rowH;
  std::vector<bool> colScale, rowScale;
};

// A track is as large as the largest minimum among its cells, and a single scaling gadget makes
// its whole column or row scale. The minimums must be up to date, so Measure has to run on the
// kids first.
Tracks TracksOf(Gadget& g, const std::vector<Gadget*>& kids, const Grid& grid) {
  Tracks t;
  t.colW.assign(grid.cols, 0);
  t.colScale.assign(grid.cols, false);
  t.rowH.assign(std::max<Int32>(grid.rows, 0), 0);
  t.rowScale.assign(t.rowH.size(), false);
  for (Int32 i = 0; i < static_cast<Int32>(kids.size()); ++i) {
    const auto& r = kids[i]->rec;
    const Int32 c = grid.Col(i), row = grid.Row(i);
    t.colW[c] = std::max(t.colW[c], r.minWidth);
    t.rowH[row] = std::max(t.rowH[row], r.minHeight);
    if (r.flags & BFH_SCALE) t.colScale[c] = true;
    if (r.flags & BFV_SCALE) t.rowScale[row] = true;
  }
  return t;
}

// Sizes, sums and positions are worked out in Int64 and saturate at the Int32 range: a gadget may
// ask for any Int32 size (a user area's minimum comes from the module), and a sum past the range must
// not wrap round to a small or negative size.
Int32 Saturate(Int64 v) { return static_cast<Int32>(std::clamp<Int64>(v, INT32_MIN, INT32_MAX)); }

// The space goes between tracks only: sizes 10, 20 and 30 with a space of 4 give 60 + 8 = 68.
// Without the test for an empty list, the count less one would be -1 and a space would be
// subtracted.
Int32 Sum(const std::vector<Int32>& v, Int32 space) {
  Int64 s = 0;
  for (Int32 x : v) s += x;
  if (!v.empty()) s += Int64{space} * (static_cast<Int64>(v.size()) - 1);
  return Saturate(s);
}

// Gives `extra` pixels equally to the tracks marked in `scale` (the remainder one pixel each from
// the first); nothing when no track scales.
void Share(std::vector<Int32>& sizes, const std::vector<bool>& scale, Int64 extra) {
  // Tracks are never shrunk. When room is short they keep their minimum sizes and may run past the
  // group's edge.
  if (extra <= 0) return;
  Int32 n = 0;
  for (bool s : scale) n += s ? 1 : 0;
  if (n == 0) return;
  // With 11 extra pixels and 3 scaling tracks each gets 3 and the rest is 2, so the first two of
  // them get 4.
  Int64 rest = extra % n;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (!scale[i]) continue;
    sizes[i] = Saturate(sizes[i] + extra / n + (rest > 0 ? 1 : 0));
    if (rest > 0) --rest;
  }
}

// Works from the leaves up and writes only the minimum sizes; rectangles are left to Place. Hidden
// kids are not measured and keep the minimum they had.
void Measure(Gadget& g) {
  auto& r = g.rec;
  Int32 w = 0, h = 0;
  const Int32 fieldH = DialogFontHeight() + kFieldPad;
  if (g.IsGroup()) {
    const std::vector<Gadget*> kids = ShownKids(g);
    // The kids come first because TracksOf reads the minimums that this call writes.
    for (Gadget* kid : kids) Measure(*kid);
    const Grid grid = GridOf(g, static_cast<Int32>(kids.size()));
    const Tracks t = TracksOf(g, kids, grid);
    Int32 l, top, right, bottom;
    FrameOf(r, l, top, right, bottom);
    w = Saturate(Int64{Sum(t.colW, r.spaceX)} + l + right);
    h = Saturate(Int64{Sum(t.rowH, r.spaceY)} + top + bottom);
    // A scroll group may be shorter than its content: with 400 pixels of rows and an initial
    // height of 120 it asks for 120. With no initial height it asks for the full content.
    if (r.kind == "scrollGroup" && r.initHeight > 0) h = 0;  // its given height is the minimum
  } else if (r.kind == "staticText") {
    w = DialogTextWidth(r.text);
    h = fieldH;
  } else if (r.kind == "checkbox") {
    w = DialogTextWidth(r.text) + kCheckboxBox;
    h = fieldH;
  } else if (r.kind == "button") {
    w = DialogTextWidth(r.text) + kButtonFrame;
    h = fieldH;
  } else if (r.kind == "comboBox") {
    // The widest item counts, not the chosen one, so the width does not change with the selection.
    // With no items the result is kComboMinWidth.
    for (const auto& item : r.items) w = std::max(w, DialogTextWidth(item.second));
    w = std::max(w + kComboArrow, kComboMinWidth);
    h = fieldH;
  } else if (r.kind == "editText") {
    w = kEditTextWidth;
    h = fieldH;
  } else if (r.kind == "editNumber") {
    w = kEditNumberWidth;
    h = fieldH;
  } else if (r.kind == "editNumberArrows") {
    w = kEditArrowsWidth;
    h = fieldH;
  } else if (r.kind == "slider") {
    w = kSliderWidth;
    h = fieldH;
  } else if (r.kind == "separator") {
    h = 1;
  } else if (r.kind == "userArea") {
    Int32 mw = 0, mh = 0;
    // With no area attached, or when GetMinSize fails, the size stays 0 and the initial size alone
    // decides.
    if (r.area && Guarded("GeUserArea::GetMinSize", r.id, [&] { return r.area->GetMinSize(mw, mh); })) {
      w = mw;
      h = mh;
    }
  } else if (r.kind == "customGui") {
    Int32 mw = 0, mh = 0;
    if (g.custom && Guarded("BaseCustomGui::GetMinSize", r.id, [&] { return g.custom->GetMinSize(mw, mh); })) {
      w = mw;
      h = mh;
    }
  }
  // The initial size is a lower limit, not a fixed size. The 0 keeps a negative answer from an
  // area or custom gadget out of the layout.
  r.minWidth = std::max({w, r.initWidth, 0});
  r.minHeight = std::max({h, r.initHeight, 0});
}

// Goes down the whole subtree, because Place does not enter hidden gadgets and their old
// rectangles would otherwise remain.
void ClearRects(Gadget& g) {
  g.rec.x = g.rec.y = g.rec.w = g.rec.h = 0;
  for (auto& kid : g.kids) ClearRects(*kid);
}

// Places one cell's gadget inside its cell by its alignment flags.
void Align(Int32 flags, Int32 cell, Int32 min, Int32 fit, Int32 lead, Int32 trail, Int32& pos, Int32& size) {
  // fit is both the mask and the value that means fill the cell, so it is compared first. In a
  // cell of 100 with a minimum of 40, fit gives position 0 and size 100, lead gives 0 and 40,
  // trail 60 and 40, and anything else is centred at 30 and 40.
  const Int32 a = flags & fit;
  size = std::min(min, cell);
  if (a == fit) size = cell, pos = 0;
  else if (a == lead) pos = 0;
  else if (a == trail) pos = cell - size;
  else pos = (cell - size) / 2;
}

// Works from the root down: sets this gadget's rectangle, then hands each shown kid a place in its
// cell. It relies on the minimums from Measure, so it must run after it.
void Place(Gadget& g, Int32 x, Int32 y, Int32 w, Int32 h) {
  auto& r = g.rec;
  r.x = x;
  r.y = y;
  // A rectangle ends inside the Int32 range, so x + w never overflows for those who read it.
  r.w = Saturate(std::clamp<Int64>(w, 0, INT32_MAX - std::max<Int64>(x, 0)));
  r.h = Saturate(std::clamp<Int64>(h, 0, INT32_MAX - std::max<Int64>(y, 0)));
  // The rectangle is final by now. Placed is called on every layout pass that reaches the gadget,
  // even when nothing has moved.
  if (g.custom) Guarded("BaseCustomGui::Placed", r.id, [&] {
      g.custom->Placed(r.x, r.y, r.w, r.h);
      return true;
    });
  if (!g.IsGroup()) return;
  for (auto& kid : g.kids)
    if (kid->rec.hidden) ClearRects(*kid);
  const std::vector<Gadget*> kids = ShownKids(g);
  const Grid grid = GridOf(g, static_cast<Int32>(kids.size()));
  // Worked out afresh here because Share enlarges the tracks below.
  Tracks t = TracksOf(g, kids, grid);
  Int32 l, top, right, bottom;
  FrameOf(r, l, top, right, bottom);
  // A group smaller than its own frame has an inner size of 0, not a negative one.
  const Int64 innerW = std::max<Int64>(0, Int64{r.w} - l - right);
  Int64 innerH = std::max<Int64>(0, Int64{r.h} - top - bottom);
  Int64 originY = Int64{y} + top;
  if (r.kind == "scrollGroup") {
    const Int64 content = Sum(t.rowH, r.spaceY);
    // Keeps the offset valid after the content or the view has changed: content of 300 in a view
    // of 100 allows 0 to 200, so an old offset of 250 becomes 200.
    r.scrollY = Saturate(std::clamp<Int64>(r.scrollY, 0, std::max<Int64>(0, content - innerH)));
    // Rows share out spare height only when the content is shorter than the view. Longer content
    // keeps its own height and scrolls.
    innerH = std::max(innerH, content);
    // Scrolling moves the rows themselves, so a kid's y is its scrolled position and may lie above
    // the top of the group.
    originY -= r.scrollY;
  }
  // Only what is left beyond the minimums is shared: an inner width of 200 with columns of 60 and
  // 80 and a space of 4 leaves 200 - 144 = 56 for the scaling columns.
  Share(t.colW, t.colScale, innerW - Sum(t.colW, r.spaceX));
  Share(t.rowH, t.rowScale, innerH - Sum(t.rowH, r.spaceY));
  std::vector<Int32> colX(t.colW.size()), rowY(t.rowH.size());
  // The running position stays in Int64 and is saturated only when stored, so a long row of huge
  // tracks piles up at the limit and does not wrap.
  Int64 at = Int64{x} + l;
  for (size_t c = 0; c < colX.size(); ++c) {
    colX[c] = Saturate(at);
    at += Int64{t.colW[c]} + r.spaceX;
  }
  at = originY;
  for (size_t row = 0; row < rowY.size(); ++row) {
    rowY[row] = Saturate(at);
    at += Int64{t.rowH[row]} + r.spaceY;
  }
  for (Int32 i = 0; i < static_cast<Int32>(kids.size()); ++i) {
    Gadget& kid = *kids[i];
    const Int32 c = grid.Col(i), row = grid.Row(i);
    Int32 px, pw, py, ph;
    Align(kid.rec.flags, t.colW[c], kid.rec.minWidth, BFH_FIT, BFH_LEFT, BFH_RIGHT, px, pw);
    Align(kid.rec.flags, t.rowH[row], kid.rec.minHeight, BFV_FIT, BFV_TOP, BFV_BOTTOM, py, ph);
    Place(kid, Saturate(Int64{colX[c]} + px), Saturate(Int64{rowY[row]} + py), pw, ph);
  }
}

// Hidden gadgets are included on purpose: Flush must detach their areas too, and Relayout sizes
// them to the cleared rectangle of 0 by 0.
void CollectAreaGadgets(Gadget& g, std::vector<Gadget*>& out) {
  if (g.rec.kind == "userArea" && g.rec.area) out.push_back(&g);
  for (auto& kid : g.kids) CollectAreaGadgets(*kid, out);
}

// Duplicate shown ids are a gadget-tree error (ids 0 and below may repeat).
bool IdShown(const Gadget& g, Int32 id) {
  // The root is skipped by its kind, so its own id never clashes. A hidden gadget still holds its
  // id while it is in the tree.
  if (g.rec.kind != "dialog" && g.rec.id == id) return true;
  for (const auto& kid : g.kids)
    if (IdShown(*kid, id)) return true;
  return false;
}

}  // namespace

Int32 DialogTextWidth(const std::string& utf8) { return TextWidthPx(DialogFont(), DecodeUtf8(utf8)); }
Int32 DialogFontHeight() { return TextHeightPx(DialogFont()); }

}  // namespace host

using host::Gadget;

// Searches depth first in the order the gadgets were added, so when an id of 0 or below repeats,
// the first one wins. The root itself is never returned.
host::Gadget* DialogState::Find(Int32 id) {
  std::vector<Gadget*> stack{&root};
  while (!stack.empty()) {
    Gadget* g = stack.back();
    stack.pop_back();
    if (g != &root && g->rec.id == id) return g;
    // Pushed in reverse so that the first kid is popped first.
    for (auto it = g->kids.rbegin(); it != g->kids.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

// The GeDialog calls below pass through here before they touch the tree. The thread is tested
// first, so a call from the wrong thread is logged as such and the dialog's state is not read.
bool DialogState::Allowed(const char* call, Int32 id) const {
  if (!GeIsMainThread()) {
    host::LogEvent("threadViolation", std::string("GeDialog::") + call + " off the main thread", id);
    return false;
  }
  if (Closed()) {
    host::LogEvent("dialogClosed", std::string("GeDialog::") + call, id);
    return false;
  }
  return true;
}

host::Gadget* DialogState::Add(const char* kind, Int32 id, Int32 flags, Int32 initw, Int32 inith) {
  if (id > 0 && host::IdShown(root, id)) {
    host::LogEvent("gadgetError", "two gadgets with one id", id);
    return nullptr;
  }
  // The innermost open group receives the gadget, or the root when no group is open.
  Gadget* parent = building.empty() ? &root : building.back();
  auto g = std::make_unique<Gadget>();
  g->rec.kind = kind;
  g->rec.id = id;
  g->rec.flags = flags;
  g->rec.initWidth = std::max(0, initw);
  g->rec.initHeight = std::max(0, inith);
  g->parent = parent;
  parent->kids.push_back(std::move(g));
  // The parent owns the gadget. This pointer stays valid while more kids are added, since only the
  // unique_ptrs move, and ends when the group is flushed.
  return parent->kids.back().get();
}

void DialogState::Flush(host::Gadget& group) {
  std::vector<Gadget*> areas;
  host::CollectAreaGadgets(group, areas);
  auto& hosting = host::Gadgets();
  // Areas are held by plain pointers and are not owned here, so they outlive their gadgets. Focus,
  // timer and dialog link are therefore undone before the gadgets are destroyed.
  for (Gadget* g : areas) {
    GeUserArea* area = g->rec.area;
    if (hosting.focused == area) hosting.focused = nullptr;
    area->SetTimer(0);  // no timer reaches a flushed gadget
    host::SetAreaDialog(*area, nullptr, -1);
    // The map is keyed by the area's address, so the entry must go along with the link.
    paintedRedraws.erase(area);
    g->rec.area = nullptr;
  }
  // Flushing the root destroys every gadget, so the stack of open groups is emptied as well; its
  // pointers would dangle.
  if (&group == &root) {
    root.kids.clear();
    building.clear();
    focusId = -1;
    return;
  }
  // Climbs from the focused gadget to see whether it is the group or lies inside it. This must
  // come before the kids are cleared, while Find can still reach the gadget.
  if (focusId >= 0) {
    for (Gadget* g = Find(focusId); g; g = g->parent)
      if (g == &group) {
        focusId = -1;
        break;
      }
  }
  // The group itself stays in the tree with its settings; only its contents go.
  group.kids.clear();
}

void DialogState::Relayout(bool paint) {
  host::Measure(root);
  if (window.open || inOpen) {
    // An open window only grows: content that needs 500 widens a window of 400 to 500, but later,
    // smaller content does not shrink it again.
    window.w = std::max(window.w, root.rec.minWidth);
    window.h = std::max(window.h, root.rec.minHeight);
  }
  // Without a window amWidth and amHeight take its place, again raised to the root's minimum, and
  // the stored window size is left alone.
  const Int32 w = window.open || inOpen ? window.w : std::max(amWidth, root.rec.minWidth);
  const Int32 h = window.open || inOpen ? window.h : std::max(amHeight, root.rec.minHeight);
  host::Place(root, 0, 0, w, h);
  std::vector<Gadget*> areas;
  host::CollectAreaGadgets(root, areas);
  for (Gadget* g : areas) {
    GeUserArea& area = *g->rec.area;
    // Set on each pass, because an area can move without changing its size.
    cinema_test::UserAreaHost::SetOrigin(area, window.x + g->rec.x, window.y + g->rec.y);
    if (inOpen) continue;  // Open sizes its areas after their InitValues
    // An area that keeps its size is neither resized nor painted again.
    if (area.GetWidth() == g->rec.w && area.GetHeight() == g->rec.h) continue;
    cinema_test::UserAreas::SetSize(area, g->rec.w, g->rec.h);
    // The redraw count is recorded only after a paint that succeeded, and painting needs both an
    // open window and a caller that asks for it.
    if (paint && window.open && cinema_test::UserAreas::Paint(area))
      paintedRedraws[&area] = cinema_test::UserAreas::RedrawRequests(area);
  }
}

Bool GeDialog::GroupBegin(Int32 id, Int32 flags, Int32 cols, Int32 rows, const String& title, Int32 groupFlags,
                          Int32 initw, Int32 inith) {
  if (!state_->Allowed("GroupBegin", id)) return false;
  Gadget* g = state_->Add("group", id, flags, initw, inith);
  if (!g) return false;
  // Negative counts become 0, which GridOf takes as not given.
  g->rec.cols = std::max(0, cols);
  g->rec.rows = std::max(0, rows);
  g->rec.title = title.ToUtf8();
  g->rec.groupFlags = groupFlags;
  // Pushed only after Add has put the group under its parent. From now until GroupEnd, new gadgets
  // land inside it.
  state_->building.push_back(g);
  return true;
}

Bool GeDialog::ScrollGroupBegin(Int32 id, Int32 flags, Int32 scrollFlags, Int32 initw, Int32 inith) {
  if (!state_->Allowed("ScrollGroupBegin", id)) return false;
  Gadget* g = state_->Add("scrollGroup", id, flags, initw, inith);
  if (!g) return false;
  // The gadgets are stacked in one column in any case. The scroll flags are kept in groupFlags,
  // the field that ordinary groups use for their own.
  g->rec.cols = 1;
  g->rec.groupFlags = scrollFlags;
  state_->building.push_back(g);
  return true;
}

Bool GeDialog::GroupEnd() {
  if (!state_->Allowed("GroupEnd", 0)) return false;
  // A GroupEnd with no open group changes nothing and returns false.
  if (state_->building.empty()) return false;
  state_->building.pop_back();
  return true;
}

namespace {

// Spacing and border calls act on the innermost open group, or on the root when they come outside
// any group.
cinema_test::GadgetNode& CurrentGroup(DialogState& ds) {
  return ds.building.empty() ? ds.root.rec : ds.building.back()->rec;
}

}  // namespace

Bool GeDialog::GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom) {
  if (!state_->Allowed("GroupBorderSpace", 0)) return false;
  // Marks that the dialog set the root's border space itself; this holds for zeros too.
  if (state_->building.empty()) state_->borderSet = true;
  auto& g = CurrentGroup(*state_);
  g.borderLeft = std::max(0, left);
  g.borderTop = std::max(0, top);
  g.borderRight = std::max(0, right);
  g.borderBottom = std::max(0, bottom);
  return true;
}

Bool GeDialog::GroupSpace(Int32 spacex, Int32 spacey) {
  if (!state_->Allowed("GroupSpace", 0)) return false;
  auto& g = CurrentGroup(*state_);
  g.spaceX = std::max(0, spacex);
  g.spaceY = std::max(0, spacey);
  return true;
}

Bool GeDialog::GroupBorder(Int32 borderType) {
  if (!state_->Allowed("GroupBorder", 0)) return false;
  auto& g = CurrentGroup(*state_);
  g.border = borderType;
  // Room for a title is reserved only if the group also has a title that is not empty.
  g.borderTitle = true;
  return true;
}

Bool GeDialog::GroupBorderNoTitle(Int32 borderType) {
  if (!state_->Allowed("GroupBorderNoTitle", 0)) return false;
  auto& g = CurrentGroup(*state_);
  g.border = borderType;
  g.borderTitle = false;
  return true;
}

Bool GeDialog::AddStaticText(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name, Int32 borderStyle) {
  if (!state_->Allowed("AddStaticText", id)) return false;
  Gadget* g = state_->Add("staticText", id, flags, initw, inith);
  if (!g) return false;
  g->rec.text = name.ToUtf8();
  g->rec.borderStyle = borderStyle;
  return true;
}

Bool GeDialog::AddComboBox(Int32 id, Int32 flags, Int32 initw, Int32 inith, Bool specialAlign, Bool allowFiltering) {
  if (!state_->Allowed("AddComboBox", id)) return false;
  Gadget* g = state_->Add("comboBox", id, flags, initw, inith);
  if (!g) return false;
  // Without this flag Type takes no characters for the combobox.
  g->rec.allowFiltering = allowFiltering;
  return true;
}

Bool GeDialog::AddChild(Int32 id, Int32 subId, const String& child) {
  if (!state_->Allowed("AddChild", id)) return false;
  // The combobox is found by id anywhere in the tree, so children can be added after its group has
  // ended.
  Gadget* g = state_->Find(id);
  if (!g || g->rec.kind != "comboBox") return false;
  g->rec.items.emplace_back(subId, child.ToUtf8());
  return true;
}

Bool GeDialog::FreeChildren(Int32 id) {
  if (!state_->Allowed("FreeChildren", id)) return false;
  Gadget* g = state_->Find(id);
  if (!g || g->rec.kind != "comboBox") return false;
  // Empties only the list; the gadget's value and filter stay as they are.
  g->rec.items.clear();
  return true;
}

Bool GeDialog::AddEditText(Int32 id, Int32 flags, Int32 initw, Int32 inith, Int32 editFlags) {
  if (!state_->Allowed("AddEditText", id)) return false;
  Gadget* g = state_->Add("editText", id, flags, initw, inith);
  if (!g) return false;
  g->rec.editFlags = editFlags;
  return true;
}

namespace {

// Shared by the three number gadgets. The kind is compared as text in Measure and IsNumber, so a
// new kind has to be added there as well.
Bool AddNumber(DialogState& ds, const char* kind, Int32 id, Int32 flags, Int32 initw, Int32 inith) {
  if (!ds.Allowed(kind, id)) return false;
  Gadget* g = ds.Add(kind, id, flags, initw, inith);
  if (!g) return false;
  // Wide but finite limits, so until a range is set ordinary values pass through the clamping
  // unchanged.
  g->rec.min = -1e300;
  g->rec.max = 1e300;
  g->rec.step = 1;
  return true;
}

}  // namespace

Bool GeDialog::AddEditNumber(Int32 id, Int32 flags, Int32 initw, Int32 inith) {
  return AddNumber(*state_, "editNumber", id, flags, initw, inith);
}

Bool GeDialog::AddEditNumberArrows(Int32 id, Int32 flags, Int32 initw, Int32 inith) {
  return AddNumber(*state_, "editNumberArrows", id, flags, initw, inith);
}

Bool GeDialog::AddSlider(Int32 id, Int32 flags, Int32 initw, Int32 inith) {
  return AddNumber(*state_, "slider", id, flags, initw, inith);
}

Bool GeDialog::AddCheckbox(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name) {
  if (!state_->Allowed("AddCheckbox", id)) return false;
  Gadget* g = state_->Add("checkbox", id, flags, initw, inith);
  if (!g) return false;
  g->rec.text = name.ToUtf8();
  return true;
}

Bool GeDialog::AddButton(Int32 id, Int32 flags, Int32 initw, Int32 inith, const String& name) {
  if (!state_->Allowed("AddButton", id)) return false;
  Gadget* g = state_->Add("button", id, flags, initw, inith);
  if (!g) return false;
  g->rec.text = name.ToUtf8();
  return true;
}

Bool GeDialog::AddSeparatorH(Int32 initw, Int32 flags) {
  if (!state_->Allowed("AddSeparatorH", 0)) return false;
  // Separators share the id 0, which Add lets repeat. The height of 0 asked for here becomes 1 in
  // Measure.
  return state_->Add("separator", 0, flags, initw, 0) != nullptr;
}

Bool GeDialog::AddUserArea(Int32 id, Int32 flags, Int32 initw, Int32 inith) {
  if (!state_->Allowed("AddUserArea", id)) return false;
  // Unlike Add, this refuses any id already in use, including 0 and below, and does so without a
  // gadgetError line.
  if (state_->Find(id) || host::FaultHit("GeDialog.AddUserArea")) return false;
  return state_->Add("userArea", id, flags, initw, inith) != nullptr;
}

Bool GeDialog::AttachUserArea(GeUserArea& area, Int32 id, Int32 userAreaFlags) {
  if (!state_->Allowed("AttachUserArea", id)) return false;
  Gadget* g = state_->Find(id);
  // The first condition that fails names the fault, and the gadget is read only after the null
  // test. Together they keep one area to one gadget and one gadget to one area.
  const char* fault = nullptr;
  if (!g || g->rec.kind != "userArea") fault = "no user-area gadget with this id";
  else if (g->rec.area) fault = "the gadget already has an area";
  else if (area.GetDialog() == this) fault = "the area is attached to another gadget of this dialog";
  else if (area.GetDialog()) fault = "the area is attached to another dialog";
  if (fault) {
    host::LogEvent("gadgetError", fault, id);
    return false;
  }
  g->rec.area = &area;
  g->rec.userAreaFlags = userAreaFlags;
  // The link is made before Init, so the area can already reach its dialog from there. The result
  // of Init does not change what this call returns.
  host::SetAreaDialog(area, this, id);
  host::Guarded("GeUserArea::Init", id, [&] { return area.Init(); });
  return true;
}

BaseCustomGui* GeDialog::AddCustomGui(Int32 id, Int32 pluginId, const String& name, Int32 flags, Int32 minw,
                                      Int32 minh, const BaseContainer& settings) {
  if (!state_->Allowed("AddCustomGui", id)) return nullptr;
  // Looked up before Add, so an unknown plugin id leaves no gadget behind.
  const host::CustomGadgetMaker maker = host::GetCustomGadgetMaker(pluginId);
  if (!maker) {
    host::LogEvent("gadgetError", "unknown custom gadget " + std::to_string(pluginId), id);
    return nullptr;
  }
  Gadget* g = state_->Add("customGui", id, flags, minw, minh);
  if (!g) return nullptr;
  g->rec.customGuiId = pluginId;
  g->rec.text = name.ToUtf8();
  BaseCustomGui* made = nullptr;
  host::Guarded("custom gadget maker", id, [&] { return (made = maker(*this, id, settings)) != nullptr; });
  // The gadget owns the made object and destroys it when it goes, so callers must not delete the
  // returned pointer. rec.custom is a plain copy of that pointer.
  g->custom.reset(made);
  g->rec.custom = made;
  return made;
}

BaseCustomGui* GeDialog::FindCustomGui(Int32 id, Int32 pluginId) {
  if (!state_->Allowed("FindCustomGui", id)) return nullptr;
  Gadget* g = state_->Find(id);
  // The plugin id must match as well, so a caller does not get a custom gadget of another type
  // under the same id.
  return g && g->rec.customGuiId == pluginId ? g->custom.get() : nullptr;
}

Bool GeDialog::LayoutFlushGroup(Int32 id) {
  if (!state_->Allowed("LayoutFlushGroup", id)) return false;
  Gadget* g = state_->Find(id);
  if (!g || !g->IsGroup()) return false;
  state_->Flush(*g);
  // Drops all groups that were open, since the flush may have destroyed some of them, and reopens
  // this one alone. Gadgets added next refill it until GroupEnd or LayoutChanged.
  state_->building.clear();
  state_->building.push_back(g);
  return true;
}

Bool GeDialog::LayoutChanged(Int32 id) {
  if (!state_->Allowed("LayoutChanged", id)) return false;
  host::LogEvent("layoutChanged", "", id);
  // Ends the refilling that LayoutFlushGroup began. The id is used only for the log lines: the
  // whole dialog is laid out again, not just that group.
  state_->building.clear();
  if (state_->window.open) state_->Relayout(true);  // a window-less dialog is sized by its host
  return true;
}

BaseCustomGui::BaseCustomGui(GeDialog& dialog, Int32 id, const BaseContainer& settings)
    : dialog_(&dialog), id_(id), settings_(settings) {}

BaseCustomGui::~BaseCustomGui() = default;

}  // namespace cinema
