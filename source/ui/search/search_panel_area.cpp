// The search panels' base: metrics in sevenths of a digit width, wheel and scrollbar input, click
// regions and the action message to the dialog, and the drawing pieces several panels share (chips,
// the outline, thumbs, the guide line, marks). Scrollbar and wheel numbers come from the list
// area's geometry functions, which follow the same rules.
#include "ui/search/search_panel_area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cinema/gui_input.h"
#include "ui/panel/panel_list_area.h"

namespace cinema {

namespace {

// Both scrollbars take presses in a strip this many pixels wide. The thumbs are painted 6 pixels
// thick with their near edge 9 pixels in from the strip's outer side, so a press slightly beside a
// thumb still reaches the bar.
constexpr Int32 kStripWidth = 12;
constexpr Int32 kMinThumb = 26;
constexpr int64_t kPixelLimit = int64_t{1} << 30;

// The clamp has to precede the cast: converting a double outside the Int32 range is undefined,
// while ±1e9 fits. The cast drops the fraction towards zero.
Int32 TruncatedCoordinate(Float value) {
  return std::isfinite(value) ? static_cast<Int32>(std::clamp(value, -1e9, 1e9)) : 0;
}

}  // namespace

Int32 SearchSevenths(Int32 n, Int32 digitWidth) {
  // The product is formed in 64 bits so it cannot overflow, and the 3 added before dividing by 7
  // rounds non-negative results to the nearest pixel: n = 4 with a digit width of 8 gives 35 / 7 =
  // 5, where plain division would give 4.
  return static_cast<Int32>((static_cast<int64_t>(n) * digitWidth + 3) / 7);
}

Int32 ClampPixels(int64_t value) { return static_cast<Int32>(std::clamp(value, -kPixelLimit, kPixelLimit)); }

const SearchHitRegion* FindSearchHitRegion(const std::vector<SearchHitRegion>& regions, Int32 x, Int32 y) {
  // Walks backwards so that the region registered last wins. The result points into the vector and
  // becomes invalid once the regions are refilled.
  for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
    if (it->x1 <= x && x < it->x2 && it->y1 <= y && y < it->y2) return &*it;
  }
  return nullptr;
}

SearchPanelArea::~SearchPanelArea() = default;

Bool SearchPanelArea::InputEvent(const BaseContainer& msg) {
  if (msg.GetInt32(BFM_INPUT_DEVICE) != BFM_INPUT_MOUSE) return false;
  const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
  const Int32 width = GetWidth();
  const Int32 height = GetHeight();

  if (channel == BFM_INPUT_MOUSEWHEEL) {
    // With nothing to scroll on either axis the wheel event is reported as unused.
    if (height >= contentHeight && width >= contentWidth) return false;
    const Int32 pixels = WheelScrollPixels(msg.GetFloat(BFM_INPUT_SCROLL_NOTCHES), msg.GetInt32(BFM_INPUT_VALUE),
                                           fontHeight);
    // Vertical scrolling takes precedence; the wheel moves sideways only when the content fits in
    // height.
    if (contentHeight > height) {
      scrollY = ClampPixels(int64_t{scrollY} - pixels);
    } else {
      scrollX = ClampPixels(int64_t{scrollX} - pixels);
    }
    ClampScroll();
    Redraw();
    return true;
  }
  if (channel != BFM_INPUT_MOUSELEFT && channel != BFM_INPUT_MOUSERIGHT) return false;

  Int32 x = 0, y = 0;
  EventPoint(msg, x, y);

  // Both strips are tested before the click regions, so a region lying under a scrollbar gets no
  // click there. The bottom strip comes first and therefore owns the corner where the two meet.
  if (contentWidth > width && y >= height - kStripWidth) {
    DragScrollbar(false, x, y);
    return true;
  }
  // The inset shifts the strip left: a width of 300 with an inset of 5 makes x 283 to 294 the
  // strip. Presses above trackTop or right of the strip go on to the regions.
  if (contentHeight > height && y >= trackTop && x >= width - scrollbarInset - kStripWidth &&
      x < width - scrollbarInset) {
    DragScrollbar(true, x, y);
    return true;
  }

  if (const SearchHitRegion* hit = FindSearchHitRegion(hitRegions, x, y)) {
    // Copied first: the dialog's handler may redraw and so refill the regions.
    const SearchHitRegion region = *hit;
    PostAction(region.action, region.value, 0, msg.GetBool(BFM_INPUT_DOUBLECLICK), channel == BFM_INPUT_MOUSERIGHT);
  }
  return true;
}

