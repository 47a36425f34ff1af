// The host edge of the PDF writer's pictures: a rendered frame's bitmap is saved as JPEG
// (quality 90) into a memory file through the host's picture saver, and a bitmap lookup of the
// render cache becomes the writer's JPEG lookup.
#pragma once

#include <functional>

#include "cinema/cinema.h"
#include "report/pdf/report_pdf_writer.h"

namespace cinema {

// The bitmap of a rendered frame (block id, frame index), borrowed from the caller's render
// cache, or null when the frame has no picture. May be empty.
using RbPictureLookup = std::function<const BaseBitmap*(int blockId, int frameIndex)>;

// Saves the bitmap as JPEG at quality 90 into memory and fills `picture` with its pixel size and
// the bytes (8-bit, three components, exactly GetBw x GetBh). Returns false, `picture` untouched,
// for a null or empty bitmap, a failing saver or an empty memory file. The bitmap is only read;
// everything made on the way is released on every path. Main thread.
bool EncodeJpegPicture(const BaseBitmap* bitmap, RbJpegPicture& picture);

// The writer's JPEG lookup over a bitmap lookup: asks `pictures` and encodes what it returns.
// An empty bitmap lookup gives an empty JPEG lookup (the file then has no images).
RbJpegLookup JpegLookupFromBitmaps(RbPictureLookup pictures);

}  // namespace cinema
