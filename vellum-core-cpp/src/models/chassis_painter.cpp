// Chassis painter. Island coordinates are centimetres from the island's top-left corner; shapes are
// anti-aliased with a one-pixel ramp sampled at pixel centres and only ever darken a pixel. Every
// shape visits only its own bounding box, cut to its island's clip rectangle.
#include "models/chassis_painter.h"

#include <algorithm>
#include <cmath>

#include "models/stroke_font.h"

namespace vellum_core {
namespace {

using Point = std::array<double, 2>;

// Paints the six faces of a box body as dark lines on one white grey picture. ComputeChassisLayout
// fixes the picture size, the scales and a clip rectangle per face, and PaintProceduralBodyTexture
// then hands each face function a canvas bound to its island. The canvas turns each outline, ring
// or segment into a distance from the stroke's centre line, which Plot stores as darkness. All
// canvases write to the same picture, held by reference, so it must outlive them and have its
// pixels allocated before anything is drawn.
class IslandCanvas {
 public:
  IslandCanvas(GreyPicture& picture, const ChassisLayout& layout, BodyFace face)
      : picture_(picture),
        clip_(layout.clips[face]),
        s_(layout.scale),
        sf_(layout.strokeFactor),
        ox_(layout.atlas.islands[face].x0 * layout.scaleX),
        oy_(layout.atlas.islands[face].y0 * layout.scaleY) {}

  double Scale() const { return s_; }
  // The origin was scaled per axis, so islands start where the texture coordinates expect them,
  // while shapes use one common scale and circles stay round.
  Point Map(double x, double y) const { return {x * s_ + ox_, y * s_ + oy_}; }

  // Outline of width t (in stroke-factor pixels) lying inside the box, corner radius rho.
  void BoxOutline(double x0, double y0, double x1, double y1, double t, double rho) {
    const Point p0 = Map(x0, y0), p1 = Map(x1, y1);
    const double hs = t * sf_ / 2;
    const double cx = (p0[0] + p1[0]) / 2, cy = (p0[1] + p1[1]) / 2;
    // hx and hy reach to the centre line of the stroke, half a line inside the box, so the outer
    // edge of the line meets the box. A box 100 pixels wide with a 3 pixel line has hx = 48.5 and
    // ink from 47 to 50.
    const double hx = (p1[0] - p0[0]) / 2 - hs, hy = (p1[1] - p0[1]) / 2 - hs;
    if (!(hx > 0) || !(hy > 0)) return;
    const double rr = std::clamp(rho * s_ - hs, 0.0, std::min(hx, hy));
    // Pixels farther than this inside every edge cannot be reached by the stroke.
    const double margin = 2 * hs + 2 + rr;
    int i0, i1, j0, j1;
    if (!Range(p0[0] - 1, p1[0] + 1, p0[1] - 1, p1[1] + 1, i0, i1, j0, j1)) return;
    for (int j = j0; j < j1; ++j) {
      const double py = j + 0.5;
      const bool middleRow = py > p0[1] + margin && py < p1[1] - margin;
      for (int i = i0; i < i1; ++i) {
        const double px = i + 0.5;
        if (middleRow && px > p0[0] + margin && px < p1[0] - margin) {
          // One less than the target, because the loop adds one. With the right edge at 100 and a
          // margin of 5, i becomes 94 and the next pixel centre is 95.5, the first one past the
          // skipped part.
          i = static_cast<int>(std::ceil(p1[0] - margin - 0.5)) - 1;  // jump to the right edge
          continue;
        }
        // ux and uy are measured from the centre of the nearest corner arc. Outside it on both
        // axes the distance is round; elsewhere the nearer straight edge decides. d is 0 on the
        // centre line.
        const double ux = std::abs(px - cx) - hx + rr, uy = std::abs(py - cy) - hy + rr;
        const double outside = std::hypot(std::max(ux, 0.0), std::max(uy, 0.0));
        const double d = outside + std::min(std::max(ux, uy), 0.0) - rr;
        // For a line one pixel wide, hs = 0.5: a pixel centre on the line gets 1, half a pixel
        // away 0.5 and a full pixel away 0.
        Plot(i, j, hs + 0.5 - std::abs(d));
      }
    }
  }

  // Ring of outer radius rho and line width t (stroke-factor pixels), lying inside the radius.
  void Ring(double x, double y, double rho, double t) {
    const Point c = Map(x, y);
    const double radius = rho * s_, hs = t * sf_ / 2;
    if (!(radius - hs > 0)) return;
    int i0, i1, j0, j1;
    if (!Range(c[0] - radius - 1, c[0] + radius + 1, c[1] - radius - 1, c[1] + radius + 1, i0, i1, j0, j1)) return;
    for (int j = j0; j < j1; ++j) {
      for (int i = i0; i < i1; ++i) {
        const double distance = std::hypot(i + 0.5 - c[0], j + 0.5 - c[1]);
        Plot(i, j, hs + 0.5 - std::abs(distance - (radius - hs)));
      }
    }
  }

