// Picture decoding for bitmaps: PNG and JPEG through stb_image, TIFF through the stand-in's own
// reader. The header's dimensions are read first (stbi_info) and checked against the bitmap bounds,
// so a hostile header never reaches an allocation.
#include <stb_image.h>

#include <cstring>
#include <memory>

#include "raster/picture_codecs.h"

namespace cinema::host {

namespace {

enum class Format { Unknown, Png, Jpeg, Tiff };

Format Detect(const unsigned char* d, size_t n) {
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n >= 8 && std::memcmp(d, kPng, 8) == 0) return Format::Png;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Format::Jpeg;
  if (n >= 4 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) ||
                 (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42)))
    return Format::Tiff;
  return Format::Unknown;
}

}  // namespace

bool PictureSizeAllowed(Int64 w, Int64 h) {
  return w > 0 && h > 0 && w <= kBitmapMaxSide && h <= kBitmapMaxSide && w * h <= kBitmapMaxPixels;
}

Int32 DecodePicture(const unsigned char* data, size_t size, DecodedPicture& out, std::string& why) {
  out = DecodedPicture();
  if (!data || size == 0) {
    why = "no bytes";
    return IMAGERESULT_WRONGTYPE;
  }
  // Within the bound stb_image's int length holds too.
  static_assert(kPictureFileMaxBytes <= 0x7fffffff);
  if (size > static_cast<size_t>(kPictureFileMaxBytes)) {
    why = "larger than " + std::to_string(kPictureFileMaxBytes) + " bytes";
    return IMAGERESULT_WRONGTYPE;
  }
  const Format format = Detect(data, size);
  if (format == Format::Unknown) {
    why = "unknown picture format";
    return IMAGERESULT_WRONGTYPE;
  }
  if (format == Format::Tiff) return DecodeTiff(data, size, out, why) ? IMAGERESULT_OK : IMAGERESULT_WRONGTYPE;
  const int len = static_cast<int>(size);
  int w = 0, h = 0, comps = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &comps)) {
    why = std::string("unreadable header: ") + (stbi_failure_reason() ? stbi_failure_reason() : "?");
    return IMAGERESULT_WRONGTYPE;
  }
  if (!PictureSizeAllowed(w, h)) {
    why = "dimensions " + std::to_string(w) + " x " + std::to_string(h) + " beyond the bound";
    return IMAGERESULT_WRONGTYPE;
  }
  const bool withAlpha = format == Format::Png && (comps == 2 || comps == 4);
  const int want = withAlpha ? 4 : 3;
  int dw = 0, dh = 0, dc = 0;
  // Owned, so that a copy below that cannot be allocated does not leak the decoded pixels.
  const std::unique_ptr<unsigned char, void (*)(void*)> decoded(stbi_load_from_memory(data, len, &dw, &dh, &dc, want),
                                                                stbi_image_free);
  const unsigned char* pixels = decoded.get();
  if (!pixels) {
    why = std::string("undecodable picture: ") + (stbi_failure_reason() ? stbi_failure_reason() : "?");
    return IMAGERESULT_WRONGTYPE;
  }
  if (dw != w || dh != h) {
    why = "header and data disagree";
    return IMAGERESULT_WRONGTYPE;
  }
  const size_t count = size_t(w) * size_t(h);
  out.w = w;
  out.h = h;
  out.rgb.resize(count * 3);
  if (withAlpha) out.alpha.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = pixels + i * want;
    out.rgb[i * 3 + 0] = p[0];
    out.rgb[i * 3 + 1] = p[1];
    out.rgb[i * 3 + 2] = p[2];
    if (withAlpha) out.alpha[i] = p[3];
  }
  return IMAGERESULT_OK;
}

}  // namespace cinema::host
