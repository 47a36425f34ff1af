// Mouse and keyboard handling of the manager list (ManagerListArea): what a press on each cell
// does, the row drag onto a group, painting a toggle over rows, the size, banking and target drags
// and the inline rename. Every gesture becomes ManagerAction posts to the dialog, which rebuilds
// the rows at once (SetRows), so a gesture reads the rows again after each post. The arithmetic
// is in manager_drag_math.h.
#include <algorithm>
#include <cmath>

#include "ui/gadgets/gadget_numbers.h"
#include "ui/manager/manager_actions.h"
#include "ui/manager/manager_dialog.h"
#include "ui/manager/manager_drag_math.h"
#include "ui/manager/manager_list_area.h"
#include "ui/kit/pointer_poll.h"

namespace cinema {

namespace {

// Turns presses and keys into ManagerAction posts. InputEvent serves an open rename first, then
// picks a gesture from the hit region of the last draw; a gesture runs its own polling loop until
// the button is released. A post can replace the rows, so references into them must not outlive
// it, and row numbers are checked again before use. Rename and row-drag state lives in the area
// because the drawing code shows it while the loop runs.
constexpr Int32 kQualifierShiftBit = 1;

Bool ValidRow(const std::vector<ManagerRow>& rows, Int32 row) {
  return row >= 0 && row < static_cast<Int32>(rows.size());
}

// The value painting compares for a column (4 to 7): 0 or 1, or -1 where the row has none.
Int32 CellValue(const std::vector<ManagerRow>& rows, Int32 row, Int32 action) {
  if (!ValidRow(rows, row)) return -1;
  const ManagerRow& r = rows[row];
  if (r.kind == ManagerRowKind::GroupHeader) {
    // A mixed group counts as 0, like one that is off. Groups have no lock or solo value, so
    // painting those columns passes over headers.
    if (action == 4) return r.activeState == GroupTriState::All ? 1 : 0;
    if (action == 5) return r.lampState == GroupTriState::All ? 1 : 0;
    return -1;
  }
  switch (action) {
    case 4: return r.state.active ? 1 : 0;
    case 5: return r.state.lampOn ? 1 : 0;
    case 6: return r.state.locked ? 1 : 0;
    case 7: return r.state.solo ? 1 : 0;
    default: return -1;
  }
}

// The caller owns the result. It is null when the row's object can no longer be resolved or the
// link cannot be allocated.
BaseLink* NewLinkTo(const ManagerRow& row) {
  BaseObject* object = ResolveManagerLink(row.projector, nullptr);
  if (!object) return nullptr;
  BaseLink* link = BaseLink::Alloc();
  if (link) link->SetLink(object);
  return link;
}

}  // namespace

// Drops the text without posting anything, so on Esc the edit is simply lost.
void EndInlineRename(ManagerListArea& area) {
  area.editor.active = false;
  area.editor.text.clear();
  area.editor.caret = 0;
  area.editor.anchor = 0;
  area.editedRow = -1;
  BaseLink::Free(area.editedProjector);
  area.editedGroupName.clear();
  area.Redraw();
}

// One auto-scroll step for a pointer at y; true when the offset changed.
static Bool AutoScrollStep(ManagerListArea& area, Int32 y) {
  const Int32 delta = AutoScrollDelta(y, area.projectorRowHeight, area.columnHeaderHeight, area.GetHeight());
  if (delta == 0) return false;
  const Int32 before = area.scrollY;
  area.scrollY += delta;
  area.ClampScroll();
  // Compared after clamping: at either end of the list the step is cancelled and the callers must
  // not redraw as if it had scrolled.
  return area.scrollY != before;
}

// The row whose band contains y (rows start at the column header less the scroll), or -1.
static Int32 RowUnder(const ManagerListArea& area, Int32 y) {
  // Builds the same bands that DrawMsg lays out, including the rows that are out of view.
  std::vector<int32_t> heights;
  heights.reserve(area.rows.size());
  for (const ManagerRow& r : area.rows)
    heights.push_back(r.kind == ManagerRowKind::GroupHeader ? area.groupRowHeight : area.projectorRowHeight);
  return RowAtY(heights, area.columnHeaderHeight - area.scrollY, y);
}

Bool ManagerListArea::InputEvent(const BaseContainer& msg) {
  qualifier = msg.GetInt32(BFM_INPUT_QUALIFIER);
  const Int32 device = msg.GetInt32(BFM_INPUT_DEVICE);
  const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);

