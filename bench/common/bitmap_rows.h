// A bitmap's rows as a PNG stream holds them before compression: a filter byte (none) per row, then
// 8-bit RGB (RGBA when the bitmap has alpha). The benchmarks compress them with zlib as the reference
// for their PNG writers.
#pragma once

#include <vector>

#include "cinema/bitmaps.h"

std::vector<unsigned char> FilteredPngRows(const cinema::BaseBitmap* bitmap);
