// The custom-drawn UI kit the module's dialogs share: a palette from the host's interface colours,
// pixel-exact fills and outlines of rounded and cut-corner rectangles, a vertical gradient, and
// drawing, measuring and shortening of UTF-8 texts. Every operation draws only through the user
// area it is given; coordinates are pixels, colours RGB 0..1. Main thread, inside a user area's draw.
#pragma once

#include <string>

#include "cinema/cinema.h"

namespace cinema {

// Caption of the band over a projector model's data sheet (configuration panel and search dialog).
inline constexpr const char* kDataSheetCaption = "SPECIFICATIONS";

// The 13 colours of the custom-drawn panels, in this order. B is interface colour 1000, T the
// text entry; the theme is dark when B's channels add up to less than 1.5.
struct UiKitPalette {
  Vector background;      // B; (0.145, 0.145, 0.145) when the host gives no colour 1000
  Vector text;            // half of colour 1003, plus 0.5 in a dark theme
  Vector backgroundDim;   // B x 0.8 dark / 0.91 light
  Vector backgroundDeep;  // B x 0.6 dark / 0.83 light
  Vector mix05;           // 0.95 B + 0.05 T
  Vector mix11;           // 0.89 B + 0.11 T
  Vector mix13;           // 0.87 B + 0.13 T
  Vector mix96;           // 0.04 B + 0.96 T
  Vector mix88;           // 0.12 B + 0.88 T
  Vector mix75;           // 0.25 B + 0.75 T
  Vector mix42;           // 0.58 B + 0.42 T
  Vector accent;          // 0.8 B + (0.0368, 0.0996, 0.1694)
  Vector accentSoft;      // 0.9 B + (0.0184, 0.0498, 0.0847)
};

// Fills the palette from the area's interface colours (fallbacks when the host gives none).
void LoadUiKitPalette(GeUserArea& area, UiKitPalette& palette);

// Rows blended from the top colour (row 0) to the bottom colour (row h - 1); nothing when w or h
// is 0 or less; one row takes the top colour.
void FillVerticalGradient(GeUserArea& area, Int32 x, Int32 y, Int32 w, Int32 h, const Vector& top, const Vector& bottom);

// Draws a text with its top-left at (x, y) on a background colour; returns x plus its width.
Int32 DrawTextLeft(GeUserArea& area, Int32 x, Int32 y, const std::string& text, const Vector& colour,
                   const Vector& background);
// Draws a text so that it ends at x; returns its left edge.
Int32 DrawTextRight(GeUserArea& area, Int32 x, Int32 y, const std::string& text, const Vector& colour,
                    const Vector& background);
// Width of a text in the area's current font.
Int32 MeasureTextWidth(GeUserArea& area, const std::string& text);
// Width of "0" in the list font (1 below 2), the unit of the panels' sevenths; switches the area
// back to currentFont afterwards.
Int32 MeasureDigitWidth(GeUserArea& area, Int32 currentFont);
// The text when it fits in maxWidth pixels; else the longest start of it (cut between whole
// characters) followed by "...", or "..." alone when no character fits. The cut is found by
// halving the candidate lengths: a few measurements however long the text.
std::string FitTextWithEllipsis(GeUserArea& area, const std::string& text, Int32 maxWidth);

// Inset of row k (0 = the outer row) of a rounded corner of radius r:
// r - floor(0.5 + sqrt(r^2 - (r - k - 0.5)^2)), or r when the radicand is not positive.
Int32 CornerInset(Int32 radius, Int32 row);

// Rounded rectangle: the radius is cut to h / 2, then to w / 2, when the box is too small; row
// insets follow a circle sampled at the row centres. Fill: nothing when w or h is 0 or less; a
// plain rectangle when the radius is 0 or less. Stroke: one-pixel outline, nothing when w or h is
// below 3, closed where the inset jumps between rows.
void FillRoundedRect(GeUserArea& area, Int32 x, Int32 y, Int32 w, Int32 h, Int32 radius, const Vector& colour);
void StrokeRoundedRect(GeUserArea& area, Int32 x, Int32 y, Int32 w, Int32 h, Int32 radius, const Vector& colour);

// Rectangle without its four corner pixels. Fill: nothing when w or h is 0 or less, a plain
// rectangle when either is 2 or less. Stroke: the four one-pixel sides, nothing below 3 x 3.
void FillCutCornerRect(GeUserArea& area, Int32 x, Int32 y, Int32 w, Int32 h, const Vector& colour);
void StrokeCutCornerRect(GeUserArea& area, Int32 x, Int32 y, Int32 w, Int32 h, const Vector& colour);

}  // namespace cinema
