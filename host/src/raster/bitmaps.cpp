// Host bitmaps: RGB pixels with an optional alpha channel; decoding through picture_decoding.cpp,
// saving as JPEG (stb_image_write) or PNG and TIFF (our writers) through the virtual file layer, so
// pictures can also go into a RAM disk, which takes the encoded bytes over. Out-of-bounds writes are counted for tests.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "core/address_reuse.h"
#include "core/host_state.h"
#include "files/file_bytes.h"
#include "raster/picture_codecs.h"

namespace cinema {

namespace {

// The JPEG encoder delivers its output in pieces, so each call adds to the vector that Save passes
// as context, and the file's bytes end up in call order.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// The setters call this for a write they reject and then return without touching a pixel, so a bad
// coordinate shows up only in this counter.
void CountOutOfBounds() { host::GetState().outOfBoundsPixelWrites.fetch_add(1); }

// Clamping has to come before the narrowing cast, which would otherwise wrap: 256 would turn into
// 0 and -1 into 255.
unsigned char Clamp255(Int32 v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); }

}  // namespace

// The live count moves in the constructor and destructor, so it stays right for both ways Alloc
// obtains storage and for both ways Free gives it up.
BaseBitmap::BaseBitmap() { host::GetState().liveBitmaps.fetch_add(1); }
BaseBitmap::~BaseBitmap() { host::GetState().liveBitmaps.fetch_sub(1); }

BaseBitmap* BaseBitmap::Alloc() {
  if (host::FaultHit("BaseBitmap.Alloc")) return nullptr;
  // Storage kept by Free has already had its destructor run, so a new object is constructed in
  // place; a new bitmap can therefore have the address of an earlier one.
  if (void* storage = host::TakeReusedStorage(host::ReuseKind::Bitmap)) return new (storage) BaseBitmap();
  return new BaseBitmap();
}

// Destruction and release are separate steps because the storage may be kept for Alloc. If it is
// not kept, the plain operator delete returns the memory without running the destructor a second
// time. The caller's pointer becomes null, and a null pointer is accepted.
void BaseBitmap::Free(BaseBitmap*& bmp) {
  if (!bmp) return;
  bmp->~BaseBitmap();
  if (!host::KeepForReuse(host::ReuseKind::Bitmap, bmp)) ::operator delete(static_cast<void*>(bmp));
  bmp = nullptr;
}

// A depth of 32 adds an alpha channel filled with 255; other depths give RGB only, and the colour
// starts black. Both buffers are allocated before AdoptPixels changes a member, which is why
// running out of memory costs nothing of the old picture.
Int32 BaseBitmap::Init(Int32 w, Int32 h, Int32 bits) {
  if (host::FaultHit("BaseBitmap.Init")) return IMAGERESULT_OUTOFMEMORY;
  if (!host::PictureSizeAllowed(w, h)) return IMAGERESULT_OUTOFMEMORY;
  try {
    std::vector<unsigned char> alpha;
    if (bits == 32) alpha.assign(size_t(w) * h, 255);
    return AdoptPixels(w, h, std::vector<unsigned char>(size_t(w) * h * 3, 0), std::move(alpha));
  } catch (const std::bad_alloc&) {
    return IMAGERESULT_OUTOFMEMORY;  // the bitmap is left as it was
  }
}

// The shared last step of the Init variants. The caller must pass w * h * 3 colour bytes and
// either w * h alpha bytes or none, as nothing is checked here and pixel access relies on those
// sizes.
Int32 BaseBitmap::AdoptPixels(Int32 w, Int32 h, std::vector<unsigned char> rgb, std::vector<unsigned char> alpha) {
  w_ = w;
  h_ = h;
  rgb_ = std::move(rgb);
  // Read before the move below, which takes the contents away from the parameter.
  hasAlpha_ = !alpha.empty();
  alpha_ = std::move(alpha);
  return IMAGERESULT_OK;
}

// Members change only after both reading and decoding succeed, so a refused file leaves the
// previous picture in place. A read failure returns IMAGERESULT_NOTEXISTING whatever its cause;
// the log entry holds the actual reason.
Int32 BaseBitmap::Init(const Filename& name, Int32 frame) {
  // A memory-read name is decoded in place (InitFromBytes consults the fault site).
  if (name.GetMemoryReadData()) return InitFromBytes(name.GetMemoryReadData(), name.GetMemoryReadSize());
  if (host::FaultHit("BaseBitmap.Init")) return IMAGERESULT_OUTOFMEMORY;
  std::vector<unsigned char> bytes;
  std::string why;
  if (!ReadFileBytes(name, bytes, host::kPictureFileMaxBytes, &why)) {
    host::LogEvent("bitmapDecodeRefused", name.GetPath() + ": " + why);
    return IMAGERESULT_NOTEXISTING;
  }
  host::DecodedPicture picture;
  const Int32 result = host::DecodePicture(bytes.data(), bytes.size(), picture, why);
  if (result != IMAGERESULT_OK) {
    host::LogEvent("bitmapDecodeRefused", name.GetPath() + ": " + why);
    return result;
  }
  return AdoptPixels(picture.w, picture.h, std::move(picture.rgb), std::move(picture.alpha));
}

