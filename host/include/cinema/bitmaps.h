// Host bitmaps: 8-bit RGB with an optional alpha channel, made by size or decoded from PNG, JPEG or
// TIFF bytes (dimensions bounded before any allocation), scaled, and saved as PNG, JPEG or TIFF
// through the virtual file layer (OS paths and RAM-disk URLs).
#pragma once

#include <vector>

#include "cinema/data.h"
#include "cinema/types.h"

namespace cinema {

class GeClipMap;

enum : Int32 {
  IMAGERESULT_OK = 1,
  IMAGERESULT_NOTEXISTING = -1,
  IMAGERESULT_WRONGTYPE = -2,
  IMAGERESULT_OUTOFMEMORY = -3,
  IMAGERESULT_FILEERROR = -4,
};

enum : Int32 {
  FILTER_PNG = 1023671,
  FILTER_JPG = 1104,
  FILTER_TIF = 1100,
};

// Save settings: JPEG quality in percent, 1..100 (default 90).
enum : Int32 { JPGSAVER_QUALITY = 10021 };

// Pixel layouts of SetPixelCnt: three bytes per pixel, red first.
enum : Int32 { COLORMODE_RGB = 1 };

// Bounds (our choice): Init refuses a side above kBitmapMaxSide or more than kBitmapMaxPixels pixels,
// and a decoder refuses a picture whose header claims more, before anything is allocated.
inline constexpr Int32 kBitmapMaxSide = 32768;
inline constexpr Int64 kBitmapMaxPixels = Int64(1) << 26;

class BaseBitmap {
 public:
  // Null when allocation fails (fault site "BaseBitmap.Alloc").
  static BaseBitmap* Alloc();
  // Frees and nulls; null is fine.
  static void Free(BaseBitmap*& bmp);

  // Allocates w x h black pixels at 24 or 32 bits (32 brings an alpha channel, opaque);
  // IMAGERESULT_OK on success, IMAGERESULT_OUTOFMEMORY beyond the bounds or on the fault
  // "BaseBitmap.Init". A failed Init leaves the bitmap as it was.
  Int32 Init(Int32 w, Int32 h, Int32 bits = 24);
  // Loads a picture file (OS path or RAM-disk URL): PNG, JPEG or the uncompressed TIFF that Save
  // writes, detected from the bytes; a PNG with alpha (or grey + alpha) brings an alpha channel.
  // IMAGERESULT_NOTEXISTING when the file cannot be read: missing, no regular file (a folder, a
  // FIFO, a device: refused without waiting) or larger than the picture-file bound of 512 MiB
  // (refused before a byte is read; our bound, the largest bitmap's pixels stored uncompressed with
  // room to spare); IMAGERESULT_WRONGTYPE for bytes that do not decode or claim dimensions beyond the
  // bounds. Every refusal is logged as "bitmapDecodeRefused" with "<path>: <reason>" (our choice, so
  // a runner can name the picture it left out). The frame argument is ignored.
  Int32 Init(const Filename& name, Int32 frame = -1);
  // The same from bytes in memory (the caller keeps them).
  Int32 InitFromBytes(const void* data, Int64 size);

  Int32 GetBw() const { return w_; }
  Int32 GetBh() const { return h_; }
  // 32 with an alpha channel, else 24 (0 before Init).
  Int32 GetBt() const { return w_ > 0 ? (hasAlpha_ ? 32 : 24) : 0; }
  Bool HasAlpha() const { return hasAlpha_; }

  // Adds an alpha channel (new alpha is 0: our choice); true when the bitmap has one afterwards.
  Bool AddChannel();
  // The alpha channel as a handle for the channel forms of Get/SetAlphaPixel: the stand-in answers
  // the bitmap itself; null without an alpha channel.
  BaseBitmap* GetInternalChannel() { return hasAlpha_ ? this : nullptr; }
  const BaseBitmap* GetInternalChannel() const { return hasAlpha_ ? this : nullptr; }

  // Writes outside the bitmap are ignored and counted by the host (test control
  // Host::OutOfBoundsPixelWrites). Channels are clamped to 0..255.
  void SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b);
  // False (outputs untouched) outside the bitmap.
  Bool GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const;
  // cnt pixels of row y from x on, read from buffer every inc bytes in the given mode; pixels
  // outside the bitmap are skipped and counted. False for an unknown mode or a null buffer.
  Bool SetPixelCnt(Int32 x, Int32 y, Int32 cnt, const unsigned char* buffer, Int32 inc, Int32 mode, Int32 flags = 0);
  // Alpha of a pixel; writes without a channel or outside are ignored and counted. Reads give 255
  // without an alpha channel or outside the bitmap.
  void SetAlphaPixel(Int32 x, Int32 y, Int32 a);
  Int32 GetAlphaPixel(Int32 x, Int32 y) const;
  void SetAlphaPixel(BaseBitmap* channel, Int32 x, Int32 y, Int32 a);
  void GetAlphaPixel(const BaseBitmap* channel, Int32 x, Int32 y, UInt16* a) const;

  // Scales this picture into dst (which keeps its own size). Filter (our choice): with sample on,
  // each destination pixel is the mean of the source pixels of its box (source columns
  // floor(x * sw / dw) to max(that, ceil((x + 1) * sw / dw) - 1), rows likewise); with sample off,
  // the source pixel under the destination pixel's centre. Channels are multiplied by
  // intensity / 256. Not proportional (nprop true) fills all of dst; proportional scales by the
  // smaller factor into dst's top-left corner and leaves the rest. Alpha is scaled when both have it.
  void ScaleIt(BaseBitmap* dst, Int32 intensity, Bool sample, Bool nprop) const;

  // A new copy (caller frees), null when allocation fails.
  BaseBitmap* GetClone() const;

  // Saves in a picture format (FILTER_*) through the virtual file layer; IMAGERESULT_OK when
  // written. PNG and TIFF keep the alpha channel when there is one (our choice: saveBits is not
  // consulted); PNG is written by libpng, rows unfiltered (filter type 0), deflated at level 1
  // (our choice: the fastest, same pixels); JPEG writes 8-bit RGB, quality JPGSAVER_QUALITY of the
  // settings. Faults: "BaseBitmap.Save" for every format, "BaseBitmap.Save.PNG", ".JPEG", ".TIFF"
  // for one.
  Int32 Save(const Filename& name, Int32 format) const;
  Int32 Save(const Filename& name, Int32 format, const BaseContainer* settings, Int32 saveBits) const;

 private:
  friend class GeClipMap;
  BaseBitmap();
  ~BaseBitmap();
  Int32 AdoptPixels(Int32 w, Int32 h, std::vector<unsigned char> rgb, std::vector<unsigned char> alpha);

  Int32 w_ = 0, h_ = 0;
  Bool hasAlpha_ = false;
  std::vector<unsigned char> rgb_;
  std::vector<unsigned char> alpha_;
};

}  // namespace cinema
