/*
 * Computes pixel geometry with integer arithmetic and no stored state, so each result depends on
 * the arguments alone. The rename functions chain: CharStopOffsets yields byte offsets, a caller
 * pairs them with x positions, CaretStopX looks the caret up, and RenameBoxScroll works from that
 * x. The glyph functions scale drawings measured in thirteenths of c, with minimum sizes for small
 * icons.
 */
#include "ui/manager/manager_columns.h"

#include <algorithm>

namespace cinema {
namespace {

// Adding 3 before dividing by 7 rounds non-negative input to the nearest pixel: at digit width 7
// the result is n itself, at 8 Sev(22) is 179 / 7 = 25.
int32_t Sev(int32_t n, int32_t dw) { return (n * dw + 3) / 7; }

}  // namespace

ManagerColumns LayoutManagerColumns(int32_t width, int32_t digitWidth, bool scrolls) {
  const int32_t dw = digitWidth;
  ManagerColumns c;
  c.rowsWidth = scrolls ? width - 12 : width;
  c.leftPad = Sev(10, dw);
  c.nameX = c.leftPad + Sev(12, dw);
  // Cells are placed from the right edge leftwards, each measured from the previous one, so
  // widening one shifts those to its left. Width 400 at digit width 7 without scrolling puts bk at
  // 368 and cam at 184.
  c.bk = c.rowsWidth - Sev(10, dw) - Sev(22, dw);
  c.sz = c.bk - Sev(22, dw);
  c.tg = c.sz - Sev(22, dw);
  c.col = c.tg - Sev(28, dw);
  c.l = c.col - Sev(22, dw);
  c.a = c.l - Sev(22, dw);
  c.so = c.a - Sev(24, dw);
  c.lk = c.so - Sev(20, dw);
  c.cam = c.lk - Sev(24, dw);
  // At digit width 7 the minimum of 30 takes over once rowsWidth drops below 274; on still
  // narrower views the name runs into the cells.
  c.nameWidth = std::max(c.cam - c.nameX - Sev(6, dw), Sev(30, dw));
  return c;
}

std::vector<int32_t> CharStopOffsets(const std::string& text) {
  std::vector<int32_t> offsets;
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
    if (i == 0 || byte < 0x80 || byte > 0xBF) offsets.push_back(i);
  }
  offsets.push_back(length);
  return offsets;
}

int32_t CaretStopX(const std::vector<CharStop>& stops, int32_t caret) {
  if (stops.empty()) return 0;
  int32_t x = stops.front().x;
  for (const CharStop& stop : stops) {
    // Stopping early relies on ascending offsets; a caret inside a multi-byte character gets that
    // character's left edge.
    if (stop.offset > caret) break;
    x = stop.x;
  }
  return x;
}

int32_t RenameBoxScroll(int32_t scroll, int32_t caretX, int32_t lastStopX, int32_t inner) {
  if (caretX - scroll > inner) scroll = caretX - inner;
  scroll = std::min(scroll, caretX);
  // Lets the text slide back after it gets shorter: with scroll 80, inner 100 and the caret at a
  // last stop of 120, the scroll drops to 20.
  scroll = std::min(scroll, std::max(lastStopX - inner, 0));
  return std::max(scroll, 0);
}

