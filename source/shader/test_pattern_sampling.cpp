// The Test Pattern card computed analytically from distances: every edge fades linearly over the
// filter width w, so the card stays sharp at any resolution and does not flicker when reduced.
#include "shader/test_pattern_sampling.h"

#include <algorithm>
#include <cmath>

namespace cinema {

namespace {

// Computes the colour of a card point by painting layers in a fixed order, each blended over the
// colour so far. SampleSupersampled picks the sample points and filter width, SampleTestPattern
// stacks base pattern, texts, pictures and border, and the base pattern turns distances to lines,
// rings and triangles into coverage. Since later layers hide earlier ones, reordering the steps
// changes the picture. The render state is only read here, and the sRGB tables are the sole shared
// data, fixed once built.
double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The integer nearest to v, halves away from zero.
double Nearest(double v) { return std::round(v); }

// Coverage of a line of half width e at distance d.
double Cover(double d, double e, double w) { return Clamp01((e - d) / w + 0.5); }

// Where a straight line meant to run through q is drawn: odd widths on pixel centres, even widths
// on pixel borders.
double Snap(double q, double t) {
  // Widths below 1 count as 1. For q = 960, a width of 1 gives 960.5 and a width of 2 gives 960,
  // so the line fills whole pixels.
  const double n = std::max(1.0, Nearest(t));
  return std::fmod(n, 2.0) == 0 ? Nearest(q) : std::floor(q) + 0.5;
}

// The callers keep a at 1 or below, so the result stays between the old colour and k.
void Lerp(PatternColour& c, const PatternColour& k, double a) {
  if (a <= 0) return;
  c.r += a * (k.r - c.r);
  c.g += a * (k.g - c.g);
  c.b += a * (k.b - c.b);
}

// One arrowhead with its outline o pixels outside the triangle's edge.
void Arrowhead(PatternColour& c, const TestPatternParams& p, double w, double x0, double y0, double x1, double y1,
               double x2, double y2, const PatternColour& fill, double x, double y) {
  const double o = p.outlineWidth;
  const double sd = TriangleSignedDistance(x0, y0, x1, y1, x2, y2, x, y);
  // Beyond this distance both coverages below are already 0, so leaving early changes nothing. The
  // outline is painted first and the fill then covers its inner part.
  if (sd > o + w) return;
  Lerp(c, p.markOutlineColour, Clamp01((o - sd) / w + 0.5));
  Lerp(c, fill, Clamp01(0.5 - sd / w));
}

double SegmentDistanceSquared(double ax, double ay, double bx, double by, double x, double y) {
  const double ex = bx - ax, ey = by - ay;
  // The floor avoids a division by zero when both ends coincide; the result is then the distance
  // to that point.
  const double len = std::max(ex * ex + ey * ey, 1e-12);
  const double t = Clamp01(((x - ax) * ex + (y - ay) * ey) / len);
  const double dx = x - (ax + t * ex), dy = y - (ay + t * ey);
  return dx * dx + dy * dy;
}

}  // namespace

double TriangleSignedDistance(double x0, double y0, double x1, double y1, double x2, double y2, double x, double y) {
  const double d = std::sqrt(std::min({SegmentDistanceSquared(x0, y0, x1, y1, x, y),
                                       SegmentDistanceSquared(x1, y1, x2, y2, x, y),
                                       SegmentDistanceSquared(x2, y2, x0, y0, x, y)}));
  // Each cross product tells on which side of an edge the point lies. Accepting all non-negative
  // or all non-positive lets callers give the corners in either winding.
  const double c0 = (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
  const double c1 = (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1);
  const double c2 = (x0 - x2) * (y - y2) - (y0 - y2) * (x - x2);
  const bool inside = (c0 >= 0 && c1 >= 0 && c2 >= 0) || (c0 <= 0 && c1 <= 0 && c2 <= 0);
  return inside ? -d : d;
}

PatternColour EvaluateBasePattern(const TestPatternParams& p, double x, double y, double w) {
  const double W = p.width, H = p.height, t = p.lineWidth, s = p.gridSpacing, L = p.markSize, o = p.outlineWidth;
  const double cx = W / 2, cy = H / 2, e = t / 2;
  PatternColour c = p.backgroundColour;

  // The spacing is a divisor below, so values under 1 switch the grid off; circles and ticks
  // follow the same rule.
  if (p.showGrid && s >= 1) {
    // Only the nearest line in each direction is tested. With width 1920, spacing 100 and x =
    // 1130, the offset 1.7 rounds to 2, giving 1160, drawn at 1160.5 for a line width of 1.
    const double X = Snap(cx + s * Nearest((x - cx) / s), t);
    const double Y = Snap(cy + s * Nearest((y - cy) / s), t);
    // Taking the larger coverage blends once, so crossings of soft lines are not painted twice.
    Lerp(c, p.gridColour, std::max({Cover(std::abs(x - X), e, w), Cover(std::abs(y - Y), e, w), 0.0}));
  }
  if (p.showCircles && s >= 1) {
    // Spacing 100 and ringStep 1 give rings 200 apart. A point at radius 430 has k = 2, lies 30
    // from that ring and uses colour index 1.
    const double R = s * (p.ringStep + 1.0);
    const double r = std::hypot(x - cx, y - cy);
    const double k = Nearest(r / R);
    // k = 0 is the centre itself and would give a negative colour index. The upper limit ends the
    // rings with the first one at or beyond the corners.
    if (k > 0 && k <= std::ceil(std::hypot(cx, cy) / R)) {
      const int ring = static_cast<int>(std::fmod(k - 1, 3.0));
      Lerp(c, p.ringColours[static_cast<size_t>(ring)], Cover(std::abs(r - k * R), e, w));
    }
  }
  if (p.showDiagonals) {
    const double D = std::max(std::hypot(W, H), 1e-9);
    // d1 and d2 are the distances to the two corner-to-corner lines, the first one through (0, 0).
    const double d1 = std::abs(W * y - H * x) / D;
    const double d2 = std::abs(W * H - W * y - H * x) / D;
    Lerp(c, p.diagonalColour, std::max({Cover(d1, e, w), Cover(d2, e, w), 0.0}));
  }
  if (p.showCentreCross) {
    const double X = Snap(cx, t), Y = Snap(cy, t);
    Lerp(c, p.crossColour, std::max({Cover(std::abs(x - X), e, w), Cover(std::abs(y - Y), e, w), 0.0}));
  }
  if (p.showGridTicks && s >= 1) {
    // Ticks are half as long as the marks. Farther than band from an edge, neither fill nor
    // outline of a tick can reach, so the triangle test is skipped.
    const double h = L / 2, band = w + o + h;
    if (y < band || y > H - band) {
      const double gx = cx + s * Nearest((x - cx) / s);
      // Ticks on or beyond the card's corners are left out: on a card 1920 wide with spacing 100,
      // 1860 gets one and 1960 does not.
      if (gx > 0.5 && gx < W - 0.5) {
        const double X = Snap(gx, t);
        if (X >= 0) {
          // The tip touches the card's edge and the base lies h inwards. Being in the strip with y
          // >= band means the bottom edge; on a card so low that the strips overlap, the top one
          // wins.
          if (y >= band) Arrowhead(c, p, w, X, H, X - h / 3, H - h, X + h / 3, H - h, p.tickFillColour, x, y);
          else Arrowhead(c, p, w, X, 0, X - h / 3, h, X + h / 3, h, p.tickFillColour, x, y);
        }
      }
    }
    if (x < band || x > W - band) {
      const double gy = cy + s * Nearest((y - cy) / s);
      if (gy > 0.5 && gy < H - 0.5) {
        const double Y = Snap(gy, t);
        if (Y >= 0) {
          if (x >= band) Arrowhead(c, p, w, W, Y, W - h, Y - h / 3, W - h, Y + h / 3, p.tickFillColour, x, y);
          else Arrowhead(c, p, w, 0, Y, h, Y - h / 3, h, Y + h / 3, p.tickFillColour, x, y);
        }
      }
    }
  }
  const double band = w + o + L;
  if (p.showCentreMarks) {
    const double X = Snap(cx, t), Y = Snap(cy, t);
    if (y < band) Arrowhead(c, p, w, X, 0, X - L / 3, L, X + L / 3, L, p.markFillColour, x, y);
    else if (y > H - band) Arrowhead(c, p, w, X, H, X - L / 3, H - L, X + L / 3, H - L, p.markFillColour, x, y);
    if (x < band) Arrowhead(c, p, w, 0, Y, L, Y - L / 3, L, Y + L / 3, p.markFillColour, x, y);
    else if (x > W - band) Arrowhead(c, p, w, W, Y, W - L, Y - L / 3, W - L, Y + L / 3, p.markFillColour, x, y);
  }
  if (p.showCornerArrows && (x < band || x > W - band) && (y < band || y > H - band)) {
    const double Cx = x < band ? 0 : W, Cy = y < band ? 0 : H;
    const double len = std::max(std::hypot(Cx - cx, Cy - cy), 1e-9);
    // The corner arrow points from the card's centre to the corner, with its base centre L back
    // along that line. At the corner (0, 0) of a 1920 x 1080 card with L = 60, that is about
    // (52.3, 29.4).
    const double ux = (Cx - cx) / len, uy = (Cy - cy) / len;
    const double Bx = Cx - L * ux, By = Cy - L * uy;
    const double nx = -uy * L / 3, ny = ux * L / 3;
    Arrowhead(c, p, w, Cx, Cy, Bx + nx, By + ny, Bx - nx, By - ny, p.markFillColour, x, y);
  }
  return c;
}

double SampleMaskBilinear(const uint8_t* bytes, int32_t width, int32_t height, double x, double y) {
  // The half pixel shift puts pixel centres on whole numbers: x = 3.5 reads pixel 3 alone, x = 4
  // mixes pixels 3 and 4 equally.
  const double fxFloor = std::floor(x - 0.5), fyFloor = std::floor(y - 0.5);
  const double fx = x - 0.5 - fxFloor, fy = y - 0.5 - fyFloor;
  // Far outside the mask (also not a number): nothing covered.
  if (!(fxFloor >= -1 && fxFloor < width && fyFloor >= -1 && fyFloor < height)) return 0;
  const int32_t i = static_cast<int32_t>(fxFloor), j = static_cast<int32_t>(fyFloor);
  auto v = [&](int32_t a, int32_t b) -> double {
    // Neighbours outside count as 0, so coverage fades out across the mask's border instead of
    // repeating its edge pixels.
    if (a < 0 || b < 0 || a >= width || b >= height) return 0;
    return bytes[static_cast<size_t>(b) * static_cast<size_t>(width) + static_cast<size_t>(a)] / 255.0;
  };
  return (1 - fy) * ((1 - fx) * v(i, j) + fx * v(i + 1, j)) + fy * ((1 - fx) * v(i, j + 1) + fx * v(i + 1, j + 1));
}

void CompositePictures(const TestPatternRenderState& state, PatternColour& c, double x, double y) {
  for (const TestPatternPictureLayer& layer : state.pictureLayers) {
    if (!layer.active || !layer.picture) continue;
    const double dx = x - layer.x, dy = y - layer.y;
    if (!(dx >= -1 && dx <= layer.layerWidth + 1 && dy >= -1 && dy <= layer.layerHeight + 1)) continue;
    const TestPatternPicture& pic = *layer.picture;
    // Scales from layer size to picture pixels: 50 into a layer 200 wide showing 400 pixels gives
    // 99.5, an equal mix of columns 99 and 100.
    const double tx = dx * pic.pictureWidth / layer.layerWidth - 0.5;
    const double ty = dy * pic.pictureHeight / layer.layerHeight - 0.5;
    const double fi = std::floor(tx), fj = std::floor(ty);
    const double fx = tx - fi, fy = ty - fj;
    const int32_t i = static_cast<int32_t>(fi), j = static_cast<int32_t>(fj);
    double sum[4] = {0, 0, 0, 0};
    const int32_t cols[4] = {i, i + 1, i, i + 1};
    const int32_t rows[4] = {j, j, j + 1, j + 1};
    const double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    for (int n = 0; n < 4; ++n) {
      if (weights[n] <= 0 || cols[n] < 0 || rows[n] < 0 || cols[n] >= pic.pictureWidth || rows[n] >= pic.pictureHeight)
        continue;
      const uint8_t* px = &pic.pixels[(static_cast<size_t>(rows[n]) * pic.pictureWidth + cols[n]) * 4];
      for (int ch = 0; ch < 4; ++ch) sum[ch] += weights[n] * px[ch];
    }
    if (sum[3] <= 0) continue;
    // The sums are premultiplied, so dividing by alpha restores the plain colour and cancels the
    // 0..255 scale: (128, 0, 0, 128) becomes full red at about half opacity. The sRGB conversion
    // below needs this plain colour, as its curve is not linear.
    PatternColour k{sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3]};
    if (state.linearWorkflow) {
      k.r = SrgbToLinearLookup(Clamp01(k.r));
      k.g = SrgbToLinearLookup(Clamp01(k.g));
      k.b = SrgbToLinearLookup(Clamp01(k.b));
    }
    Lerp(c, k, Clamp01(sum[3] * layer.opacity / 255));
  }
}

PatternColour SampleTestPattern(const TestPatternRenderState& state, const TestPatternParams& p, double x, double y,
                                double w) {
  PatternColour c = EvaluateBasePattern(p, x, y, w);
  for (int slot = 0; slot < kTextElementCount; ++slot) {
    // Pictures therefore cover slots 0 to 4 and lie beneath the info lines from slot 5 on.
    if (slot == kFirstInfoSlot) CompositePictures(state, c, x, y);
    const TestPatternTextElement& e = state.textElements[static_cast<size_t>(slot)];
    if (!e.active || !e.mask) continue;
    const TextMask& mask = *e.mask;
    const double dx = x - e.originX, dy = y - e.originY;
    if (!(dx >= mask.minX - 1 && dx <= mask.maxX + 2 && dy >= mask.minY - 1 && dy <= mask.maxY + 2)) continue;
    const double f = SampleMaskBilinear(mask.label.coverage.data(), e.maskWidth, e.maskHeight, dx, dy);
    if (f < 1 && !mask.label.outlineMask.empty()) {
      const double halo = SampleMaskBilinear(mask.label.outlineMask.data(), e.maskWidth, e.maskHeight, dx, dy);
      // The halo gets only what the glyph leaves free: with f = 0.25 and full opacities and halo,
      // the outline is blended at 0.75 before the fill at 0.25.
      Lerp(c, e.outlineColour, Clamp01((1 - f) * e.outlineOpacity * halo));
    }
    if (f > 0) Lerp(c, e.fillColour, Clamp01(f * e.fillOpacity));
  }
  if (p.showBorder) {
    const double d = std::min({x, p.width - x, y, p.height - y});
    // The border lies wholly inside the card, so its full width is used rather than half. With
    // width and w both 1, coverage is 1 at d = 0.5, 0.5 at d = 1 and 0 at d = 1.5.
    Lerp(c, p.borderColour, Clamp01((p.lineWidth - d) / w + 0.5));
  }
  if (state.greyscale) {
    // The weights add up to 1, so greys keep their value. This runs before the inversion, which
    // then flips the grey.
    const double l = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    c = {l, l, l};
  }
  if (state.invert) c = {1 - c.r, 1 - c.g, 1 - c.b};
  return c;
}

PatternColour SampleSupersampled(const TestPatternRenderState& state, double x, double y, double footprint) {
  if (footprint <= 8) return SampleTestPattern(state, state.params, x, y, footprint);
  // A footprint of 20 gives 3 x 3 taps about 6.67 apart and as wide. At 64 the count stops at 4 x
  // 4, with a step of 16 but taps capped at 8, so the cost stays bounded.
  const int n = static_cast<int>(std::min(std::ceil(footprint / 8), 4.0));
  const double step = footprint / n, tap = std::min(step, 8.0);
  PatternColour sum;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const PatternColour c = SampleTestPattern(state, state.params, x - footprint / 2 + step * (i + 0.5),
                                                y - footprint / 2 + step * (j + 0.5), tap);
      sum.r += c.r;
      sum.g += c.g;
      sum.b += c.b;
    }
  const double count = static_cast<double>(n) * n;
  return {sum.r / count, sum.g / count, sum.b / count};
}

