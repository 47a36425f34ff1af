/*
 * Flattens a bitmap pixel by pixel into one buffer of PNG scanlines, ready for compression.
 */
#include "bitmap_rows.h"

using namespace cinema;

std::vector<unsigned char> FilteredPngRows(const BaseBitmap* bitmap) {
  const Int32 w = bitmap->GetBw(), h = bitmap->GetBh();
  const bool alpha = bitmap->HasAlpha();
  std::vector<unsigned char> out;
  // Each row takes its pixels plus one filter byte: a 2 x 2 RGB bitmap needs (2 * 3 + 1) * 2 = 14
  // bytes.
  out.reserve(size_t(w * (alpha ? 4 : 3) + 1) * h);
  for (Int32 y = 0; y < h; ++y) {
    out.push_back(0);
    for (Int32 x = 0; x < w; ++x) {
      UInt16 r, g, b;
      bitmap->GetPixel(x, y, &r, &g, &b);
      out.insert(out.end(), {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                             static_cast<unsigned char>(b)});
      if (alpha) out.push_back(static_cast<unsigned char>(bitmap->GetAlphaPixel(x, y)));
    }
  }
  return out;
}
