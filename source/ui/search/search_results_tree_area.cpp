// The results tree of the search dialog: the column layout, the header with sort arrows, group and
// model rows (only those below the header that show), pin dots, the sticky pin and name columns,
// and the column-boundary drag with its cursor. Positions are summed in 64 bits and limited before
// they reach a drawing call, so thousands of rows or huge stored widths stay well defined.
#include <algorithm>
#include <cmath>
#include <string>

#include "cinema/gui_input.h"
#include "ui/search/search_panels.h"

namespace cinema {

namespace {

using vellum_core::ResultColumn;
using vellum_core::ResultRowKind;
using vellum_core::ResultTreeRow;

// The host's horizontal-arrow cursor, shown over a column boundary.
constexpr Int32 kColumnResizeCursor = 16;
// Reach in pixels on either side of a divider, both ends included, so a divider at 265 answers to
// a pointer from 261 to 269.
constexpr Int32 kBoundarySlack = 4;
// Value of draggedColumn while no drag runs. Being negative it equals no column index, so
// LayoutColumns uses the stored or measured widths.
constexpr Int32 kNoDrag = -99;

Int32 FontHeightOf(GeUserArea& area, Int32 fontId) {
  area.DrawSetFont(fontId);
  return area.DrawGetFontHeight();
}

// DrawMsg calls this both to sum the content height and to place the rows, which keeps the scroll
// range and the painted rows in step. With fh4 16 and fh7 13, a model row is 33 high, a top group
// 29 and a deeper group 24.
Int32 RowHeight(const ResultTreeRow& row, Int32 fh4, Int32 fh7) {
  if (row.kind == ResultRowKind::Model) return fh4 + 17;
  return row.level == 0 ? fh4 + 13 : fh7 + 11;
}

}  // namespace

Bool ResultsTreeArea::GetMinSize(Int32& w, Int32& h) {
  w = 320;
  h = 220;
  return true;
}

// Marks the one title whose id is sortId. The name column is not in columns; DrawColumnHeader
// passes it here as id 0.
std::string ResultsTreeArea::ColumnTitle(const std::string& label, Int32 id) const {
  if (id != sortId) return label;
  return label + (sortAscending ? " \u2191" : " \u2193");
}

// Gives unscrolled positions; the callers apply scrollX themselves. It also sets stickyEnd, where
// the fixed pin and name part ends, so DrawMsg has to call it before it paints the header or the
// rows.
ResultsTreeLayout ResultsTreeArea::LayoutColumns() {
  const Int32 dw = DigitWidth();
  ResultsTreeLayout l;
  l.marginLeft = SearchSevenths(11, dw);
  l.pinWidth = SearchSevenths(22, dw);
  l.gap = SearchSevenths(10, dw);
  l.marginRight = SearchSevenths(14, dw);
  l.modelX = l.marginLeft + l.pinWidth + l.gap;

  // The measuring below switches fonts with DrawSetFont, which leaves currentFont alone, so the
  // area has to be put back on this font afterwards.
  const Int32 saved = currentFont;
  l.columnWidth.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const ResultColumn& column = columns[i];
    int64_t width = column.width;
    // A stored width below 1 means automatic: the larger of the padded title and the padded widest
    // sample. With a digit of 7, a title of 60 + 16 and a sample of 70 + 8 give 78.
    if (width < 1) {
      DrawSetFont(FONT_SMALL);
      const int64_t byLabel = int64_t{MeasureTextWidth(*this, column.label)} + SearchSevenths(16, dw);
      DrawSetFont(column.numeric ? FONT_BIG_BOLD : FONT_LIST);
      const int64_t byWidest = int64_t{MeasureTextWidth(*this, column.widest)} + SearchSevenths(8, dw);
      width = std::max(byLabel, byWidest);
    }
    if (draggedColumn == static_cast<int64_t>(i)) width = draggedWidth;
    l.columnWidth.push_back(ClampPixels(width));
  }
  DrawSetFont(FONT_BIG_BOLD);
  // Measured in bold because DrawModelRow draws a selected name in that font; in a lighter font
  // the result could be too narrow for it.
  const int64_t wanted = int64_t{extraWidth} + MeasureTextWidth(*this, longestName) + SearchSevenths(18, dw);
  DrawSetFont(saved);
  // Keeps the name column between 90 and 300 sevenths. With a digit of 7, a wanted 350 becomes 300
  // and a wanted 60 becomes 90.
  l.modelWidth = ClampPixels(std::max<int64_t>(SearchSevenths(90, dw), std::min<int64_t>(SearchSevenths(300, dw), wanted)));

