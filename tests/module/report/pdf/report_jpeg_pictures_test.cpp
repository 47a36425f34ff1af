// The JPEG picture edge: a host bitmap becomes a quality-90 JPEG of its exact size through a
// memory file, failures of the saver give no picture, and the PDF writer embeds a real bitmap once.
#include "report/pdf/report_jpeg_pictures.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>

#include "host_control.h"
#include "storage_test_support.h"

using namespace cinema;
using cinema_test::Faults;
using cinema_test::Host;

namespace {

// A w x h bitmap: red left half, blue right half, a green bar along the top.
BaseBitmap* MakeBitmap(Int32 w, Int32 h) {
  BaseBitmap* bmp = BaseBitmap::Alloc();
  if (!bmp || bmp->Init(w, h, 24) != IMAGERESULT_OK) {
    BaseBitmap::Free(bmp);
    return nullptr;
  }
  for (Int32 y = 0; y < h; ++y)
    for (Int32 x = 0; x < w; ++x) {
      if (y < h / 8) bmp->SetPixel(x, y, 30, 200, 60);
      else if (x < w / 2) bmp->SetPixel(x, y, 220, 30, 30);
      else bmp->SetPixel(x, y, 30, 40, 210);
    }
  return bmp;
}

struct Decoded {
  int w = 0, h = 0, comp = 0;
  std::vector<unsigned char> rgb;
  bool Near(int x, int y, int r, int g, int b) const {
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return std::abs(p[0] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[2] - b) < 24;
  }
};

Decoded Decode(const std::string& jpeg) {
  Decoded d;
  unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(jpeg.data()),
                                            static_cast<int>(jpeg.size()), &d.w, &d.h, &d.comp, 3);
  if (px) {
    d.rgb.assign(px, px + static_cast<size_t>(d.w) * d.h * 3);
    stbi_image_free(px);
  }
  return d;
}

// The host saver's JPEG of the bitmap at a quality, written to a RAM disk and read back.
std::string HostJpeg(const BaseBitmap* bmp, Int32 quality) {
  auto disk = RamDisk::Create("jpeg.reference");
  if (!disk) return {};
  const Filename name = UrlToFilename(disk.GetValue()->GetRoot().GetValue() + String("ref.jpg"));
  BaseContainer settings;
  settings.SetInt32(JPGSAVER_QUALITY, quality);
  if (bmp->Save(name, FILTER_JPG, &settings, 0) != IMAGERESULT_OK) return {};
  std::vector<unsigned char> bytes;
  ReadFileBytes(name, bytes);
  return std::string(bytes.begin(), bytes.end());
}

RbPageOp PictureOp(int blockId, int frame, double x, double y, double w, double h) {
  RbPageOp op;
  op.kind = kRbOpPicture;
  op.x = x;
  op.y = y;
  op.w = w;
  op.h = h;
  op.pictureBlockId = blockId;
  op.pictureFrameIndex = frame;
  return op;
}

class JpegPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    bitmap = MakeBitmap(320, 180);
    ASSERT_NE(bitmap, nullptr);
  }
  void TearDown() override { BaseBitmap::Free(bitmap); }
  BaseBitmap* bitmap = nullptr;
};

TEST_F(JpegPictures, BitmapBecomesAQuality90JpegOfItsExactSize) {
  RbJpegPicture picture;
  ASSERT_TRUE(EncodeJpegPicture(bitmap, picture));
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 180);

  const Decoded d = Decode(picture.jpeg);
  ASSERT_EQ(d.w, 320);
  ASSERT_EQ(d.h, 180);
  EXPECT_EQ(d.comp, 3);
  EXPECT_TRUE(d.Near(160, 5, 30, 200, 60));
  EXPECT_TRUE(d.Near(40, 120, 220, 30, 30));
  EXPECT_TRUE(d.Near(280, 120, 30, 40, 210));

  // The memory file received exactly what the saver writes at quality 90.
  EXPECT_EQ(picture.jpeg, HostJpeg(bitmap, 90));
  EXPECT_NE(picture.jpeg, HostJpeg(bitmap, 40));
}

