// Clip-map text as the report canvas relies on it: row-wise blending gives the pixels of the
// per-pixel rasteriser, a text outside the clip is dropped before rasterising, the record of drawn
// texts (text, cell, clip), and font files registered under a family and style.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "clipmap_control.h"
#include "host_control.h"
#include "raster/font_registry.h"

using namespace cinema;
using cinema_test::ClipMaps;
using cinema_test::FontCaches;
using cinema_test::Host;

namespace {

// The tests read the font files from here, so DejaVu has to be installed in this folder.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu";

// Gives each test a 120 x 40 map with an opaque fill, an ink colour and the default font at 17.5.
// Expected() repeats these numbers, so a change here has to be made there as well.
class ClipMapTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Reset();
    // Limiting the registry to one folder keeps the default face from depending on what else the
    // machine has installed.
    cinema_test::Fonts::SetFolders({kDejaVu});
    map_ = GeClipMap::Alloc();
    ASSERT_EQ(map_->Init(120, 40, 32), IMAGERESULT_OK);
    map_->BeginDraw();
    map_->SetColor(10, 20, 30, 255);
    map_->FillRect(0, 0, 119, 39);
    map_->SetColor(250, 200, 100, 255);
    BaseContainer font = GeClipMap::GetDefaultFont(GE_FONT_DEFAULT_SYSTEM);
    ASSERT_TRUE(map_->SetFont(&font, 17.5));
  }
  void TearDown() override { GeClipMap::Free(map_); }
  std::array<Int32, 4> Rgba(Int32 x, Int32 y) const {
    std::array<Int32, 4> p{};
    map_->GetPixelRGBA(x, y, &p[0], &p[1], &p[2], &p[3]);
    return p;
  }
  GeClipMap* map_ = nullptr;
};

// The pixels the per-pixel rasteriser gives for the same text, colour and clip over the fill.
std::vector<std::array<Int32, 4>> Expected(const std::string& text, Int32 x, Int32 y, Int32 cx1, Int32 cy1, Int32 cx2,
                                           Int32 cy2) {
  // Row by row, 120 pixels to a row, starting from the colour SetUp fills with.
  std::vector<std::array<Int32, 4>> out(120 * 40, std::array<Int32, 4>{10, 20, 30, 255});
  const std::array<Int32, 4> ink{250, 200, 100, 255};
  host::RasteriseText({host::DefaultFace(), 17.5}, DecodeUtf8(text), x, y, [&](Int32 px, Int32 py, Int32 c) {
    // This also guards the index below, so the clip passed in has to lie within the 120 x 40
    // surface.
    if (px < cx1 || px > cx2 || py < cy1 || py > cy2) return;
    auto& p = out[size_t(py) * 120 + px];
    // Mixes ink and ground by coverage c from 0 to 255; adding 127 rounds to the nearest value.
    // For red at c = 128: (250 * 128 + 10 * 127 + 127) / 255 = 130. Alpha stays 255, as both sides
    // have it.
    for (int k = 0; k < 4; ++k) p[k] = (ink[k] * c + p[k] * (255 - c) + 127) / 255;
  });
  return out;
}

}  // namespace

