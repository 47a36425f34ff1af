// The UI kit's shapes: vertical gradients, rounded and cut-corner rectangles, each drawn as filled
// rectangles with inclusive corners in the area's pen colour, row by row where the shape needs it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/kit/ui_kit.h"

namespace cinema {

namespace {

void Fill(GeUserArea& area, Int32 x1, Int32 y1, Int32 x2, Int32 y2) { area.DrawRectangle(x1, y1, x2, y2); }

// The radius in use: cut to h / 2, then to w / 2, when the box is too small for it.
Int32 RadiusInUse(Int32 w, Int32 h, Int32 radius) {
  Int32 r = radius;
  if (h < 2 * radius) r = h / 2;
  if (w < 2 * r) r = w / 2;
  return r;
}

// Horizontal inset of each row of a rounded rectangle h rows high.
std::vector<Int32> RowInsets(Int32 h, Int32 r) {
  std::vector<Int32> insets(size_t(std::max(h, 0)), 0);
  for (Int32 i = 0; i < h; ++i) {
    if (i < r) insets[i] = CornerInset(r, i);
    else if (i >= h - r) insets[i] = CornerInset(r, h - 1 - i);
  }
  return insets;
}

}  // namespace

Int32 CornerInset(Int32 radius, Int32 row) {
  const double r = radius;
  const double radicand = r * r - (r - row - 0.5) * (r - row - 0.5);
  if (!(radicand > 0)) return radius;
  return radius - static_cast<Int32>(std::floor(0.5 + std::sqrt(radicand)));
}

void FillVerticalGradient(GeUserArea& area, Int32 x, Int32 y, Int32 w, Int32 h, const Vector& top, const Vector& bottom) {
  if (w <= 0 || h <= 0) return;
  for (Int32 i = 0; i < h; ++i) {
    const Float t = h == 1 ? 0.0 : Float(i) / Float(h - 1);
    area.DrawSetPen(top * (1.0 - t) + bottom * t);
    Fill(area, x, y + i, x + w - 1, y + i);
  }
}

void FillRoundedRect(GeUserArea& area, Int32 x, Int32 y, Int32 w, Int32 h, Int32 radius, const Vector& colour) {
  if (w <= 0 || h <= 0) return;
  area.DrawSetPen(colour);
  const Int32 r = RadiusInUse(w, h, radius);
  const std::vector<Int32> insets = RowInsets(h, r > 0 ? r : 0);
  for (Int32 i = 0; i < h; ++i) Fill(area, x + insets[i], y + i, x + w - 1 - insets[i], y + i);
}

void StrokeRoundedRect(GeUserArea& area, Int32 x, Int32 y, Int32 w, Int32 h, Int32 radius, const Vector& colour) {
  if (w < 3 || h < 3) return;
  area.DrawSetPen(colour);
  const Int32 r = RadiusInUse(w, h, radius);
  const std::vector<Int32> inset = RowInsets(h, r > 0 ? r : 0);
  Fill(area, x + inset[0], y, x + w - 1 - inset[0], y);
  // Each side piece reaches over to the inset of the neighbouring row nearer the corner (the row
  // above in the top half, the row below in the bottom half), so the outline stays closed wherever
  // the inset jumps by more than a pixel, and the shape is the same upside down.
  for (Int32 k = 1; k <= h - 2; ++k) {
    const Int32 m = std::max({inset[k], inset[k - 1], inset[k + 1]});
    Fill(area, x + inset[k], y + k, x + m, y + k);
    Fill(area, x + w - 1 - m, y + k, x + w - 1 - inset[k], y + k);
  }
  Fill(area, x + inset[h - 1], y + h - 1, x + w - 1 - inset[h - 1], y + h - 1);
}

void FillCutCornerRect(GeUserArea& area, Int32 x, Int32 y, Int32 w, Int32 h, const Vector& colour) {
  if (w <= 0 || h <= 0) return;
  area.DrawSetPen(colour);
  if (w > 2 && h > 2) {
    Fill(area, x + 1, y, x + w - 2, y + h - 1);
    Fill(area, x, y + 1, x + w - 1, y + h - 2);
  } else {
    Fill(area, x, y, x + w - 1, y + h - 1);
  }
}

void StrokeCutCornerRect(GeUserArea& area, Int32 x, Int32 y, Int32 w, Int32 h, const Vector& colour) {
  if (w < 3 || h < 3) return;
  area.DrawSetPen(colour);
  Fill(area, x + 1, y, x + w - 2, y);
  Fill(area, x + 1, y + h - 1, x + w - 2, y + h - 1);
  Fill(area, x, y + 1, x, y + h - 2);
  Fill(area, x + w - 1, y + 1, x + w - 1, y + h - 2);
}

}  // namespace cinema
