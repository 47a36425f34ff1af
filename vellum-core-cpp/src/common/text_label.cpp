// Text labels: size fitting, glyph rasterisation onto a padded canvas (stb_truetype), an outline by
// distance transform over the ink region, placement by alignment, and compositing onto RGBA.
#include "common/text_label.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellum_core {

namespace {

// Turns a styled text into a positioned coverage picture, then blends that picture into RGBA
// pixels. RenderTextLabel decodes the text, settles a font size, draws the glyphs side by side on
// one canvas and finds the box of inked pixels. OutlineFromCoverage then widens that ink into a
// second mask, with DistanceTransform1D doing its row pass. MeasureTextAdvance sets both the
// fitted size and the canvas width, so the drawing loop must move its pen by the same advances and
// kerning. CompositeTextLabel needs only the finished label, not the font.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Big-endian, as font tables store their numbers. Each byte is widened before its shift, so a
// first byte of 0x80 or more cannot run into the sign bit of an int.
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// stb_truetype trusts the table directory; refuse fonts whose tables lie outside the bytes.
bool TablesInside(const uint8_t* font, int32_t fontBytes, int offset) {
  // The fixed header takes 12 bytes, with the table count at byte 4, and the 16-byte records
  // follow it. A negative offset is how stb_truetype reports data it does not recognise as a font.
  if (offset < 0 || int64_t(offset) + 12 > fontBytes) return false;
  const int tables = font[offset + 4] << 8 | font[offset + 5];
  if (int64_t(offset) + 12 + int64_t(tables) * 16 > fontBytes) return false;
  for (int i = 0; i < tables; ++i) {
    const uint8_t* record = font + offset + 12 + i * 16;
    // Offset and length are added in 64 bits. In 32 bits 0xFFFFFFF0 + 0x20 would wrap to 0x10 and
    // pass the test.
    if (int64_t(ReadU32(record + 8)) + ReadU32(record + 12) > fontBytes) return false;
  }
  return true;
}

double OutlineWidth(const TextLabelStyle& style, double size) {
  // The width follows the font size, so it has to be computed again after each change of size.
  // With a fraction of 0.05, size 100 gives 5 pixels, and size 2000 gives 64 instead of 100.
  if (style.outlineFraction > 0) return std::min(size * style.outlineFraction, 64.0);
  return std::max(style.outlinePixels, 0.0);
}

uint8_t BlendByte(uint8_t byte, double colour, double alpha) {
  const double a = std::clamp(alpha, 0.0, 1.0);
  // Byte 0 under colour 1 at alpha 0.25 gives 63.75, stored as 64. With 0.0 as the first argument
  // of std::max a NaN sum becomes 0, because the comparison is false, and does not reach the
  // integer cast.
  const double v = std::max(0.0, std::clamp(colour, 0.0, 1.0) * a + byte / 255.0 * (1 - a));
  return static_cast<uint8_t>(std::min(1.0, v) * 255 + 0.5);
}

}  // namespace

std::vector<uint32_t> LabelCodePoints(const std::string& text) {
  std::vector<uint32_t> out;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n && out.size() < kMaxLabelCodePoints) {
    const uint8_t lead = s[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    const size_t extra = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The last byte needed is s[i + extra], so this test keeps the loop below inside the text.
    if (i + extra >= n) break;
    // The mask strips the length bits of the lead byte, and each continuation byte then adds six
    // bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    uint32_t cp = lead & (extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07);
    bool good = true;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        good = false;
        break;
      }
      cp = cp << 6 | (s[i + k] & 0x3F);
    }
    if (!good) {
      // Only the lead byte is dropped. The byte that broke the sequence is read again as a lead,
      // so C3 41 still yields the letter A.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

double MeasureTextAdvance(const stbtt_fontinfo& font, const std::vector<uint32_t>& codePoints, float scale) {
  double advance = 0;
  int previous = 0;
  for (size_t i = 0; i < codePoints.size(); ++i) {
    const int glyph = stbtt_FindGlyphIndex(&font, static_cast<int>(codePoints[i]));
    int width = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font, glyph, &width, &bearing);
    advance += width * double(scale);
    if (i > 0) advance += stbtt_GetGlyphKernAdvance(&font, previous, glyph) * double(scale);
    previous = glyph;
  }
  return advance;
}