  if (device == BFM_INPUT_KEYBOARD) {
    // Without an open rename, keys are reported as not handled and stay available to the host.
    if (!editor.active) return false;
    if (channel == KEY_ESC) {
      EndInlineRename(*this);
      return true;
    }
    if (channel == KEY_ENTER) {
      PostAction(static_cast<Int32>(ManagerAction::CommitRename), editedRow, 0, false, false, 0);
      return true;
    }
    const std::string text = msg.GetString(BFM_INPUT_ASC).ToUtf8();
    if (!editor.HandleKey(channel, static_cast<uint32_t>(qualifier), text)) return false;
    // Restarts the blink phase with the caret shown, so it does not vanish right after a key.
    caretVisible = true;
    lastBlink = static_cast<Int64>(GeGetMilliSeconds());
    Redraw();
    return true;
  }

  const Bool leftClick = device == BFM_INPUT_MOUSE && channel == BFM_INPUT_MOUSELEFT;
  if (!leftClick) return PanelListArea::InputEvent(msg);

  const Float fx = msg.GetFloat(BFM_INPUT_X);
  const Float fy = msg.GetFloat(BFM_INPUT_Y);
  Int32 x = ToPixel(fx);
  Int32 y = ToPixel(fy);
  Global2Local(&x, &y);

  // While a rename is open a left press is used up here: inside the box it places the caret,
  // elsewhere it commits. It does not also act on the cell beneath.
  if (editor.active) {
    if (x >= boxX && x < boxX + boxW && y >= boxY && y < boxY + boxH) {
      PlaceCaret(x);
    } else {
      PostAction(static_cast<Int32>(ManagerAction::CommitRename), editedRow, 0, false, false, 0);
    }
    return true;
  }

  const HitRegion* hit = FindHitRegion(hitRegions, x, y);
  if (!hit) return PanelListArea::InputEvent(msg);
  // Copied because the gestures redraw, and DrawMsg clears the vector that hit points into.
  const HitRegion region = *hit;
  const Bool doubleClick = msg.GetBool(BFM_INPUT_DOUBLECLICK);
  const Int32 row = region.value;
  // The numbers are the ManagerAction values stored in the regions; 4 to 7 are the paintable
  // toggles active, lamp, lock and solo, matching CellValue.
  switch (region.action) {
    case 3:
      // A single press on a projector may become a drag, so its selection waits until DragRows
      // sees the release. Double-clicks and group headers go to the base class.
      if (!doubleClick && ValidRow(rows, row) && rows[row].kind == ManagerRowKind::Projector) {
        DragRows(x, y, row);
        return true;
      }
      return PanelListArea::InputEvent(msg);
    case 4: case 5: case 6: case 7:
      if (!ValidRow(rows, row)) return PanelListArea::InputEvent(msg);
      PaintToggles(region.action, row);
      return true;
    case 9:
      DragTarget(x, y, row);
      return true;
    case 11:
      DragValue(x, y, 11, row);
      return true;
    case 12:
      if (doubleClick) {
        PostAction(static_cast<Int32>(ManagerAction::ResetBanking), row, 0, false, false, 0);
      } else {
        DragValue(x, y, 12, row);
      }
      return true;
    default:
      return PanelListArea::InputEvent(msg);
  }
}

void ManagerListArea::EmptyClick(Int32, Int32, Bool rightButton) {
  if (rightButton) return;
  // Row -1 means that no row was hit.
  PostAction(static_cast<Int32>(ManagerAction::SelectRow), -1, 0, false, false, 0);
}

void ManagerListArea::BeginRename(Int32 row) {
  if (!ValidRow(rows, row)) return;
  const ManagerRow& r = rows[row];
  BaseLink::Free(editedProjector);
  editedRow = row;
  editedGroupName.clear();
  if (r.kind == ManagerRowKind::Projector) {
    // A projector is remembered by link and a group by name, since the row number alone loses its
    // meaning when the list is rebuilt.
    editedProjector = NewLinkTo(r);
  } else {
    editedGroupName = r.label;
  }
  editor.text = r.label;
  // Anchor at the start and caret at the end select the whole name, so the first key typed
  // replaces it.
  editor.anchor = 0;
  editor.caret = static_cast<int32_t>(editor.text.size());
  editor.active = true;
  caretVisible = true;
  lastBlink = static_cast<Int64>(GeGetMilliSeconds());
  Redraw();
}

