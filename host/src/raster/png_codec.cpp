// The stand-in's PNG writer: 8-bit RGB or RGBA, rows streamed through zlib's deflate at
// kPngDeflateLevel into IDAT chunks, each chunk closed with its CRC. Decoding stays with stb_image.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "raster/picture_codecs.h"

namespace cinema::host {

namespace {

// IDAT chunks are cut at this size, far below the format's 2^31 - 1 limit per chunk.
constexpr size_t kIdatBytes = size_t(1) << 20;

void Put32(std::vector<unsigned char>& b, UInt32 v) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                  static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  b.insert(b.end(), bytes, bytes + 4);
}

// Appends chunks to a PNG stream: length and type first, the length patched and the CRC (over
// type and data) appended when the chunk ends.
class ChunkWriter {
 public:
  explicit ChunkWriter(std::vector<unsigned char>& out) : out_(out) {}

  void Begin(const char* type) {
    start_ = out_.size();
    Put32(out_, 0);
    out_.insert(out_.end(), type, type + 4);
  }

  void End() {
    const size_t length = out_.size() - start_ - 8;
    for (int i = 0; i < 4; ++i) out_[start_ + i] = static_cast<unsigned char>(length >> (24 - 8 * i));
    const uLong crc = crc32(0L, out_.data() + start_ + 4, static_cast<uInt>(length + 4));
    Put32(out_, static_cast<UInt32>(crc));
  }

  // Appends deflated bytes to the open IDAT chunk, starting a new one whenever it is full.
  void AppendIdat(const unsigned char* data, size_t size) {
    while (size > 0) {
      const size_t used = out_.size() - start_ - 8;
      if (used == kIdatBytes) {
        End();
        Begin("IDAT");
        continue;
      }
      const size_t take = std::min(size, kIdatBytes - used);
      out_.insert(out_.end(), data, data + take);
      data += take;
      size -= take;
    }
  }

 private:
  std::vector<unsigned char>& out_;
  size_t start_ = 0;
};

// Feeds `size` bytes to the deflate stream and moves whatever it produces into IDAT chunks; with
// Z_FINISH it runs until the stream ends. False on a zlib error.
bool Deflate(z_stream& z, ChunkWriter& chunks, const unsigned char* data, size_t size, int flush) {
  unsigned char buffer[1 << 16];
  z.next_in = const_cast<unsigned char*>(data);
  z.avail_in = static_cast<uInt>(size);
  for (;;) {
    z.next_out = buffer;
    z.avail_out = sizeof(buffer);
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) return false;
    chunks.AppendIdat(buffer, sizeof(buffer) - z.avail_out);
    if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) return true;
    if (rc == Z_BUF_ERROR && z.avail_out != 0) return false;
  }
}

}  // namespace

std::vector<unsigned char> EncodePng(Int32 w, Int32 h, const std::vector<unsigned char>& rgb,
                                     const std::vector<unsigned char>& alpha) {
  if (w <= 0 || h <= 0) return {};
  const bool withAlpha = !alpha.empty();
  const size_t comps = withAlpha ? 4 : 3;
  const size_t rowBytes = size_t(w) * comps;

  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<unsigned char> out;
  out.reserve(std::min(rowBytes * h, kIdatBytes) + 64);
  out.insert(out.end(), kSignature, kSignature + 8);
  ChunkWriter chunks(out);
  chunks.Begin("IHDR");
  Put32(out, UInt32(w));
  Put32(out, UInt32(h));
  // Bit depth 8; colour type 6 (RGBA) or 2 (RGB); compression 0, filter method 0, no interlace.
  const unsigned char header[5] = {8, static_cast<unsigned char>(withAlpha ? 6 : 2), 0, 0, 0};
  out.insert(out.end(), header, header + 5);
  chunks.End();

  z_stream z{};
  if (deflateInit(&z, kPngDeflateLevel) != Z_OK) return {};
  chunks.Begin("IDAT");
  // Every row carries filter type 0 (none): the pictures written here are mostly flat areas and
  // hard edges, which deflate's matches already take, so no per-row filter search is spent.
  static const unsigned char kFilterNone = 0;
  std::vector<unsigned char> row(withAlpha ? rowBytes : 0);
  bool ok = true;
  for (Int32 y = 0; ok && y < h; ++y) {
    const unsigned char* src = &rgb[size_t(y) * w * 3];
    if (withAlpha) {
      const unsigned char* a = &alpha[size_t(y) * w];
      for (Int32 x = 0; x < w; ++x) {
        std::memcpy(&row[size_t(x) * 4], src + size_t(x) * 3, 3);
        row[size_t(x) * 4 + 3] = a[x];
      }
      src = row.data();
    }
    ok = Deflate(z, chunks, &kFilterNone, 1, Z_NO_FLUSH) && Deflate(z, chunks, src, rowBytes, Z_NO_FLUSH);
  }
  ok = ok && Deflate(z, chunks, nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  if (!ok) return {};
  chunks.End();
  chunks.Begin("IEND");
  chunks.End();
  return out;
}

}  // namespace cinema::host