// Keeps a stack of parabolas: v[k] is the sample a parabola stands on, and it is the lowest one
// from z[k] to z[k + 1]. For f = {0, inf, inf, 4} the two parabolas cross at 13 / 6, about 2.17,
// so d = {0, 1, 4, 4}. d must not overlap f, since the last loop still reads f while it writes d.
void DistanceTransform1D(const float* f, float* d, int32_t n, int32_t* v, float* z) {
  int32_t k = -1;
  for (int32_t q = 0; q < n; ++q) {
    // Infinite samples never enter the stack; subtracting two infinities in the crossing formula
    // would give NaN.
    if (!std::isfinite(f[q])) continue;
    const float fq = static_cast<float>(q);
    float s = 0;
    while (k >= 0) {
      const float vj = static_cast<float>(v[k]);
      s = ((fq * fq + f[q]) - (vj * vj + f[v[k]])) / (2 * (fq - vj));
      // A crossing at or before the start of the top parabola's interval means that the new one
      // hides it completely, so it is popped and the one beneath is tried.
      if (s > z[k]) break;
      --k;
    }
    if (k < 0) {
      k = 0;
      v[0] = q;
      z[0] = -kInfinity;
      z[1] = kInfinity;
    } else {
      ++k;
      v[k] = q;
      z[k] = s;
      z[k + 1] = kInfinity;
    }
  }
  if (k < 0) {
    for (int32_t q = 0; q < n; ++q) d[q] = kInfinity;
    return;
  }
  // The intervals run left to right, so j only moves forward and the sweep stays linear. The
  // infinite z[k + 1] stops it at the last parabola.
  int32_t j = 0;
  for (int32_t q = 0; q < n; ++q) {
    const float fq = static_cast<float>(q);
    while (fq > z[j + 1]) ++j;
    const float dq = fq - static_cast<float>(v[j]);
    d[q] = dq * dq + f[v[j]];
  }
}

