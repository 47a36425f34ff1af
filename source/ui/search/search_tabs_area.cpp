// The two bars above the search results: the Results and Compare tabs with their counts, and the
// group-by bar with one removable chip per grouping level and the "Add level" chip.
#include <string>

#include "ui/search/search_panels.h"

namespace cinema {

namespace {

constexpr Int32 kChipPad = 9;
constexpr Int32 kChipExtra = 16;
constexpr Int32 kTabRadius = 5;
// Distance from either side at which the blue baseline stops.
constexpr Int32 kBaselineEnd = 6;

}  // namespace

// ---- ResultTabsArea ----

Bool ResultTabsArea::GetMinSize(Int32& w, Int32& h) {
  // Has to come first, because fontHeight is read from the font set here.
  SetFont(FONT_LIST);
  w = 480;
  h = fontHeight + 16;
  return true;
}

// Lays the tabs out from left to right by measured text and remembers where the selected one lies,
// so that the baseline can be left open beneath it.
void ResultTabsArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  PaintBackground();
  hitRegions.clear();
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  SetFont(FONT_LIST);
  const Int32 textY = (h - fontHeight) / 2;
  int64_t x = 0;
  int64_t selX = 0, selW = 0;
  // The order here is part of the contract: the index is compared with selectedTab and posted when
  // a tab is clicked.
  const struct {
    const char* label;
    Int32 count;
  } tabs[] = {{"Results", resultCount}, {"Compare", pinnedCount}};
  for (Int32 index = 0; index < 2; ++index) {
    const std::string countText = std::to_string(tabs[index].count);
    const int64_t lw = MeasureTextWidth(*this, tabs[index].label);
    const int64_t cw = MeasureTextWidth(*this, countText);
    const Int32 left = ClampPixels(x);
    // The 36 is 14 before the label, 8 between label and count, and 14 after the count. A label of
    // 48 and a count of 14 give a tab of 98 with the count starting at 70.
    const Int32 tabW = ClampPixels(lw + cw + 36);
    const bool selected = selectedTab == index;
    const Vector& fill = selected ? palette.backgroundDim : palette.background;
    // Made 5 taller than the area, the same as the radius, so the lower corners fall outside and
    // the tab looks open at the bottom.
    FillRoundedRect(*this, left, 0, tabW, h + 5, kTabRadius, fill);
    StrokeRoundedRect(*this, left, 0, tabW, h + 5, kTabRadius, selected ? kAccentBlue : palette.mix13);
    if (selected) {
      selX = left;
      selW = tabW;
      // Paints over the bottom row in the tab's own fill, so the selected tab runs on into what
      // lies below.
      DrawSetPen(palette.backgroundDim);
      DrawRectangle(left, h - 1, ClampPixels(int64_t{left} + tabW - 1), h - 1);
    }
    DrawTextLeft(*this, left + 14, textY, tabs[index].label, selected ? kAccentPale : palette.mix75, fill);
    DrawTextLeft(*this, ClampPixels(left + lw + 22), textY, countText, selected ? palette.mix75 : palette.mix42,
                 fill);
    AddHitRegion(left, 0, ClampPixels(int64_t{left} + tabW), h, kActionSelectTab, index);
    x = int64_t{left} + tabW + 4;
  }
  DrawSetPen(kAccentBlue);
  // Two pieces leave the selected tab open. If the second tab starts at 102, the left piece runs
  // from 6 to 101; if the first is selected, selX is 0 and there is no left piece.
  if (kBaselineEnd < selX) DrawRectangle(kBaselineEnd, h - 1, ClampPixels(selX - 1), h - 1);
  if (selX + selW < w - kBaselineEnd) DrawRectangle(ClampPixels(selX + selW), h - 1, w - 1 - kBaselineEnd, h - 1);
}

// ---- GroupByBarArea ----

Bool GroupByBarArea::GetMinSize(Int32& w, Int32& h) {
  SetFont(FONT_LIST);
  w = 320;
  h = fontHeight + 14;
  return true;
}

// Places the caption, the level chips and the add chip along one running x, and stops adding chips
// when the width runs out.
void GroupByBarArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  BeginDraw();
  hitRegions.clear();
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  const Int32 cy = h / 2;
  if (w > 0 && h > 0) {
    DrawSetPen(palette.backgroundDim);
    DrawRectangle(0, 0, w - 1, h - 1);
    DrawSetPen(palette.mix13);
    DrawRectangle(0, h - 1, w - 1, h - 1);
  }
  StrokeFrame(kFrameLeft | kFrameRight | kFrameTopRight, 6, kAccentBlue);

  const Int32 dw = DigitWidth();
  SetFont(FONT_SMALL);
  const Int32 captionX = SearchSevenths(11, dw);
  const int64_t gw = DrawTextLeft(*this, captionX, cy - fontHeight / 2, "GROUP BY", palette.mix88,
                                  palette.backgroundDim) - captionX;

  SetFont(FONT_LIST);
  // Needs the list font set just above, as the chips and their click regions take their height
  // from fontHeight.
  const Int32 chipHeight = fontHeight + 8;
  const Int32 chipTop = cy - chipHeight / 2;
  int64_t x = gw + captionX + SearchSevenths(12, dw);
  // Keeps 92 sevenths free at the right for the add chip.
  const int64_t limit = int64_t{w} - SearchSevenths(92, dw);
  for (size_t i = 0; i < levelLabels.size(); ++i) {
    const int64_t tw = MeasureTextWidth(*this, levelLabels[i]);
    // A chip that does not fit ends the row, and the levels after it get neither a chip nor a
    // region. With a limit of 228 and text of 60, a chip at 100 needs 194 and fits; the next, at
    // 212, needs 306 and does not.
    if (limit < x + tw + 34) break;
    const Int32 left = static_cast<Int32>(x);
    const Int32 right = DrawChip(left, cy, levelLabels[i], palette.backgroundDim, palette.mix13, palette.mix88,
                                 kChipPad, kChipExtra);
    DrawRemoveMark(static_cast<Int32>(x + tw), cy, palette.mix42);
    // The region spans the whole chip, so a click on its text removes the level just as one on the
    // mark does.
    AddHitRegion(left, chipTop, right, chipTop + chipHeight, kActionRemoveLevel, static_cast<Int32>(i));
    if (i + 1 < levelLabels.size()) {
      DrawRightTriangle(static_cast<Int32>(x + tw + 39), cy, palette.mix42);
      x += tw + 52;
    } else {
      // The last chip has no arrow after it, so the add chip follows its right edge directly.
      x = right;
    }
  }
  if (levelLabels.empty()) {
    x = DrawTextLeft(*this, ClampPixels(x), cy - fontHeight / 2, "Flat list", palette.mix42, palette.backgroundDim);
  }

  const std::string addText = "Add level";
  const int64_t tw = MeasureTextWidth(*this, addText);
  // Without room for the add chip, neither it nor its region is made.
  if (x + tw + 42 > int64_t{w} - 4) return;
  const Int32 ax = static_cast<Int32>(x + 8);
  const Int32 right = DrawChip(ax, cy, addText, palette.backgroundDim, palette.mix13, palette.mix75, kChipPad,
                               kChipExtra);
  DrawDownTriangle(static_cast<Int32>(ax + tw + 19), cy - 2, 7, palette.mix75);
  AddHitRegion(ax, chipTop, right, chipTop + chipHeight, kActionAddLevel, 0);
}

}  // namespace cinema
