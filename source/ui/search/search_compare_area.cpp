// The Compare page of the search dialog: the bar with the "Differences only" chip, and the table of
// pinned models, one column per model under a frozen header row and one row per data-sheet line
// beside a frozen label column, with BEST marks, throw-coverage bars, "N.C" and the unpin crosses.
// Only the rows that show are drawn; positions are summed in 64 bits and limited before drawing.
#include <algorithm>
#include <string>
#include <utility>

#include "ui/search/search_panels.h"

namespace cinema {

namespace {

using vellum_core::CompareCell;
using vellum_core::CompareColumn;
using vellum_core::CompareRow;

const Vector kBestGreen(0.498, 0.749, 0.416);
// Thickness of a scroll strip in pixels, taken from the width for the vertical one and from the
// height for the horizontal one.
constexpr Int32 kStrip = 12;

// Leaves the measured font selected, so a caller has to set the font it wants to draw with
// afterwards, as DrawMsg does.
Int32 FontHeightOf(GeUserArea& area, Int32 fontId) {
  area.DrawSetFont(fontId);
  return area.DrawGetFontHeight();
}

// a / b rounded down (b > 0).
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// ---- CompareBarArea ----

Bool CompareBarArea::GetMinSize(Int32& w, Int32& h) {
  SetFont(FONT_LIST);
  w = 320;
  h = fontHeight + 14;
  return true;
}

void CompareBarArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  PaintBackground(&UiKitPalette::backgroundDim);
  hitRegions.clear();
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  if (w > 0) {
    DrawSetPen(palette.mix13);
    DrawRectangle(0, h - 1, w - 1, h - 1);
  }
  StrokeFrame(kFrameLeft | kFrameRight | kFrameTopLeft | kFrameTopRight, 6, kAccentBlue);
  const Int32 dw = DigitWidth();
  SetFont(FONT_SMALL);
  // Measured while the small font is still selected; the chip's position depends on this width, so
  // the order of the font changes matters.
  const Int32 captionWidth = MeasureTextWidth(*this, "COMPARE");
  DrawTextLeft(*this, SearchSevenths(11, dw), h / 2 - fontHeight / 2, "COMPARE", palette.mix88, palette.backgroundDim);
  SetFont(FONT_LIST);
  const std::string label = "Differences only";
  const Int32 x = ClampPixels(int64_t{SearchSevenths(11, dw)} + captionWidth + SearchSevenths(12, dw));
  if (differencesOnly) {
    DrawChip(x, h / 2, label, palette.accent, kAccentBlue, kAccentPale, 9, 0);
  } else {
    DrawChip(x, h / 2, label, palette.backgroundDim, palette.mix13, palette.mix75, 9, 0);
  }
  const Int32 top = h / 2 - (fontHeight + 8) / 2;
  // The clickable area is worked out separately from the drawn chip. Its extra 18 pixels are twice
  // the padding of 9 given to DrawChip, so both values have to change together.
  AddHitRegion(x, top, ClampPixels(int64_t{x} + MeasureTextWidth(*this, label) + 18), top + fontHeight + 8,
               kActionDifferencesOnly, 0);
}

// ---- CompareTableArea ----

Bool CompareTableArea::GetMinSize(Int32& w, Int32& h) {
  w = 420;
  h = 200;
  return true;
}

// Takes over both lists and limits the scroll at once. The content size still comes from the
// previous paint at this point, so DrawMsg limits the scroll again once it has new sizes.
void CompareTableArea::SetData(std::vector<CompareColumn> newColumns, std::vector<CompareRow> newRows) {
  columns = std::move(newColumns);
  rows = std::move(newRows);
  ClampScroll();
  Redraw();
}

// Paints in layers: cells first, then the label column, the header row, the corner and finally the
// thumbs. Scrolled cells may reach under the frozen parts and are covered by the later layers, so
// changing the order would let them show through.
void CompareTableArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  PaintBackground(&UiKitPalette::background);
  hitRegions.clear();
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  const Int32 fh4 = FontHeightOf(*this, FONT_LIST);
  const Int32 fh7 = FontHeightOf(*this, FONT_SMALL);
  SetFont(FONT_LIST);
  const Int32 dw = DigitWidth();
  const Int32 margin = SearchSevenths(14, dw);