Int32 BaseBitmap::InitFromBytes(const void* data, Int64 size) {
  if (host::FaultHit("BaseBitmap.Init")) return IMAGERESULT_OUTOFMEMORY;
  // A negative size must be stopped here, since the cast to size_t below would make it a huge
  // length.
  if (!data || size <= 0) return IMAGERESULT_WRONGTYPE;
  host::DecodedPicture picture;
  std::string why;
  const Int32 result =
      host::DecodePicture(static_cast<const unsigned char*>(data), static_cast<size_t>(size), picture, why);
  if (result != IMAGERESULT_OK) {
    host::LogEvent("bitmapDecodeRefused", "<memory>: " + why);
    return result;
  }
  return AdoptPixels(picture.w, picture.h, std::move(picture.rgb), std::move(picture.alpha));
}

// A channel added here starts at 0, whereas Init with 32 bits starts it at 255. An existing
// channel keeps its values, and a bitmap without pixels is refused.
Bool BaseBitmap::AddChannel() {
  if (w_ <= 0 || h_ <= 0) return false;
  if (!hasAlpha_) {
    hasAlpha_ = true;
    alpha_.assign(size_t(w_) * h_, 0);
  }
  return true;
}

void BaseBitmap::SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) {
    CountOutOfBounds();
    return;
  }
  // Pixels are stored row by row, three bytes each: in a bitmap 10 wide, (3, 2) is pixel 23 and
  // starts at byte 69.
  unsigned char* p = &rgb_[(size_t(y) * w_ + x) * 3];
  p[0] = Clamp255(r);
  p[1] = Clamp255(g);
  p[2] = Clamp255(b);
}

// A read outside returns false, leaves the outputs alone and is not counted. Each output may be
// null, and the values stay in 0..255 although the type is 16 bits wide.
Bool BaseBitmap::GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return false;
  const unsigned char* p = &rgb_[(size_t(y) * w_ + x) * 3];
  if (r) *r = p[0];
  if (g) *g = p[1];
  if (b) *b = p[2];
  return true;
}

// Source pixels lie inc bytes apart, so inc 4 skips a fourth byte per pixel. Going through
// SetPixel keeps a run that passes the right edge from spilling into the next row; its surplus
// pixels are counted and the result is still true.
Bool BaseBitmap::SetPixelCnt(Int32 x, Int32 y, Int32 cnt, const unsigned char* buffer, Int32 inc, Int32 mode,
                             Int32 flags) {
  if (!buffer || mode != COLORMODE_RGB || inc < 3) return false;
  for (Int32 i = 0; i < cnt; ++i) {
    const unsigned char* p = buffer + size_t(i) * size_t(inc);
    SetPixel(x + i, y, p[0], p[1], p[2]);
  }
  return true;
}

// Writing alpha to a bitmap that has no channel counts as out of bounds too.
void BaseBitmap::SetAlphaPixel(Int32 x, Int32 y, Int32 a) {
  if (!hasAlpha_ || x < 0 || y < 0 || x >= w_ || y >= h_) {
    CountOutOfBounds();
    return;
  }
  alpha_[size_t(y) * w_ + x] = Clamp255(a);
}

// A missing channel and a position outside both read as 255, so callers can treat the pixel as
// opaque.
Int32 BaseBitmap::GetAlphaPixel(Int32 x, Int32 y) const {
  if (!hasAlpha_ || x < 0 || y < 0 || x >= w_ || y >= h_) return 255;
  return alpha_[size_t(y) * w_ + x];
}

// The channel is addressed by the bitmap's own pointer; a different one is counted as a bad write.
void BaseBitmap::SetAlphaPixel(BaseBitmap* channel, Int32 x, Int32 y, Int32 a) {
  if (channel != this) {
    CountOutOfBounds();
    return;
  }
  SetAlphaPixel(x, y, a);
}

void BaseBitmap::GetAlphaPixel(const BaseBitmap* channel, Int32 x, Int32 y, UInt16* a) const {
  if (a) *a = static_cast<UInt16>(channel == this ? GetAlphaPixel(x, y) : 255);
}

