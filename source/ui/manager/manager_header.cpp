// The Projector Manager's header and toolbar areas and the check glyph.
#include "ui/manager/manager_header.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ui/gadgets/gadget_numbers.h"
#include "ui/kit/ui_kit.h"

namespace cinema {

namespace {

// Paints the strips above and below the list and records the clickable regions while painting.
// Each paint clears the regions and adds them again, so hits follow what was last drawn. Counts,
// buttons and status text are public fields set from outside before a redraw. The toolbar's timer
// looks up the region under the pointer, keeps its button index and redraws, and that paint then
// shows the highlight.
const Vector kHeaderRule(0.11, 0.247, 0.42);
const Vector kNoneOnGreen(0.498, 0.749, 0.416);

Vector Mix(const Vector& a, Float wa, const Vector& b, Float wb) {
  return Vector(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb);
}

// Stamps one pen-sized square per pixel along the longer axis. From (0,0) to (6,3) there are 7
// stamps, the fourth at (3,1). Equal end points give a single stamp, and the tests for n == 0
// avoid dividing by zero.
void DrawStroke(GeUserArea& area, Int32 xs, Int32 ys, Int32 xe, Int32 ye, Int32 pen) {
  const Int32 dx = xe - xs;
  const Int32 dy = ye - ys;
  const Int32 n = std::max(std::abs(dx), std::abs(dy));
  for (Int32 k = 0; k <= n; ++k) {
    const Int32 px = n == 0 ? xs : xs + k * dx / n;
    const Int32 py = n == 0 ? ys : ys + k * dy / n;
    const Int32 left = px - pen / 2;
    const Int32 top = py - pen / 2;
    area.DrawRectangle(left, top, left + pen - 1, top + pen - 1);
  }
}

}  // namespace

void DrawCheckGlyph(GeUserArea& area, Int32 cx, Int32 cy, Int32 size, const Vector& colour) {
  const Int32 c = size;
  const Int32 x0 = cx - c / 2;
  const Int32 y0 = cy - c / 2;
  // The pen grows with the box but never drops below 2 pixels: size 13 gives 2, size 20 gives 3
  // and size 26 gives 4.
  const Int32 pen = 2 * c / 13 < 3 ? 2 : 2 * c / 13;
  // The mark is laid out on a grid of 13 units. At size 13 the strokes run from (2,7) to (5,10)
  // and on to (11,3) within the box; both use this middle point, so they join.
  const Int32 midX = x0 + 5 * c / 13;
  const Int32 midY = y0 + 10 * c / 13;
  area.DrawSetPen(colour);
  DrawStroke(area, x0 + 2 * c / 13, y0 + 7 * c / 13, midX, midY, pen);
  DrawStroke(area, midX, midY, x0 + 11 * c / 13, y0 + 3 * c / 13, pen);
}

// ---- Header ----

ManagerHeaderArea::~ManagerHeaderArea() = default;

Bool ManagerHeaderArea::GetMinSize(Int32& w, Int32& h) {
  w = 260;
  h = 24;
  return true;
}

void ManagerHeaderArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  UpdatePalette();
  hitRegions.clear();
  const Int32 width = GetWidth();
  const Int32 height = GetHeight();
  const Int32 dw = DigitWidth();
  auto S = [dw](Int32 n) { return SeventhsOfDigit(n, dw); };
  const Vector& background = palette[kPanelBackground];

  FillVerticalGradient(*this, 0, 0, width, height - 1, Mix(background, 0.91, palette[kPanelInk], 0.09),
                       palette[kPanelSunken]);
  if (width > 0) {
    DrawSetPen(kHeaderRule);
    DrawLine(0, height - 1, width - 1, height - 1);
  }

  SetFont(FONT_BOLD);
  DrawTextLeft(*this, S(10), (height - DrawGetFontHeight()) / 2, "Projector Manager", palette[kPanelInk], background);

  SetFont(FONT_SMALL);
  // Font height and text widths depend on the current font, so they are measured after SetFont.
  const Int32 textY = (height - DrawGetFontHeight()) / 2;
  const Int32 pad = S(10);
  const Int32 glyph = S(11);
  const Int32 block = S(5) + MeasureTextWidth(*this, "CUT ALL") + glyph;
  // The block is placed from the right edge inward: padding, glyph, then the label.
  const Int32 buttonX = width - pad - block;
  DrawTextLeft(*this, buttonX, textY, "CUT ALL", palette[kPanelHeaderText], background);
  DrawCheckGlyph(*this, width - pad - (11 * dw + 3) / 14, height / 2, glyph,
                 noneOn ? kNoneOnGreen : palette[kPanelTextDim]);
  // Action 1 is CutAll. The region spans the full height and starts a little left of the label, so
  // the target is larger than the text.
  AddHitRegion(buttonX - S(6), 0, width - pad, height, 1, 0, 0);

