// Host bitmaps: pixel-exact PNG and TIFF round trips (files and RAM disks), JPEG quality, hostile
// and broken picture bytes failing cleanly before any large allocation, counted out-of-bounds
// writes, scaling and the allocation bounds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <random>

#include "host_control.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

namespace {

// Named with the user id: a folder another user's run left in the shared temporary folder is not this one's.
std::filesystem::path PictureFolder(const std::string& name) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("kestrove_bitmap_" + name + "_" + std::to_string(::getuid()));
  // Wiping first keeps a picture left by an earlier run from passing for one the current test
  // failed to write. The tests pass different names, so running them side by side does not delete
  // each other's files.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// A bitmap of noise, so every channel of every pixel carries information.
BaseBitmap* NoiseBitmap(Int32 w, Int32 h, bool alpha, unsigned seed = 7) {
  // The caller owns the result and hands it to BaseBitmap::Free. The check on Init is an EXPECT
  // because gtest's ASSERT macros need a function that returns void.
  BaseBitmap* bmp = BaseBitmap::Alloc();
  EXPECT_EQ(bmp->Init(w, h, alpha ? 32 : 24), IMAGERESULT_OK);
  std::mt19937 random(seed);
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x) {
      // The fixed seed repeats the same draws on each run, but C++ leaves open which of the three
      // arguments draws first. Compare such bitmaps with each other, not with written-down channel
      // values.
      bmp->SetPixel(x, y, Int32(random() % 256), Int32(random() % 256), Int32(random() % 256));
      if (alpha) bmp->SetAlphaPixel(x, y, Int32(random() % 256));
    }
  return bmp;
}

// ASSERT ends this helper at the first mismatch, so noise does not print a message per pixel; the
// calling test goes on and still frees its bitmaps. Sizes are compared first because the loops
// read both bitmaps with the bounds of a.
void ExpectSamePixels(const BaseBitmap* a, const BaseBitmap* b) {
  ASSERT_EQ(a->GetBw(), b->GetBw());
  ASSERT_EQ(a->GetBh(), b->GetBh());
  ASSERT_EQ(a->HasAlpha(), b->HasAlpha());
  for (Int32 y = 0; y < a->GetBh(); ++y)
    for (Int32 x = 0; x < a->GetBw(); ++x) {
      UInt16 p[3], q[3];
      a->GetPixel(x, y, &p[0], &p[1], &p[2]);
      b->GetPixel(x, y, &q[0], &q[1], &q[2]);
      ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) << x << "," << y;
      ASSERT_EQ(a->GetAlphaPixel(x, y), b->GetAlphaPixel(x, y)) << x << "," << y;
    }
}

void Put32(std::vector<unsigned char>& b, UInt32 v, bool little) {
  // The cast keeps the lowest byte of the shifted value: v = 13 gives 13, 0, 0, 0 in little-endian
  // order and 0, 0, 0, 13 in big-endian order.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(little ? v >> (8 * i) : v >> (24 - 8 * i)));
}

// A PNG that is only a signature and a header chunk claiming w x h RGB pixels.
std::vector<unsigned char> PngHeaderOnly(UInt32 w, UInt32 h) {
  std::vector<unsigned char> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The length counts the chunk's data alone: 4 bytes of width, 4 of height and the 5 bytes below.
  // With signature, length, type and CRC the picture is 33 bytes.
  Put32(b, 13, false);
  for (char c : std::string("IHDR")) b.push_back(static_cast<unsigned char>(c));
  Put32(b, w, false);
  Put32(b, h, false);
  // Bit depth 8 and colour type 2 (RGB), then compression, filter and interlace methods 0.
  b.insert(b.end(), {8, 2, 0, 0, 0});
  // Left at zero, not computed: the bound test wants the size named as the reason, so the size has
  // to be judged before the checksum.
  Put32(b, 0, false);  // CRC
  return b;
}

