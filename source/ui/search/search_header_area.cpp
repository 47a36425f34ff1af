// The two top panels of the search dialog: the title band with the logo and the catalogue text, and
// the filter chips, one per query clause, each a click region that removes its clause.
#include <string>

#include "ui/search/search_panels.h"

namespace cinema {

namespace {

// The 34 in the fit test of FilterChipsArea::DrawMsg equals 2 x kChipPad + kChipExtra (18 + 16).
// Changing either constant means changing that number as well.
constexpr Int32 kChipPad = 9;
constexpr Int32 kChipExtra = 16;
constexpr Int32 kChipGap = 8;

}  // namespace

std::string CatalogueHeaderText(const std::string& version, Int32 modelCount) {
  std::string text = "DATABASE";
  // Example: version "2.1" with 340 models gives "DATABASE v2.1 · 340 MODELS"; an empty version
  // drops the " v" part as well.
  if (!version.empty()) text += " v" + version;
  return text + " \u00b7 " + std::to_string(modelCount) + " MODELS";
}

// ---- SearchHeaderArea ----

Bool SearchHeaderArea::GetMinSize(Int32& w, Int32& h) {
  w = 320;
  h = 44;
  return true;
}

void SearchHeaderArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  BeginDraw();
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  const Int32 cy = h / 2;
  FillVerticalGradient(*this, 0, 0, w, h, palette.mix11, palette.backgroundDim);
  // With a width of 0 the rule would end at column -1. It is drawn after the gradient, which would
  // otherwise cover it.
  if (w > 0) {
    DrawSetPen(kHeaderRule);
    DrawRectangle(0, h - 1, w - 1, h - 1);
  }
  const Int32 dw = DigitWidth();
  // The logo spans rows y + 2 to y + 16, so with y = cy - 9 its middle row falls on cy.
  DrawLogo(SearchSevenths(14, dw), cy - 9);

  // The font is set before fontHeight is used, since each text is centred by the height of its own
  // font.
  SetFont(FONT_BIG_BOLD);
  DrawTextLeft(*this, SearchSevenths(38, dw), cy - fontHeight / 2, "Projector Search", palette.mix96,
               palette.backgroundDim);

  SetFont(FONT_SMALL);
  DrawTextRight(*this, w - SearchSevenths(14, dw), cy - fontHeight / 2,
                CatalogueHeaderText(catalogueVersion, modelCount), palette.mix75, palette.backgroundDim);
  SetFont(FONT_LIST);
}

void SearchHeaderArea::DrawLogo(Int32 x, Int32 y) {
  DrawSetPen(kMarkerBlue);
  // The body takes columns 1 to 9 and the beam continues at column 10, growing from 7 rows to 15
  // at column 17.
  DrawRectangle(x + 1, y + 4, x + 9, y + 13);
  // The beam: one-pixel columns widening to the right, (column offset, first row, last row).
  static constexpr Int32 kBeam[][3] = {{10, 6, 12}, {11, 6, 12}, {12, 5, 13}, {13, 5, 13},
                                       {14, 4, 14}, {15, 4, 14}, {16, 3, 15}, {17, 2, 16}};
  DrawSetPen(kLogoViolet);
  for (const auto& column : kBeam) DrawLine(x + column[0], y + column[1], x + column[0], y + column[2]);
}

// ---- FilterChipsArea ----

Bool FilterChipsArea::GetMinSize(Int32& w, Int32& h) {
  SetFont(FONT_LIST);
  w = 320;
  // A chip is fontHeight + 8 high, which leaves 2 pixels free above and below it.
  h = fontHeight + 12;
  return true;
}

void FilterChipsArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  PaintBackground();
  // Cleared before the early return, so an empty chip row keeps no click regions from the last
  // drawing.
  hitRegions.clear();
  const Int32 w = GetWidth();
  const Int32 cy = GetHeight() / 2;
  SetFont(FONT_LIST);
  if (chips.empty()) {
    DrawTextLeft(*this, 0, cy - fontHeight / 2, "No filter: the whole library.", palette.mix75, palette.background);
    return;
  }
  int64_t x = 0;
  size_t shown = 0;
  for (; shown < chips.size(); ++shown) {
    const vellum_core::QueryChip& chip = chips[shown];
    const int64_t tw = MeasureTextWidth(*this, chip.text);
    // Stops at the first chip that does not fit, even if a later one would. Example: with w = 320
    // and x = 200, a text of 84 pixels just fits (318) and one of 85 does not.
    if (x + tw + 34 > w - 2) break;
    const Int32 left = static_cast<Int32>(x);
    const Int32 right = DrawChip(left, cy, chip.text, palette.background, palette.mix13,
                                 chip.field ? palette.mix88 : palette.mix96, kChipPad, kChipExtra);
    DrawRemoveMark(static_cast<Int32>(x + tw), cy, palette.mix42);
    const Int32 top = cy - (fontHeight + 8) / 2;
    // The region covers the whole chip, not just the mark. It carries the token's index in the
    // query, which RemoveChip needs, rather than the chip's place in the row.
    AddHitRegion(left, top, right, top + fontHeight + 8, kActionRemoveChip, chip.tokenIndex);
    x = int64_t{right} + kChipGap;
  }
  // Example: 7 chips of which 5 were drawn give "+2 more" at the place where the sixth would have
  // started.
  if (shown < chips.size()) {
    DrawTextLeft(*this, ClampPixels(x), cy - fontHeight / 2, "+" + std::to_string(chips.size() - shown) + " more",
                 palette.mix75, palette.background);
  }
}

}  // namespace cinema
