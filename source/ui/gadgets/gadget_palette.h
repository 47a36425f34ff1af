// Colours and small drawing helpers the Attribute-Manager gadgets share: a palette mixed from the
// host's background and text colours, two fixed accents, text shortening and a rectangle outline.
// Main thread, inside a user area's draw.
#pragma once

#include <string>

#include "cinema/cinema.h"

namespace cinema {

// Eight colours, RGB 0..1. A mix with t is t x foreground + (1 - t) x background.
struct GadgetPalette {
  Vector background;  // interface colour 1000, (0.086, 0.094, 0.149) when the host gives none
  Vector foreground;  // interface colour 1003, (0.914, 0.914, 0.929) when the host gives none
  Vector band;        // mix 0.05
  Vector header;      // mix 0.09
  Vector rule;        // mix 0.15
  Vector label;       // mix 0.6
  Vector value;       // mix 0.95
  Vector dim;         // mix 0.38
};

// Fixed accents, not derived from the theme.
extern const Vector AccentBlue;   // (0.498, 0.525, 0.784)
extern const Vector AccentSlate;  // (0.329, 0.353, 0.6)

// t x a + (1 - t) x b, channel by channel.
Vector MixColour(const Vector& a, const Vector& b, Float64 t);

// Reads the two host colours through the area on every call (no cache), so a theme switch shows
// at the next paint.
GadgetPalette LoadGadgetPalette(const GeUserArea& area);

// The text to draw in at most maxWidth pixels with the area's current font: empty below 1 px, the
// text when it fits, else its longest start (whole characters) followed by "...", or "..." alone.
std::string ElideTextToWidth(GeUserArea& area, const std::string& text, Int32 maxWidth);

// One-pixel outline of the w x h rectangle whose top-left pixel is (x, y): rows when w > 0,
// columns when h > 0.
void DrawRectOutline(GeUserArea& area, Int32 x, Int32 y, Int32 w, Int32 h, const Vector& colour);

}  // namespace cinema
