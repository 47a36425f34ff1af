// The UI kit's palette: background and text from the host's interface colours 1000 and 1003, the
// theme (dark or light) from the background's brightness, and the mixed entries derived from both.
#include "ui/kit/ui_kit.h"

namespace cinema {

namespace {

constexpr Int32 kBackgroundColour = 1000;
constexpr Int32 kTextColour = 1003;

bool ReadColour(GeUserArea& area, Int32 id, Vector& out) {
  Int32 r = 0, g = 0, b = 0;
  if (!area.GetColorRGB(id, r, g, b)) return false;
  out = Vector(r / 255.0, g / 255.0, b / 255.0);
  return true;
}

Vector Mix(const Vector& background, const Vector& text, Float textShare) {
  return background * (1.0 - textShare) + text * textShare;
}

}  // namespace

void LoadUiKitPalette(GeUserArea& area, UiKitPalette& palette) {
  Vector b(0.145, 0.145, 0.145);
  ReadColour(area, kBackgroundColour, b);
  const bool dark = b.x + b.y + b.z < 1.5;
  Vector t(0.447, 0.447, 0.451);
  if (ReadColour(area, kTextColour, t)) t = t * 0.5;
  if (dark) t += Vector(0.5);

  palette.background = b;
  palette.text = t;
  palette.backgroundDim = b * (dark ? 0.8 : 0.91);
  palette.backgroundDeep = b * (dark ? 0.6 : 0.83);
  palette.mix05 = Mix(b, t, 0.05);
  palette.mix11 = Mix(b, t, 0.11);
  palette.mix13 = Mix(b, t, 0.13);
  palette.mix96 = Mix(b, t, 0.96);
  palette.mix88 = Mix(b, t, 0.88);
  palette.mix75 = Mix(b, t, 0.75);
  palette.mix42 = Mix(b, t, 0.42);
  palette.accent = b * 0.8 + Vector(0.0368, 0.0996, 0.1694);
  palette.accentSoft = b * 0.9 + Vector(0.0184, 0.0498, 0.0847);
}

}  // namespace cinema
