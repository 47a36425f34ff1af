// The search dialog's button bars and divider: a row of self-drawn push buttons aligned to the right
// edge with an optional red status text at the left (tool bar 1023, bottom bar 1021), and the
// one-pixel line above the bottom bar (1022). Built on SearchPanelArea (palette, regions, posting);
// drawn with the UI kit. Also the two-decimal number text of the lens list. Main thread.
#pragma once

#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "ui/search/search_panel_area.h"
#include "ui/kit/ui_kit.h"

namespace cinema {

// Colour of a bar's status text (both themes).
inline const Vector kStatusRed(0.816, 0.353, 0.353);
// Hover tracking period of a bar, in ms.
inline constexpr Int32 kButtonBarHoverMs = 70;

// One button of a bar; id is the SearchPanelAction a click posts (value 0).
struct BarButton {
  std::string label;
  Int32 id = 0;
  bool primary = false;
  bool enabled = true;
};

// A button's rectangle as last drawn; x2 and y2 exclusive.
struct BarButtonRect {
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Int32 id = 0;
};

// Fill, outline and label colour of a button in a state.
struct BarButtonColours {
  Vector fill;
  Vector outline;
  Vector label;
};

// The colour table: disabled buttons are dimmed, a primary one takes the accent colours, a hovered
// enabled one is lit (hover of a disabled button is ignored).
BarButtonColours BarButtonColoursOf(const UiKitPalette& palette, const BarButton& button, bool hovered);

// "%.2f" in the C locale whatever the process locale; "-0.00" becomes "0.00", a value of 1e15 or
// more in magnitude is written whole (no decimals), a non-finite one as "-".
std::string FormatTwoDecimals(double value);

class ButtonBarArea : public SearchPanelArea {
 public:
  // Starts the 70 ms hover timer; true.
  Bool Init() override;
  // 8/7 dw + per button (label width in font 4 + 28/7 dw + 8/7 dw) wide, font-4 height + 20/7 dw high.
  Bool GetMinSize(Int32& w, Int32& h) override;
  // Background, the buttons from right to left with their regions (enabled ones only), then the
  // status text shortened with "..." to the room left of the buttons, in kStatusRed.
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  // Hover tracking: the enabled button under the pointer, -1 outside the bar or over a disabled
  // one; redraws only when that changed. An unreadable pointer changes nothing.
  void Timer(const BaseContainer& msg) override;

  // One button at (x, y) of width x height in the current font (font 4), rounded by min(h / 3, 5).
  void DrawButton(Int32 x, Int32 y, Int32 width, Int32 height, const BarButton& button, bool hovered);

  // Sets the enabled flag of the button with this id and redraws only when it changed; true when
  // it changed (false also for an unknown id).
  bool SetButtonEnabled(Int32 id, bool enabled);
  // Replaces the status text and redraws only when it changed; true when it changed.
  bool SetStatusText(const std::string& text);

  std::vector<BarButton> buttons;
  std::vector<BarButtonRect> buttonRects;
  std::string statusText;
  Int32 hoverIndex = -1;
};

// The one-pixel line above the bottom bar: 100 x 1 minimum, the whole area in Border.
class DividerArea : public SearchPanelArea {
 public:
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
};

}  // namespace cinema