const std::array<double, 1024>& SrgbToLinearTable() {
  static const std::array<double, 1024> table = [] {
    std::array<double, 1024> t{};
    for (size_t i = 0; i < t.size(); ++i) {
      const double v = static_cast<double>(i) / 1023;
      t[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

const std::array<uint8_t, 4096>& LinearToSrgbTable() {
  static const std::array<uint8_t, 4096> table = [] {
    std::array<uint8_t, 4096> t{};
    for (size_t i = 0; i < t.size(); ++i) {
      const double v = std::min(static_cast<double>(i) / 4095, 1.0);
      const double s = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
      // Adding 0.5 before the cast rounds to the nearest code instead of down.
      t[i] = static_cast<uint8_t>(0.5 + 255 * Clamp01(s));
    }
    return t;
  }();
  return table;
}

// A value that is not a number, or below 0, reads entry 0; the index never leaves the table.
double SrgbToLinearLookup(double value) {
  if (!(value > 0)) return SrgbToLinearTable()[0];
  // Picks the nearest entry: 0.5 reads entry 512, and 1 gives 1023.5, which truncates to the last
  // entry, 1023.
  return SrgbToLinearTable()[static_cast<size_t>(1023 * std::min(value, 1.0) + 0.5)];
}

uint8_t LinearToSrgbByte(double value) {
  if (!(value > 0)) return LinearToSrgbTable()[0];
  return LinearToSrgbTable()[static_cast<size_t>(4095 * std::min(value, 1.0) + 0.5)];
}

}  // namespace cinema
