// The search panels' base: metrics in sevenths of a digit width, wheel and scrollbar input, click
// regions and the action message to the dialog.
#include "ui/search_panel_area.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cinema/gui_input.h"
#include "ui/panel_list_area.h"

namespace cinema {

namespace {

// Thickness of the strip that takes scrollbar presses. The results tree and the data sheet leave
// out the same 12 in their own layouts, so the values have to change together.
constexpr Int32 kStripWidth = 12;
// Keeps the thumb large enough to grab when the content is very long.
constexpr Int32 kMinThumb = 26;

// Limits the value before the cast, because converting a float beyond the range of Int32 is
// undefined; NaN and infinity become 0.
Int32 TruncatedCoordinate(Float value) {
  return std::isfinite(value) ? static_cast<Int32>(std::clamp(value, -1e9, 1e9)) : 0;
}

}  // namespace

// Adding 3 before the division rounds a positive product to the nearest pixel: with a digit of 8,
// 10 sevenths give 83 / 7 = 11 and 11 give 91 / 7 = 13. The product is taken in 64 bits so that it
// cannot overflow.
Int32 SearchSevenths(Int32 n, Int32 digitWidth) {
  return static_cast<Int32>((static_cast<int64_t>(n) * digitWidth + 3) / 7);
}

// Searches from the back so that the region added last wins. Left and top edges count, right and
// bottom do not, so neighbours never both match. The pointer is good until the list changes.
const SearchHitRegion* FindSearchHitRegion(const std::vector<SearchHitRegion>& regions, Int32 x, Int32 y) {
  for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
    if (it->x1 <= x && x < it->x2 && it->y1 <= y && y < it->y2) return &*it;
  }
  return nullptr;
}

SearchPanelArea::~SearchPanelArea() = default;

// Tries the wheel first, then the scrollbars, then the click regions, so a region under a
// scrollbar strip cannot take its press.
Bool SearchPanelArea::InputEvent(const BaseContainer& msg) {
  if (msg.GetInt32(BFM_INPUT_DEVICE) != BFM_INPUT_MOUSE) return false;
  const Int32 channel = msg.GetInt32(BFM_INPUT_CHANNEL);
  const Int32 width = GetWidth();
  const Int32 height = GetHeight();

  if (channel == BFM_INPUT_MOUSEWHEEL) {
    // Content that fits both ways leaves the wheel event unclaimed.
    if (height >= contentHeight && width >= contentWidth) return false;
    Float notches = msg.GetFloat(FourCC("ivsc"));
    if (notches == 0.0) notches = msg.GetInt32(BFM_INPUT_VALUE) / 120.0;
    if (!std::isfinite(notches)) notches = 0.0;
    // A notch moves two font heights and one event counts for at most three notches: with a font
    // height of 16, that is 32 pixels a notch and 96 at most.
    const Float amount = std::clamp(notches, -3.0, 3.0) * fontHeight;
    const Int32 pixels = static_cast<Int32>(std::trunc(amount * 2));
    // The wheel scrolls sideways when there is no vertical overflow.
    if (contentHeight > height) {
      scrollY -= pixels;
    } else {
      scrollX -= pixels;
    }
    ClampScroll();
    Redraw();
    return true;
  }
  if (channel != BFM_INPUT_MOUSELEFT && channel != BFM_INPUT_MOUSERIGHT) return false;

  Int32 x = TruncatedCoordinate(msg.GetFloat(BFM_INPUT_X));
  Int32 y = TruncatedCoordinate(msg.GetFloat(BFM_INPUT_Y));
  Global2Local(&x, &y);

  // Tested before the vertical strip, so the corner where the two meet belongs to the horizontal
  // one.
  if (contentWidth > width && y >= height - kStripWidth) {
    DragScrollbar(false, x, y);
    return true;
  }
  if (contentHeight > height && y >= trackTop && x >= width - scrollbarInset - kStripWidth &&
      x < width - scrollbarInset) {
    DragScrollbar(true, x, y);
    return true;
  }

  if (const SearchHitRegion* hit = FindSearchHitRegion(hitRegions, x, y)) {
    // Copied first: the dialog's handler may redraw and so refill the regions.
    const SearchHitRegion region = *hit;
    PostClick(region.action, region.value, msg.GetBool(BFM_INPUT_DOUBLECLICK), channel == BFM_INPUT_MOUSERIGHT);
  }
  return true;
}