void OutlineFromCoverage(const std::vector<uint8_t>& coverage, int32_t width, int32_t height, double radius, int32_t x0,
                         int32_t y0, int32_t x1, int32_t y1, std::vector<uint8_t>& mask) {
  if (width < 0 || height < 0) width = height = 0;
  mask.assign(size_t(width) * size_t(height), 0);
  // The mask already has its full size, all zero, at this point, so the early returns leave a
  // usable mask without an outline.
  if (coverage.size() < mask.size()) return;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width - 1);
  y1 = std::min(y1, height - 1);
  if (x1 < x0 || y1 < y0) return;
  const int32_t rw = x1 - x0 + 1, rh = y1 - y0 + 1;
  std::vector<float> field(size_t(rw) * rh);
  // First pass, down the columns. Its samples are 0 (ink) or infinite, so the one-dimensional
  // transform of a column is exactly the squared distance to the column's nearest ink row (a whole
  // number, infinite without ink): two sweeps over the rows give the same floats as the lower
  // envelope without reading the picture across its rows.
  std::vector<int32_t> inkRow(rw, -1);
  for (int32_t y = 0; y < rh; ++y) {
    float* row = &field[size_t(y) * rw];
    const uint8_t* source = &coverage[size_t(y0 + y) * width + x0];
    for (int32_t x = 0; x < rw; ++x) {
      if (source[x] >= 128) inkRow[x] = y;
      row[x] = inkRow[x] < 0 ? kInfinity : static_cast<float>(y - inkRow[x]);
    }
  }
  std::fill(inkRow.begin(), inkRow.end(), -1);
  for (int32_t y = rh - 1; y >= 0; --y) {
    float* row = &field[size_t(y) * rw];
    const uint8_t* source = &coverage[size_t(y0 + y) * width + x0];
    for (int32_t x = 0; x < rw; ++x) {
      if (source[x] >= 128) inkRow[x] = y;
      const float below = inkRow[x] < 0 ? kInfinity : static_cast<float>(inkRow[x] - y);
      const float nearest = std::min(row[x], below);
      // Stores the squared vertical distance, to which the row pass adds the squared horizontal
      // one: ink 3 rows down and 4 columns across gives 9 + 16 = 25.
      row[x] = nearest == kInfinity ? kInfinity : nearest * nearest;
    }
  }
  const int32_t longest = std::max(rw, rh);
  std::vector<float> out(longest), z(longest + 1);
  std::vector<int32_t> v(longest);
  for (int32_t y = 0; y < rh; ++y) {
    float* row = &field[size_t(y) * rw];
    // The result goes through a separate buffer because the transform reads the row while it
    // writes its output.
    DistanceTransform1D(row, out.data(), rw, v.data(), z.data());
    std::copy(out.begin(), out.begin() + rw, row);
  }
  const float reach = static_cast<float>(radius + 0.5);
  for (int32_t y = 0; y < rh; ++y) {
    for (int32_t x = 0; x < rw; ++x) {
      const float q = field[size_t(y) * rw + x];
      int32_t g = 0;
      if (q <= 0) {
        g = 255;
      } else if (reach * reach > q) {
        // For radius 2 the reach is 2.5: a pixel 1 away gets 255, one 2 away gets 128, and one 3
        // away stays 0.
        g = static_cast<int32_t>(std::lround(std::min(1.f, std::max(0.f, reach - std::sqrt(q))) * 255.f));
      }
      const size_t i = size_t(y0 + y) * width + (x0 + x);
      // Taking the maximum keeps the faint edge pixels below 128, which did not count as ink
      // above.
      mask[i] = static_cast<uint8_t>(std::max<int32_t>(coverage[i], g));
    }
  }
}