TEST_F(ClipMapTextTest, RowBlendingGivesThePixelsOfThePerPixelRasteriser) {
  struct Case {
    const char* text;
    Int32 x, y;
    std::array<Int32, 4> clip;
  };
  const Case cases[] = {{"Wavy Type 0123", 3, 5, {0, 0, 119, 39}},
                        {"Wavy Type 0123", -7, 30, {0, 0, 119, 39}},      // cut by the surface
                        {"AVAV jjj \xC3\xA9", 10, 8, {20, 10, 70, 18}}};  // cut by a clip
  for (const Case& c : cases) {
    // Starts each case on a fresh map. The old one is freed first, and the map of the last case is
    // left for the framework's own TearDown.
    TearDown();
    SetUp();
    map_->SetClipRegion(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
    map_->TextAt(c.x, c.y, String(c.text));
    const auto expected = Expected(c.text, c.x, c.y, c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
    // Counted instead of asserted per pixel, so a wrong text gives one message with the extent of
    // the damage.
    int differing = 0;
    for (Int32 y = 0; y < 40; ++y)
      for (Int32 x = 0; x < 120; ++x) differing += Rgba(x, y) != expected[size_t(y) * 120 + x];
    EXPECT_EQ(differing, 0) << c.text;
  }
}

TEST_F(ClipMapTextTest, ATextOutsideTheClipIsDroppedBeforeRasterising) {
  map_->SetClipRegion(0, 0, 119, 9);
  // Empties the caches and with them the hit count, so the zero below speaks for the next call
  // alone.
  FontCaches::Clear();
  map_->TextAt(0, 200, String("far below the clip"));
  EXPECT_EQ(FontCaches::Hits(), 0);  // not even measured
  // Starts at column 400, past the clip's right edge at 119.
  map_->TextAt(400, 0, String("right of the clip"));
  for (Int32 y = 0; y < 40; ++y)
    for (Int32 x = 0; x < 120; ++x) ASSERT_EQ(Rgba(x, y), (std::array<Int32, 4>{10, 20, 30, 255}));
  EXPECT_TRUE(ClipMaps::Texts(*map_).empty());
}

TEST_F(ClipMapTextTest, DrawnTextsAreRecordedWithCellAndClip) {
  map_->SetClipRegion(5, 0, 60, 39);
  map_->TextAt(2, 4, String("Label"));
  map_->TextAt(2, 300, String("Gone"));
  const auto texts = ClipMaps::Texts(*map_);
  ASSERT_EQ(texts.size(), 1u);
  const cinema_test::ClipMapText* label = ClipMaps::FindText(texts, "Label");
  ASSERT_NE(label, nullptr);
  const std::array<Int32, 4> cell{label->x1, label->y1, label->x2, label->y2};
  const std::array<Int32, 4> clip{label->clipX1, label->clipY1, label->clipX2, label->clipY2};
  // The cell is recorded whole although the clip cuts off its first columns, 2 to 4. Its corners
  // are inclusive, hence the - 1.
  const std::array<Int32, 4> expectedCell{2, 4, 2 + map_->GetTextWidth(String("Label")) - 1, 4 + map_->GetTextHeight() - 1};
  EXPECT_EQ(cell, expectedCell);
  EXPECT_EQ(clip, (std::array<Int32, 4>{5, 0, 60, 39}));
  map_->BeginDraw();
  // A new BeginDraw starts an empty record.
  EXPECT_TRUE(ClipMaps::Texts(*map_).empty());
}

TEST_F(ClipMapTextTest, AFontFileRegistersUnderAChosenFamilyAndStyle) {
  const std::string bold = std::string(kDejaVu) + "/DejaVuSans-Bold.ttf";
  // A missing file and an empty family name are both turned down.
  EXPECT_FALSE(cinema_test::FontFiles::Register(std::string(kDejaVu) + "/missing.ttf", "Arial", "Bold"));
  EXPECT_FALSE(cinema_test::FontFiles::Register(bold, "", "Bold"));
  ASSERT_TRUE(cinema_test::FontFiles::Register(bold, "Segoe UI", "Bold"));
  const auto names = cinema_test::Fonts::FaceNames();
  ASSERT_FALSE(names.empty());
  // A registered face comes before those found in the folder, so the tree below has it as face 1
  // of group 1.
  EXPECT_EQ(names.front(), "Segoe UI / Bold");
  BaseContainer all;
  GeClipMap::EnumerateFonts(&all, 0);
  const BaseContainer* face = all.GetContainerInstance(1)->GetContainerInstance(1);
  String family, style;
  ASSERT_TRUE(GeClipMap::GetFontName(face, GE_FONT_NAME_FAMILY, &family));
  ASSERT_TRUE(GeClipMap::GetFontName(face, GE_FONT_NAME_STYLE, &style));
  EXPECT_EQ(family.ToUtf8(), "Segoe UI");
  EXPECT_EQ(style.ToUtf8(), "Bold");
  // The registered face draws as the file's glyphs: the same width as DejaVu Sans Bold.
  ASSERT_TRUE(map_->SetFont(face, 20));
  // Has to be measured before the reset, which drops the registered face.
  const Int32 width = map_->GetTextWidth(String("Measure"));
  Host::Reset();
  // The reset is followed by the folder again, so that the same file can be found under its own
  // name.
  cinema_test::Fonts::SetFolders({kDejaVu});
  EXPECT_NE(cinema_test::Fonts::FaceNames().front(), "Segoe UI / Bold");
  const BaseContainer dejavuBold = host::FaceDescription(*host::FindFaceByName("DejaVu Sans", "Bold"));
  GeClipMap* other = GeClipMap::Alloc();
  ASSERT_EQ(other->Init(4, 4, 32), IMAGERESULT_OK);
  ASSERT_TRUE(other->SetFont(&dejavuBold, 20));
  // Equal widths show that the chosen name changed the label and not the glyphs.
  EXPECT_EQ(other->GetTextWidth(String("Measure")), width);
  GeClipMap::Free(other);
}