  int64_t x = int64_t{l.modelX} + l.modelWidth + l.gap;
  // Follows the right edge of the last column, so the content ends with marginRight and not with
  // one more gap. Without columns it stays at the end of the name column.
  int64_t right = int64_t{l.modelX} + l.modelWidth;
  l.columnX.reserve(columns.size());
  for (const Int32 width : l.columnWidth) {
    l.columnX.push_back(ClampPixels(x));
    right = x + width;
    x = right + l.gap;
  }
  l.contentWidth = ClampPixels(right + l.marginRight);
  stickyEnd = l.modelX + l.modelWidth + l.gap;
  return l;
}

// Settles the geometry before painting: the row heights give contentHeight, which decides whether
// room is left for a scrollbar, and LayoutColumns gives contentWidth. InputEvent and BoundaryAt
// work with these fields until the next paint.
void ResultsTreeArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  PaintBackground();
  // Regions are built anew in each paint and searched from the last one back, so where two
  // overlap, the one added later takes the click.
  hitRegions.clear();
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  const Int32 fh4 = FontHeightOf(*this, FONT_LIST);
  const Int32 fh7 = FontHeightOf(*this, FONT_SMALL);
  DrawSetFont(currentFont);
  const Int32 dw = DigitWidth();

  headerHeight = fh7 + 13;
  minColumnWidth = SearchSevenths(40, dw);
  scrollbarInset = SearchSevenths(5, dw);
  trackTop = headerHeight;
  int64_t total = int64_t{headerHeight} + 6;
  for (const ResultTreeRow& row : rows) total += RowHeight(row, fh4, fh7);
  contentHeight = ClampPixels(total);
  ClampScroll();

  const Int32 listWidth = contentHeight > h ? w - (scrollbarInset + 12) : w;
  layout = LayoutColumns();
  contentWidth = layout.contentWidth;
  // The first clamp still had the content width of the paint before; this one applies the new
  // width before scrollX is used.
  ClampScroll();
  AddHitRegion(0, 0, listWidth, h, kActionTreeBackground, -1);

  if (rows.empty()) {
    DrawColumnHeader(w, -scrollX);
    DrawTextLeft(*this, layout.marginLeft, headerHeight + 12, "Nothing matches this search.", palette.mix88,
                 palette.background);
    DrawTextLeft(*this, layout.marginLeft, headerHeight + fh4 + 16, "Take a filter off above, or clear the field.",
                 palette.mix75, palette.background);
  } else {
    // With a header of 26, scrollY 50 and rows of 33, the first row spans -24 to 9 and is skipped.
    // The second spans 9 to 42 and is drawn, and the header then covers its top 17 pixels.
    int64_t y = int64_t{headerHeight} - scrollY;
    for (const ResultTreeRow& row : rows) {
      const Int32 rh = RowHeight(row, fh4, fh7);
      const int64_t bottom = y + rh;
      if (bottom >= headerHeight) {
        // Rows run downwards, so the first one past the lower edge ends the loop. With the test
        // above, this bounds y before it is cast to Int32.
        if (y > h) break;
        if (row.kind == ResultRowKind::Group) {
          DrawGroupRow(row, listWidth, static_cast<Int32>(y), rh);
        } else {
          DrawModelRow(row, listWidth, -scrollX, static_cast<Int32>(y), rh, fh4);
        }
      }
      y = bottom;
    }
    // Comes after the rows because it must cover the part of a row that has scrolled up beneath
    // it.
    DrawColumnHeader(w, -scrollX);
    DrawVerticalThumb();
    DrawHorizontalThumb();
    DrawGuideLine();
  }
  StrokeFrame(kFrameLeft | kFrameBottom | kFrameBottomLeft, 6, kAccentBlue);
}