TextLabel RenderTextLabel(const TextLabelStyle& style, int32_t width, int32_t height, const uint8_t* font,
                          int32_t fontBytes) {
  const TextLabel empty;
  if (style.text.empty() || width < 1 || height < 1 || !font || fontBytes < 1 || !(style.opacity > 0)) return empty;
  if (fontBytes < 12) return empty;
  const int offset = stbtt_GetFontOffsetForIndex(font, 0);
  stbtt_fontinfo info{};
  if (!TablesInside(font, fontBytes, offset) || !stbtt_InitFont(&info, font, offset)) return empty;
  const std::vector<uint32_t> codePoints = LabelCodePoints(style.text);
  if (codePoints.empty()) return empty;

  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  const double unitsHigh = double(ascent) - double(descent);
  if (unitsHigh <= 0) return empty;

  // Size: from the ink height when asked for, else from the target width.
  double inkHeight = 0;
  double size = 0;
  if (style.inkFraction > 0) {
    bool any = false;
    int lowest = 0, highest = 0;
    for (uint32_t cp : codePoints) {
      int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
      if (!stbtt_GetCodepointBox(&info, static_cast<int>(cp), &bx0, &by0, &bx1, &by1) || !(by0 < by1)) continue;
      lowest = any ? std::min(lowest, by0) : by0;
      highest = any ? std::max(highest, by1) : by1;
      any = true;
    }
    inkHeight = any ? double(highest) - lowest : 0;
    // Solves for the size at which the tallest to lowest ink fills the wanted share. With 1000
    // units high, 700 units of ink, a fraction of 0.35 and a height of 200, the size is 100 and
    // the ink 70 pixels.
    if (inkHeight > 0) size = unitsHigh * style.inkFraction * height / inkHeight;
  }
  // Also taken when an ink height was asked for but no glyph has a box, as with a text of spaces.
  if (!(inkHeight > 0)) {
    inkHeight = unitsHigh;
    size = style.sizeFraction * width;
  }
  size = std::max(size, 4.0);
  double outline = OutlineWidth(style, size);

  // Fit into the target minus the outline and a pixel on each side, shrinking at most twice.
  for (int pass = 0; pass < 2; ++pass) {
    const float scale = static_cast<float>(size / unitsHigh);
    const double advance = MeasureTextAdvance(info, codePoints, scale);
    const double ink = inkHeight * scale;
    const double roomX = width - 2 * outline - 2, roomY = height - 2 * outline - 2;
    double factor = 1;
    // With width 200 and outline 4 the room is 190, so an advance of 380 halves the size. An
    // outline wider than the target makes the room negative, and the floor of 4 then decides. A
    // second pass is useful because a smaller size can also thin the outline.
    if (advance > 0 && advance > roomX) factor = std::min(1.0, roomX / advance);
    if (ink > 0 && ink > roomY) factor = std::min(factor, roomY / ink);
    if (!(factor < 1)) break;
    size = std::max(size * factor, 4.0);
    outline = OutlineWidth(style, size);
  }
  outline = OutlineWidth(style, size);

  // Canvas with the pad on every side and one spare pixel.
  const int32_t pad = static_cast<int32_t>(std::ceil(outline));
  const float scale = static_cast<float>(size / unitsHigh);
  const double advance = MeasureTextAdvance(info, codePoints, scale);
  const int32_t cw = static_cast<int32_t>(std::ceil(advance)) + 2 * pad + 2;
  const int32_t ch = static_cast<int32_t>(std::ceil(unitsHigh * scale)) + 2 * pad + 2;
  if (cw < 1 || ch < 1) return empty;
  std::vector<uint8_t> canvas(size_t(cw) * ch, 0);

  const int32_t baseline = static_cast<int32_t>(std::floor(ascent * double(scale) + pad + 1));
  double pen = pad + 1;
  std::vector<uint8_t> glyphPixels;
  for (size_t i = 0; i < codePoints.size(); ++i) {
    const int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(codePoints[i]));
    const double fx = std::floor(pen);
    // The rasteriser receives the fraction of the pen position, so letter spacing is not rounded
    // to whole pixels: pen 12.75 draws from column 12 with a shift of 0.75.
    const float shift = static_cast<float>(pen - fx);
    int gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
    if (stbtt_GetGlyphBox(&info, glyph, &gx0, &gy0, &gx1, &gy1)) {
      const int ix0 = static_cast<int>(std::floor(gx0 * scale + shift));
      // Font y points up and picture y down, so the top row comes from gy1. The rounding must
      // match stb_truetype's own glyph box, or the bitmap would be cut or displaced.
      const int iy0 = static_cast<int>(std::floor(-gy1 * scale));
      const int ix1 = static_cast<int>(std::ceil(gx1 * scale + shift));
      const int iy1 = static_cast<int>(std::ceil(-gy0 * scale));
      const int gw = ix1 - ix0, gh = iy1 - iy0;
      if (gw > 0 && gh > 0) {
        glyphPixels.assign(size_t(gw) * gh, 0);
        stbtt_MakeGlyphBitmapSubpixel(&info, glyphPixels.data(), gw, gh, gw, scale, scale, shift, 0, glyph);
        const int64_t left = int64_t(fx) + ix0, top = int64_t(baseline) + iy0;
        for (int gy = 0; gy < gh; ++gy) {
          const int64_t cy = top + gy;
          if (cy < 0 || cy >= ch) continue;
          for (int gx = 0; gx < gw; ++gx) {
            const int64_t cx = left + gx;
            if (cx < 0 || cx >= cw) continue;
            uint8_t& dst = canvas[size_t(cy) * cw + size_t(cx)];
            // Neighbouring glyph boxes can overlap. The maximum stops the blank pixels of one box
            // from erasing the ink of another.
            dst = std::max(dst, glyphPixels[size_t(gy) * gw + gx]);
          }
        }
      }
    }
    int glyphAdvance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &glyphAdvance, &bearing);
    pen += glyphAdvance * double(scale);
    if (i + 1 < codePoints.size()) {
      const int next = stbtt_FindGlyphIndex(&info, static_cast<int>(codePoints[i + 1]));
      pen += stbtt_GetGlyphKernAdvance(&info, glyph, next) * double(scale);
    }
  }

  // Ink box.
  int32_t minX = cw, minY = ch, maxX = -1, maxY = -1;
  for (int32_t y = 0; y < ch; ++y)
    for (int32_t x = 0; x < cw; ++x)
      if (canvas[size_t(y) * cw + x]) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  // Any non-zero coverage counts here, and maxX is still -1 only if the canvas is blank.
  if (maxX < 0) return empty;

  TextLabel label;
  // The mask is built before the canvas is moved into the label. The ramp ends at outline + 0.5,
  // which is below pad + 1, so the grown region holds all of it.
  if (pad > 0)
    OutlineFromCoverage(canvas, cw, ch, outline, minX - pad - 1, minY - pad - 1, maxX + pad + 1, maxY + pad + 1,
                        label.outlineMask);

  // Placement: the ink box grown by the pad starts at the aligned offset in the target.
  const double freeX = std::max(0, width - (maxX - minX + 1) - 2 * pad);
  const double freeY = std::max(0, height - (maxY - minY + 1) - 2 * pad);
  const int32_t offX = static_cast<int32_t>(std::round(freeX * std::clamp(style.horizontalAlign, 0.0, 1.0)));
  const int32_t offY = static_cast<int32_t>(std::round(freeY * std::clamp(style.verticalAlign, 0.0, 1.0)));
  label.valid = true;
  // Shifts the canvas so that the ink, not the canvas edge, obeys the alignment. With minX 8, pad
  // 5 and offX 45, x is 42 and the ink starts at 50, one pad after the offset. The result may be
  // negative.
  label.x = pad - minX + offX;
  label.y = pad - minY + offY;
  label.width = cw;
  label.height = ch;
  label.coverage = std::move(canvas);
  label.fill = style.fill;
  label.outline = style.outline;
  label.opacity = std::clamp(style.opacity, 0.0, 1.0);
  return label;
}

