// The search dialog's button bars and divider, drawn with the UI kit on the search panel base.
#include "ui/search/search_button_bar.h"

#include <algorithm>
#include <cmath>

#include "common/number_text.h"
#include "ui/kit/pointer_poll.h"

namespace cinema {

namespace {

// Keeps 55 percent of the background and adds a fixed tint, so the fill follows the theme. A red
// channel of 0.2 gives 0.11 + 0.0828 = 0.1928.
Vector HoveredPrimaryFill(const Vector& background) {
  return Vector(0.55 * background.x + 0.0828, 0.55 * background.y + 0.2241, 0.55 * background.z + 0.38115);
}

}  // namespace

// The tests run in the order disabled, primary, hovered. A disabled primary button therefore looks
// like any other disabled one, and stale hover on it has no effect.
BarButtonColours BarButtonColoursOf(const UiKitPalette& palette, const BarButton& button, bool hovered) {
  // Roles: background = Background, mix11 = Raised, mix13 = Border, mix96 = TextStrong, mix88 = Text,
  // mix75 = HeaderText, mix42 = TextDim, accentSoft = SelectionFaint.
  if (!button.enabled) return {palette.background, palette.mix13, palette.mix42};
  if (button.primary) {
    if (hovered) return {HoveredPrimaryFill(palette.background), kPinRim, kAccentPale};
    return {palette.accentSoft, kMarkerBlue, kAccentPale};
  }
  if (hovered) return {palette.mix11, palette.mix75, palette.mix96};
  return {palette.background, palette.mix13, palette.mix88};
}

std::string FormatTwoDecimals(double value) {
  // Handled before formatting, so infinities and NaN never reach the number formats below.
  if (!std::isfinite(value)) return "-";
  // Whole from 1e15 on: the decimals of such a value carry nothing and the text stays short.
  std::string text = vellum_core::FormatInCLocale(std::fabs(value) >= 1e15 ? "%.0f" : "%.2f", value);
  // Small negative values round to a negative zero: -0.004 formats as "-0.00" and loses its sign,
  // while -0.01 keeps it.
  if (text == "-0.00" || text == "-0") text.erase(0, 1);
  return text;
}

// ---- ButtonBarArea ----

Bool ButtonBarArea::Init() {
  SetTimer(kButtonBarHoverMs);
  return true;
}

Bool ButtonBarArea::GetMinSize(Int32& w, Int32& h) {
  SetFont(FONT_LIST);
  const Int32 dw = DigitWidth();
  w = SearchSevenths(8, dw);
  for (const auto& button : buttons) {
    // The label plus 28/7 dw must match the button width used in DrawMsg, and the last term is the
    // gap beside each button. If the two drift apart, the buttons no longer fit the minimum width.
    w += MeasureTextWidth(*this, button.label) + SearchSevenths(28, dw) + SearchSevenths(8, dw);
  }
  h = DrawGetFontHeight() + SearchSevenths(20, dw);
  return true;
}

void ButtonBarArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  OffScreenOn();
  LoadUiKitPalette(*this, palette);
  // Regions and button rectangles are rebuilt on each paint, so clicks and hover follow what was
  // last drawn.
  hitRegions.clear();
  if (w > 0 && h > 0) {
    DrawSetPen(palette.background);
    DrawRectangle(0, 0, w - 1, h - 1);
  }
  SetFont(FONT_LIST);
  const Int32 dw = DigitWidth();
  const Int32 fh4 = DrawGetFontHeight();
  buttonRects.clear();

