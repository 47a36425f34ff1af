// The gadgets' palette from interface colours 1000 and 1003, read anew on every paint, and the
// two drawing helpers; text fitting is the UI kit's.
#include "ui/gadgets/gadget_palette.h"

#include "ui/kit/ui_kit.h"

namespace cinema {

// Supplies the gadgets' colours and outlines. Two interface colours are fetched through the area,
// with a dark fallback for either one, and six more are blended from them as opaque colours, so
// they follow a theme change; the accents here stay fixed.
const Vector AccentBlue(0.498, 0.525, 0.784);
const Vector AccentSlate(0.329, 0.353, 0.6);

namespace {

Vector HostColour(const GeUserArea& area, Int32 id, const Vector& fallback) {
  Int32 r = 0, g = 0, b = 0;
  if (!area.GetColorRGB(id, r, g, b)) return fallback;
  // The host gives channels as 0..255, while Vector colours run from 0 to 1.
  return Vector(r / 255.0, g / 255.0, b / 255.0);
}

}  // namespace

Vector MixColour(const Vector& a, const Vector& b, Float64 t) {
  return Vector(t * a.x + (1 - t) * b.x, t * a.y + (1 - t) * b.y, t * a.z + (1 - t) * b.z);
}

GadgetPalette LoadGadgetPalette(const GeUserArea& area) {
  GadgetPalette p;
  p.background = HostColour(area, COLOR_BG, Vector(0.086, 0.094, 0.149));
  p.foreground = HostColour(area, COLOR_TEXT, Vector(0.914, 0.914, 0.929));
  // A small weight stays close to the background: 0.05 gives a faint band, 0.95 nearly the full
  // text colour.
  p.band = MixColour(p.foreground, p.background, 0.05);
  p.header = MixColour(p.foreground, p.background, 0.09);
  p.rule = MixColour(p.foreground, p.background, 0.15);
  p.label = MixColour(p.foreground, p.background, 0.6);
  p.value = MixColour(p.foreground, p.background, 0.95);
  p.dim = MixColour(p.foreground, p.background, 0.38);
  return p;
}

std::string ElideTextToWidth(GeUserArea& area, const std::string& text, Int32 maxWidth) {
  if (maxWidth < 1) return std::string();
  return FitTextWithEllipsis(area, text, maxWidth);
}

void DrawRectOutline(GeUserArea& area, Int32 x, Int32 y, Int32 w, Int32 h, const Vector& colour) {
  // DrawRectangle includes both corners, hence the minus 1; a 10 pixel width from x = 5 ends at
  // 14.
  const Int32 right = x + w - 1;
  const Int32 bottom = y + h - 1;
  area.DrawSetPen(colour);
  if (w > 0) {
    area.DrawRectangle(x, y, right, y);
    area.DrawRectangle(x, bottom, right, bottom);
  }
  if (h > 0) {
    area.DrawRectangle(x, y, x, bottom);
    area.DrawRectangle(right, y, right, bottom);
  }
}

}  // namespace cinema
