// User-area ellipses and bitmaps: pixel-centre coverage of an ellipse with a double centre and
// radii, and bitmap copies and alpha blends scaled by nearest sample. They paint into the area's
// canvas (user_area_canvas.h) within its clip region and record one display-list op each.
#include <algorithm>
#include <cmath>

#include "gui/user_area_canvas.h"
#include "raster/clipmap_texts.h"

namespace cinema {

namespace {

// The columns x1..x2 of row y whose pixel centres lie inside or on the ellipse; false when none.
bool EllipseSpan(Float cx, Float cy, Float rx, Float ry, Int32 y, Int32& x1, Int32& x2) {
  const Float ny = (y - cy) / ry;
  const Float rest = 1.0 - ny * ny;
  if (rest < 0) return false;
  const Float half = rx * std::sqrt(rest);
  // The tolerance keeps centres that lie on the ellipse in spite of rounding.
  x1 = static_cast<Int32>(std::ceil(cx - half - 1e-9));
  x2 = static_cast<Int32>(std::floor(cx + half + 1e-9));
  return x1 <= x2;
}

void FillSpan(UserAreaCanvas& c, Int32 y, Int32 x1, Int32 x2) {
  if (!c.map || !c.pixels || x2 < x1) return;
  if (c.clipped) {
    if (y < c.clipY1 || y > c.clipY2) return;
    x1 = std::max(x1, c.clipX1);
    x2 = std::min(x2, c.clipX2);
  }
  c.map->FillRect(x1, y, x2, y);  // the clip map cuts to the canvas
}

// Draws the ellipse's pixels, leaving out those inside the inner ellipse when it has radii above
// 0, and records the op with the covered bounding box.
void DrawEllipse(UserAreaCanvas& c, const char* kind, Float cx, Float cy, Float rx, Float ry, Float inset) {
  if (!(rx > 0) || !(ry > 0)) return;
  const Float irx = rx - inset, iry = ry - inset;
  const bool hollow = inset > 0 && irx > 0 && iry > 0;
  const Int32 top = static_cast<Int32>(std::ceil(cy - ry - 1e-9));
  const Int32 bottom = static_cast<Int32>(std::floor(cy + ry + 1e-9));
  Int32 left = 0, right = -1, first = 0, last = -1;
  if (c.map && c.pixels) {
    c.map->SetColor(c.pen[0], c.pen[1], c.pen[2], 255);
  }
  for (Int32 y = top; y <= bottom; ++y) {
    Int32 x1 = 0, x2 = 0;
    if (!EllipseSpan(cx, cy, rx, ry, y, x1, x2)) continue;
    if (right < left) {
      left = x1;
      right = x2;
      first = y;
    }
    left = std::min(left, x1);
    right = std::max(right, x2);
    last = y;
    Int32 i1 = 0, i2 = 0;
    if (hollow && EllipseSpan(cx, cy, irx, iry, y, i1, i2)) {
      FillSpan(c, y, x1, i1 - 1);
      FillSpan(c, y, i2 + 1, x2);
    } else {
      FillSpan(c, y, x1, x2);
    }
  }
  if (right < left) return;
  auto& op = c.Record(kind, left, first, right, last);
  op.r = c.pen[0];
  op.g = c.pen[1];
  op.b = c.pen[2];
}

// The texts a clip map drew into `bitmap` where the blit puts them: each text whose visible part
// (its cell within the clip region it was drawn with) meets the source rectangle, with cell and
// clip mapped into the destination and the clip cut to the destination within the area.
void RecordShownTexts(UserAreaCanvas& c, const BaseBitmap* bitmap, Int32 wx, Int32 wy, Int32 ww, Int32 wh, Int32 x,
                      Int32 y, Int32 w, Int32 h) {
  std::vector<cinema_test::ClipMapText> texts;
  if (!host::ClipMapTextsOfBitmap(bitmap, texts)) return;
  const double sx = static_cast<double>(ww) / w, sy = static_cast<double>(wh) / h;
  const auto mapX = [&](Int32 v) { return wx + static_cast<Int32>(std::floor((v - x) * sx)); };
  const auto mapY = [&](Int32 v) { return wy + static_cast<Int32>(std::floor((v - y) * sy)); };
  const Int32 left = std::max(wx, 0), top = std::max(wy, 0);
  const Int32 right = std::min(wx + ww - 1, c.w - 1), bottom = std::min(wy + wh - 1, c.h - 1);
  for (cinema_test::ClipMapText t : texts) {
    t.x2 = mapX(t.x2 + 1) - 1;
    t.y2 = mapY(t.y2 + 1) - 1;
    t.x1 = mapX(t.x1);
    t.y1 = mapY(t.y1);
    t.clipX1 = std::max(mapX(t.clipX1), left);
    t.clipY1 = std::max(mapY(t.clipY1), top);
    t.clipX2 = std::min(mapX(t.clipX2 + 1) - 1, right);
    t.clipY2 = std::min(mapY(t.clipY2 + 1) - 1, bottom);
    c.ListShownText(std::move(t));
  }
}

}  // namespace

void GeUserArea::DrawEllipseFill(Float cx, Float cy, Float rx, Float ry) {
  DrawEllipse(*canvas_, "ellipseFill", cx, cy, rx, ry, 0);
}

void GeUserArea::DrawEllipseLine(Float cx, Float cy, Float rx, Float ry, Float lineWidth) {
  DrawEllipse(*canvas_, "ellipseLine", cx, cy, rx, ry, std::max<Float>(lineWidth, 0));
}

void GeUserArea::DrawBitmap(const BaseBitmap* bitmap, Int32 wx, Int32 wy, Int32 ww, Int32 wh, Int32 x, Int32 y,
                            Int32 w, Int32 h, Int32 mode) {
  auto& c = *canvas_;
  if (!bitmap || bitmap->GetBw() < 1 || bitmap->GetBh() < 1 || ww < 1 || wh < 1 || w < 1 || h < 1) return;
  auto& op = c.Record("bitmap", wx, wy, wx + ww - 1, wy + wh - 1);
  op.font = mode;
  RecordShownTexts(c, bitmap, wx, wy, ww, wh, x, y, w, h);
  if (!c.map || !c.pixels) return;
  const bool blend = mode == BMP_ALLOWALPHA && bitmap->HasAlpha();
  const Int32 bw = bitmap->GetBw(), bh = bitmap->GetBh();
  for (Int32 j = 0; j < wh; ++j) {
    const Int32 sy = y + static_cast<Int32>((2 * static_cast<Int64>(j) + 1) * h / (2 * static_cast<Int64>(wh)));
    if (sy < 0 || sy >= bh) continue;
    for (Int32 i = 0; i < ww; ++i) {
      const Int32 dx = wx + i, dy = wy + j;
      if (!c.Drawable(dx, dy)) continue;
      const Int32 sx = x + static_cast<Int32>((2 * static_cast<Int64>(i) + 1) * w / (2 * static_cast<Int64>(ww)));
      if (sx < 0 || sx >= bw) continue;
      UInt16 s[3] = {0, 0, 0};
      bitmap->GetPixel(sx, sy, &s[0], &s[1], &s[2]);
      Int32 out[3] = {s[0], s[1], s[2]};
      if (blend) {
        const Int32 a = bitmap->GetAlphaPixel(sx, sy);
        Int32 d[4] = {0, 0, 0, 0};
        c.map->GetPixelRGBA(dx, dy, &d[0], &d[1], &d[2], &d[3]);
        for (int k = 0; k < 3; ++k) out[k] = (out[k] * a + d[k] * (255 - a) + 127) / 255;
      }
      c.map->SetPixelRGBA(dx, dy, out[0], out[1], out[2], 255);
    }
  }
}

}  // namespace cinema