  // Segment between two pixel positions, `width` pixels wide.
  void PixelSegment(const Point& a, const Point& b, double width) {
    const double reach = width / 2 + 1;
    int i0, i1, j0, j1;
    if (!Range(std::min(a[0], b[0]) - reach, std::max(a[0], b[0]) + reach, std::min(a[1], b[1]) - reach,
               std::max(a[1], b[1]) + reach, i0, i1, j0, j1)) {
      return;
    }
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double lengthSquared = dx * dx + dy * dy;
    for (int j = j0; j < j1; ++j) {
      for (int i = i0; i < i1; ++i) {
        const double px = i + 0.5 - a[0], py = j + 0.5 - a[1];
        // Clamping the projection to the segment gives round ends, and a segment of zero length
        // becomes a dot instead of a division by zero.
        const double along = lengthSquared > 0 ? std::clamp((px * dx + py * dy) / lengthSquared, 0.0, 1.0) : 0.0;
        Plot(i, j, width / 2 + 0.5 - std::hypot(px - along * dx, py - along * dy));
      }
    }
  }

  // Segment in island units, one stroke factor wide.
  void Segment(double x0, double y0, double x1, double y1) { PixelSegment(Map(x0, y0), Map(x1, y1), sf_); }

  void Screw(double x, double y, double q) {
    Ring(x, y, q, 1);
    Segment(x - 0.6 * q, y, x + 0.6 * q, y);
    Segment(x, y - 0.6 * q, x, y + 0.6 * q);
  }

  // Rows of slot outlines, slots at least about 5 pixels tall.
  void Vent(double x0, double y0, double x1, double y1) {
    // The unit grows when the scale is small, keeping the row pitch at 5 pixels or more: at 4
    // pixels per cm su is 1.39 and the pitch 1.25 cm, or 5 pixels; at 10 pixels per cm su is 1.
    const double su = std::max(1.0, 5 / (0.9 * s_));
    // Boxes that are too small, reversed or NaN draw nothing. PaintFront relies on this when the
    // lens plate leaves no room beside it.
    if (!(x1 - x0 >= 3 * su) || !(y1 - y0 >= 1.8 * su)) return;
    const double pitch = 0.9 * su, slot = 0.55 * su;
    // The last row needs only a slot, not a full pitch. For a height of 10 and su 1 this gives
    // floor(10.35 / 0.9) = 11 rows filling 9.55, and the remaining 0.45 is split between top and
    // bottom.
    const int rows = static_cast<int>(std::floor((y1 - y0 + pitch - slot) / pitch));
    const int columns = std::max(1, static_cast<int>(std::lround((x1 - x0) / (4.5 * su))));
    const double top = y0 + ((y1 - y0) - ((rows - 1) * pitch + slot)) / 2;
    for (int row = 0; row < rows; ++row) {
      const double y = top + row * pitch;
      for (int column = 0; column < columns; ++column) {
        BoxOutline(x0 + column * (x1 - x0) / columns + 0.06 * su, y, x0 + (column + 1) * (x1 - x0) / columns - 0.06 * su,
                   y + slot, 1, 0.08 * su);
      }
    }
  }

  // Island outline and inset panel; returns the panel inset m.
  double Frame(double w, double h) {
    // The inset is 3.5% of the shorter side within 0.5 to 2 cm: a 40 x 30 face gets 1.05 and a 30
    // x 10 face 0.5. The face functions place their details relative to it.
    const double m = std::clamp(0.035 * std::min(w, h), 0.5, 2.0);
    BoxOutline(0, 0, w, h, 3, 0);
    BoxOutline(m, m, w - m, h - m, 1, 0.6 * m);
    return m;
  }

 private:
  // Pixel index range [i0, i1) x [j0, j1) of a pixel-space box, cut to the clip rectangle. False
  // when it is empty or not finite.
  bool Range(double x0, double x1, double y0, double y1, int& i0, int& i1, int& j0, int& j1) const {
    // Must come before the casts, as converting a non-finite double to int is undefined. Cutting
    // to the clip while still in double keeps huge coordinates in int range too.
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return false;
    i0 = static_cast<int>(std::max<double>(clip_.x0, std::floor(x0)));
    i1 = static_cast<int>(std::min<double>(clip_.x1, std::ceil(x1) + 1));
    j0 = static_cast<int>(std::max<double>(clip_.y0, std::floor(y0)));
    j1 = static_cast<int>(std::min<double>(clip_.y1, std::ceil(y1) + 1));
    return i0 < i1 && j0 < j1;
  }