  if (columns.empty()) {
    // With zero content size the scroll limits shrink as well, so an old offset doesn't linger
    // until something is pinned again.
    contentHeight = 0;
    contentWidth = 0;
    ClampScroll();
    DrawTextLeft(*this, margin, 12, "Nothing pinned.", palette.mix88, palette.background);
    DrawTextLeft(*this, margin, fh4 + 16, "Click the dot at the left of a row in the Results tab.", palette.mix75,
                 palette.background);
    return;
  }

  // Geometry, with the vertical strip decided by the previous draw's content height.
  const Int32 L = SearchSevenths(132, dw);
  int64_t room = int64_t{w} - L;
  // The new content height is known only after the rows have been walked, so the one from the last
  // paint decides whether to leave room for the vertical strip.
  if (contentHeight > h) room -= int64_t{scrollbarInset} + kStrip;
  const int64_t count = static_cast<int64_t>(columns.size());
  // Columns share the room equally but never fall below the minimum. With dw 7 and w 1000, L is
  // 132 and the room 868: three columns get 289 each, while eight would get 108 and are raised to
  // 168. Content is then 1476 wide, and the horizontal strip appears.
  const int64_t C = std::max<int64_t>(room / count, SearchSevenths(168, dw));
  contentWidth = ClampPixels(L + count * C);
  // The scroll has to be limited against the new width before scrollX is used to choose and place
  // the columns.
  ClampScroll();
  const bool horizontalStrip = contentWidth > w;
  const Int32 H = fh4 + 17;
  trackTop = H;
  const Int32 normalHeight = fh4 + 17;
  const Int32 tallHeight = fh4 + 34;
  const Int32 columnWidth = ClampPixels(C);
  // Columns i with L - C <= L - scrollX + i x C <= w.
  const int64_t firstColumn = std::max<int64_t>(0, FloorDiv(int64_t{scrollX} - 1, C));
  // Continuing with eight columns of 168 and scrollX 300, the first is 299 / 168 = 1 and the last
  // 1168 / 168 = 6. Column 6 starts at 840, while column 7 would start at 1008, beyond the width.
  const int64_t lastColumn = std::min<int64_t>(count - 1, FloorDiv(int64_t{w} - L + scrollX, C));

  // Cells.
  int64_t y = int64_t{H} - scrollY;
  for (const CompareRow& row : rows) {
    const Int32 rowHeight = row.tall ? tallHeight : normalHeight;
    // Besides skipping hidden rows, the test keeps y near the visible range, which makes the cast
    // to 32 bits below lossless.
    if (y + rowHeight >= 0 && y <= h) {
      const Int32 top = static_cast<Int32>(y);
      const size_t cells = row.cells.size();
      // A row may hold fewer cells than there are columns; the missing ones stay blank and are not
      // read.
      for (int64_t i = firstColumn; i <= lastColumn && static_cast<size_t>(i) < cells; ++i) {
        const Int32 x = ClampPixels(int64_t{L} - scrollX + i * C);
        DrawCell(row.cells[static_cast<size_t>(i)], x, top, columnWidth, rowHeight, fh4, fh7);
        DrawSetPen(palette.mix13);
        DrawLine(x, top, x, top + rowHeight - 1);
      }
    }
    // Advances for hidden rows too, because the final y is needed for the content height.
    y += rowHeight;
    if (w > 0 && y - 1 >= 0 && y - 1 <= h) {
      DrawSetPen(palette.mix13);
      DrawLine(L, static_cast<Int32>(y - 1), ClampPixels(int64_t{L} + w - 1), static_cast<Int32>(y - 1));
    }
  }
  // Adding scrollY back removes the scroll from the sum, so the height is the same at any offset.
  // With H 37, rows of 500 in total and scrollY 100, y ends at 437 and gives 537 plus the bottom
  // margin.
  contentHeight = ClampPixels(int64_t{scrollY} + y + SearchSevenths(6, dw));
  ClampScroll();

