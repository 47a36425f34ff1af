// The stand-in's PNG writer: a well-formed chunk stream (signature, IHDR, IDAT chunks cut at 1 MiB,
// IEND, every CRC right by an independent CRC-32) whose pixels decode back exactly, in RGB and RGBA.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "host_control.h"

using namespace cinema;
using cinema_test::Host;

namespace {

// Bitwise CRC-32 (polynomial 0xEDB88320), as the PNG format defines it.
UInt32 Crc32(const unsigned char* data, size_t size) {
  UInt32 crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

UInt32 BigEndian32(const unsigned char* p) {
  return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | UInt32(p[3]);
}

struct Chunk {
  std::string type;
  size_t length = 0;
  bool crcRight = false;
};

// The chunks of a PNG stream in order; an empty list when the signature or a length is wrong.
std::vector<Chunk> ReadChunks(const std::vector<unsigned char>& png) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) return {};
  std::vector<Chunk> chunks;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    Chunk c;
    c.length = BigEndian32(&png[at]);
    if (c.length > png.size() - at - 12) return {};
    c.type.assign(png.begin() + long(at) + 4, png.begin() + long(at) + 8);
    c.crcRight = Crc32(&png[at + 4], c.length + 4) == BigEndian32(&png[at + 8 + c.length]);
    chunks.push_back(c);
    at += 12 + c.length;
  }
  return at == png.size() ? chunks : std::vector<Chunk>{};
}

BaseBitmap* NoiseBitmap(Int32 w, Int32 h, bool alpha) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  EXPECT_EQ(bmp->Init(w, h, alpha ? 32 : 24), IMAGERESULT_OK);
  std::mt19937 random(11);
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x) {
      bmp->SetPixel(x, y, Int32(random() % 256), Int32(random() % 256), Int32(random() % 256));
      if (alpha) bmp->SetAlphaPixel(x, y, Int32(random() % 256));
    }
  return bmp;
}

}  // namespace

TEST(PngWriter, ChunksCarryRightCrcsAndPixelsDecodeBack) {
  Host::Reset();
  auto disk = RamDisk::Create("png.test");
  ASSERT_TRUE(disk);
  const std::string root = disk.GetValue()->GetRoot().GetValue().GetText();
  // Noise does not compress: 640 x 640 RGBA gives about 1.6 MB of IDAT data, so two chunks.
  struct Case {
    Int32 w, h;
    bool alpha;
    size_t idatChunks;
  } cases[] = {{5, 3, false, 1}, {17, 9, true, 1}, {640, 640, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    BaseBitmap* original = NoiseBitmap(c.w, c.h, c.alpha);
    const Filename name(root + "noise.png");
    ASSERT_EQ(original->Save(name, FILTER_PNG), IMAGERESULT_OK);
    std::vector<unsigned char> png;
    ASSERT_TRUE(ReadFileBytes(name, png));

    const std::vector<Chunk> chunks = ReadChunks(png);
    ASSERT_EQ(chunks.size(), c.idatChunks + 2);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.front().length, 13u);
    EXPECT_EQ(BigEndian32(&png[16]), UInt32(c.w));
    EXPECT_EQ(BigEndian32(&png[20]), UInt32(c.h));
    EXPECT_EQ(png[25], c.alpha ? 6 : 2);  // colour type
    for (size_t i = 1; i + 1 < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].type, "IDAT");
      if (i + 2 < chunks.size()) {
        EXPECT_EQ(chunks[i].length, size_t(1) << 20);
      }
    }
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_EQ(chunks.back().length, 0u);
    for (const Chunk& chunk : chunks) EXPECT_TRUE(chunk.crcRight) << chunk.type;

    BaseBitmap* loaded = BaseBitmap::Alloc();
    ASSERT_EQ(loaded->Init(name), IMAGERESULT_OK);
    ASSERT_EQ(loaded->GetBw(), c.w);
    ASSERT_EQ(loaded->GetBh(), c.h);
    ASSERT_EQ(loaded->HasAlpha(), c.alpha);
    for (Int32 y = 0; y < c.h; ++y)
      for (Int32 x = 0; x < c.w; ++x) {
        UInt16 p[3], q[3];
        original->GetPixel(x, y, &p[0], &p[1], &p[2]);
        loaded->GetPixel(x, y, &q[0], &q[1], &q[2]);
        ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2] &&
                    original->GetAlphaPixel(x, y) == loaded->GetAlphaPixel(x, y))
            << x << "," << y;
      }
    BaseBitmap::Free(original);
    BaseBitmap::Free(loaded);
  }
}