void ManagerListArea::PlaceCaret(Int32 px) {
  std::vector<int32_t> xs, offsets;
  for (const CharStop& stop : charStops) {
    xs.push_back(stop.x);
    offsets.push_back(stop.offset);
  }
  const int32_t length = static_cast<int32_t>(editor.text.size());
  editor.caret = std::clamp(NearestCharStop(xs, offsets, px), 0, length);
  // Shift keeps the old anchor and so extends the selection. In the loop below only the caret
  // moves, which makes dragging select from the press.
  if (!(qualifier & kQualifierShiftBit)) editor.anchor = editor.caret;
  caretVisible = true;
  Redraw();

  Int32 x = 0, y = 0;
  Bool down = false;
  while (PollPointer(*this, x, y, down) && down) {
    const int32_t pos = std::clamp(NearestCharStop(xs, offsets, x), 0, length);
    if (pos == editor.caret) {
      GeSleep(1);
      continue;
    }
    editor.caret = pos;
    Redraw();
  }
}

void ManagerListArea::DragRows(Int32 x0, Int32 y0, Int32 row) {
  if (!ValidRow(rows, row)) return;
  draggedRow = row;
  BaseLink::Free(draggedProjector);
  draggedProjector = NewLinkTo(rows[row]);
  cancelled = started = overTarget = false;
  targetRow = -1;
  targetName.clear();

  Int32 lastX = x0, lastY = y0, lastScroll = scrollY;
  Bool first = true;
  Int32 x = 0, y = 0;
  Bool down = false;
  // The loop itself never sets cancelled; it is read on each pass so that code running outside the
  // loop can end the drag.
  while (!cancelled && PollPointer(*this, x, y, down) && down) {
    if (!started) {
      // Until the pointer has travelled far enough the press still counts as a click, and no badge
      // is shown.
      if (!RowDragStarted(x - x0, y - y0)) {
        GeSleep(1);
        continue;
      }
      started = true;
    }
    // Scrolling needs the pointer within the area's width; moving out sideways stops it.
    const Bool scrolled = (x >= 0 && x < GetWidth()) && AutoScrollStep(*this, y);
    if (first || scrolled || x != lastX || y != lastY || scrollY != lastScroll) {
      first = false;
      lastX = x;
      lastY = y;
      lastScroll = scrollY;
      pointerX = x;
      pointerY = y;
      FindDropTarget(x, y);
      Redraw();
      // The longer pause sets the speed of auto-scrolling, which goes on while the pointer rests
      // near an edge.
      GeSleep(scrolled ? 15 : 1);
    } else {
      GeSleep(1);
    }
  }

  // The outcome is copied and the drag state cleared before posting, because the post can rebuild
  // and redraw the list, which would still show the badge. The row comes from draggedRow and not
  // from the argument, as SetRows may have moved it.
  const Bool wasStarted = started;
  const Bool wasOver = overTarget;
  const Bool wasCancelled = cancelled;
  const Int32 dragged = draggedRow;
  const Int32 target = targetRow;
  draggedRow = -1;
  BaseLink::Free(draggedProjector);
  cancelled = started = overTarget = false;
  targetRow = -1;
  targetName.clear();

  if (wasCancelled) {
    Redraw();
  } else if (!wasStarted) {
    // The drag never began, so the press is delivered as a plain selection.
    PostAction(static_cast<Int32>(ManagerAction::SelectRow), dragged, 0, false, false, 0);
  } else if (wasOver) {
    PostAction(static_cast<Int32>(ManagerAction::DropIntoGroup), dragged, target, false, false, 0);
  } else {
    Redraw();
  }
}

void ManagerListArea::FindDropTarget(Int32 x, Int32 y) {
  overTarget = false;
  targetRow = -1;
  targetName.clear();
  // The target was reset above, so leaving the area or entering the column header removes the
  // highlight.
  if (!ValidRow(rows, draggedRow) || x < 0 || x >= GetWidth() || y < columnHeaderHeight || y >= GetHeight()) return;
  std::vector<DropRow> view;
  view.reserve(rows.size());
  for (const ManagerRow& r : rows) {
    const Bool header = r.kind == ManagerRowKind::GroupHeader;
    // A header contributes its own label and a projector its group's name, so a member row can
    // also lead to its group.
    view.push_back(DropRow{header, !header && r.selected, header ? r.label : r.state.group});
  }
  const DropTarget target = FindDropTargetFor(view, draggedRow, RowUnder(*this, y));
  overTarget = target.over;
  targetRow = target.row;
  targetName = target.name;
}