// A little-endian TIFF directory claiming w x h RGB pixels in one strip of 16 bytes.
std::vector<unsigned char> TiffHeaderOnly(UInt32 w, UInt32 h) {
  std::vector<unsigned char> b = {'I', 'I', 42, 0};
  // Offset of the directory, which starts right behind this 8-byte header.
  Put32(b, 8, true);
  // Appends one 12-byte entry: tag and type in 2 bytes each, count and value in 4. A 16-bit value
  // (type 3) can be written as 32 bits because in little-endian order its two bytes come first.
  auto entry = [&](UInt32 tag, UInt32 type, UInt32 count, UInt32 value) {
    b.push_back(static_cast<unsigned char>(tag));
    b.push_back(static_cast<unsigned char>(tag >> 8));
    b.push_back(static_cast<unsigned char>(type));
    b.push_back(0);
    Put32(b, count, true);
    Put32(b, value, true);
  };
  // The entry count, low byte first; it has to match the number of entry() calls below, which stay
  // in ascending tag order as TIFF asks.
  b.push_back(6);
  b.push_back(0);
  entry(256, 4, 1, w);
  entry(257, 4, 1, h);
  entry(262, 3, 1, 2);
  // The directory ends at 8 + 2 + 6 * 12 + 4 = 86, so a strip at 90 lies clear of it. Its 16 bytes
  // end at 106, inside the 110 the buffer is resized to.
  entry(273, 4, 1, 90);
  entry(277, 3, 1, 3);
  entry(279, 4, 1, 16);
  Put32(b, 0, true);
  b.resize(110, 0);
  return b;
}

// A little-endian TIFF of a 1 x 1 RGB picture whose directory has the given (tag, type, count, value)
// entries, padded to 50 bytes.
std::vector<unsigned char> SmallTiff(const std::vector<std::array<UInt32, 4>>& entries) {
  std::vector<unsigned char> b = {'I', 'I', 42, 0};
  Put32(b, 8, true);
  // One byte holds the count, so the list may have at most 255 entries.
  b.push_back(static_cast<unsigned char>(entries.size()));
  b.push_back(0);
  for (const auto& [tag, type, count, value] : entries) {
    b.push_back(static_cast<unsigned char>(tag));
    b.push_back(static_cast<unsigned char>(tag >> 8));
    b.push_back(static_cast<unsigned char>(type));
    b.push_back(0);
    Put32(b, count, true);
    Put32(b, value, true);
  }
  // Three entries end at 8 + 2 + 36 = 46, and the padding supplies the zero offset that ends the
  // directory chain. Five entries already take 70 bytes and are left as they are.
  if (b.size() < 50) b.resize(50, 0);
  return b;
}

}  // namespace