TEST_F(JpegPictures, NoPictureWithoutAUsableBitmap) {
  BaseBitmap* empty = BaseBitmap::Alloc();
  ASSERT_NE(empty, nullptr);
  RbJpegPicture picture;
  picture.width = 7;
  picture.jpeg = "old";
  EXPECT_FALSE(EncodeJpegPicture(nullptr, picture));
  EXPECT_FALSE(EncodeJpegPicture(empty, picture));
  EXPECT_EQ(picture.width, 7);
  EXPECT_EQ(picture.jpeg, "old");
  BaseBitmap::Free(empty);
}

TEST_F(JpegPictures, FailuresOnTheWayGiveNoPicture) {
  for (const char* site : {"MemoryFileStruct.Alloc", "BaseBitmap.Save", "BaseBitmap.Save.JPEG", "File.Write"}) {
    SCOPED_TRACE(site);
    Faults::Arm(site);
    RbJpegPicture picture;
    picture.jpeg = "old";
    EXPECT_FALSE(EncodeJpegPicture(bitmap, picture));
    EXPECT_EQ(picture.jpeg, "old");
    EXPECT_EQ(Faults::Hits(site), 1);
    // Nothing is left half done: the next encoding works.
    EXPECT_TRUE(EncodeJpegPicture(bitmap, picture));
    Faults::Clear();
  }
}

TEST_F(JpegPictures, EmptyBitmapLookupGivesAnEmptyJpegLookup) {
  EXPECT_FALSE(static_cast<bool>(JpegLookupFromBitmaps(RbPictureLookup())));
}

// Two pages show the same rendered frame, a third frame has no picture: the PDF holds the bitmap
// once, as an 8-bit RGB JPEG of its size, and passes qpdf's check.
TEST_F(JpegPictures, PdfWriterEmbedsARealBitmapOnce) {
  std::map<std::pair<int, int>, int> asked;
  const RbPictureLookup pictures = [&](int blockId, int frame) -> const BaseBitmap* {
    ++asked[{blockId, frame}];
    return blockId == 7 && frame == 0 ? bitmap : nullptr;
  };
  std::vector<RbPage> pages(2);
  pages[0].ops.push_back(PictureOp(7, 0, 46.77, 60, 501.74, 282.23));
  pages[0].ops.push_back(PictureOp(7, 1, 46.77, 360, 240, 135));
  EmitText(pages[0].ops, 46.77, 520, "A bitmap rendered by the host, saved as JPEG", 10, false, RbInk);
  pages[1].ops.push_back(PictureOp(7, 0, 100, 100, 200, 112.5));

  RbReport report = NewReport();
  report.title = "Bitmap picture on two pages";
  const auto pdf = storage_test::OutputFolder() / "bitmap_picture_on_two_pages.pdf";
  std::string error;
  ASSERT_TRUE(WritePdf(pdf, pages, report, JpegLookupFromBitmaps(pictures), error)) << error;
  EXPECT_EQ((asked[{7, 0}]), 1);  // encoded once, however many pages show it
  EXPECT_EQ((asked[{7, 1}]), 1);

  std::string output;
  EXPECT_EQ(storage_test::RunCommand("qpdf --check '" + pdf.string() + "'", output), 0) << output;
  EXPECT_NE(output.find("No syntax or stream encoding errors found"), std::string::npos) << output;

  ASSERT_EQ(storage_test::RunCommand("pdfimages -list '" + pdf.string() + "'", output), 0) << output;
  std::istringstream lines(output);
  std::string line;
  std::vector<std::vector<std::string>> rows;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> row{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    if (row.size() >= 11 && row[2] == "image") rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 2u) << output;  // one use per page
  for (const auto& row : rows) {
    EXPECT_EQ(row[3], "320");
    EXPECT_EQ(row[4], "180");
    EXPECT_EQ(row[5], "rgb");
    EXPECT_EQ(row[6], "3");
    EXPECT_EQ(row[7], "8");
    EXPECT_EQ(row[8], "jpeg");
    EXPECT_EQ(row[10], "6");  // the same image object on both pages
  }
}

}  // namespace
