// The list area base: palette and metrics, row and header drawing, wheel and scrollbar input,
// click regions and the action message to the dialog. The geometry is plain functions at the top.
#include "ui/panel/panel_list_area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cinema/gui_input.h"
#include "ui/kit/pointer_poll.h"
#include "ui/kit/ui_kit.h"

namespace cinema {

namespace {

// The strip that takes scrollbar clicks reaches 12 pixels left from ScrollbarInset. The drawn
// thumb starts 3 pixels inside it, so a press slightly beside the thumb still counts.
constexpr Int32 kScrollbarWidth = 12;
constexpr Int32 kMinThumb = 26;
constexpr Int32 kMinTrack = 13;
constexpr Int32 kDefaultRowCapacity = 16;
constexpr Int32 kWheelDeltaPerNotch = 120;
constexpr Float kMaxNotches = 3.0;

}  // namespace

// Adding 3 before the division by 7 rounds non-negative values to the nearest pixel: 26 sevenths
// of an 8 pixel digit are 211 / 7 = 30, where plain truncation gives 29.
Int32 SeventhsOfDigit(Int32 n, Int32 digitWidth) { return (n * digitWidth + 3) / 7; }

// A view of 200 over content of 500 with trackTop 20 gives range 300, track 180, thumb 200 x 180 /
// 500 = 72 and travel 108. Early returns hand back the zeroed struct, which the position functions
// answer with 0.
ScrollbarGeometry ComputeScrollbar(Int32 viewHeight, Int32 contentHeight, Int32 trackTop) {
  ScrollbarGeometry bar;
  const int64_t range = int64_t{contentHeight} - viewHeight;
  if (viewHeight <= 0 || range <= 0) return bar;
  const int64_t track = int64_t{viewHeight} - trackTop;
  if (track < kMinTrack) return bar;
  // The checks above leave each factor positive and contentHeight above viewHeight, so the
  // unsigned casts lose nothing and the divisor is not 0.
  const uint64_t thumb = static_cast<uint64_t>(viewHeight) * static_cast<uint64_t>(track) /
                         static_cast<uint64_t>(contentHeight);
  bar.scrolls = true;
  bar.range = static_cast<Int32>(range);
  bar.track = static_cast<Int32>(track);
  bar.thumb = std::max<Int32>(static_cast<Int32>(thumb), kMinThumb);
  bar.travel = bar.track - bar.thumb;
  // A track of 13 to 26 pixels is no longer than the minimum thumb, so the difference can be 0 or
  // negative. Travel of at least 1 keeps the division in ScrollOffsetForThumb valid.
  if (bar.travel < 2) bar.travel = 1;
  return bar;
}

// With range 300 and travel 108, an offset of 150 puts the thumb at 54. The product is formed in
// 64 bits because long content could overflow 32.
Int32 ScrollbarThumbPosition(const ScrollbarGeometry& bar, Int32 scrollY) {
  if (bar.range <= 0) return 0;
  return static_cast<Int32>(int64_t{scrollY} * bar.travel / bar.range);
}

Int32 ScrollOffsetForThumb(const ScrollbarGeometry& bar, Int32 thumbPos) {
  if (bar.travel <= 0) return 0;
  // Limiting the position first makes both ends exact: 0 gives offset 0 and travel gives the full
  // range, however far the pointer overshoots.
  const int64_t pos = std::clamp<Int32>(thumbPos, 0, bar.travel);
  return static_cast<Int32>(pos * bar.range / bar.travel);
}

Int32 WheelScrollPixels(Float notches, Int32 intDelta, Int32 fontHeight) {
  // NaN and infinity are treated like a missing key and fall through to the integer delta.
  Float amount = std::isfinite(notches) ? notches : 0.0;
  if (amount == 0.0) amount = static_cast<Float>(intDelta) / kWheelDeltaPerNotch;
  amount = std::clamp(amount, -kMaxNotches, kMaxNotches);
  // One notch at font height 16 scrolls 32 pixels, a delta of 60 scrolls 16, and the limit of 3
  // notches caps one event at 96.
  return static_cast<Int32>(std::trunc(amount * fontHeight * 2.0));
}

Int32 ClampScrollOffset(Int32 offset, Int32 content, Int32 view) {
  // The upper bound must not drop below 0, since std::clamp requires ordered bounds. Content
  // shorter than the view therefore gives offset 0.
  const Int32 most = std::max(0, content - view);
  return std::clamp(offset, 0, most);
}

const HitRegion* FindHitRegion(const std::vector<HitRegion>& regions, Int32 x, Int32 y) {
  for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
    // The right and bottom edges are exclusive, so rectangles that share an edge never both claim
    // a pixel. The result points into the vector and is valid only until the vector changes.
    if (it->x1 <= x && x < it->x2 && it->y1 <= y && y < it->y2) return &*it;
  }
  return nullptr;
}

