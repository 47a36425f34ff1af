// The viewport label: rendering into the per-projector cache, drawing and the font file.
#include "projector/viewport_labels.h"

#include "cinema/bitmaps.h"

namespace cinema {

LabelBitmapCache::~LabelBitmapCache() { BaseBitmap::Free(bitmap); }

}  // namespace cinema
