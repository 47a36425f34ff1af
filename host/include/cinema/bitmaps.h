// Host bitmaps: 8-bit RGB with an optional alpha channel, saved in the host's picture formats.
#pragma once

#include <vector>

#include "cinema/types.h"

namespace cinema {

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

class BaseBitmap {
 public:
  // Null when allocation fails.
  static BaseBitmap* Alloc();
  static void Free(BaseBitmap*& bmp);

  // Allocates w x h pixels at 24 or 32 bits (32 brings an alpha channel); IMAGERESULT_OK on success.
  Int32 Init(Int32 w, Int32 h, Int32 bits = 24);
  Int32 GetBw() const { return w_; }
  Int32 GetBh() const { return h_; }
  Bool HasAlpha() const { return hasAlpha_; }
  // Adds an alpha channel (new alpha is 0).
  Bool AddChannel();
  // Writes outside the bitmap are ignored (and counted by the host).
  void SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b);
  Bool GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const;
  void SetAlphaPixel(Int32 x, Int32 y, Int32 a);
  Int32 GetAlphaPixel(Int32 x, Int32 y) const;
  BaseBitmap* GetClone() const;
  // Saves in a picture format (FILTER_*); IMAGERESULT_OK when written.
  Int32 Save(const Filename& name, Int32 format) const;

 private:
  BaseBitmap() = default;
  ~BaseBitmap() = default;
  Int32 w_ = 0, h_ = 0;
  Bool hasAlpha_ = false;
  std::vector<unsigned char> rgb_;
  std::vector<unsigned char> alpha_;
};

}  // namespace cinema