// Paints in two layers: the titles that move with shift, then the fixed strip with the MODEL title
// over any that have slid under it.
void ResultsTreeArea::DrawColumnHeader(Int32 width, Int32 shift) {
  const Vector& fill = palette.backgroundDeep;
  DrawSetPen(fill);
  DrawRectangle(0, 0, width - 1, headerHeight - 1);
  SetFont(FONT_SMALL);
  const Int32 textY = (headerHeight - fontHeight) / 2;
  const size_t count = std::min({columns.size(), layout.columnX.size(), layout.columnWidth.size()});
  for (size_t i = 0; i < count; ++i) {
    const int64_t x = int64_t{layout.columnX[i]} + shift;
    if (x > width) continue;
    const int64_t right = x + layout.columnWidth[i];
    if (right < stickyEnd) continue;
    const std::string title = ColumnTitle(columns[i].label, columns[i].id);
    if (columns[i].numeric) {
      DrawTextRight(*this, static_cast<Int32>(right), textY, title, palette.mix88, fill);
    } else {
      DrawTextLeft(*this, static_cast<Int32>(x), textY, FitTextWithEllipsis(*this, title, layout.columnWidth[i]),
                   palette.mix88, fill);
    }
    AddHitRegion(static_cast<Int32>(x), 0, static_cast<Int32>(right), headerHeight, kActionSortByColumn,
                 columns[i].id);
    // The divider stands in the middle of the gap, at the x that BoundaryAt tests, so the line
    // seen is the one that can be dragged. With a header of 4 or less, its end would lie above its
    // start.
    const int64_t sx = right + layout.gap / 2;
    if (sx > stickyEnd && headerHeight > 4) {
      DrawSetPen(palette.mix13);
      DrawLine(static_cast<Int32>(sx), 2, static_cast<Int32>(sx), headerHeight - 3);
    }
  }

  DrawSetPen(fill);
  DrawRectangle(0, 0, stickyEnd - 1, headerHeight - 1);
  DrawTextLeft(*this, layout.modelX, textY, ColumnTitle("MODEL", 0), palette.mix88, fill);
  // Added after the column regions, so a column partly beneath the name title does not take its
  // clicks.
  AddHitRegion(layout.modelX, 0, layout.modelX + layout.modelWidth, headerHeight, kActionSortByColumn, 0);
  if (headerHeight > 4) {
    DrawSetPen(palette.mix13);
    DrawLine(stickyEnd - layout.gap / 2, 2, stickyEnd - layout.gap / 2, headerHeight - 3);
  }
  DrawSetPen(palette.mix13);
  DrawRectangle(0, headerHeight - 1, width - 1, headerHeight - 1);
  // The next paint measures its digit width in currentFont, so leaving the small font here could
  // change the whole layout.
  SetFont(FONT_LIST);
}

// Takes no shift, so group rows stay in place while the columns scroll sideways.
void ResultsTreeArea::DrawGroupRow(const ResultTreeRow& row, Int32 width, Int32 y, Int32 height) {
  const Int32 cy = y + height / 2;
  const Int32 dw = DigitWidth();
  const std::string count = std::to_string(row.memberCount);
  if (row.level == 0) {
    DrawSetPen(palette.backgroundDim);
    DrawRectangle(0, y, width - 1, y + height - 1);
    DrawSetPen(palette.mix13);
    DrawRectangle(0, y + height - 1, width - 1, y + height - 1);
    SetFont(FONT_LIST);
    const Int32 n = SearchSevenths(11, dw);
    if (row.collapsed) {
      DrawRightTriangle(n, cy, palette.mix75);
    } else {
      DrawDownTriangle(n, cy - 2, 9, palette.mix75);
    }
    const Int32 end = DrawTextLeft(*this, SearchSevenths(24, dw), y + (height - fontHeight) / 2, row.key,
                                   palette.mix88, palette.backgroundDim);
    DrawTextLeft(*this, ClampPixels(int64_t{end} + 8), y + (height - fontHeight) / 2, count, palette.mix75,
                 palette.backgroundDim);
  } else {
    SetFont(FONT_SMALL);
    // Level 1 starts at 20 sevenths and each further level adds 13, so with a digit of 7, level 3
    // starts at 46.
    const Int32 n = ClampPixels(SearchSevenths(20, dw) + int64_t{SearchSevenths(13, dw)} * (row.level - 1));
    if (row.collapsed) {
      DrawRightTriangle(n, cy, palette.mix42);
    } else {
      DrawDownTriangle(n, cy - 2, 9, palette.mix42);
    }
    const Int32 textY = y + (height - fontHeight) / 2;
    const Int32 end = DrawTextLeft(*this, n + SearchSevenths(13, dw), textY, row.key, palette.mix75, palette.background);
    DrawTextLeft(*this, ClampPixels(int64_t{end} + 8), textY, count, palette.mix42, palette.background);
    SetFont(FONT_LIST);
  }
  // A row partly under the header takes clicks only where it shows.
  AddHitRegion(0, std::max(y, headerHeight), width, y + height, kActionToggleGroup, row.pathIndex);
}