  // Label column, frozen horizontally.
  const int64_t bottom = std::min<int64_t>(y, horizontalStrip ? h - kStrip : h);
  // The fill stops at the last row or above the horizontal strip, and is left out when the rows
  // end within the header.
  if (bottom > H) {
    DrawSetPen(palette.mix05);
    DrawRectangle(0, H, L - 1, static_cast<Int32>(bottom - 1));
  }
  if (bottom > 0) {
    DrawSetPen(palette.mix13);
    DrawLine(L - 1, 0, L - 1, static_cast<Int32>(bottom - 1));
  }
  // Walks the rows a second time with the same heights as the cell pass, so any change to the row
  // heights must be made in both loops.
  y = int64_t{H} - scrollY;
  for (const CompareRow& row : rows) {
    const Int32 rowHeight = row.tall ? tallHeight : normalHeight;
    if (y + rowHeight >= 0 && y <= h) {
      const Int32 top = static_cast<Int32>(y);
      SetFont(FONT_SMALL);
      // In a tall row the label sits near the top, which leaves room for the note below it;
      // otherwise it is centred.
      DrawTextLeft(*this, margin, row.tall ? top + 8 : top + (rowHeight - fh7) / 2,
                   FitTextWithEllipsis(*this, row.label, L - SearchSevenths(24, dw)), palette.mix75, palette.mix05);
      if (!row.note.empty()) {
        SetFont(FONT_LIST);
        DrawTextLeft(*this, margin, top + fh7 + 11, row.note, palette.mix42, palette.mix05);
      }
      DrawSetPen(palette.mix13);
      DrawLine(0, top + rowHeight - 1, L - 1, top + rowHeight - 1);
    }
    y += rowHeight;
  }

  // Header row, frozen vertically.
  SetFont(FONT_LIST);
  DrawSetPen(palette.backgroundDeep);
  DrawRectangle(0, 0, w - 1, fh4 + 16);
  for (int64_t i = firstColumn; i <= lastColumn; ++i) {
    const CompareColumn& column = columns[static_cast<size_t>(i)];
    const Int32 x = ClampPixels(int64_t{L} - scrollX + i * C);
    const Int32 right = ClampPixels(int64_t{x} + C);
    const Vector& fill = column.selected ? palette.accent : palette.backgroundDeep;
    DrawSetPen(fill);
    // Ends one pixel short of the header's bottom row, where the dividing line is drawn later.
    DrawRectangle(x, 0, right - 1, fh4 + 15);
    DrawSetPen(palette.mix13);
    DrawLine(x, 0, x, fh4 + 16);
    const Int32 nameRoom = columnWidth - SearchSevenths(60, dw);
    SetFont(FONT_BIG_BOLD);
    // The full name is measured, and the smaller of this and nameRoom places the brand. With room
    // for 108, a name of 70 has the brand right after it, while one of 150 is shortened and the
    // brand starts 8 pixels past the room.
    const Int32 nameWidth = MeasureTextWidth(*this, column.name);
    DrawTextLeft(*this, x + margin, 8, FitTextWithEllipsis(*this, column.name, nameRoom), palette.mix96, fill);
    SetFont(FONT_SMALL);
    DrawTextLeft(*this, ClampPixels(int64_t{x} + margin + std::min(nameRoom, nameWidth) + 8), (fh4 - fh7) / 2 + 9,
                 column.brand, palette.mix75, fill);
    SetFont(FONT_LIST);
    const Int32 crossX = right - SearchSevenths(16, dw);
    DrawSetPen(palette.mix75);
    DrawLine(crossX - 4, H / 2 - 4, crossX + 4, H / 2 + 4);
    DrawLine(crossX - 4, H / 2 + 4, crossX + 4, H / 2 - 4);
    // The region runs from 28/7 to 4/7 dw before the column's right edge, which puts the cross, at
    // 16/7, in its middle.
    const Int32 regionX = right - SearchSevenths(28, dw);
    // Not under the frozen corner, where the cross does not show.
    AddHitRegion(std::max(regionX, L), 0, regionX + SearchSevenths(24, dw), H, kActionUnpin, column.modelId);
  }