Int32 RowCapacityForWorkArea(Bool read, Int32 top, Int32 bottom, Int32 digitWidth, Int32 rowHeight) {
  if (!read || bottom <= top || rowHeight <= 0) return kDefaultRowCapacity;
  // With digit width 7 the margin is 400 pixels, so a work area from 0 to 1040 holds (1040 - 400)
  // / 26 = 24 rows of 26 pixels.
  return (bottom - top - SeventhsOfDigit(400, digitWidth)) / rowHeight;
}

// ---- PanelListArea ----

PanelListArea::~PanelListArea() = default;

void PanelListArea::EmptyClick(Int32, Int32, Bool) {}

void PanelListArea::UpdatePalette() {
  UiKitPalette kit;
  LoadUiKitPalette(*this, kit);
  // The order must follow PanelColour, as drawing looks colours up by that enum: mix42 lands on
  // kPanelTextDim and accent on kPanelSelection.
  palette = {kit.background, kit.text,   kit.backgroundDim, kit.backgroundDeep, kit.mix05, kit.mix11,
             kit.mix13,      kit.mix96,  kit.mix88,         kit.mix75,          kit.mix42, kit.accent};
}

void PanelListArea::SetFont(Int32 fontId) {
  // Remembered because DigitWidth passes it on as the font to return to. A direct DrawSetFont call
  // would leave this record stale.
  currentFont = fontId;
  DrawSetFont(fontId);
}

Int32 PanelListArea::DigitWidth() { return MeasureDigitWidth(*this, currentFont); }

Int32 PanelListArea::Sevenths(Int32 n) { return SeventhsOfDigit(n, DigitWidth()); }

Int32 PanelListArea::RowHeight() {
  SetFont(FONT_LIST);
  fontHeight = DrawGetFontHeight();
  // Font height 16 with digit width 7 gives max(16 + 9, 26) = 26. The stored fontHeight also sets
  // the wheel step in InputEvent.
  return std::max(fontHeight + Sevenths(9), Sevenths(26));
}

Int32 PanelListArea::HeaderHeight() {
  SetFont(FONT_SMALL);
  // The small font's height is not stored in fontHeight, so measuring a header does not change the
  // wheel step.
  return std::max(DrawGetFontHeight() + Sevenths(6), Sevenths(20));
}

Int32 PanelListArea::ScreenRowCapacity() {
  Int32 x = 0, y = 0;
  // The area's origin goes in as local 0, 0 and comes back in screen coordinates, which select the
  // screen to query.
  Local2Screen(&x, &y);
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  const Bool read = GeGetScreenDimensions(x, y, false, &left, &top, &right, &bottom);
  const Int32 dw = DigitWidth();
  return RowCapacityForWorkArea(read, top, bottom, dw, RowHeight());
}

void PanelListArea::DrawRow(Int32 y, Int32 width, Int32 height, Int32 rowIndex, const std::string& leftText,
                            const std::string& rightText, Bool selected) {
  const Vector& background =
      selected ? palette[kPanelSelection] : palette[(rowIndex % 2 != 0) ? kPanelRowAlt : kPanelBackground];
  if (width > 0 && height > 0) {
    DrawSetPen(background);
    // The far corner is inclusive, hence the - 1 on both axes. The size test above keeps an empty
    // row from producing a reversed rectangle.
    DrawRectangle(0, y, width - 1, y + height - 1);
  }

  SetFont(FONT_LIST);
  const Int32 rawDigit = DrawGetTextWidth(String("0"));
  const Int32 dw = rawDigit < 2 ? 1 : rawDigit;
  // The strip goes over the background and under the text. It is left out when the font gives no
  // usable digit width.
  if (selected && height > 0 && rawDigit >= 2) {
    DrawSetPen(kSelectionStrip);
    DrawRectangle(0, y, SeventhsOfDigit(3, dw) - 1, y + height - 1);
  }
  fontHeight = DrawGetFontHeight();
  const Int32 textY = y + (height - fontHeight) / 2;
  const Int32 leftPad = SeventhsOfDigit(12, dw);
  const Int32 rightPad = SeventhsOfDigit(10, dw);

  // Space kept free on the right. With digit width 7 and a right text of 40 pixels it is 10 + 40 +
  // 8 = 58, so in a 200 pixel row the left text gets 200 - 12 - 58 = 130.
  Int32 reserved = rightPad;
  if (!rightText.empty()) {
    DrawTextRight(*this, width - rightPad, textY, rightText, palette[selected ? kPanelText : kPanelTextDim],
                  background);
    reserved = rightPad + MeasureTextWidth(*this, rightText) + SeventhsOfDigit(8, dw);
  }
  const std::string fitted = FitTextWithEllipsis(*this, leftText, width - leftPad - reserved);
  DrawTextLeft(*this, leftPad, textY, fitted, palette[selected ? kPanelInk : kPanelText], background);
}