// Draws the moving cells first, then a strip in the row's colour, then the pin and the name on it.
// Without the strip, scrolled cells would show behind the name.
void ResultsTreeArea::DrawModelRow(const ResultTreeRow& row, Int32 width, Int32 shift, Int32 y, Int32 height,
                                   Int32 fh4) {
  const Vector& colour = row.selected ? palette.accent : palette.background;
  if (row.selected) {
    DrawSetPen(colour);
    DrawRectangle(0, y, width - 1, y + height - 1);
  }
  const Int32 clickTop = std::max(y, headerHeight);
  // Spans the whole row. The pin region added further down overlaps it and wins, so a click on the
  // pin posts the pin action instead.
  AddHitRegion(0, clickTop, width, y + height, kActionSelectModel, row.modelId);
  const Int32 textY = y + (height - fh4) / 2;

  const size_t count = std::min({row.cells.size(), columns.size(), layout.columnX.size()});
  for (size_t i = 0; i < count; ++i) {
    const int64_t x = int64_t{layout.columnX[i]} + shift;
    const Int32 columnWidth = layout.columnWidth[i];
    if (x > width || x + columnWidth < stickyEnd) continue;
    const Int32 left = static_cast<Int32>(x);
    const std::string& text = row.cells[i];
    if (text.empty()) {
      DrawTextLeft(*this, left, textY, "-", palette.mix42, colour);
    } else if (columns[i].numeric) {
      DrawTextRight(*this, ClampPixels(x + columnWidth), textY, FitTextWithEllipsis(*this, text, columnWidth),
                    row.selected ? palette.mix96 : palette.mix88, colour);
    } else {
      DrawTextLeft(*this, left, textY, FitTextWithEllipsis(*this, text, columnWidth), palette.mix88, colour);
    }
  }

  DrawSetPen(colour);
  DrawRectangle(0, y, stickyEnd - 1, y + height - 1);
  DrawPinDot(layout.marginLeft + layout.pinWidth / 4, y + height / 2, row.pinned);
  AddHitRegion(layout.marginLeft - 4, clickTop, layout.marginLeft - 4 + layout.pinWidth, y + height,
               kActionTogglePin, row.modelId);

  SetFont(row.selected ? FONT_BIG_BOLD : FONT_LIST);
  // The indent moves the name to the right and shortens it by the same amount, so its right limit
  // stays put.
  const Int32 indentPx = ClampPixels((int64_t{row.indent} * DigitWidth() + 3) / 7);
  const std::string name = FitTextWithEllipsis(*this, row.name, ClampPixels(int64_t{layout.modelWidth} - indentPx));
  DrawTextLeft(*this, ClampPixels(int64_t{layout.modelX} + indentPx), textY, name,
               row.selected ? palette.mix96 : palette.mix88, colour);
  SetFont(FONT_LIST);
}

// A diameter below 10 becomes 9, so a narrow font cannot shrink the dot further: a digit of 5
// gives 8, raised to 9, while a digit of 7 gives 11 and a radius of 5.5.
void ResultsTreeArea::DrawPinDot(Int32 centreX, Int32 centreY, Bool pinned) {
  Int32 diameter = SearchSevenths(11, DigitWidth());
  if (diameter < 10) diameter = 9;
  const Float radius = diameter / 2.0;
  DrawSetPen(pinned ? kMarkerBlue : palette.backgroundDim);
  DrawEllipseFill(centreX, centreY, radius, radius);
  DrawSetPen(pinned ? kPinRim : palette.mix13);
  DrawEllipseLine(centreX, centreY, radius, radius, 1.0);
}

