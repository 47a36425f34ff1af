// Fuzz target: catalogue texture blob bytes through the DB texture's picture decode. Bytes that do
// not decode give no picture; a picture that decodes has exactly width x height x 3 bytes within
// the host's bounds, and no bitmap is left alive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host_control.h"
#include "shader/projectortexture_shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const long long before = cinema_test::Host::LiveBitmaps();
  std::vector<uint8_t> rgb;
  int32_t w = -1, h = -1;
  const bool ok = cinema::DecodeCatalogTexture(data, size, rgb, w, h);
  if (ok) {
    if (w <= 0 || h <= 0 || w > cinema::kBitmapMaxSide || h > cinema::kBitmapMaxSide ||
        rgb.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 3)
      std::abort();
  } else if (!rgb.empty() || w != 0 || h != 0) {
    std::abort();
  }
  if (cinema_test::Host::LiveBitmaps() != before) std::abort();
  return 0;
}