// Maps between the thumb's position (0 to travel) and the scroll offset (0 to range). For a view
// of 200, content of 800 and a track of 174, the thumb is 43, travel 131 and range 600, so offset
// 300 puts the thumb at 65.
void SearchPanelArea::DragScrollbar(Bool vertical, Int32 x, Int32 y) {
  const int64_t view = vertical ? GetHeight() : GetWidth();
  const int64_t content = vertical ? contentHeight : contentWidth;
  const int64_t start = vertical ? trackTop : 0;
  Int32& offset = vertical ? scrollY : scrollX;
  if (!(0 < view && view < content)) return;
  const int64_t track = view - start;
  if (track <= kStripWidth) return;

  const int64_t thumb = std::max<int64_t>(kMinThumb, view * track / content);
  int64_t travel = track - thumb;
  // Travel is a divisor below, so it must not fall to 0 when the thumb fills the track.
  if (travel < 2) travel = 1;
  const int64_t range = content - view;
  int64_t position = travel * offset / std::max<int64_t>(range, 1);

  const int64_t p = (vertical ? y : x) - start;
  // A press beside the thumb first centres the thumb on the pointer; the drag then goes on from
  // that position.
  if (p < position || p >= position + thumb) {
    position = std::clamp<int64_t>(p - thumb / 2, 0, travel);
    offset = static_cast<Int32>(position * range / travel);
    ClampScroll();
    Redraw();
  }

  MouseDragStart(BFM_INPUT_MOUSELEFT, x, y, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
  Float sum = 0, dx = 0, dy = 0;
  while (MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT_CONTINUE) {
    sum -= vertical ? dy : dx;
    const int64_t moved = static_cast<int64_t>(std::clamp(std::trunc(sum), -1e9, 1e9));
    // Reckons from the position at the press and not from the last offset, so rounding does not
    // build up and a pull past the end has to be undone first.
    const int64_t pos = std::clamp<int64_t>(position + moved, 0, travel);
    offset = static_cast<Int32>(pos * range / travel);
    ClampScroll();
    Redraw();
  }
  MouseDragEnd();
}

// The action decides which keys are sent, so a new action that needs value2 must join the test
// below or use PostValues.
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

// Sends the click flags whatever the action is.
void SearchPanelArea::PostClick(Int32 action, Int32 value, Bool doubleClick, Bool rightButton) {
  BaseContainer msg(BFM_ACTION);
  msg.SetInt32(BFM_ACTION_ID, gadgetId);
  msg.SetInt32(kSearchActionKey, action);
  msg.SetInt32(kSearchValueKey, value);
  msg.SetBool(kSearchDoubleClickKey, doubleClick);
  msg.SetBool(kSearchRightButtonKey, rightButton);
  SendParentMessage(msg);
}

// Sends both values whatever the action is, and no click flags.
void SearchPanelArea::PostValues(Int32 action, Int32 value, Int32 value2) {
  BaseContainer msg(BFM_ACTION);
  msg.SetInt32(BFM_ACTION_ID, gadgetId);
  msg.SetInt32(kSearchActionKey, action);
  msg.SetInt32(kSearchValueKey, value);
  msg.SetInt32(kSearchValue2Key, value2);
  SendParentMessage(msg);
}

// Works with the current content and area sizes, so those must be up to date before the call.
void SearchPanelArea::ClampScroll() {
  scrollY = ClampScrollOffset(scrollY, contentHeight, GetHeight());
  scrollX = ClampScrollOffset(scrollX, contentWidth, GetWidth());
}

void SearchPanelArea::AddHitRegion(Int32 x1, Int32 y1, Int32 x2, Int32 y2, Int32 action, Int32 value) {
  hitRegions.push_back({x1, y1, x2, y2, action, value});
}

// Sets the font together with currentFont and fontHeight. DrawSetFont alone changes neither, which
// suits a passing measurement but not drawing that relies on fontHeight.
void SearchPanelArea::SetFont(Int32 fontId) {
  currentFont = fontId;
  DrawSetFont(fontId);
  fontHeight = DrawGetFontHeight();
}

// The result depends on currentFont, so sizes that must agree should be taken under the same font.
Int32 SearchPanelArea::DigitWidth() { return MeasureDigitWidth(*this, currentFont); }

Int32 SearchPanelArea::Sevenths(Int32 n) { return SearchSevenths(n, DigitWidth()); }

void SearchPanelArea::PaintBackground() {
  OffScreenOn();
  // Loaded before the size check, so the colours are ready for the caller even when the area is
  // empty and nothing is filled.
  LoadUiKitPalette(*this, palette);
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  if (w <= 0 || h <= 0) return;
  DrawSetPen(palette.background);
  DrawRectangle(0, 0, w - 1, h - 1);
}

}  // namespace cinema