  // Corner.
  DrawSetPen(palette.backgroundDeep);
  // Painted after the header columns, because a partly scrolled column reaches into this corner
  // and has to be covered.
  DrawRectangle(0, 0, L - 1, fh4 + 16);
  SetFont(FONT_SMALL);
  DrawTextLeft(*this, margin, (H - fh7) / 2, "MODEL", palette.mix88, palette.backgroundDeep);
  SetFont(FONT_LIST);
  DrawSetPen(palette.mix13);
  DrawLine(0, fh4 + 16, w - 1, fh4 + 16);
  DrawLine(L - 1, 0, L - 1, fh4 + 16);

  DrawHorizontalThumb();
  DrawVerticalThumb();
  StrokeFrame(kFrameLeft | kFrameRight | kFrameBottom | kFrameBottomLeft | kFrameBottomRight, 6, kAccentBlue);
}

// Tries the forms in order: bar, missing value, then text, so a cell with a bar ignores its other
// fields. It expects FONT_LIST on entry and selects it again wherever it changed the font, so the
// next cell is measured and drawn alike.
void CompareTableArea::DrawCell(const CompareCell& cell, Int32 x, Int32 y, Int32 columnWidth, Int32 rowHeight,
                                Int32 fh4, Int32 fh7) {
  const Int32 dw = DigitWidth();
  const Int32 left = ClampPixels(int64_t{x} + SearchSevenths(14, dw));
  if (cell.hasBar) {
    LensListArea::DrawThrowBar(*this, left, y + 10, columnWidth - SearchSevenths(28, dw), 6, cell.scaleMin,
                               cell.scaleMax, cell.rangeMin, cell.rangeMax, kThrowTrack, kThrowTrack, kThrowFill);
    SetFont(FONT_SMALL);
    DrawTextLeft(*this, left, y + 22, cell.rangeText, palette.mix75, palette.background);
    SetFont(FONT_LIST);
    return;
  }
  if (cell.missing) {
    DrawTextLeft(*this, left, y + (rowHeight - fh4) / 2, "N.C", palette.mix42, palette.background);
    return;
  }
  int64_t room = int64_t{columnWidth} - SearchSevenths(28, dw);
  if (cell.best) {
    SetFont(FONT_SMALL);
    DrawTextRight(*this, ClampPixels(int64_t{x} + columnWidth - SearchSevenths(14, dw)), y + (rowHeight - fh7) / 2,
                  "BEST", kBestGreen, palette.background);
    // "BEST" is drawn first at the right, and its width plus 10 is taken from the text's room. In
    // a column of 168 at dw 7 the room is 140, and a mark 30 wide leaves 100 for the value.
    room -= int64_t{MeasureTextWidth(*this, "BEST")} + 10;
  }
  SetFont(FONT_BIG_BOLD);
  // The returned end position places the unit right behind the value, even when the value was
  // shortened.
  const Int32 end =
      DrawTextLeft(*this, left, y + (rowHeight - fh4) / 2, FitTextWithEllipsis(*this, cell.text, ClampPixels(room)),
                   palette.mix96, palette.background);
  SetFont(FONT_LIST);
  if (!cell.unit.empty()) {
    DrawTextLeft(*this, ClampPixels(int64_t{end} + 4), y + (rowHeight - fh4) / 2, cell.unit, palette.mix75,
                 palette.background);
  }
}

}  // namespace cinema
