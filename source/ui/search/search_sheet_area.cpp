// The data-sheet caption band and the model data sheet of the search dialog: label-over-value lines
// (only those that show), "N.C" for a missing value, units, the scrollbar thumb, and the two edge
// grips whose drag posts the sheet's proposed width while it changes and once at the end.
#include <algorithm>
#include <cmath>
#include <string>

#include "cinema/gui_input.h"
#include "ui/search/search_panels.h"

namespace cinema {

namespace {

// The host's horizontal-arrow cursor, shown over a grip.
constexpr Int32 kEdgeResizeCursor = 16;

// Leaves the area on fontId while currentFont and fontHeight keep their old values, so the caller
// must set its font again.
Int32 FontHeightOf(GeUserArea& area, Int32 fontId) {
  area.DrawSetFont(fontId);
  return area.DrawGetFontHeight();
}

}  // namespace

// ---- SheetTitleArea ----

Bool SheetTitleArea::GetMinSize(Int32& w, Int32& h) {
  w = Sevenths(320);
  h = FontHeightOf(*this, FONT_LIST) + 13;
  // Undoes the font change made by FontHeightOf, so the area matches currentFont again.
  DrawSetFont(currentFont);
  return true;
}

void SheetTitleArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  BeginDraw();
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  if (w > 0 && h > 0) {
    DrawSetPen(palette.backgroundDim);
    DrawRectangle(0, 0, w - 1, h - 1);
    DrawSetPen(palette.mix13);
    DrawRectangle(0, h - 1, w - 1, h - 1);
  }
  if (h > 0) {
    DrawSetPen(palette.mix13);
    DrawRectangle(0, 0, 0, h - 1);
  }
  SetFont(FONT_SMALL);
  DrawTextLeft(*this, Sevenths(14), (h - fontHeight) / 2, kDataSheetCaption, palette.mix88, palette.backgroundDim);
  SetFont(FONT_LIST);
  StrokeFrame(kFrameRight, 6, kAccentBlue);
}

// ---- SpecSheetArea ----

Bool SpecSheetArea::GetMinSize(Int32& w, Int32& h) {
  // A positive override replaces the default of 212 sevenths; zero or less falls back to it.
  w = widthOverride > 0 ? widthOverride : Sevenths(212);
  h = 200;
  return true;
}

// Updates the grip width and scrollbar metrics that the input methods read, then draws the lines
// that show. The thumb, grips and frame follow the lines so that they lie on top.
void SpecSheetArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  PaintBackground(&UiKitPalette::background);
  hitRegions.clear();
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  if (h > 0) {
    DrawSetPen(palette.mix13);
    DrawRectangle(0, 0, 0, h - 1);
    DrawRectangle(w - 1, 0, w - 1, h - 1);
  }
  const Int32 dw = DigitWidth();
  gripWidth = SearchSevenths(4, dw);
  scrollbarInset = SearchSevenths(5, dw);
  // The sheet has no header, so its scrollbar runs from the top edge.
  trackTop = 0;
  const Int32 fh4 = FontHeightOf(*this, FONT_LIST);
  const Int32 fh7 = FontHeightOf(*this, FONT_SMALL);
  SetFont(FONT_LIST);
  const Int32 pad = SearchSevenths(10, dw);

  if (lines.empty()) {
    DrawTextLeft(*this, pad, 8, "Select a projector.", palette.mix88, palette.background);
    DrawTextLeft(*this, pad, fh4 + 12, "Double click one to add it.", palette.mix75, palette.background);
    // With no content height the base class sees no vertical overflow, so the scrollbar strip
    // takes no clicks while the sheet is empty.
    contentHeight = 0;
    ClampScroll();
    return;
  }

  // Lines share one height, a small label over a larger value. With fh4 16 and fh7 13 it is 40, so
  // 20 lines make 800 pixels.
  const int64_t lineHeight = int64_t{fh4} + fh7 + 11;
  contentHeight = ClampPixels(static_cast<int64_t>(lines.size()) * lineHeight);
  ClampScroll();
  // Leaves out the border at w - 1 and, when the lines overflow, the scrollbar strip with its
  // inset.
  const Int32 right = contentHeight > h ? w - 1 - (scrollbarInset + 12) : w - 1;
  const Int32 textWidth = right - 2 * pad;

  int64_t y = -int64_t{scrollY};
  for (const vellum_core::SpecSheetLine& line : lines) {
    const int64_t bottom = y + lineHeight;
    if (y > h) break;
    // A line above the top edge is not drawn but still moves y on; the break above stops at the
    // first line below the area.
    if (bottom >= 0) {
      const Int32 top = static_cast<Int32>(y);
      const Int32 valueY = top + fh7 + 6;
      SetFont(FONT_SMALL);
      DrawTextLeft(*this, pad, top + 4, FitTextWithEllipsis(*this, line.label, textWidth), palette.mix75,
                   palette.background);
      // A missing value is shown without its unit, even if the line has one.
      if (line.missing) {
        SetFont(FONT_LIST);
        DrawTextLeft(*this, pad, valueY, "N.C", palette.mix42, palette.background);
      } else {
        SetFont(FONT_BIG_BOLD);
        const Int32 end = DrawTextLeft(*this, pad, valueY, FitTextWithEllipsis(*this, line.value, textWidth), palette.mix96,
                                       palette.background);
        if (!line.unit.empty()) {
          SetFont(FONT_LIST);
          DrawTextLeft(*this, ClampPixels(int64_t{end} + 4), valueY, line.unit, palette.mix75, palette.background);
        }
      }
      if (right > 0) {
        DrawSetPen(palette.mix13);
        DrawRectangle(0, static_cast<Int32>(bottom - 1), right - 1, static_cast<Int32>(bottom - 1));
      }
    }
    y = bottom;
  }

  // Drawing a line leaves its last font set. Going back to the list font keeps fontHeight, which
  // sets the wheel step, and the next digit width independent of the lines drawn.
  SetFont(FONT_LIST);
  DrawVerticalThumb();
  DrawGrip(0);
  DrawGrip(w - 1);
  DrawGuideLine();
  if (w >= 3 && h >= 2) {
    DrawSetPen(kAccentBlue);
    DrawRectangle(0, h - 1, w - 1, h - 1);
  }
}