bool MakeMaskAlpha(const std::vector<uint8_t>& pixels, int32_t w, int32_t h, bool hasAlpha, int32_t n,
                   std::vector<uint8_t>& alpha) {
  alpha.clear();
  if (n <= 0 || w <= 0 || h <= 0) return false;
  if (pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return false;
  auto span = [n](int32_t index, int32_t size, int64_t& from, int64_t& to) {
    // Each block spans at least one source pixel, so n may exceed the picture size: 2 pixels over
    // 4 blocks use each pixel twice.
    from = static_cast<int64_t>(index) * size / n;
    to = std::min<int64_t>(std::max<int64_t>(static_cast<int64_t>(index + 1) * size / n, from + 1), size);
  };
  std::vector<int64_t> values(static_cast<size_t>(n) * static_cast<size_t>(n), 0);
  int64_t peak = 0;
  for (int32_t i = 0; i < n; ++i) {
    int64_t r0 = 0, r1 = 0;
    span(i, h, r0, r1);
    for (int32_t j = 0; j < n; ++j) {
      int64_t c0 = 0, c1 = 0;
      span(j, w, c0, c1);
      int64_t sum = 0;
      for (int64_t r = r0; r < r1; ++r) {
        for (int64_t c = c0; c < c1; ++c) {
          const uint8_t* p = &pixels[static_cast<size_t>((r * w + c) * 4)];
          sum += hasAlpha ? p[3] : std::max({p[0], p[1], p[2]});
        }
      }
      const int64_t count = (r1 - r0) * (c1 - c0);
      const int64_t value = count > 0 ? sum / count : 0;
      values[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)] = value;
      peak = std::max(peak, value);
    }
  }
  // Block averages are truncated, so a picture averaging below 1 everywhere counts as having no
  // coverage; this also keeps the division below from dividing by zero.
  if (peak < 1) return false;
  alpha.resize(values.size());
  for (size_t k = 0; k < values.size(); ++k) {
    alpha[k] = static_cast<uint8_t>(std::min<int64_t>(values[k] * 255 / peak, 255));
  }
  return true;
}

LampGlyphShape LampGlyphGeometry(int32_t cx, int32_t cy, int32_t c) {
  LampGlyphShape s;
  s.bulbD = 8 * c / 13;
  if (s.bulbD < 6) s.bulbD = 5;
  s.bulbCx = cx;
  s.bulbCy = cy - 2 * c / 13;
  const int32_t half = s.bulbD / 3;
  const int32_t top = cy + c / 13;
  s.bar = {cx - half, top, cx + half, top + std::max(3 * c / 13, 2) - 1};
  s.line = {cx - half, cy + 5 * c / 13, cx + half, cy + 5 * c / 13};
  const int32_t quarter = s.bulbD / 4;
  s.shortLine = {cx - quarter, cy + 7 * c / 13, cx + quarter, cy + 7 * c / 13};
  return s;
}

CameraGlyphShape CameraGlyphGeometry(int32_t cx, int32_t cy, int32_t c) {
  CameraGlyphShape s;
  int32_t bw = std::max(12 * c / 13, 9);
  if (bw < 10) bw = 9;
  const int32_t bh = std::max(8 * c / 13, 6);
  s.body = {cx - bw / 2, cy - bh / 2, cx - bw / 2 + bw - 1, cy - bh / 2 + bh - 1};
  const int32_t bumpH = std::max(2 * c / 13, 1);
  const int32_t bumpX = s.body.x1 + bw / 4;
  s.bump = {bumpX, s.body.y1 - bumpH, bumpX + bw / 3 - 1, s.body.y1 - 1};
  s.lensCx = cx;
  s.lensCy = cy + 1;
  s.lensR = (bh / 2) / 2;
  return s;
}

LockGlyphShape LockGlyphGeometry(int32_t cx, int32_t cy, int32_t c) {
  LockGlyphShape s;
  const int32_t e = std::max(10 * c / 13, 7);
  const int32_t d = std::max(7 * c / 13, 4);
  const int32_t squareTop = cy - c / 2;
  // For very small c the body's minimum height exceeds the square, so the larger of the two sets
  // the bottom edge and the body grows downwards.
  const int32_t bottom = squareTop + std::max(c, d) - 1;
  s.body = {cx - e / 2, bottom - d + 1, cx - e / 2 + e - 1, bottom};
  s.shackleLeft = s.body.x1 + e / 4;
  s.shackleRight = s.body.x2 - e / 4;
  s.shackleTop = std::min(squareTop, s.body.y1 - 1);
  return s;
}

}  // namespace cinema
