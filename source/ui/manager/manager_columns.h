// Host-free geometry of the Projector Manager's list: the column layout in sevenths of a digit
// width, the glyph shapes as rectangles, the coverage mask of a column icon, and the rename box's
// character stops and horizontal scroll. Tested without a host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cinema {

// Horizontal layout of the list for one draw; all values in the area's pixels.
struct ManagerColumns {
  int32_t rowsWidth = 0;  // view width, less 12 for the scrollbar strip when the content scrolls
  int32_t leftPad = 0;
  int32_t nameX = 0;
  int32_t nameWidth = 0;
  int32_t cam = 0, lk = 0, so = 0, a = 0, l = 0, col = 0, tg = 0, sz = 0, bk = 0;  // cells' left edges
};

// The layout for a view `width` wide at digit width dw; `scrolls` when the content is taller than the view.
ManagerColumns LayoutManagerColumns(int32_t width, int32_t digitWidth, bool scrolls);

// One boundary between characters of the rename text: its byte offset and its x.
struct CharStop {
  int32_t offset = 0;
  int32_t x = 0;
};

// Byte offsets of the stops of a UTF-8 text: 0, every byte that is not a continuation byte
// (0x80..0xBF), and the length.
std::vector<int32_t> CharStopOffsets(const std::string& text);
// The x of the last stop whose offset is at most `caret` (the first stop's x when none; 0 when empty).
int32_t CaretStopX(const std::vector<CharStop>& stops, int32_t caret);
// The rename box's new horizontal scroll: keeps the caret inside `inner` pixels, never scrolls past
// the text's end nor below 0.
int32_t RenameBoxScroll(int32_t scroll, int32_t caretX, int32_t lastStopX, int32_t inner);

// Coverage mask of a picture, host-free: `value(x, y)` is read from `pixels` (w x h, 4 bytes RGBA
// per pixel, row by row); the coverage is alpha when hasAlpha, else max(R, G, B). Fills `alpha`
// with n x n values scaled so the largest is 255; false (alpha empty) for n <= 0, an empty picture
// or no coverage. Block sums are 64-bit.
bool MakeMaskAlpha(const std::vector<uint8_t>& pixels, int32_t w, int32_t h, bool hasAlpha, int32_t n,
                   std::vector<uint8_t>& alpha);

// A filled rectangle with inclusive corners.
struct GlyphRect {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The lamp glyph, centred on (cx, cy) in a square of side c: a bulb (circle) and three bars.
struct LampGlyphShape {
  int32_t bulbCx = 0, bulbCy = 0, bulbD = 0;  // circle's centre and diameter
  GlyphRect bar, line, shortLine;
};
LampGlyphShape LampGlyphGeometry(int32_t cx, int32_t cy, int32_t c);

struct CameraGlyphShape {
  GlyphRect body, bump;
  int32_t lensCx = 0, lensCy = 0, lensR = 0;
};
CameraGlyphShape CameraGlyphGeometry(int32_t cx, int32_t cy, int32_t c);

struct LockGlyphShape {
  GlyphRect body;  // outline rectangle (inclusive)
  int32_t shackleLeft = 0, shackleRight = 0, shackleTop = 0;
};
LockGlyphShape LockGlyphGeometry(int32_t cx, int32_t cy, int32_t c);

}  // namespace cinema
