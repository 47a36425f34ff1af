// Picture decoding, the stand-in's own TIFF codec and PNG writer, shared by the bitmap class.
// Internal to host/src: every decoder checks the dimensions its header claims before it allocates pixels.
#pragma once

#include <string>
#include <vector>

#include "cinema/bitmaps.h"

namespace cinema::host {

// Decoded pixels: rgb holds w x h x 3 bytes; alpha holds w x h bytes or is empty.
struct DecodedPicture {
  Int32 w = 0, h = 0;
  std::vector<unsigned char> rgb;
  std::vector<unsigned char> alpha;
};

// Largest picture file a bitmap reads or decodes (our bound): the largest bitmap, kBitmapMaxPixels
// pixels of RGBA, is 256 MiB of pixels, which a TIFF or PNG stored without compression holds in
// little more and a JPEG in less; twice that leaves room for metadata, and a picture file past it
// could only hold a picture the bitmap refuses anyway. Files are refused before they are read.
inline constexpr Int64 kPictureFileMaxBytes = Int64(512) << 20;

// True when w x h lies within the bitmap bounds (kBitmapMaxSide, kBitmapMaxPixels).
bool PictureSizeAllowed(Int64 w, Int64 h);

// Decodes PNG, JPEG (stb_image) or TIFF bytes, detected from their first bytes. IMAGERESULT_OK, or
// IMAGERESULT_WRONGTYPE with a reason in `why` (more than kPictureFileMaxBytes bytes, unknown
// format, broken data, or dimensions beyond the bounds, refused before the pixels are allocated).
Int32 DecodePicture(const unsigned char* data, size_t size, DecodedPicture& out, std::string& why);

// Deflate level of the PNG writer (our choice): 1, the fastest. The pictures saved are flat areas,
// hard edges and text (pages, editor pictures, probe renders, gobo cards), which deflate's matches
// take at this level too; a picture saved for people to look at should not wait on compression.
inline constexpr int kPngDeflateLevel = 1;

// PNG of 8-bit RGB, or RGBA when alpha is not empty, written by libpng: signature, IHDR, IDAT
// chunks of at most 1 MiB and IEND. Every row has filter type 0 (none), deflated at
// kPngDeflateLevel, so no time goes to a per-row filter search. Empty when libpng fails.
std::vector<unsigned char> EncodePng(Int32 w, Int32 h, const std::vector<unsigned char>& rgb,
                                     const std::vector<unsigned char>& alpha);

// Uncompressed baseline TIFF, little-endian, one strip, 8-bit RGB or RGBA (unassociated alpha).
std::vector<unsigned char> EncodeTiff(Int32 w, Int32 h, const std::vector<unsigned char>& rgb,
                                      const std::vector<unsigned char>& alpha);
// Reads uncompressed 8-bit TIFF (either byte order, strips, grey or RGB with an optional extra
// sample taken as alpha): what EncodeTiff writes and little more. False with a reason otherwise.
bool DecodeTiff(const unsigned char* data, size_t size, DecodedPicture& out, std::string& why);

}  // namespace cinema::host