TEST(Bitmap, TiffCountsBeyondWhatThePictureHoldsAreRefusedBeforeLooping) {
  Host::Reset();
  // Each reason pins the check that has to refuse. The first picture has no SamplesPerPixel entry,
  // so the TIFF default of 1 applies; the second is 1 row high and can hold one strip at most.
  const struct {
    std::vector<unsigned char> bytes;
    const char* reason;
  } cases[] = {
      // 50 bytes whose BitsPerSample claims four billion values.
      {SmallTiff({{256, 4, 1, 1}, {257, 4, 1, 1}, {258, 3, 0xFFFFFFFF, 8}}), "TIFF BitsPerSample count 4294967295 for 1 samples"},
      {SmallTiff({{256, 4, 1, 1}, {257, 4, 1, 1}, {277, 3, 1, 3}, {273, 4, 0xFFFFFFFF, 8}, {279, 4, 0xFFFFFFFF, 8}}),
       "TIFF strip count 4294967295 beyond the picture's 1 rows"},
      {[] {
         std::vector<unsigned char> b = SmallTiff({{256, 4, 1, 1}});
         // Overwrites the entry count behind the header with 65535. That many entries would need
         // 786420 bytes, and the file has 50.
         b[8] = 0xFF;
         b[9] = 0xFF;
         return b;
       }(),
       "TIFF directory of 65535 entries beyond the file"},
  };
  for (const auto& c : cases) {
    BaseBitmap* bmp = BaseBitmap::Alloc();
    EXPECT_EQ(bmp->InitFromBytes(c.bytes.data(), Int64(c.bytes.size())), IMAGERESULT_WRONGTYPE);
    BaseBitmap::Free(bmp);
  }
  const auto refusals = Host::Log("bitmapDecodeRefused");
  // One refusal per case, logged in case order, is what lets the loop below pair them by index.
  ASSERT_EQ(refusals.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(refusals[i].text, std::string("<memory>: ") + cases[i].reason);
}

TEST(Bitmap, PngAndTiffRoundTripsArePixelExact) {
  Host::Reset();
  auto disk = RamDisk::Create("bitmap.test");
  ASSERT_TRUE(disk);
  const std::string ramRoot = disk.GetValue()->GetRoot().GetValue().GetText();
  const auto folder = PictureFolder("roundtrip");
  // PNG and TIFF are both tried with and without alpha, and both on disk and on the RAM disk. JPEG
  // is left out because it is lossy.
  struct Case {
    Int32 format;
    bool alpha;
    std::string path;
  } cases[] = {
      {FILTER_PNG, true, (folder / "alpha.png").string()},   {FILTER_PNG, false, (folder / "plain.png").string()},
      {FILTER_PNG, true, ramRoot + "alpha.png"},             {FILTER_TIF, true, (folder / "alpha.tif").string()},
      {FILTER_TIF, false, ramRoot + "plain.tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // 13 RGB pixels make a row of 39 bytes, not a multiple of four, so a row padded on one side
    // alone would shift the pixels below it.
    BaseBitmap* original = NoiseBitmap(13, 9, c.alpha);
    ASSERT_EQ(original->Save(Filename(c.path), c.format), IMAGERESULT_OK);
    BaseBitmap* loaded = BaseBitmap::Alloc();
    ASSERT_EQ(loaded->Init(Filename(c.path)), IMAGERESULT_OK);
    ExpectSamePixels(original, loaded);
    BaseBitmap::Free(original);
    BaseBitmap::Free(loaded);
  }
}

TEST(Bitmap, JpegFollowsTheQualitySettingAndDecodes) {
  Host::Reset();
  const auto folder = PictureFolder("jpeg");
  // Noise compresses badly, which makes the quality setting show in the file size. The alpha
  // channel is there to be dropped, as JPEG has none.
  BaseBitmap* noise = NoiseBitmap(64, 48, true);
  std::uintmax_t sizes[2] = {};
  const Int32 qualities[2] = {10, 95};
  for (int i = 0; i < 2; ++i) {
    BaseContainer settings;
    settings.SetInt32(JPGSAVER_QUALITY, qualities[i]);
    const auto path = folder / ("q" + std::to_string(qualities[i]) + ".jpg");
    ASSERT_EQ(noise->Save(Filename(path.string()), FILTER_JPG, &settings, 0), IMAGERESULT_OK);
    sizes[i] = std::filesystem::file_size(path);
    BaseBitmap* loaded = BaseBitmap::Alloc();
    ASSERT_EQ(loaded->Init(Filename(path.string())), IMAGERESULT_OK);
    EXPECT_EQ(loaded->GetBw(), 64);
    EXPECT_EQ(loaded->GetBh(), 48);
    EXPECT_FALSE(loaded->HasAlpha());
    BaseBitmap::Free(loaded);
  }
  // Quality 95 has to give more than twice the bytes of quality 10; a saver that ignored the
  // setting would write equal sizes.
  EXPECT_LT(sizes[0] * 2, sizes[1]);
  BaseBitmap::Free(noise);
}

TEST(Bitmap, HeadersBeyondTheBoundAreRefusedBeforeDecoding) {
  Host::Reset();
  // 9000 x 9000 RGB would take 243 million bytes for a header of 33. 40000 x 2 and 2 x 70000 hold
  // few pixels, so there the length of one side has to be the reason.
  const std::vector<unsigned char> hostile[] = {PngHeaderOnly(9000, 9000), PngHeaderOnly(40000, 2),
                                                TiffHeaderOnly(9000, 9000), TiffHeaderOnly(2, 70000)};
  for (const auto& bytes : hostile) {
    BaseBitmap* bmp = BaseBitmap::Alloc();
    // Gives the bitmap a size before the refusal, so that the check below can see it survive.
    ASSERT_EQ(bmp->Init(3, 2), IMAGERESULT_OK);
    EXPECT_EQ(bmp->InitFromBytes(bytes.data(), Int64(bytes.size())), IMAGERESULT_WRONGTYPE);
    EXPECT_EQ(bmp->GetBw(), 3);  // the old pixels stay
    BaseBitmap::Free(bmp);
  }
  const auto refusals = Host::Log("bitmapDecodeRefused");
  ASSERT_EQ(refusals.size(), 4u);
  // The reason is checked too, since these pictures also lack usable pixel data and could be
  // refused for that instead.
  for (const auto& r : refusals) EXPECT_NE(r.text.find("beyond the bound"), std::string::npos) << r.text;
}

TEST(Bitmap, BrokenPictureBytesFailCleanly) {
  Host::Reset();
  const auto folder = PictureFolder("broken");
  BaseBitmap* good = NoiseBitmap(8, 8, false);
  const auto pngPath = folder / "good.png";
  ASSERT_EQ(good->Save(Filename(pngPath.string()), FILTER_PNG), IMAGERESULT_OK);
  ASSERT_EQ(good->Save(Filename((folder / "good.tif").string()), FILTER_TIF), IMAGERESULT_OK);
  std::vector<unsigned char> png, tiff;
  ASSERT_TRUE(ReadFileBytes(Filename(pngPath.string()), png));
  ASSERT_TRUE(ReadFileBytes(Filename((folder / "good.tif").string()), tiff));
  // In order: no bytes at all, where data() may be null; plain text; the bare PNG signature; half
  // a PNG; a TIFF without its last 10 bytes; and a TIFF header with 4 bytes behind it.
  const std::vector<unsigned char> cases[] = {
      {},
      {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'},
      std::vector<unsigned char>(png.begin(), png.begin() + 8),
      std::vector<unsigned char>(png.begin(), png.begin() + png.size() / 2),
      std::vector<unsigned char>(tiff.begin(), tiff.begin() + tiff.size() - 10),
      std::vector<unsigned char>(tiff.begin(), tiff.begin() + 12),
  };
  for (const auto& bytes : cases) {
    BaseBitmap* bmp = BaseBitmap::Alloc();
    EXPECT_NE(bmp->InitFromBytes(bytes.data(), Int64(bytes.size())), IMAGERESULT_OK) << bytes.size();
    // A failed decode leaves a bitmap that never had a size without one.
    EXPECT_EQ(bmp->GetBw(), 0);
    BaseBitmap::Free(bmp);
  }
  BaseBitmap* missing = BaseBitmap::Alloc();
  // A file that is not there has its own result, apart from bytes that do not decode.
  EXPECT_EQ(missing->Init(Filename((folder / "absent.png").string())), IMAGERESULT_NOTEXISTING);
  BaseBitmap::Free(missing);
  BaseBitmap::Free(good);
}

TEST(Bitmap, OutOfBoundsWritesAreIgnoredAndCounted) {
  Host::Reset();
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->Init(4, 2), IMAGERESULT_OK);
  bmp->SetPixel(-1, 0, 255, 255, 255);
  bmp->SetPixel(4, 1, 255, 255, 255);
  bmp->SetAlphaPixel(0, 0, 10);  // no alpha channel
  // One for each call above: x = -1, x = 4 in a bitmap 4 wide, and an alpha write that is inside
  // the bitmap but has no channel to go to.
  EXPECT_EQ(Host::OutOfBoundsPixelWrites(), 3);
  // A row of 6 pixels written from x = 2 runs 4 pixels past the right edge.
  const unsigned char row[18] = {10, 20, 30, 40, 50, 60, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // Columns 2 and 3 are written and 4 to 7 are counted, which takes the count from 3 to 7. The
  // call still returns true for a row that is partly outside.
  EXPECT_TRUE(bmp->SetPixelCnt(2, 1, 6, row, 3, COLORMODE_RGB));
  EXPECT_EQ(Host::OutOfBoundsPixelWrites(), 7);
  UInt16 r = 0, g = 0, b = 0;
  bmp->GetPixel(3, 1, &r, &g, &b);
  // Column 3 takes the second triple of the row, so the cut at the edge does not shift the source.
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{40, 50, 60}));
  EXPECT_FALSE(bmp->GetPixel(4, 1, &r, &g, &b));
  BaseBitmap::Free(bmp);
}

TEST(Bitmap, ScaleItAveragesBoxesOrPicksTheNearestPixel) {
  Host::Reset();
  BaseBitmap* src = BaseBitmap::Alloc();
  ASSERT_EQ(src->Init(4, 2), IMAGERESULT_OK);
  const int values[2][4] = {{0, 40, 100, 200}, {80, 120, 60, 100}};
  for (Int32 y = 0; y < 2; ++y)
    for (Int32 x = 0; x < 4; ++x) src->SetPixel(x, y, values[y][x], values[y][x], 0);
  BaseBitmap* dst = BaseBitmap::Alloc();
  ASSERT_EQ(dst->Init(2, 1), IMAGERESULT_OK);
  // Left box: (0 + 40 + 80 + 120) / 4 = 60; right box: (100 + 200 + 60 + 100) / 4 = 115. Intensity
  // 128 halves them to 30 and 57.5, rounded to 58. Without sampling, the pixels at (1, 1) and (3,
  // 1) are taken: 120 and 100.
  struct Case {
    Int32 intensity;
    bool sample;
    int left, right;
  } cases[] = {{256, true, 60, 115}, {128, true, 30, 58}, {256, false, 120, 100}};
  for (const Case& c : cases) {
    src->ScaleIt(dst, c.intensity, c.sample, true);
    UInt16 r = 0;
    dst->GetPixel(0, 0, &r, nullptr, nullptr);
    EXPECT_EQ(r, c.left);
    dst->GetPixel(1, 0, &r, nullptr, nullptr);
    EXPECT_EQ(r, c.right);
  }
  BaseBitmap::Free(src);
  BaseBitmap::Free(dst);
}

TEST(Bitmap, SizesBeyondTheBoundsAndInjectedFailuresAreRefused) {
  Host::Reset();
  BaseBitmap* bmp = BaseBitmap::Alloc();
  ASSERT_EQ(bmp->Init(5, 5), IMAGERESULT_OK);
  EXPECT_EQ(bmp->Init(kBitmapMaxSide + 1, 1), IMAGERESULT_OUTOFMEMORY);
  EXPECT_EQ(bmp->Init(9000, 9000), IMAGERESULT_OUTOFMEMORY);
  // An empty side gets the same result as one that is too long.
  EXPECT_EQ(bmp->Init(0, 3), IMAGERESULT_OUTOFMEMORY);
  Faults::Arm("BaseBitmap.Init");
  EXPECT_EQ(bmp->Init(2, 2), IMAGERESULT_OUTOFMEMORY);
  // The refused sizes and the injected failure have all left the 5 x 5 bitmap in place.
  EXPECT_EQ(bmp->GetBw(), 5);
  Faults::Arm("BaseBitmap.Save.TIFF");
  const auto folder = PictureFolder("faults");
  EXPECT_EQ(bmp->Save(Filename((folder / "a.tif").string()), FILTER_TIF), IMAGERESULT_FILEERROR);
  // The armed fault names TIFF and was used up by the save above, so PNG still goes through.
  EXPECT_EQ(bmp->Save(Filename((folder / "a.png").string()), FILTER_PNG), IMAGERESULT_OK);
  EXPECT_EQ(bmp->Save(Filename((folder / "a.bmp").string()), 12345), IMAGERESULT_WRONGTYPE);
  // Taken as a baseline, so the checks compare differences and do not depend on how many bitmaps
  // are alive.
  const long long live = Host::LiveBitmaps();
  // Armed so that two allocations in a row fail: the direct one and the one GetClone makes.
  // Neither may change the live count.
  Faults::Arm("BaseBitmap.Alloc", 1, 2);
  EXPECT_EQ(BaseBitmap::Alloc(), nullptr);
  EXPECT_EQ(bmp->GetClone(), nullptr);
  EXPECT_EQ(Host::LiveBitmaps(), live);
  BaseBitmap::Free(bmp);
  EXPECT_EQ(Host::LiveBitmaps(), live - 1);
}
