// The stand-in's PNG writer: libpng, 8-bit RGB or RGBA, every row unfiltered, deflated at
// kPngDeflateLevel into IDAT chunks of at most kIdatBytes. Decoding stays with stb_image.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "raster/picture_codecs.h"

namespace cinema::host {

namespace {

// IDAT chunks are cut at this size (libpng's compression buffer), far below the format's limit.
constexpr size_t kIdatBytes = size_t(1) << 20;

void AppendToVector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void NoFlush(png_structp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void IgnoreWarning(png_structp, png_const_charp) {}

// Writes the stream into `out`; false when libpng fails. Everything that must outlive the longjmp
// (the output and the interleaving row) belongs to the caller.
bool Write(Int32 w, Int32 h, const std::vector<unsigned char>& rgb, const std::vector<unsigned char>& alpha,
           std::vector<unsigned char>& out, std::vector<unsigned char>& row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, IgnoreWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  const bool withAlpha = !alpha.empty();
  png_set_write_fn(png, &out, AppendToVector, NoFlush);
  png_set_compression_level(png, kPngDeflateLevel);
  png_set_compression_buffer_size(png, kIdatBytes);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (Int32 y = 0; y < h; ++y) {
    const unsigned char* src = &rgb[size_t(y) * w * 3];
    if (withAlpha) {
      const unsigned char* a = &alpha[size_t(y) * w];
      for (Int32 x = 0; x < w; ++x) {
        std::memcpy(&row[size_t(x) * 4], src + size_t(x) * 3, 3);
        row[size_t(x) * 4 + 3] = a[x];
      }
      src = row.data();
    }
    png_write_row(png, src);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<unsigned char> EncodePng(Int32 w, Int32 h, const std::vector<unsigned char>& rgb,
                                     const std::vector<unsigned char>& alpha) {
  if (w <= 0 || h <= 0) return {};
  std::vector<unsigned char> out;
  std::vector<unsigned char> row(alpha.empty() ? 0 : size_t(w) * 4);
  if (!Write(w, h, rgb, alpha, out, row)) return {};
  return out;
}

}  // namespace cinema::host