void PanelListArea::DrawHeaderStrip(Int32 width, Int32 height, const std::string& title,
                                    const std::string& rightText) {
  const Vector& fill = palette[kPanelHeaderFill];
  if (width > 0 && height > 0) {
    DrawSetPen(fill);
    DrawRectangle(0, 0, width - 1, height - 1);
  }
  // Set through SetFont so that Sevenths, which measures in the list font, returns to the small
  // font before the title is drawn.
  SetFont(FONT_SMALL);
  const Int32 textY = (height - DrawGetFontHeight()) / 2;
  const Int32 pad = Sevenths(10);
  DrawTextLeft(*this, pad, textY, title, palette[kPanelHeaderText], fill);
  if (!rightText.empty()) DrawTextRight(*this, width - pad, textY, rightText, palette[kPanelTextDim], fill);
}

void PanelListArea::DrawScrollbarThumb() {
  const Int32 w = GetWidth();
  const ScrollbarGeometry bar = ComputeScrollbar(GetHeight(), contentHeight, TrackTop);
  if (!bar.scrolls) return;
  // The 2 pixel offset and the height of thumb - 4 leave a 2 pixel gap at each end of the thumb's
  // logical span, which is the span DragScrollbar tests.
  const Int32 y = TrackTop + static_cast<Int32>(int64_t{bar.travel} * scrollY / std::max(bar.range, 1)) + 2;
  FillCutCornerRect(*this, w - ScrollbarInset - 9, y, 6, bar.thumb - 4, palette[kPanelTextDim]);
}

// Needed after each change to an offset, the content size or the view. Content that now fits pulls
// the offset back to 0.
void PanelListArea::ClampScroll() {
  scrollY = ClampScrollOffset(scrollY, contentHeight, GetHeight());
  scrollX = ClampScrollOffset(scrollX, contentWidth, GetWidth());
}

void PanelListArea::AddHitRegion(Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 action, Int32 value,
                                 Int32 value2) {
  // Appends only. Overlapping rectangles must be added from bottom to top, because the search
  // prefers the latest one.
  hitRegions.push_back(HitRegion{x1, y1, x2, y2, action, value, value2});
}

const HitRegion* PanelListArea::HoveredRegion() const {
  Int32 x = 0, y = 0;
  Bool down = false;
  if (!PollPointer(*this, x, y, down)) return nullptr;
  // Rectangles may extend past the visible area, for instance for a partly shown row, so the
  // pointer is checked against the area first.
  if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return nullptr;
  return FindHitRegion(hitRegions, x, y);
}

void PanelListArea::PostAction(Int32 action, Int32 value, Int32 value2, Bool doubleClick, Bool rightButton,
                               Int32 value3) {
  BaseContainer msg(BFM_ACTION);
  // The dialog tells its areas apart by this id, so gadgetId has to be set before the first click.
  msg.SetInt32(BFM_ACTION_ID, gadgetId);
  msg.SetInt32(kPanelActionKey, action);
  msg.SetInt32(kPanelValueKey, value);
  msg.SetInt32(kPanelValue2Key, value2);
  msg.SetInt32(kPanelValue3Key, value3);
  msg.SetBool(kPanelDoubleClickKey, doubleClick);
  msg.SetBool(kPanelRightButtonKey, rightButton);
  SendParentMessage(msg);
}