  // Starts at the right edge and moves left by one button and one gap per step. After the loop it
  // marks where the room for the status text ends.
  Int32 right = w;
  for (Int32 i = static_cast<Int32>(buttons.size()) - 1; i >= 0; --i) {
    const BarButton& button = buttons[i];
    const Int32 bw = MeasureTextWidth(*this, button.label) + SearchSevenths(28, dw);
    const Int32 bh = fh4 + SearchSevenths(12, dw);
    const Int32 x = right - bw;
    const Int32 y = (h - bh) / 2;
    DrawButton(x, y, bw, bh, button, hoverIndex == i);
    // The loop runs backwards, so inserting at the front keeps buttonRects in the order of
    // buttons. Timer relies on both lists sharing an index.
    buttonRects.insert(buttonRects.begin(), BarButtonRect{x, y, right, y + bh, button.id});
    // A disabled button gets no region, so a click on it posts nothing; its rectangle is still
    // recorded for the hover test.
    if (button.enabled) AddHitRegion(x, y, right, y + bh, button.id, 0);
    right = x - SearchSevenths(8, dw);
  }

  if (!statusText.empty()) {
    const std::string fitted = FitTextWithEllipsis(*this, statusText, right - SearchSevenths(8, dw));
    // Only a text that keeps clear of the buttons: when not even "..." fits, nothing is drawn.
    if (MeasureTextWidth(*this, fitted) <= right - SearchSevenths(8, dw)) {
      DrawTextLeft(*this, 0, (h - fh4) / 2, fitted, kStatusRed, palette.background);
    }
  }
}

void ButtonBarArea::DrawButton(Int32 x, Int32 y, Int32 width, Int32 height, const BarButton& button, bool hovered) {
  // A height of 12 gives a radius of 4; from 15 upwards it stays at 5.
  const Int32 radius = std::min(height / 3, 5);
  const BarButtonColours colours = BarButtonColoursOf(palette, button, hovered);
  FillRoundedRect(*this, x, y, width, height, radius, colours.fill);
  StrokeRoundedRect(*this, x, y, width, height, radius, colours.outline);
  const Int32 labelWidth = MeasureTextWidth(*this, button.label);
  DrawTextLeft(*this, x + (width - labelWidth) / 2, y + (height - DrawGetFontHeight()) / 2, button.label,
               colours.label, colours.fill);
}

void ButtonBarArea::Timer(const BaseContainer&) {
  Int32 x = 0;
  Int32 y = 0;
  Bool down = false;
  if (!PollPointer(*this, x, y, down)) return;
  Int32 hover = -1;
  // Outside the bar the search is skipped and hover stays -1, which clears any lit button.
  if (x >= 0 && x < GetWidth() && y >= 0 && y < GetHeight()) {
    for (size_t i = 0; i < buttonRects.size(); ++i) {
      const BarButtonRect& r = buttonRects[i];
      if (x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2) {
        // The rectangles date from the last paint while the button list may have changed since, so
        // the index is checked first. A disabled button ends the search with -1.
        if (i < buttons.size() && buttons[i].enabled) hover = static_cast<Int32>(i);
        break;
      }
    }
  }
  if (hover != hoverIndex) {
    hoverIndex = hover;
    Redraw();
  }
}

// Acts on the first button with the id. hoverIndex is left as it is: a button disabled under the
// pointer is drawn dimmed at once, and the next timer tick resets the index.
bool ButtonBarArea::SetButtonEnabled(Int32 id, bool enabled) {
  for (auto& button : buttons) {
    if (button.id != id) continue;
    if (button.enabled == enabled) return false;
    button.enabled = enabled;
    Redraw();
    return true;
  }
  return false;
}

// An unchanged text causes no redraw, so callers may set it repeatedly at no cost.
bool ButtonBarArea::SetStatusText(const std::string& text) {
  if (statusText == text) return false;
  statusText = text;
  Redraw();
  return true;
}

// ---- DividerArea ----

Bool DividerArea::GetMinSize(Int32& w, Int32& h) {
  w = 100;
  h = 1;
  return true;
}

void DividerArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  OffScreenOn();
  LoadUiKitPalette(*this, palette);
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  // An area without size would give the rectangle a corner at -1, so nothing is drawn.
  if (w <= 0 || h <= 0) return;
  DrawSetPen(palette.mix13);
  DrawRectangle(0, 0, w - 1, h - 1);
}

}  // namespace cinema