// Centres the bar on the area's height: with a digit of 7 and a height of 200, it runs from 84 to
// 115. A digit width of 0 gives a length of 0 and draws nothing.
void SpecSheetArea::DrawGrip(Int32 x) {
  const Int32 dw = DigitWidth();
  const Int32 top = GetHeight() / 2 - SearchSevenths(16, dw);
  const Int32 length = SearchSevenths(32, dw);
  if (length < 1) return;
  DrawSetPen(palette.mix75);
  DrawLine(x, top, x, top + length - 1);
}

Bool SpecSheetArea::InputEvent(const BaseContainer& msg) {
  if (msg.GetInt32(BFM_INPUT_DEVICE) == BFM_INPUT_MOUSE && msg.GetInt32(BFM_INPUT_CHANNEL) == BFM_INPUT_MOUSELEFT) {
    Int32 x = 0, y = 0;
    EventPoint(msg, x, y);
    // The edges come before the base class, so a press there starts a resize and not a scroll or
    // click. With a grip of 4 and a width of 200, x up to 4 is the left edge and x from 195 the
    // right; where they overlap, the left wins.
    if (x <= gripWidth) {
      DragEdge(0, x, y);
      return true;
    }
    if (int64_t{x} >= int64_t{GetWidth()} - 1 - gripWidth) {
      DragEdge(1, x, y);
      return true;
    }
  }
  return SearchPanelArea::InputEvent(msg);
}

Int32 SpecSheetArea::Message(const BaseContainer& msg, BaseContainer& result) {
  if (msg.GetId() == BFM_GETCURSORINFO) {
    Int32 x = msg.GetInt32(BFM_CURSORINFO_X);
    Int32 y = msg.GetInt32(BFM_CURSORINFO_Y);
    Global2Local(&x, &y);
    // Has to match the edge tests in InputEvent, or the cursor would promise a drag that does not
    // start.
    if (x <= gripWidth || int64_t{x} >= int64_t{GetWidth()} - 1 - gripWidth) {
      result.SetId(BFM_GETCURSORINFO);
      result.SetInt32(RESULT_CURSOR, kEdgeResizeCursor);
      return true;
    }
  }
  return SearchPanelArea::Message(msg, result);
}

// Does not resize the area itself; it proposes widths to the dialog. The start width is read once,
// so a resize during the drag does not add to the travel. From 212, a travel of 30 to the right
// gives 242 at the right edge and 182 at the left.
void SpecSheetArea::DragEdge(Int32 edge, Int32 x, Int32 y) {
  const int64_t start = GetWidth();
  const Int32 least = Sevenths(120);
  // A sheet narrower than its minimum (a small window) starts the drag at the minimum, so even a
  // drag that does not move ends at a width the sheet may have.
  Int32 last = std::max(least, ClampPixels(start));
  MouseDragStart(BFM_INPUT_MOUSELEFT, x, y, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
  Float sum = 0, dx = 0, dy = 0;
  while (MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT_CONTINUE) {
    // A step that is not finite is dropped, since a NaN would stay in the sum for the rest of the
    // drag.
    if (std::isfinite(dx)) sum -= dx;
    // The pointer's travel to the right, limited so that the width stays an Int32.
    const int64_t moved = static_cast<int64_t>(std::clamp(std::trunc(sum), -1e9, 1e9));
    const Int32 proposed = std::max(least, ClampPixels(edge == 1 ? start + moved : start - moved));
    // Posts a move when the width differs from the last one, so holding the pointer still or
    // pulling beyond the minimum sends no repeats.
    if (proposed != last) {
      PostResize(kActionSheetResizeMove, edge, proposed);
      last = proposed;
    }
  }
  MouseDragEnd();
  PostResize(kActionSheetResizeEnd, edge, last);
}

// PostAction sends the width for both resize actions and ignores the two click flags, so false is
// just a filler.
void SpecSheetArea::PostResize(Int32 action, Int32 edge, Int32 width) { PostAction(action, edge, width, false, false); }

}  // namespace cinema