void CompositeTextLabel(const TextLabel& label, std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || !label.valid || label.width < 1 || label.height < 1) return;
  const size_t labelPixels = size_t(label.width) * size_t(label.height);
  // Counts the whole rows the buffer holds by division, which cannot overflow as width x height x
  // 4 could.
  if (pixels.size() / 4 / size_t(width) < size_t(height)) return;
  if (label.coverage.size() < labelPixels) return;
  const bool hasOutline = !label.outlineMask.empty();
  if (hasOutline && label.outlineMask.size() < labelPixels) return;
  const double colours[2][3] = {{label.outline.r, label.outline.g, label.outline.b},
                                {label.fill.r, label.fill.g, label.fill.b}};
  for (int32_t i = 0; i < label.height; ++i) {
    const int64_t ty = int64_t(label.y) + i;
    if (ty < 0 || ty >= height) continue;
    for (int32_t j = 0; j < label.width; ++j) {
      const int64_t tx = int64_t(label.x) + j;
      if (tx < 0 || tx >= width) continue;
      uint8_t* target = &pixels[(size_t(ty) * size_t(width) + size_t(tx)) * 4];
      const size_t li = size_t(i) * label.width + j;
      // Layer 0 is the outline and must come first: its mask also covers the ink, so blending it
      // second would paint over the letters.
      for (int layer = hasOutline ? 0 : 1; layer < 2; ++layer) {
        const uint8_t value = layer == 0 ? label.outlineMask[li] : label.coverage[li];
        const double a = value / 255.0 * label.opacity;
        if (!(a > 0)) continue;
        for (int c = 0; c < 3; ++c) target[c] = BlendByte(target[c], colours[layer][c], a);
      }
    }
  }
}

}  // namespace vellum_core
