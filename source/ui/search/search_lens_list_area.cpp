// The lens list of the search dialog: the column layout (name, throw bar, range text and, with the
// luminosity-loss preference, the loss column), the rows that show below the fixed title and column
// header, each with its throw bar on the model's range, the default lens's dot and the loss cells.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/number_text.h"
#include "core/projector_prefs.h"
#include "ui/search/search_button_bar.h"
#include "ui/search/search_panels.h"

namespace cinema {

namespace {

using vellum_core::LensRow;

Int32 FontHeightOf(GeUserArea& area, Int32 fontId) {
  // This leaves the measured font selected, so a caller has to set its own font again before
  // measuring or drawing text.
  area.DrawSetFont(fontId);
  return area.DrawGetFontHeight();
}

// A bar end: the fraction of the range times the width, placed in 0..width before it becomes a
// whole pixel (NaN counts as the start).
Int32 BarOffset(Float value, Float rangeMin, Float span, Int32 width) {
  // Example: 1.5 on a range of 1.0 to 3.0 and a width of 200 gives 0.5 / 2 x 200 = 50.
  const Float offset = (value - rangeMin) / span * width;
  // Written as a negated comparison so that NaN takes this branch too; it would slip through
  // offset <= 0 and reach the cast.
  if (!(offset > 0)) return 0;
  return static_cast<Int32>(std::trunc(std::min<Float>(offset, width)));
}

}  // namespace

std::string FormatLossPercent(Float value) {
  if (!std::isfinite(value)) return "-";
  // From 1e15 on the decimal carries nothing; the text is fitted to its cell when drawn.
  return vellum_core::FormatInCLocale(std::fabs(value) >= 1e15 ? "%.0f %%" : "%.1f %%", value);
}

Bool LensListArea::GetMinSize(Int32& w, Int32& h) {
  // A width set from outside wins over the computed one, and the loss column then has to share
  // that width.
  if (widthOverride >= 1) {
    w = widthOverride;
  } else {
    w = Sevenths(340) + (GetPrefLensLuminosityLoss() ? Sevenths(130) : 0);
  }
  h = 200;
  return true;
}

void LensListArea::LayoutColumns(Int32 listWidth) {
  const Int32 dw = DigitWidth();
  // The method measures in two fonts and puts the caller's font back before it returns.
  const Int32 saved = currentFont;
  const int64_t w = listWidth;
  DrawSetFont(FONT_LIST);
  int64_t nameWidth = SearchSevenths(96, dw);
  for (const LensRow& row : rows) {
    // The name column follows the longest name plus a gap, and never falls below the starting
    // width.
    nameWidth = std::max(nameWidth, int64_t{MeasureTextWidth(*this, row.name)} + SearchSevenths(8, dw));
  }
  // One sample text reserves the room for the range column, so the bar does not shift with the
  // values in the list.
  const int64_t throwTextWidth = MeasureTextWidth(*this, "00.00 - 00.00");
  int64_t loss = 0, lossBlock = 0;
  if (GetPrefLensLuminosityLoss()) {
    DrawSetFont(FONT_SMALL);
    const int64_t byTitle = int64_t{MeasureTextWidth(*this, "LUMINOSITY LOSS")} + SearchSevenths(6, dw);
    DrawSetFont(FONT_LIST);
    const int64_t byValues = 2 * (int64_t{MeasureTextWidth(*this, "100.0 %")} + SearchSevenths(10, dw));
    // The column must hold its title as well as two values side by side, since DrawLossCell splits
    // it into halves.
    loss = std::max(byTitle, byValues);
    lossBlock = loss >= 1 ? loss + SearchSevenths(10, dw) : 0;
  }
  DrawSetFont(saved);
  const int64_t margin = SearchSevenths(14, dw);
  // Names get at most two fifths of the list: with a width of 500 the name part stops at 200, and
  // longer names are shortened in DrawRow.
  const int64_t bar = margin + SearchSevenths(10, dw) + std::min(2 * w / 5, nameWidth);
  // The bar takes what the other columns leave over. In a narrow list the fixed minimum wins over
  // that remainder.
  const int64_t width =
      std::max<int64_t>(SearchSevenths(40, dw),
                        w - throwTextWidth - lossBlock - SearchSevenths(6, dw) - margin - bar - SearchSevenths(10, dw));
  barX = ClampPixels(bar);
  barWidth = ClampPixels(width);
  lossWidth = ClampPixels(loss);
  lossX = ClampPixels(w - loss - margin);
  // The right side is laid out from the edge inwards: margin, loss column, range text. Without the
  // preference lossBlock is 0 and the range text moves out to the margin.
  rangeRight = ClampPixels(w - margin - lossBlock);
}

void LensListArea::DrawMsg(Int32, Int32, Int32, Int32, const BaseContainer&) {
  PaintBackground();
  hitRegions.clear();
  const Int32 w = GetWidth();
  const Int32 h = GetHeight();
  const Int32 fh4 = FontHeightOf(*this, FONT_LIST);
  const Int32 fh7 = FontHeightOf(*this, FONT_SMALL);
  // FontHeightOf left the small font selected, and the digit width has to be that of the list
  // font.
  SetFont(FONT_LIST);
  const Int32 dw = DigitWidth();
  const Int32 rh = fh4 + 13;
  const Int32 top = 2 * rh;

  // The 2 stands for the title and column header bands. Example: 10 rows of 29 pixels give 12 x 29
  // + 6 = 354.
  contentHeight = ClampPixels((static_cast<int64_t>(rows.size()) + 2) * rh + 6);
  trackTop = top;
  // Needs the contentHeight just computed, and has to run before scrollY places the rows.
  ClampScroll();
  // When the content is higher than the panel, 12 pixels on the right are kept free for the scroll
  // thumb. The columns are laid out in what remains, so LayoutColumns comes after this.
  const Int32 listWidth = contentHeight > h ? w - 12 : w;
  LayoutColumns(listWidth);

  int64_t y = int64_t{top} - scrollY;
  for (size_t i = 0; i < rows.size(); ++i, y += rh) {
    if (y > h) break;
    // Rows wholly under the fixed bands are skipped, but i still counts them, so a row keeps its
    // stripe colour while the list scrolls.
    if (y + rh >= top) DrawRow(rows[i], i, listWidth, static_cast<Int32>(y), rh, fh4);
  }
  if (!rows.empty()) {
    const int64_t hintY = int64_t{top} - scrollY + static_cast<int64_t>(rows.size()) * rh + 6;
    if (hintY <= h) {
      DrawTextLeft(*this, SearchSevenths(14, dw), static_cast<Int32>(hintY),
                   "Double click a lens to add the projector with it.", palette.mix75, palette.background);
    }
  } else {
    DrawTextLeft(*this, SearchSevenths(14, dw), top + 8, "No compatible lens recorded.", palette.mix88,
                 palette.background);
  }

  // Drawn after the rows so that the two bands cover the part of a row that has scrolled under
  // them.
  DrawHeader(listWidth, rh, fh7, fh4);
  DrawVerticalThumb();
  DrawGuideLine();
  StrokeFrame(kFrameRight | kFrameBottom | kFrameBottomRight, 6, kAccentBlue);
}

void LensListArea::DrawRow(const LensRow& row, size_t index, Int32 listWidth, Int32 y, Int32 rh, Int32 fh4) {
  const Int32 dw = DigitWidth();
  const Int32 textY = y + (rh - fh4) / 2;
  // Selection wins over the stripes. The colour is also handed to the text calls below, so text
  // and row share one background.
  const Vector& colour = row.selected ? palette.accent : (index % 2 == 1 ? palette.mix05 : palette.background);
  DrawSetPen(colour);
  DrawRectangle(0, y, listWidth - 1, y + rh - 1);
  if (row.selected) {
    DrawSetPen(kMarkerBlue);
    DrawRectangle(0, y, 1, y + rh - 1);
  }
  // A row partly under the fixed top takes clicks only where it shows.
  AddHitRegion(0, std::max(y, 2 * rh), listWidth, y + rh, kActionSelectLens, row.lensId);

  SetFont(row.selected ? FONT_BIG_BOLD : FONT_LIST);
  // The text starts at 14 and may be barX less 30 wide, both in scaled units, which leaves a gap
  // before the bar for the default lens's dot. The font is set first because the fitting measures
  // with it.
  DrawTextLeft(*this, SearchSevenths(14, dw), textY,
               FitTextWithEllipsis(*this, row.name, ClampPixels(int64_t{barX} - SearchSevenths(30, dw))),
               row.selected ? palette.mix96 : palette.mix88, colour);
  SetFont(FONT_LIST);
  DrawTextRight(*this, rangeRight, textY, row.throwText, palette.mix75, colour);
  // LayoutColumns leaves lossWidth at 0 when the preference is off, so the width also serves as
  // the switch for this column.
  if (lossWidth > 0) DrawLossCell(row, textY, colour);
  DrawThrowBar(*this, barX, y + rh / 2 - 3, barWidth, 6, rangeMin, rangeMax, row.throwMin, row.throwMax, kThrowTrack,
               kThrowTrack, row.selected ? kAccentPale : kThrowFill);
  if (row.isDefault) {
    DrawSetPen(kAccentBlue);
    DrawEllipseFill(barX - 8, y + rh / 2, 2.5, 2.5);
  }
}

void LensListArea::DrawThrowBar(GeUserArea& area, Int32 x, Int32 y, Int32 width, Int32 height, Float lo, Float hi,
                                Float lensMin, Float lensMax, const Vector& track, const Vector& outline,
                                const Vector& range) {
  FillCutCornerRect(area, x, y, width, height, track);
  StrokeCutCornerRect(area, x, y, width, height, outline);
  // The track is already drawn, so a lens without a usable range shows an empty bar. The negated
  // comparisons also reject NaN, and lo < hi keeps the span from being 0 in the division.
  if (width < 3 || !(lo < hi) || !(lensMax > 0) || height <= 0) return;
  const Float span = hi - lo;
  const Int32 a = BarOffset(lensMin, lo, span, width);
  const Int32 b = BarOffset(lensMax, lo, span, width);
  // A lens range always shows at least 2 pixels.
  const int64_t end = b - a > 1 ? int64_t{x} + b : int64_t{x} + a + 2;
  const int64_t start = int64_t{x} + a;
  if (start < end) {
    area.DrawSetPen(range);
    // The rectangle includes its last column, hence end - 1.
    area.DrawRectangle(ClampPixels(start), y, ClampPixels(end - 1), y + height - 1);
  }
}

void LensListArea::DrawLossCell(const LensRow& row, Int32 textY, const Vector& rowColour) {
  // A negative loss means there is no value and shows as a dash; NaN fails the comparison and does
  // the same.
  const bool hasWide = row.lossWide >= 0;
  const bool hasTele = row.lossTele >= 0;
  // A text wider than its half (a huge loss) is shortened to it.
  const Int32 half = lossWidth / 2;
  const std::string wide = hasWide ? FormatLossPercent(row.lossWide) : "-";
  const std::string tele = hasTele ? FormatLossPercent(row.lossTele) : "-";
  const Vector& wideColour = hasWide ? palette.mix88 : palette.mix75;
  const Vector& teleColour = hasTele ? palette.mix88 : palette.mix75;
  // The formatted texts are compared, not the numbers: 12.31 and 12.34 both read "12.3 %" and
  // become one text centred over the whole cell. Two missing values share a single dash in the
  // same way.
  if (wide == tele) {
    const std::string text = FitTextWithEllipsis(*this, wide, lossWidth);
    DrawTextLeft(*this, ClampPixels(int64_t{lossX} + (lossWidth - MeasureTextWidth(*this, text)) / 2), textY, text,
                 wideColour, rowColour);
    return;
  }
  const std::string left = FitTextWithEllipsis(*this, wide, half);
  const std::string right = FitTextWithEllipsis(*this, tele, half);
  DrawTextLeft(*this, ClampPixels(int64_t{lossX} + (half - MeasureTextWidth(*this, left)) / 2), textY, left, wideColour,
               rowColour);
  DrawTextLeft(*this, ClampPixels(int64_t{lossX} + half + (half - MeasureTextWidth(*this, right)) / 2), textY, right,
               teleColour, rowColour);
}

void LensListArea::DrawHeader(Int32 listWidth, Int32 rh, Int32 fh7, Int32 fh4) {
  const Int32 dw = DigitWidth();
  const Int32 margin = SearchSevenths(14, dw);
  const Vector& band = palette.backgroundDim;
  DrawSetPen(band);
  DrawRectangle(0, 0, listWidth - 1, rh - 1);
  DrawSetPen(palette.mix13);
  DrawRectangle(0, rh - 1, listWidth - 1, rh - 1);
  SetFont(FONT_SMALL);
  // The returned right end of the title places the lens count next to it, whatever the font size.
  const Int32 titleEnd = DrawTextLeft(*this, margin, (rh - fh7) / 2, "LENSES", palette.mix88, band);
  SetFont(FONT_LIST);
  DrawTextLeft(*this, ClampPixels(int64_t{titleEnd} + 8), (rh - fh4) / 2, std::to_string(rows.size()), palette.mix96,
               band);
  DrawTextRight(*this, ClampPixels(int64_t{listWidth} - margin), (rh - fh4) / 2, rangeText, palette.mix88, band);

  const Vector& fill = palette.backgroundDeep;
  DrawSetPen(fill);
  DrawRectangle(0, rh, listWidth - 1, 2 * rh - 1);
  DrawSetPen(palette.mix13);
  DrawRectangle(0, 2 * rh - 1, listWidth - 1, 2 * rh - 1);
  SetFont(FONT_SMALL);
  const Int32 y = rh + (rh - fh7) / 2;
  DrawTextLeft(*this, margin, y, "MODEL", palette.mix88, fill);
  const std::string low = FormatTwoDecimals(rangeMin);
  const std::string high = FormatTwoDecimals(rangeMax);
  // The two numbers stand at the ends of the bar column and name the throw ratios that the ends of
  // each row's bar stand for.
  DrawTextLeft(*this, barX, y, low, palette.mix88, fill);
  const Int32 barEnd = ClampPixels(int64_t{barX} + barWidth);
  DrawTextRight(*this, barEnd, y, high, palette.mix88, fill);
  const std::string title = "THROW RATIO";
  const int64_t titleWidth = MeasureTextWidth(*this, title);
  // The title is left out unless more than 16 pixels remain beside the two numbers. Example: a
  // title of 80 and numbers of 28 each fit a bar of 200 (64 left) but not one of 150 (14 left).
  if (int64_t{barWidth} - titleWidth - MeasureTextWidth(*this, low) - MeasureTextWidth(*this, high) > 16) {
    DrawTextLeft(*this, ClampPixels(int64_t{barX} + (barWidth - titleWidth) / 2), y, title, palette.mix88, fill);
  }
  DrawTextRight(*this, rangeRight, y, "RANGE", palette.mix88, fill);
  if (lossWidth > 0) {
    const int64_t lossTitleWidth = MeasureTextWidth(*this, "LUMINOSITY LOSS");
    // LayoutColumns made the column at least as wide as this title, so the centring offset is not
    // negative.
    DrawTextLeft(*this, ClampPixels(int64_t{lossX} + (lossWidth - lossTitleWidth) / 2), y, "LUMINOSITY LOSS",
                 palette.mix88, fill);
  }
  SetFont(FONT_LIST);
}

}  // namespace cinema