  // Has no bounds check of its own: i and j must come from Range, whose clip rectangle lies inside
  // the picture. A coverage of 0.25 gives 191, kept only if the pixel is lighter.
  void Plot(int i, int j, double coverage) {
    if (!(coverage > 0)) return;
    const auto value = static_cast<uint8_t>(std::lround(255 * (1 - std::min(1.0, coverage))));
    uint8_t& pixel = picture_.pixels[static_cast<size_t>(j) * picture_.width + i];
    if (value < pixel) pixel = value;
  }

  GreyPicture& picture_;
  PixelRect clip_;
  double s_;
  double sf_;
  double ox_;
  double oy_;
};

void PaintFront(IslandCanvas& canvas, double W, double H, double mountX, double mountY, double lensCm) {
  const double m = canvas.Frame(W, H);
  if (!(lensCm > 0)) {
    canvas.Vent(m + 1.2, 0.16 * H, W - m - 1.2, 0.84 * H);
    return;
  }
  const double r = lensCm / 2;
  // The mount is in metres from the face centre with y up, while island y runs down from the top:
  // H = 12 and mountY = 0.02 put the centre 4 cm from the top.
  const double cx = W / 2 + 100 * mountX, cy = H / 2 - 100 * mountY;
  // Half the side of the plate around the lens. For r = 5 it is 7.55, which leaves room for the
  // outer ring of 5.9 drawn below.
  const double bh = 1.35 * r + 0.8;
  const double inset = m + 0.4;
  const double left = std::max(inset, cx - bh), right = std::min(W - inset, cx + bh);
  const double top = std::max(inset, cy - bh), bottom = std::min(H - inset, cy + bh);
  // The plate was cut to the face, so a mount near or beyond an edge can leave too little of it to
  // draw. The rings are still drawn and clipped by the canvas.
  if (right - left > 1 && bottom - top > 1) {
    canvas.BoxOutline(left, top, right, bottom, 2, std::min(1.0, 0.08 * bh));
    const double q = std::clamp(0.05 * bh, 0.2, 0.45);
    const double k = q + 0.5;
    if (right - left > 6 * k && bottom - top > 6 * k) {
      canvas.Screw(left + k, top + k, q);
      canvas.Screw(left + k, bottom - k, q);
      canvas.Screw(right - k, top + k, q);
      canvas.Screw(right - k, bottom - k, q);
    }
  }
  canvas.Ring(cx, cy, 1.12 * r + 0.3, 2);
  canvas.Ring(cx, cy, 1.04 * r + 0.1, 1);
  canvas.Vent(m + 1.2, 0.16 * H, std::min(W - m - 1.2, cx - bh - 1.2), 0.84 * H);
  canvas.Vent(std::max(m + 1.2, cx + bh + 1.2), 0.16 * H, W - m - 1.2, 0.84 * H);
}

void PaintBack(IslandCanvas& canvas, double W, double H) {
  const double t = std::min(4.0, 0.16 * H);
  const double e = std::min(0.03 * H, 0.45);
  const double m = canvas.Frame(W, H);
  canvas.BoxOutline(W - m - 1 - t, m + 1, W - m - 1, m + 1 + t, 1, 0);
  canvas.Vent(0.08 * W, 0.2 * H, 0.56 * W, 0.82 * H);
  // Starts below the square in the upper right corner. With H = 10 and m = 0.5 the square ends at
  // 3.1 and the vent begins at 3.9, not at 0.2 * H = 2.
  canvas.Vent(0.62 * W, std::max(m + 1.8 + t, 0.2 * H), 0.92 * W, 0.82 * H);
  canvas.Screw(0.59 * W, 0.9 * H, e);
}

void PaintRightSide(IslandCanvas& canvas, double D, double H) {
  const double e = std::min(0.03 * H, 0.45);
  const double m = canvas.Frame(D, H);
  canvas.Segment(0.07 * D, m, 0.07 * D, H - m);
  canvas.Segment(m, 0.86 * H, D - m, 0.86 * H);
  canvas.Vent(0.14 * D, 0.14 * H, 0.92 * D, 0.76 * H);
  for (const double x : {0.105 * D, 0.955 * D}) {
    for (const double y : {0.2 * H, 0.78 * H}) canvas.Screw(x, y, e);
  }
}

// The connector side.
void PaintLeftSide(IslandCanvas& canvas, double D, double H) {
  const double e = std::min(0.03 * H, 0.45);
  const double m = canvas.Frame(D, H);
  // Mirrors the 0.07 of the right side. The front edge is at the right of this island and at the
  // left of the other, so both lines sit 7% behind the front.
  canvas.Segment(0.93 * D, m, 0.93 * D, H - m);
  canvas.Segment(m, 0.86 * H, D - m, 0.86 * H);

  const double px = 0.1 * D, py = 0.18 * H, pw = 0.78 * D, ph = 0.62 * H;
  canvas.BoxOutline(px, py, px + pw, py + ph, 2, 0.3);

  // Bounded by both panel width and height, so the square fits a long low panel as well as a short
  // tall one.
  const double a = std::min(0.28 * pw, 0.9 * ph);
  const double bx = px + 0.05 * ph, by = py + (ph - a) / 2;
  canvas.BoxOutline(bx, by, bx + a, by + a, 1, 0);
  for (const double f1 : {0.2, 0.5, 0.8}) {
    for (const double f2 : {0.2, 0.5, 0.8}) canvas.Ring(bx + f1 * a, by + f2 * a, 0.1 * a, 1);
  }

  const double xs = bx + a + 0.04 * pw, xe = px + pw - 0.04 * pw;
  const double length = xe - xs;
  // Aims at boxes of at least 3.2 cm: a length of 14 gives 4 boxes of 3.5 cm. The lower limit of 1
  // also keeps the divisions by the count valid.
  const int switches = std::clamp(static_cast<int>(std::floor(length / 3.2)), 1, 8);
  for (int i = 0; i < switches; ++i) {
    canvas.BoxOutline(xs + i * length / switches + 0.3, py + 0.12 * ph, xs + (i + 1) * length / switches - 0.3,
                      py + 0.42 * ph, 1, 0.15);
  }
  const double socket = std::min(0.2 * ph, 4.0);
  canvas.BoxOutline(xe - socket, py + 0.58 * ph, xe, py + 0.9 * ph, 2, 0.2);
  canvas.Vent(xs, py + 0.56 * ph, xe - socket - 0.04 * pw, py + 0.92 * ph);

  const double g = std::min(0.02 * D, 1.2);
  for (const double x : {px - g, px + pw + g}) {
    for (const double y : {py + 0.6, py + ph - 0.6}) canvas.Screw(x, y, e);
  }
}

void PaintTop(IslandCanvas& canvas, double W, double D, bool brand) {
  const double m = canvas.Frame(W, D);
  for (const double y : {0.16 * D, 0.84 * D, 0.84 * D + 0.4}) canvas.Segment(m, y, W - m, y);

  const double ww = MeasureEngineWord();
  // The third limit is about height. The plate is 2.25 em high and em is 0.84 * plate / ww, so its
  // height stays within 0.42 * D.
  const double plate = std::min({0.5 * W, 24.0, 0.5 * D * ww / 2.25});
  const double em = 0.84 * plate / ww;
  canvas.BoxOutline(W / 2 - plate / 2, D / 2 - 1.125 * em, W / 2 + plate / 2, D / 2 + 1.125 * em, 1, 0.2 * em);
  // Only the lettering depends on the flag; the plate outline above is drawn either way.
  // PixelSegment is used because the line width follows the letter size, not the stroke factor.
  if (brand) {
    const double width = std::max(1.0, 0.13 * em * canvas.Scale());
    for (const StrokeSegment& segment : EngineWordSegments(W / 2, D / 2, em)) {
      canvas.PixelSegment(canvas.Map(segment.from[0], segment.from[1]), canvas.Map(segment.to[0], segment.to[1]), width);
    }
  }
  for (const double x : {0.08 * W, 0.08 * W + 1.6, 0.08 * W + 3.2}) {
    canvas.BoxOutline(x, 0.95 * D - 0.5, x + 0.9, 0.95 * D, 1, 0);
  }
}

void PaintBottom(IslandCanvas& canvas, double W, double D) {
  const double m = canvas.Frame(W, D);
  const double rho = std::min(0.06 * std::min(W, D), 2.2);
  // Puts the outer edge of each corner ring 0.8 cm inside the panel line. For 40 x 30 cm rho is
  // 1.8, m is 1.05 and f is 3.65.
  const double f = rho + m + 0.8;
  for (const double x : {f, W - f}) {
    for (const double y : {f, D - f}) {
      canvas.Ring(x, y, rho, 2);
      canvas.Ring(x, y, 0.6 * rho, 1);
      canvas.Ring(x, y, 0.2 * rho, 1);
    }
  }
  const double hw = std::min(0.03 * W, 1.5);
  for (const double x : {0.27 * W, 0.73 * W}) canvas.BoxOutline(x - hw, 0.14 * D, x + hw, 0.86 * D, 1, 0.4);
  canvas.BoxOutline(0.38 * W, 0.36 * D, 0.62 * W, 0.64 * D, 1, 0.4);
  const double q = std::min(0.02 * W, 0.45);
  for (const double x : {0.4 * W, 0.6 * W}) {
    for (const double y : {0.3 * D, 0.7 * D}) canvas.Screw(x, y, q);
  }
  canvas.Vent(0.36 * W, 0.72 * D, 0.64 * W, 0.84 * D);
}

}  // namespace

bool ComputeChassisLayout(double width, double height, double depth, int32_t size, ChassisLayout& layout) {
  const auto valid = [](double value) { return value > 0 && std::isfinite(value); };
  if (!valid(width) || !valid(height) || !valid(depth) || size < 16) return false;
  layout = ChassisLayout{};
  layout.atlas = ComputeBodyAtlas(100 * width, 100 * height, 100 * depth);
  const double aw = layout.atlas.width, ah = layout.atlas.height;
  // The longer atlas side fills the requested size unless that would exceed 40 pixels per cm;
  // small bodies then get a smaller picture. A 40 x 15 x 30 cm body has an 86 x 68 atlas, so size
  // 2048 gives 23.8 pixels per cm and 2048 x 1619 pixels.
  layout.pixelsPerCm = std::min(40.0, size / std::max(aw, ah));
  layout.width = std::max(1, static_cast<int32_t>(std::lround(aw * layout.pixelsPerCm)));
  layout.height = std::max(1, static_cast<int32_t>(std::lround(ah * layout.pixelsPerCm)));
  // Rounding to whole pixels makes the two axis scales differ slightly. Positions use the exact
  // scale per axis, and shapes the smaller one, so they do not outgrow their island.
  layout.scaleX = layout.width / aw;
  layout.scaleY = layout.height / ah;
  layout.scale = std::min(layout.scaleX, layout.scaleY);
  // Lines keep their nominal width up to 2048 pixels and thicken in proportion beyond: at 4096 the
  // factor is 2.
  layout.strokeFactor = std::max(1.0, std::max(layout.width, layout.height) / 2048.0);
  for (int face = 0; face < kBodyFaceCount; ++face) {
    const AtlasIsland& island = layout.atlas.islands[face];
    PixelRect& clip = layout.clips[face];
    // Rounded outwards, so pixels partly covered by the island's edge can still be painted.
    clip.x0 = static_cast<int32_t>(std::max(0.0, std::floor(island.x0 * layout.scaleX)));
    clip.y0 = static_cast<int32_t>(std::max(0.0, std::floor(island.y0 * layout.scaleY)));
    clip.x1 = static_cast<int32_t>(std::min<double>(layout.width, std::ceil((island.x0 + island.width) * layout.scaleX)));
    clip.y1 = static_cast<int32_t>(std::min<double>(layout.height, std::ceil((island.y0 + island.height) * layout.scaleY)));
  }
  return true;
}

GreyPicture PaintProceduralBodyTexture(double width, double height, double depth, double mountX, double mountY,
                                       double lensDiameter, int32_t size, bool brand) {
  GreyPicture picture;
  ChassisLayout layout;
  if (!ComputeChassisLayout(width, height, depth, size, layout)) return picture;
  picture.width = layout.width;
  picture.height = layout.height;
  // White has to be set first, since Plot only ever lowers a value.
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 255);

  const double W = 100 * width, H = 100 * height, D = 100 * depth;
  // A non-finite diameter becomes 0, which makes PaintFront draw a plain vent instead of a lens
  // mount.
  const double lensCm = std::isfinite(lensDiameter) ? 100 * lensDiameter : 0;

  IslandCanvas front(picture, layout, kBodyFront);
  PaintFront(front, W, H, mountX, mountY, lensCm);
  IslandCanvas back(picture, layout, kBodyBack);
  PaintBack(back, W, H);
  IslandCanvas right(picture, layout, kBodyRight);
  PaintRightSide(right, D, H);
  IslandCanvas left(picture, layout, kBodyLeft);
  PaintLeftSide(left, D, H);
  IslandCanvas top(picture, layout, kBodyTop);
  PaintTop(top, W, D, brand);
  IslandCanvas bottom(picture, layout, kBodyBottom);
  PaintBottom(bottom, W, D);
  return picture;
}

}  // namespace vellum_core