void SearchPanelArea::EventPoint(const BaseContainer& msg, Int32& x, Int32& y) const {
  x = TruncatedCoordinate(msg.GetFloat(BFM_INPUT_X));
  y = TruncatedCoordinate(msg.GetFloat(BFM_INPUT_Y));
  Global2Local(&x, &y);
}

void SearchPanelArea::DragScrollbar(Bool vertical, Int32 x, Int32 y) {
  // The geometry is taken once and kept for the whole drag, while ClampScroll reads the current
  // sizes at every step.
  const ScrollbarGeometry bar =
      vertical ? ComputeScrollbar(GetHeight(), contentHeight, trackTop) : ComputeScrollbar(GetWidth(), contentWidth, 0);
  if (!bar.scrolls) return;
  // A reference to the member, so each write below is what the following Redraw shows. The offset
  // counts content pixels, position counts track pixels.
  Int32& offset = vertical ? scrollY : scrollX;
  Int32 position = ScrollbarThumbPosition(bar, offset);

  const int64_t p = int64_t{vertical ? y : x} - (vertical ? trackTop : 0);
  // A press beside the thumb first centres it on the pointer, within the track: with a thumb of 40
  // and a travel of 160, p = 150 gives 130 and p = 5 gives 0. A press on the thumb leaves it where
  // it is.
  if (p < position || p >= int64_t{position} + bar.thumb) {
    position = static_cast<Int32>(std::clamp<int64_t>(p - bar.thumb / 2, 0, bar.travel));
    offset = ScrollOffsetForThumb(bar, position);
    ClampScroll();
    Redraw();
  }

  MouseDragStart(BFM_INPUT_MOUSELEFT, x, y, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
  Float sum = 0, dx = 0, dy = 0;
  while (MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT_CONTINUE) {
    // The deltas are summed as floats and only the total is truncated, so slow movement is not
    // lost: three deltas of -0.4 add up to 1.2 and move the thumb one pixel.
    sum -= vertical ? dy : dx;
    const int64_t moved = static_cast<int64_t>(std::clamp(std::trunc(sum), -1e9, 1e9));
    // Each step starts from the thumb's position at the start of the drag, not from the last
    // offset, so rounding does not build up and the thumb follows the pointer back after an
    // overshoot.
    offset = ScrollOffsetForThumb(bar, static_cast<Int32>(std::clamp<int64_t>(position + moved, 0, bar.travel)));
    ClampScroll();
    Redraw();
  }
  // Any result other than "continue" ends up here, and the offset reached so far is kept.
  MouseDragEnd();
}

// value2 is dropped for click actions and both flags are dropped for the three width actions, so a
// new action that needs a second value must be added to the condition below.
void SearchPanelArea::PostAction(Int32 action, Int32 value, Int32 value2, Bool doubleClick, Bool rightButton) {
  BaseContainer msg(BFM_ACTION);
  msg.SetInt32(BFM_ACTION_ID, gadgetId);
  msg.SetInt32(kSearchActionKey, action);
  msg.SetInt32(kSearchValueKey, value);
  // Width and resize posts carry a second value; click posts carry the click's flags instead.
  if (action == kActionSetColumnWidth || action == kActionSheetResizeEnd || action == kActionSheetResizeMove) {
    msg.SetInt32(kSearchValue2Key, value2);
  } else {
    msg.SetBool(kSearchDoubleClickKey, doubleClick);
    msg.SetBool(kSearchRightButtonKey, rightButton);
  }
  SendParentMessage(msg);
}

void SearchPanelArea::ClampScroll() {
  scrollY = ClampScrollOffset(scrollY, contentHeight, GetHeight());
  scrollX = ClampScrollOffset(scrollX, contentWidth, GetWidth());
}

// The order of calls decides which region is on top. BeginDraw does not empty the list, so regions
// from an earlier draw stay clickable until hitRegions is cleared.
void SearchPanelArea::AddHitRegion(Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 action, Int32 value) {
  hitRegions.push_back({x1, y1, x2, y2, action, value});
}

// Chip height and wheel step both use the stored height, so fonts should be changed through here;
// a direct DrawSetFont would leave fontHeight and currentFont stale.
void SearchPanelArea::SetFont(Int32 fontId) {
  currentFont = fontId;
  DrawSetFont(fontId);
  fontHeight = DrawGetFontHeight();
}

Int32 SearchPanelArea::DigitWidth() { return MeasureDigitWidth(*this, currentFont); }

Int32 SearchPanelArea::Sevenths(Int32 n) { return SearchSevenths(n, DigitWidth()); }

void SearchPanelArea::BeginDraw() {
  OffScreenOn();
  LoadUiKitPalette(*this, palette);
}

void SearchPanelArea::PaintBackground() { PaintBackground(&UiKitPalette::background); }

// The colour comes as a member pointer because BeginDraw reloads the palette; a colour passed by
// value would have been read before the reload.
void SearchPanelArea::PaintBackground(Vector UiKitPalette::*role) {
  BeginDraw();
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  if (w <= 0 || h <= 0) return;
  DrawSetPen(palette.*role);
  DrawRectangle(0, 0, w - 1, h - 1);
}

// With a font height of 16 the chip is 24 high with radius 4, and the text starts 4 pixels below
// its top. The text begins at x + pad, so extra widens the chip on the right only.
Int32 SearchPanelArea::DrawChip(Int32 x, Int32 centreY, const std::string& text, const Vector& fill,
                                const Vector& stroke, const Vector& textColour, Int32 pad, Int32 extra) {
  const Int32 height = fontHeight + 8;
  const Int32 radius = std::min(height / 3, 4);
  const Int32 top = centreY - height / 2;
  const Int32 width = ClampPixels(int64_t{MeasureTextWidth(*this, text)} + 2 * int64_t{pad} + extra);
  FillRoundedRect(*this, x, top, width, height, radius, fill);
  StrokeRoundedRect(*this, x, top, width, height, radius, stroke);
  DrawTextLeft(*this, x + pad, top + 4, text, textColour, fill);
  return ClampPixels(int64_t{x} + width);
}

void SearchPanelArea::StrokeFrame(Int32 flags, Int32 radius, const Vector& colour) {
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  if (w < 3 || h < 2) return;
  const Int32 r = std::max(radius, 0);
  // Insets of every row for the left and right side: the top corners on the first r rows, the
  // bottom corners on the last r rows (the top corner wins where both apply).
  std::vector<Int32> left(size_t(h), 0), right(size_t(h), 0);
  // Bottom rows are mirrored: with h = 10 and r = 4, row 9 uses the same inset as row 0. A corner
  // whose flag is absent keeps inset 0 and stays square.
  for (Int32 y = 0; y < h; ++y) {
    if (y < r) {
      if (flags & kFrameTopLeft) left[y] = CornerInset(r, y);
      if (flags & kFrameTopRight) right[y] = CornerInset(r, y);
    } else if (y >= h - r) {
      if (flags & kFrameBottomLeft) left[y] = CornerInset(r, h - 1 - y);
      if (flags & kFrameBottomRight) right[y] = CornerInset(r, h - 1 - y);
    }
  }
  DrawSetPen(colour);
  if (flags & kFrameTop) DrawRectangle(left[0], 0, w - right[0] - 1, 0);
  if (flags & kFrameLeft) DrawRectangle(left[0], 0, left[0], 0);
  if (flags & kFrameRight) DrawRectangle(w - right[0] - 1, 0, w - right[0] - 1, 0);
  // Each later row's side run reaches over to the inset of the neighbouring row nearer the corner
  // (the row above, or the row below in the bottom corners), so a corner's steps join without gaps.
  for (Int32 y = 1; y < h; ++y) {
    // If a row has inset 1 and its neighbour 3, the left run covers x 1 to 3. The last row has no
    // row below it and falls back to the one above.
    const Int32 other = (y >= r && y >= h - r && y + 1 < h) ? y + 1 : y - 1;
    if (flags & kFrameLeft) DrawRectangle(left[y], y, std::max(left[y], left[other]), y);
    if (flags & kFrameRight) DrawRectangle(w - std::max(right[y], right[other]) - 1, y, w - right[y] - 1, y);
  }
  if (flags & kFrameBottom) DrawRectangle(left[h - 1], h - 1, w - right[h - 1] - 1, h - 1);
}

void SearchPanelArea::DrawVerticalThumb() {
  const ScrollbarGeometry bar = ComputeScrollbar(GetHeight(), contentHeight, trackTop);
  if (!bar.scrolls) return;
  // Uses the same geometry as DragScrollbar, so the painted thumb matches the part that can be
  // grabbed, less 2 pixels at each end.
  const Int32 y = ClampPixels(int64_t{trackTop} + ScrollbarThumbPosition(bar, scrollY) + 2);
  FillCutCornerRect(*this, GetWidth() - scrollbarInset - 9, y, 6, bar.thumb - 4, palette.mix42);
}

void SearchPanelArea::DrawHorizontalThumb() {
  const int64_t w = GetWidth();
  if (!(0 < w && w < contentWidth)) return;
  // Computed in 64 bits because the products can exceed Int32. A view of 400 over content of 1600
  // gives a thumb of 100 and a travel of 300; at scrollX 1200 it is painted from x = 302, 96 wide.
  const int64_t thumb = std::max<int64_t>(kMinThumb, w * w / contentWidth);
  const int64_t travel = std::max<int64_t>(1, w - thumb);
  const int64_t x = travel * scrollX / std::max<int64_t>(contentWidth - w, 1) + 2;
  FillCutCornerRect(*this, ClampPixels(x), GetHeight() - 9, ClampPixels(thumb - 4), 6, palette.mix42);
}

void SearchPanelArea::DrawGuideLine() {
  if (guideX < 0 || guideX >= GetWidth()) return;
  DrawSetPen(kMarkerBlue);
  DrawLine(guideX, 0, guideX, GetHeight() - 1);
}

// The cross reaches 25 pixels past the text, so it stays inside a chip only if that chip's pad and
// extra together exceed 25.
void SearchPanelArea::DrawRemoveMark(Int32 textRight, Int32 centreY, const Vector& colour) {
  DrawSetPen(colour);
  DrawLine(textRight + 19, centreY - 3, textRight + 25, centreY + 3);
  DrawLine(textRight + 19, centreY + 3, textRight + 25, centreY - 3);
}

void SearchPanelArea::DrawRightTriangle(Int32 x, Int32 centreY, const Vector& colour) {
  DrawSetPen(colour);
  // The four columns are 8, 6, 4 and 2 pixels high.
  for (Int32 i = 0; i < 4; ++i) DrawRectangle(x + i, centreY - 4 + i, x + i, centreY + 3 - i);
}

void SearchPanelArea::DrawDownTriangle(Int32 x, Int32 y, Int32 width, const Vector& colour) {
  DrawSetPen(colour);
  // A width of 7 gives rows of 7, 5, 3 and 1 pixels; an even width ends in a row of 2, and a width
  // of 0 or less draws nothing.
  for (Int32 i = 0; 2 * i < width; ++i) DrawRectangle(x + i, y + i, x + width - 1 - i, y + i);
}

}  // namespace cinema
