// Host bitmaps: RGB pixels with an optional alpha channel, saved as PNG (stb_image_write) through
// the virtual file layer, so pictures can also go into a RAM disk.
#include <stb_image_write.h>

#include <algorithm>

#include "host_state.h"

namespace cinema {

namespace {

constexpr Int32 kMaxSide = 65536;
// This is 268,435,456 pixels: 65536 by 4096 just fits, one more row does not.
constexpr Int64 kMaxPixels = Int64(1) << 28;

// The encoder's write callback: context is the vector given to the stb call, and each chunk is
// appended, so the output may arrive in several pieces.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

BaseBitmap* BaseBitmap::Alloc() {
  if (host::FaultHit("BaseBitmap.Alloc")) return nullptr;
  return new BaseBitmap();
}

void BaseBitmap::Free(BaseBitmap*& bmp) {
  delete bmp;
  bmp = nullptr;
}

Int32 BaseBitmap::Init(Int32 w, Int32 h, Int32 bits) {
  if (host::FaultHit("BaseBitmap.Init")) return IMAGERESULT_OUTOFMEMORY;
  // The product is taken in 64 bits because two sides at the limit would overflow 32. Rejected
  // sizes return before any member changes, so an earlier picture survives.
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || Int64(w) * h > kMaxPixels) return IMAGERESULT_OUTOFMEMORY;
  w_ = w;
  h_ = h;
  rgb_.assign(size_t(w) * h * 3, 0);
  hasAlpha_ = bits == 32;
  // Only 32 bits gives an alpha channel, opaque at first; any other depth empties it.
  alpha_.assign(hasAlpha_ ? size_t(w) * h : 0, 255);
  return IMAGERESULT_OK;
}

Bool BaseBitmap::AddChannel() {
  if (w_ <= 0 || h_ <= 0) return false;
  if (!hasAlpha_) {
    hasAlpha_ = true;
    // An added channel starts fully transparent, unlike the opaque one from Init. An existing
    // channel keeps its values.
    alpha_.assign(size_t(w_) * h_, 0);
  }
  return true;
}

void BaseBitmap::SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) {
    host::LogEvent("bitmapOutOfBounds", "", 0);
    return;
  }
  unsigned char* p = &rgb_[(size_t(y) * w_ + x) * 3];
  // Values are clamped, not wrapped: 300 is stored as 255 and -5 as 0.
  p[0] = static_cast<unsigned char>(std::clamp(r, 0, 255));
  p[1] = static_cast<unsigned char>(std::clamp(g, 0, 255));
  p[2] = static_cast<unsigned char>(std::clamp(b, 0, 255));
}

Bool BaseBitmap::GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const {
  // Outside the picture the outputs are left untouched; inside, a null output is skipped.
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return false;
  const unsigned char* p = &rgb_[(size_t(y) * w_ + x) * 3];
  if (r) *r = p[0];
  if (g) *g = p[1];
  if (b) *b = p[2];
  return true;
}

void BaseBitmap::SetAlphaPixel(Int32 x, Int32 y, Int32 a) {
  // Writing alpha to a bitmap without the channel logs the same event as a bad coordinate.
  if (!hasAlpha_ || x < 0 || y < 0 || x >= w_ || y >= h_) {
    host::LogEvent("bitmapOutOfBounds", "", 0);
    return;
  }
  alpha_[size_t(y) * w_ + x] = static_cast<unsigned char>(std::clamp(a, 0, 255));
}

Int32 BaseBitmap::GetAlphaPixel(Int32 x, Int32 y) const {
  // A missing channel and a position outside both read as opaque, so 255 alone does not prove that
  // a pixel exists.
  if (!hasAlpha_ || x < 0 || y < 0 || x >= w_ || y >= h_) return 255;
  return alpha_[size_t(y) * w_ + x];
}

BaseBitmap* BaseBitmap::GetClone() const {
  BaseBitmap* copy = Alloc();
  // Alloc can fail through its own fault point, so cloning can return null too.
  if (!copy) return nullptr;
  *copy = *this;
  return copy;
}

Int32 BaseBitmap::Save(const Filename& name, Int32 format) const {
  if (w_ <= 0 || h_ <= 0) return IMAGERESULT_WRONGTYPE;
  if (host::FaultHit("BaseBitmap.Save")) return IMAGERESULT_FILEERROR;
  std::vector<unsigned char> encoded;
  if (format == FILTER_PNG) {
    const int comps = hasAlpha_ ? 4 : 3;
    // Colour and alpha are stored apart, but the PNG writer needs them interleaved; with alpha,
    // pixel 2 starts at byte 8.
    std::vector<unsigned char> pixels(size_t(w_) * h_ * comps);
    for (size_t i = 0; i < size_t(w_) * h_; ++i) {
      for (int c = 0; c < 3; ++c) pixels[i * comps + c] = rgb_[i * 3 + c];
      if (hasAlpha_) pixels[i * comps + 3] = alpha_[i];
    }
    if (!stbi_write_png_to_func(AppendBytes, &encoded, w_, h_, comps, pixels.data(), w_ * comps))
      return IMAGERESULT_FILEERROR;
  } else if (format == FILTER_JPG) {
    // JPG takes the colour bytes directly and drops alpha; 90 is the quality.
    if (!stbi_write_jpg_to_func(AppendBytes, &encoded, w_, h_, 3, rgb_.data(), 90)) return IMAGERESULT_FILEERROR;
  } else {
    return IMAGERESULT_WRONGTYPE;
  }
  // The file is written only after encoding has succeeded in memory, so an encoder failure leaves
  // the target alone.
  return WriteFileBytes(name, encoded.data(), encoded.size()) ? IMAGERESULT_OK : IMAGERESULT_FILEERROR;
}

}  // namespace cinema