void PanelListArea::DragScrollbar(Int32 x, Int32 y) {
  const ScrollbarGeometry bar = ComputeScrollbar(GetHeight(), contentHeight, TrackTop);
  if (!bar.scrolls) return;

  const Int32 yRel = y - TrackTop;
  Int32 startPos = ScrollbarThumbPosition(bar, scrollY);
  if (yRel < startPos || yRel >= startPos + bar.thumb) {
    // A click beside the thumb centres it under the pointer before the drag starts.
    startPos = std::clamp(yRel - bar.thumb / 2, 0, bar.travel);
    scrollY = ScrollOffsetForThumb(bar, startPos);
    ClampScroll();
    Redraw();
  }

  MouseDragStart(BFM_INPUT_MOUSELEFT, x, y, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
  Float sum = 0;
  Float dx = 0, dy = 0;
  while (MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT_CONTINUE) {
    // Deltas are subtracted, so a negative dy moves the thumb down. Fractions build up in the sum
    // instead of being lost at each step.
    sum -= dy;
    const Float moved = std::clamp(std::trunc(sum), -1e9, 1e9);
    // Computed from the start position plus the whole movement. After an overshoot the thumb waits
    // until the pointer is back: start 54, travel 108 and a movement of 80 give 108, and a return
    // to 60 still gives 108.
    const Int32 pos = std::clamp<int64_t>(startPos + static_cast<int64_t>(moved), 0, bar.travel);
    scrollY = ScrollOffsetForThumb(bar, pos);
    ClampScroll();
    Redraw();
  }
  MouseDragEnd();
}

Bool PanelListArea::InputEvent(const BaseContainer& msg) {
  if (msg.GetInt32(BFM_INPUT_DEVICE) != BFM_INPUT_MOUSE) return false;
  const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);

  if (channel == BFM_INPUT_MOUSEWHEEL) {
    // Returning false leaves the wheel event unused when there is nothing to scroll.
    if (contentHeight <= GetHeight()) return false;
    scrollY -= WheelScrollPixels(msg.GetFloat(kWheelNotchesKey), msg.GetInt32(BFM_INPUT_VALUE), fontHeight);
    ClampScroll();
    Redraw();
    return true;
  }
  if (channel != BFM_INPUT_MOUSELEFT && channel != BFM_INPUT_MOUSERIGHT) return false;

  const Float fx = msg.GetFloat(BFM_INPUT_X);
  const Float fy = msg.GetFloat(BFM_INPUT_Y);
  // Limited before the cast, because converting an out-of-range Float to Int32 is undefined.
  Int32 x = std::isfinite(fx) ? static_cast<Int32>(std::clamp(fx, -1e9, 1e9)) : 0;
  Int32 y = std::isfinite(fy) ? static_cast<Int32>(std::clamp(fy, -1e9, 1e9)) : 0;
  Global2Local(&x, &y);
  const Bool rightButton = channel == BFM_INPUT_MOUSERIGHT;

  const Int32 width = GetWidth();
  // Tested before the click regions, otherwise a full-width row would take presses on the
  // scrollbar. Points above TrackTop stay with the header's regions.
  if (contentHeight > GetHeight() && y >= TrackTop && x >= width - ScrollbarInset - kScrollbarWidth &&
      x < width - ScrollbarInset) {
    DragScrollbar(x, y);
    return true;
  }

  if (const HitRegion* hit = FindHitRegion(hitRegions, x, y)) {
    // Copied first: the dialog's handler may redraw and so refill the regions.
    const HitRegion region = *hit;
    PostAction(region.action, region.value, region.value2, msg.GetBool(BFM_INPUT_DOUBLECLICK), rightButton, 0);
  } else {
    EmptyClick(x, y, rightButton);
  }
  return true;
}

// ---- ConfigListArea ----

ConfigListArea::~ConfigListArea() = default;

Bool ConfigListArea::InputEvent(const BaseContainer& msg) {
  if (listData == nullptr) return false;
  return PanelListArea::InputEvent(msg);
}

void ConfigListArea::RevealPendingRow(Int32 headerHeight, Int32 rowHeight) {
  if (pendingRow < 0) return;
  const int64_t top = int64_t{pendingRow} * rowHeight;
  // Cleared before the visibility tests, so a request is used up even when the row is already in
  // view and later draws leave the user's scrolling alone.
  pendingRow = -1;
  const int64_t visible = int64_t{GetHeight()} - headerHeight;
  if (top < scrollY) {
    scrollY = static_cast<Int32>(top);
  } else if (top + rowHeight > scrollY + visible) {
    // Puts the row's bottom at the view's bottom. Row 20 of 26 pixels in a 320 pixel area with a
    // 20 pixel header gives 520 + 26 - 300 = 246. contentHeight must be current, because
    // ClampScroll limits the result by it.
    scrollY = static_cast<Int32>(std::clamp<int64_t>(top + rowHeight - visible, INT32_MIN, INT32_MAX));
  } else {
    return;
  }
  ClampScroll();
}

}  // namespace cinema