void ManagerListArea::PaintToggles(Int32 action, Int32 row) {
  // Read before PaintBegin so that the value after it shows whether the press changed the cell. If
  // it did not, the loop scrolls but paints nothing.
  const Int32 before = CellValue(rows, row, action);
  PostAction(static_cast<Int32>(ManagerAction::PaintBegin), row, action, false, false, 0);
  if (!ValidRow(rows, row)) return;
  const Int32 a = CellValue(rows, row, action);

  Bool painted = false;
  Int32 current = row;
  Int32 x = 0, y = 0;
  Bool down = false;
  while (PollPointer(*this, x, y, down) && down) {
    const Bool scrolled = AutoScrollStep(*this, y);
    // A pointer above or below the list counts as being on the first or last visible line, so
    // painting continues while it auto-scrolls. The inner max keeps the clamp's bounds in order in
    // a very low view.
    const Int32 limitedY = std::clamp(y, columnHeaderHeight, std::max(columnHeaderHeight, GetHeight() - 1));
    const Int32 w = RowUnder(*this, limitedY);
    if (w != current && a != before && a >= 0 && w >= 0) {
      // A fast pointer can skip rows between two polls; these are visited too. Rows without a
      // value or already at the painted one get no post.
      for (const int32_t idx : PaintStepRows(current, w)) {
        const Int32 value = CellValue(rows, idx, action);
        if (value < 0 || value == a) continue;
        PostAction(static_cast<Int32>(ManagerAction::PaintSet), idx, action, false, false, a);
        painted = true;
      }
      current = w;
      Redraw();
      GeSleep(scrolled ? 15 : 1);
      continue;
    }
    if (scrolled) {
      Redraw();
      GeSleep(15);
    } else {
      GeSleep(1);
    }
  }
  if (painted) PostAction(static_cast<Int32>(ManagerAction::PaintEnd), row, 0, false, false, 0);
}

void ManagerListArea::DragValue(Int32 x0, Int32 y0, Int32 action, Int32 row) {
  if (!ValidRow(rows, row)) return;
  const ManagerRow& r = rows[row];
  // Copied now because r refers into rows and must not be used after the first post.
  const Float start = action == 11 ? r.state.imageWidth : r.state.banking;
  PostAction(static_cast<Int32>(ManagerAction::ValueDragBegin), row, action, false, false, 0);

  MouseDragStart(BFM_INPUT_MOUSELEFT, x0, y0, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
  Float sum = 0;
  Float dx = 0, dy = 0;
  Bool posted = false;
  while (MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT_CONTINUE) {
    // The travel is totalled and applied to the starting value, so rounding errors of single steps
    // do not add up. Once something was posted, returning to 0 posts again and brings the value
    // back.
    sum -= dx;
    // No post before the pointer has travelled: a press alone must not round the value.
    if (sum == 0 && !posted) continue;
    posted = true;
    if (action == 11) {
      PostAction(static_cast<Int32>(ManagerAction::SetSize), row, DragSizeValue(start, sum), false, false, 0);
    } else {
      PostAction(static_cast<Int32>(ManagerAction::SetBanking), row, DragBankingValue(start, sum), false, false, 0);
    }
  }
  MouseDragEnd();
  // Sent even when nothing moved, so it always pairs with ValueDragBegin.
  PostAction(static_cast<Int32>(ManagerAction::ValueDragEnd), row, 0, false, false, 0);
}

void ManagerListArea::DragTarget(Int32 x0, Int32 y0, Int32 row) {
  if (!ValidRow(rows, row)) return;
  PostAction(static_cast<Int32>(ManagerAction::TargetDragBegin), row, 0, false, false, 0);
  MouseDragStart(BFM_INPUT_MOUSELEFT, x0, y0, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
  Float sumX = 0, sumY = 0;
  Float dx = 0, dy = 0;
  Bool moved = false;
  while (MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT_CONTINUE) {
    sumX -= dx;
    sumY -= dy;
    // The threshold applies once; after it is passed, positions close to the start are sent as
    // well.
    if (!moved && !TargetDragMoved(sumX, sumY)) continue;
    moved = true;
    // Sends the rounded total and not the single step: three steps of 0.4 arrive as 1, while
    // rounding each would give 0.
    PostAction(static_cast<Int32>(ManagerAction::TargetDragMove), row, RoundHalfAwayFromZero(sumX), false, false,
               RoundHalfAwayFromZero(sumY));
  }
  MouseDragEnd();
  // The 1 or 0 tells the dialog whether this was a drag or only a click on the cell.
  PostAction(static_cast<Int32>(ManagerAction::TargetDragEnd), row, moved ? 1 : 0, false, false, 0);
}

}  // namespace cinema