  const Int32 separatorX = buttonX - S(8);
  // The line is height - S(11) pixels long, so it is skipped when that is not positive.
  if (S(11) < height) {
    DrawSetPen(palette[kPanelBorder]);
    DrawLine(separatorX, S(5), separatorX, height + S(5) - S(11) - 1);
  }

  // Two Int32 values take at most 11 characters each, so the text needs no more than 29 bytes with
  // its terminator.
  char count[48];
  std::snprintf(count, sizeof count, "%d / %d ON", static_cast<int>(onCount), static_cast<int>(totalCount));
  DrawTextRight(*this, separatorX - S(8), textY, count, palette[kPanelHeaderText], background);
}

// ---- Toolbar ----

ManagerToolbarArea::~ManagerToolbarArea() = default;

Bool ManagerToolbarArea::Init() {
  SetTimer(70);
  return true;
}

Bool ManagerToolbarArea::GetMinSize(Int32& w, Int32& h) {
  w = 260;
  h = 24;
  return true;
}

void ManagerToolbarArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  UpdatePalette();
  hitRegions.clear();
  const Int32 width = GetWidth();
  const Int32 height = GetHeight();
  const Int32 dw = DigitWidth();
  auto S = [dw](Int32 n) { return SeventhsOfDigit(n, dw); };
  const Vector& background = palette[kPanelBackground];
  if (width >= 1 && height >= 1) {
    DrawSetPen(background);
    DrawRectangle(0, 0, width - 1, height - 1);
  }
  if (width >= 1) {
    DrawSetPen(palette[kPanelBorder]);
    DrawLine(0, 0, width - 1, 0);
  }

  SetFont(FONT_DEFAULT);
  const Int32 fh = DrawGetFontHeight();
  const Int32 buttonHeight = std::min(fh + S(6), height - S(4));
  const Int32 radius = std::min(buttonHeight / 3, 4);
  const Int32 top = (height - buttonHeight) / 2;
  const Int32 textY = top + (buttonHeight - fh) / 2;

  Int32 x = S(6);
  for (size_t i = 0; i < buttons.size(); ++i) {
    const ToolbarButton& button = buttons[i];
    const Int32 w = MeasureTextWidth(*this, button.label) + 2 * dw;
    // The first button that does not fit ends the row, even if a later one is shorter. Buttons
    // left out get no region either.
    if (x + w > width - S(6)) break;
    const Int32 index = static_cast<Int32>(i);
    Vector fill = background;
    Vector border = palette[kPanelBorder];
    Vector text = palette[kPanelTextDim];
    if (button.enabled && hoverIndex == index) {
      fill = palette[kPanelRaised];
      border = palette[kPanelHeaderText];
      text = palette[kPanelTextStrong];
    } else if (button.enabled) {
      text = palette[kPanelText];
    }
    FillRoundedRect(*this, x, top, w, buttonHeight, radius, fill);
    StrokeRoundedRect(*this, x, top, w, buttonHeight, radius, border);
    DrawTextLeft(*this, x + dw, textY, button.label, text, fill);
    // Disabled buttons get no region, so they can be neither clicked nor hovered. The index stored
    // as the value is what Timer reads back.
    if (button.enabled) AddHitRegion(x, top, x + w, top + buttonHeight, button.action, index, 0);
    x += w + S(5);
  }

  if (!statusText.empty()) {
    // x already stands past the last drawn button and its gap. The status is left out entirely
    // when the remaining room is S(60) or less, rather than cut to a stub.
    const Int32 room = width - x - S(12);
    if (S(60) < room) {
      SetFont(FONT_SMALL);
      const std::string fitted = FitTextWithEllipsis(*this, statusText, room);
      DrawTextRight(*this, width - S(10), (height - DrawGetFontHeight()) / 2, fitted, palette[kPanelTextDim],
                    background);
    }
  }
}

void ManagerToolbarArea::Timer(const BaseContainer&) {
  const HitRegion* region = HoveredRegion();
  const Int32 hover = region ? region->value : -1;
  // Redrawing only on a change keeps the repeating tick from repainting while the pointer rests.
  if (hover != hoverIndex) {
    hoverIndex = hover;
    Redraw();
  }
}

}  // namespace cinema