// With nprop the picture is stretched over all of dst; otherwise it keeps its proportions and sits
// at the top left. Scaling 200 x 100 into 50 x 50 gives f = 0.25 and 50 x 25 pixels, and rows 25
// to 49 of dst keep their contents.
void BaseBitmap::ScaleIt(BaseBitmap* dst, Int32 intensity, Bool sample, Bool nprop) const {
  if (!dst || dst == this || w_ <= 0 || h_ <= 0 || dst->w_ <= 0 || dst->h_ <= 0) return;
  Int32 dw = dst->w_, dh = dst->h_;
  if (!nprop) {
    const double f = std::min(double(dw) / w_, double(dh) / h_);
    dw = std::clamp(Int32(std::floor(w_ * f + 0.5)), 1, dst->w_);
    dh = std::clamp(Int32(std::floor(h_ * f + 0.5)), 1, dst->h_);
  }
  const bool alphaToo = hasAlpha_ && dst->hasAlpha_;
  // Source span of destination index i along an axis of source size s and destination size d.
  auto span = [sample](Int32 i, Int32 s, Int32 d, Int32& first, Int32& last) {
    if (!sample) {
      // Without sampling, the source pixel under the destination pixel's centre is taken: for s =
      // 10 and d = 4 the indices are 1, 3, 6 and 8.
      first = last = std::min(s - 1, Int32((Int64(2 * i + 1) * s) / (2 * Int64(d))));
      return;
    }
    // With sampling, the span takes in every source pixel the destination pixel touches. For s =
    // 10 and d = 4, index 0 covers 0..2 and index 1 covers 2..4, so a border pixel counts for both
    // neighbours.
    first = Int32((Int64(i) * s) / d);
    last = std::max(first, Int32((Int64(i + 1) * s + d - 1) / d) - 1);
    last = std::min(last, s - 1);
  };
  for (Int32 y = 0; y < dh; ++y) {
    Int32 y0, y1;
    span(y, h_, dh, y0, y1);
    for (Int32 x = 0; x < dw; ++x) {
      Int32 x0, x1;
      span(x, w_, dw, x0, x1);
      Int64 sum[4] = {0, 0, 0, 0};
      for (Int32 sy = y0; sy <= y1; ++sy) {
        for (Int32 sx = x0; sx <= x1; ++sx) {
          const size_t i = size_t(sy) * w_ + sx;
          for (int c = 0; c < 3; ++c) sum[c] += rgb_[i * 3 + c];
          if (alphaToo) sum[3] += alpha_[i];
        }
      }
      const Int64 n = Int64(y1 - y0 + 1) * (x1 - x0 + 1);
      const size_t o = size_t(y) * dst->w_ + x;
      // An intensity of 256 keeps the average and 128 halves it. Adding n / 2 rounds to nearest: a
      // sum of 10 over 4 pixels gives 3. Alpha is averaged without the intensity.
      for (int c = 0; c < 3; ++c) dst->rgb_[o * 3 + c] = Clamp255(Int32((sum[c] * intensity / 256 + n / 2) / n));
      if (alphaToo) dst->alpha_[o] = Clamp255(Int32((sum[3] + n / 2) / n));
    }
  }
}

BaseBitmap* BaseBitmap::GetClone() const {
  BaseBitmap* copy = Alloc();
  if (!copy) return nullptr;
  copy->w_ = w_;
  copy->h_ = h_;
  copy->hasAlpha_ = hasAlpha_;
  copy->rgb_ = rgb_;
  copy->alpha_ = alpha_;
  return copy;
}

Int32 BaseBitmap::Save(const Filename& name, Int32 format) const { return Save(name, format, nullptr, 0); }

// The picture is encoded completely in memory before anything is written, so an encoder failure
// leaves the target file untouched. PNG and TIFF receive the alpha bytes, while JPEG is given the
// three colour channels only.
Int32 BaseBitmap::Save(const Filename& name, Int32 format, const BaseContainer* settings, Int32 saveBits) const {
  if (w_ <= 0 || h_ <= 0) return IMAGERESULT_WRONGTYPE;
  if (format != FILTER_PNG && format != FILTER_JPG && format != FILTER_TIF) return IMAGERESULT_WRONGTYPE;
  if (host::FaultHit("BaseBitmap.Save")) return IMAGERESULT_FILEERROR;
  std::vector<unsigned char> encoded;
  if (format == FILTER_PNG) {
    if (host::FaultHit("BaseBitmap.Save.PNG")) return IMAGERESULT_FILEERROR;
    encoded = host::EncodePng(w_, h_, rgb_, alpha_);
    if (encoded.empty()) return IMAGERESULT_FILEERROR;
  } else if (format == FILTER_JPG) {
    if (host::FaultHit("BaseBitmap.Save.JPEG")) return IMAGERESULT_FILEERROR;
    // Quality is 90 without settings or without an entry in them, and is held to 1..100.
    const Int32 quality = settings ? std::clamp(Int32(settings->GetFloat(JPGSAVER_QUALITY, 90)), 1, 100) : 90;
    if (!stbi_write_jpg_to_func(AppendBytes, &encoded, w_, h_, 3, rgb_.data(), quality)) return IMAGERESULT_FILEERROR;
  } else {
    if (host::FaultHit("BaseBitmap.Save.TIFF")) return IMAGERESULT_FILEERROR;
    encoded = host::EncodeTiff(w_, h_, rgb_, alpha_);
  }
  return host::WriteFileBytes(name, std::move(encoded)) ? IMAGERESULT_OK : IMAGERESULT_FILEERROR;
}

}  // namespace cinema

namespace cinema_test {

long long Host::LiveBitmaps() { return cinema::host::GetState().liveBitmaps.load(); }
long long Host::LiveClipMaps() { return cinema::host::GetState().liveClipMaps.load(); }
long long Host::OutOfBoundsPixelWrites() { return cinema::host::GetState().outOfBoundsPixelWrites.load(); }

}  // namespace cinema_test
