// Fuzz target: picture bytes decoded into a bitmap as a texture or a picture file would be. A decoded
// picture lies within the bitmap bounds and every pixel can be read; a refused one leaves the
// bitmap empty.
#include <cstddef>
#include <cstdint>

#include "cinema/cinema.h"
#include "host_control.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cinema;
  // The host keeps a log of refusals; start afresh now and then so a long run stays small.
  static int runs = 0;
  if (runs++ % 1000 == 0) cinema_test::Host::Reset();

  BaseBitmap* bitmap = BaseBitmap::Alloc();
  const Int32 result = bitmap->InitFromBytes(data, static_cast<Int64>(size));
  const Int32 w = bitmap->GetBw();
  const Int32 h = bitmap->GetBh();
  if (result == IMAGERESULT_OK) {
    Check(w > 0 && h > 0 && w <= kBitmapMaxSide && h <= kBitmapMaxSide && Int64(w) * h <= kBitmapMaxPixels);
    UInt16 r = 0, g = 0, b = 0;
    Check(bitmap->GetPixel(0, 0, &r, &g, &b) && bitmap->GetPixel(w - 1, h - 1, &r, &g, &b));
    Check(r <= 255 && g <= 255 && b <= 255);
  } else {
    Check(w == 0 && h == 0);
  }
  BaseBitmap::Free(bitmap);
  return 0;
}