// Returns the first column whose divider is within reach, or -1, and passes over dividers hidden
// by the fixed strip. InputEvent and Message both ask here, so the cursor changes exactly where a
// drag can start.
Int32 ResultsTreeArea::BoundaryAt(Int32 x, Int32 y) const {
  if (y < 0 || y >= headerHeight) return -1;
  const size_t count = std::min({columns.size(), layout.columnX.size(), layout.columnWidth.size()});
  for (size_t i = 0; i < count; ++i) {
    const int64_t bx = int64_t{layout.columnX[i]} + layout.columnWidth[i] + layout.gap / 2 - scrollX;
    if (bx > stickyEnd && int64_t{x} - kBoundarySlack <= bx && bx <= int64_t{x} + kBoundarySlack) {
      return static_cast<Int32>(i);
    }
  }
  return -1;
}

Bool ResultsTreeArea::InputEvent(const BaseContainer& msg) {
  if (msg.GetInt32(BFM_INPUT_DEVICE) == BFM_INPUT_MOUSE && msg.GetInt32(BFM_INPUT_CHANNEL) == BFM_INPUT_MOUSELEFT) {
    Int32 x = 0, y = 0;
    EventPoint(msg, x, y);
    // Comes before the base class, which could otherwise take a press near the divider as a click
    // on the title and post a sort.
    const Int32 column = BoundaryAt(x, y);
    if (column >= 0) {
      // A double click posts 0, which LayoutColumns reads as automatic; otherwise the call blocks
      // until the drag ends and gives the final width.
      const Int32 width = msg.GetBool(BFM_INPUT_DOUBLECLICK) ? 0 : DragColumnEdge(column, x, y);
      PostColumnWidth(column, width);
      return true;
    }
  }
  return SearchPanelArea::InputEvent(msg);
}

Int32 ResultsTreeArea::Message(const BaseContainer& msg, BaseContainer& result) {
  if (msg.GetId() == BFM_GETCURSORINFO) {
    Int32 x = msg.GetInt32(BFM_CURSORINFO_X);
    Int32 y = msg.GetInt32(BFM_CURSORINFO_Y);
    Global2Local(&x, &y);
    if (BoundaryAt(x, y) >= 0) {
      result.SetId(BFM_GETCURSORINFO);
      result.SetInt32(RESULT_CURSOR, kColumnResizeCursor);
      return true;
    }
  }
  return SearchPanelArea::Message(msg, result);
}

// Shows the change live by setting draggedColumn and draggedWidth, which LayoutColumns puts in
// place of the column's own width at each Redraw. The columns list is not changed; the result goes
// out through PostColumnWidth.
Int32 ResultsTreeArea::DragColumnEdge(Int32 column, Int32 x, Int32 y) {
  draggedColumn = column;
  const Int32 start = column < static_cast<Int32>(layout.columnWidth.size()) ? layout.columnWidth[column] : 0;
  draggedWidth = start;
  MouseDragStart(BFM_INPUT_MOUSELEFT, x, y, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
  Float sum = 0, dx = 0, dy = 0;
  while (MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT_CONTINUE) {
    // The whole travel is summed and added to the starting width, so a pull beyond the minimum has
    // to be undone before the column grows. From 60 with a minimum of 40, a travel of -30 gives 40
    // and going back to -10 gives 50.
    sum -= dx;
    const int64_t moved = static_cast<int64_t>(std::clamp(std::trunc(sum), -1e9, 1e9));
    draggedWidth = std::max(minColumnWidth, ClampPixels(start + moved));
    Redraw();
  }
  MouseDragEnd();
  const Int32 width = draggedWidth;
  draggedColumn = kNoDrag;
  return width;
}

void ResultsTreeArea::PostColumnWidth(Int32 column, Int32 width) {
  PostAction(kActionSetColumnWidth, column, width, false, false);
}

}  // namespace cinema
