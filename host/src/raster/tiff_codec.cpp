// The stand-in's TIFF codec: a writer of uncompressed baseline TIFF (one strip, 8-bit RGB or RGBA)
// and a reader for uncompressed 8-bit strips, with every offset and size checked against the file
// and every count bounded by what the file or the picture can hold before it is looped over.
#include <algorithm>
#include <cstring>

#include "raster/picture_codecs.h"

namespace cinema::host {

namespace {

// The ids rise in the order EncodeTiff writes them, as TIFF wants directory entries sorted by tag.
enum : UInt32 {
  kTagWidth = 256,
  kTagHeight = 257,
  kTagBitsPerSample = 258,
  kTagCompression = 259,
  kTagPhotometric = 262,
  kTagStripOffsets = 273,
  kTagSamplesPerPixel = 277,
  kTagRowsPerStrip = 278,
  kTagStripByteCounts = 279,
  kTagPlanarConfig = 284,
  kTagExtraSamples = 338,
};
// Field types of 2 and 4 bytes per value. Value refuses other types.
enum : UInt32 { kShort = 3, kLong = 4 };

void Put16(std::vector<unsigned char>& b, UInt32 v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void Put32(std::vector<unsigned char>& b, UInt32 v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Reads integers of the file's byte order, refusing any read past the end.
struct Reader {
  const unsigned char* d;
  size_t n;
  bool little;
  // Stays false after the first failed read, which itself returns 0, so a caller can make several
  // reads and test once.
  bool ok = true;
  UInt32 U16(size_t at) {
    // The second comparison catches an offset so large that adding 2 wraps round to a small
    // number.
    if (at + 2 > n || at + 2 < at) { ok = false; return 0; }
    return little ? UInt32(d[at]) | UInt32(d[at + 1]) << 8 : UInt32(d[at]) << 8 | UInt32(d[at + 1]);
  }
  UInt32 U32(size_t at) {
    if (at + 4 > n || at + 4 < at) { ok = false; return 0; }
    // Built from two halves in file order: the little-endian bytes 78 56 34 12 give 0x5678 |
    // 0x1234 << 16 = 0x12345678.
    return little ? U16(at) | U16(at + 2) << 16 : U16(at) << 16 | U16(at + 2);
  }
};

struct Entry {
  // A count of 0 means the tag was absent; DecodeTiff uses this to choose between a default and a
  // refusal.
  UInt32 type = 0, count = 0;
  size_t valueAt = 0;  // where the values start (inline or at the offset)
};

// The index-th value of an entry of SHORT or LONG values.
UInt32 Value(Reader& r, const Entry& e, UInt32 index) {
  if (index >= e.count) { r.ok = false; return 0; }
  if (e.type == kShort) return r.U16(e.valueAt + size_t(index) * 2);
  if (e.type == kLong) return r.U32(e.valueAt + size_t(index) * 4);
  r.ok = false;
  return 0;
}

}  // namespace

std::vector<unsigned char> EncodeTiff(Int32 w, Int32 h, const std::vector<unsigned char>& rgb,
                                      const std::vector<unsigned char>& alpha) {
  const bool withAlpha = !alpha.empty();
  const UInt32 spp = withAlpha ? 4 : 3;
  const UInt32 dataBytes = UInt32(w) * UInt32(h) * spp;
  const UInt32 entries = withAlpha ? 11 : 10;
  const UInt32 ifdAt = 8;
  // A 2-byte entry count, 12 bytes per entry and a 4-byte link to the next directory. For RGB that
  // is 2 + 120 + 4 = 126, which puts the bit depths at 134 and the pixels at 140; RGBA gives 138,
  // 146 and 154.
  const UInt32 ifdBytes = 2 + entries * 12 + 4;
  const UInt32 bpsAt = ifdAt + ifdBytes;  // the BitsPerSample array (spp SHORTs)
  const UInt32 dataAt = bpsAt + spp * 2;
  std::vector<unsigned char> b;
  b.reserve(dataAt + dataBytes);
  b.push_back('I');
  b.push_back('I');
  Put16(b, 42);
  Put32(b, ifdAt);
  Put16(b, entries);
  auto tag = [&](UInt32 id, UInt32 type, UInt32 count, UInt32 value) {
    Put16(b, id);
    Put16(b, type);
    Put32(b, count);
    // The value field is 4 bytes wide. A single SHORT sits in its first two, followed by padding;
    // otherwise the field holds a LONG or an offset.
    if (type == kShort && count == 1) {
      Put16(b, value);
      Put16(b, 0);
    } else {
      Put32(b, value);
    }
  };
  tag(kTagWidth, kLong, 1, UInt32(w));
  tag(kTagHeight, kLong, 1, UInt32(h));
  // Three or four SHORTs take 6 or 8 bytes, too many for the value field, so the entry points to
  // the array after the directory.
  tag(kTagBitsPerSample, kShort, spp, bpsAt);
  tag(kTagCompression, kShort, 1, 1);
  tag(kTagPhotometric, kShort, 1, 2);
  tag(kTagStripOffsets, kLong, 1, dataAt);
  tag(kTagSamplesPerPixel, kShort, 1, spp);
  tag(kTagRowsPerStrip, kLong, 1, UInt32(h));
  tag(kTagStripByteCounts, kLong, 1, dataBytes);
  tag(kTagPlanarConfig, kShort, 1, 1);
  // The value 2 marks the fourth sample as unassociated alpha, so colours are stored unmultiplied.
  if (withAlpha) tag(kTagExtraSamples, kShort, 1, 2);
  Put32(b, 0);  // no further directory
  // Must follow the directory directly, as bpsAt and dataAt were worked out for this layout.
  for (UInt32 i = 0; i < spp; ++i) Put16(b, 8);
  // RGB goes in whole; RGBA is interleaved a row at a time into the space reserved above.
  const size_t count = size_t(w) * size_t(h);
  if (!withAlpha) {
    // The colour vector must hold at least w x h x 3 bytes; anything beyond that is left out.
    b.insert(b.end(), rgb.begin(), rgb.begin() + count * 3);
    return b;
  }
  std::vector<unsigned char> row(size_t(w) * 4);
  for (size_t y = 0; y < size_t(h); ++y) {
    const unsigned char* src = &rgb[y * w * 3];
    const unsigned char* a = &alpha[y * w];
    for (size_t x = 0; x < size_t(w); ++x) {
      std::memcpy(&row[x * 4], src + x * 3, 3);
      row[x * 4 + 3] = a[x];
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

bool DecodeTiff(const unsigned char* data, size_t size, DecodedPicture& out, std::string& why) {
  out = DecodedPicture();
  // One letter settles the byte order, since DecodePicture has already matched the full signature
  // before calling.
  Reader r{data, size, size >= 2 && data[0] == 'I'};
  const size_t ifd = r.U32(4);
  const UInt32 count = r.U16(ifd);
  if (!r.ok || count == 0) {
    why = "broken TIFF directory";
    return false;
  }
  // The successful reads above prove that ifd + 2 lies within the file, so the subtraction can't
  // wrap. With 140 bytes and the directory at 8, at most 130 / 12 = 10 entries fit.
  if (count > (size - ifd - 2) / 12) {
    why = "TIFF directory of " + std::to_string(count) + " entries beyond the file";
    return false;
  }
  Entry width, height, bps, compression, photometric, offsets, spp, rowsPerStrip, byteCounts, planar;
  for (UInt32 i = 0; i < count; ++i) {
    const size_t at = ifd + 2 + size_t(i) * 12;
    Entry e;
    const UInt32 id = r.U16(at);
    e.type = r.U16(at + 2);
    e.count = r.U32(at + 4);
    const size_t unit = e.type == kShort ? 2 : 4;
    // Values of up to 4 bytes lie in the entry itself, larger ones at the offset it holds: two
    // SHORTs are inline, three are not. The offset is checked when Value reads through it.
    e.valueAt = size_t(e.count) * unit <= 4 ? at + 8 : r.U32(at + 8);
    if (!r.ok) break;
    switch (id) {
      case kTagWidth: width = e; break;
      case kTagHeight: height = e; break;
      case kTagBitsPerSample: bps = e; break;
      case kTagCompression: compression = e; break;
      case kTagPhotometric: photometric = e; break;
      case kTagStripOffsets: offsets = e; break;
      case kTagSamplesPerPixel: spp = e; break;
      case kTagRowsPerStrip: rowsPerStrip = e; break;
      case kTagStripByteCounts: byteCounts = e; break;
      case kTagPlanarConfig: planar = e; break;
      // Other tags are passed over, ExtraSamples among them, as alpha is judged by the sample
      // count. If a tag repeats, its last entry counts.
      default: break;
    }
  }
  // Width and height have no default: an absent entry has count 0, so Value clears the reader's
  // flag and the picture is refused.
  const UInt32 w = Value(r, width, 0), h = Value(r, height, 0);
  const UInt32 samples = spp.count ? Value(r, spp, 0) : 1;
  if (!r.ok) {
    why = "broken TIFF directory";
    return false;
  }
  if (!PictureSizeAllowed(w, h)) {
    why = "dimensions " + std::to_string(w) + " x " + std::to_string(h) + " beyond the bound";
    return false;
  }
  const UInt32 photo = photometric.count ? Value(r, photometric, 0) : 2;
  const bool plain = (compression.count ? Value(r, compression, 0) : 1) == 1;
  const bool chunky = (planar.count ? Value(r, planar, 0) : 1) == 1;
  // One BitsPerSample value per sample, at most four samples; at most one strip per row.
  if (samples < 1 || samples > 4 || bps.count > samples) {
    why = "TIFF BitsPerSample count " + std::to_string(bps.count) + " for " + std::to_string(samples) + " samples";
    return false;
  }
  // Bounds the strip loop by the picture's height before it runs, whatever count the file claims.
  if (offsets.count > h || byteCounts.count > h) {
    why = "TIFF strip count " + std::to_string(std::max(offsets.count, byteCounts.count)) + " beyond the picture's " +
          std::to_string(h) + " rows";
    return false;
  }
  bool eightBit = true;
  // Without the tag the depth counts as 1 bit, TIFF's default, and the picture is refused.
  for (UInt32 i = 0; i < (bps.count ? bps.count : 1); ++i) eightBit = eightBit && (bps.count ? Value(r, bps, i) : 1) == 8;
  const bool grey = photo == 1 && (samples == 1 || samples == 2);
  const bool colour = photo == 2 && (samples == 3 || samples == 4);
  if (!r.ok || !plain || !chunky || !eightBit || !(grey || colour) || offsets.count == 0 ||
      byteCounts.count != offsets.count) {
    why = "unsupported TIFF layout";
    return false;
  }
  // Without the tag the whole picture may lie in one strip.
  const UInt32 rows = rowsPerStrip.count ? Value(r, rowsPerStrip, 0) : h;
  const size_t rowBytes = size_t(w) * samples;
  // The strips must lie inside the file and cover every row before any pixel is allocated, so the
  // allocation never exceeds what the file itself carries.
  struct Strip { size_t at, rows; };
  std::vector<Strip> strips;
  size_t covered = 0;
  for (UInt32 s = 0; s < offsets.count && covered < h; ++s) {
    const size_t at = Value(r, offsets, s);
    const size_t bytes = Value(r, byteCounts, s);
    // Comparing with size - at avoids a sum that could overflow.
    if (!r.ok || at > size || bytes > size - at) {
      why = "TIFF strip outside the file";
      return false;
    }
    // The last strip may be shorter: 100 rows at 32 per strip give 32, 32, 32 and 4. Dividing by
    // rowBytes counts whole rows only, so a strip cut short adds fewer.
    const size_t stripRows = std::min<size_t>({rows ? rows : h, h - covered, bytes / rowBytes});
    strips.push_back({at, stripRows});
    covered += stripRows;
  }
  if (!r.ok || covered < h) {
    why = "TIFF data shorter than the picture";
    return false;
  }
  const bool withAlpha = samples == 2 || samples == 4;
  out.w = Int32(w);
  out.h = Int32(h);
  out.rgb.assign(size_t(w) * h * 3, 0);
  if (withAlpha) out.alpha.assign(size_t(w) * h, 255);
  // Runs on across strips, while row starts afresh in each; the coverage test above ensures that
  // it ends at h.
  size_t y = 0;
  for (const Strip& strip : strips) {
    for (size_t row = 0; row < strip.rows; ++row, ++y) {
      const unsigned char* src = data + strip.at + row * rowBytes;
      for (size_t x = 0; x < w; ++x) {
        const unsigned char* p = src + x * samples;
        unsigned char* dst = &out.rgb[(y * w + x) * 3];
        if (grey) {
          dst[0] = dst[1] = dst[2] = p[0];
        } else {
          dst[0] = p[0];
          dst[1] = p[1];
          dst[2] = p[2];
        }
        // Alpha is the last sample of the pixel: the second for grey, the fourth for RGB.
        if (withAlpha) out.alpha[y * w + x] = p[samples - 1];
      }
    }
  }
  return true;
}

}  // namespace cinema::host
