// The painted chassis: picture sizes and clip rectangles, islands that never paint outside their
// rectangles, the lens, the label plate with and without the engine word, and PNG snapshots.
#include "models/chassis_painter.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "models/stroke_font.h"

namespace {

using namespace vellum_core;

void WriteSnapshot(const GreyPicture& picture, const char* name) {
  const std::filesystem::path folder = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "models_core";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / name).string();
  EXPECT_NE(stbi_write_png(path.c_str(), picture.width, picture.height, 1, picture.pixels.data(), picture.width), 0)
      << path;
}

uint8_t At(const GreyPicture& picture, int x, int y) { return picture.pixels[static_cast<size_t>(y) * picture.width + x]; }

// Darkest value inside a pixel rectangle (far side exclusive).
uint8_t Darkest(const GreyPicture& picture, int x0, int y0, int x1, int y1) {
  uint8_t darkest = 255;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) darkest = std::min(darkest, At(picture, x, y));
  }
  return darkest;
}

bool InsideAnyClip(const ChassisLayout& layout, int x, int y) {
  for (const PixelRect& clip : layout.clips) {
    if (x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1) return true;
  }
  return false;
}

TEST(ChassisPainter, LayoutSizesAndClipRectangles) {
  ChassisLayout layout;
  ASSERT_TRUE(ComputeChassisLayout(0.8, 0.4, 1.1, 256, layout));
  EXPECT_EQ(layout.width, 253);
  EXPECT_EQ(layout.height, 256);
  EXPECT_DOUBLE_EQ(layout.pixelsPerCm, 256.0 / 198);
  EXPECT_EQ(layout.strokeFactor, 1);
  const PixelRect front = layout.clips[kBodyFront];
  EXPECT_EQ(front.x0, 2);
  EXPECT_EQ(front.y0, 2);
  EXPECT_EQ(front.x1, 106);  // x 2 .. 105
  EXPECT_EQ(front.y1, 55);   // y 2 .. 54

  const struct {
    double w, h, d;
    int32_t size;
    int32_t width, height;
  } sizes[] = {
      {0.8, 0.4, 1.1, 2048, 2027, 2048},   // k = 10.34: slots of 1 cm
      {0.1, 0.05, 0.1, 2048, 1040, 1120},  // k capped at 40
      {1, 0.5, 0.2, 2048, 2048, 1273},
      {0.8, 0.4, 1.1, 16, 16, 16},
  };
  for (const auto& s : sizes) {
    ASSERT_TRUE(ComputeChassisLayout(s.w, s.h, s.d, s.size, layout)) << s.w;
    EXPECT_EQ(layout.width, s.width) << s.w << " at " << s.size;
    EXPECT_EQ(layout.height, s.height) << s.w << " at " << s.size;
    const GreyPicture picture = PaintProceduralBodyTexture(s.w, s.h, s.d, 0, 0, 0.1, s.size, true);
    EXPECT_EQ(picture.width, s.width);
    EXPECT_EQ(picture.height, s.height);
    EXPECT_EQ(picture.pixels.size(), static_cast<size_t>(s.width) * s.height);
  }
}

TEST(ChassisPainter, RefusedInputGivesTheEmptyPicture) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double w, h, d;
    int32_t size;
  } cases[] = {{0.8, 0.4, 1.1, 15}, {0, 0.4, 1.1, 256}, {0.8, -0.4, 1.1, 256}, {0.8, 0.4, nan, 256},
               {infinity, 0.4, 1.1, 256}};
  for (const auto& c : cases) {
    const GreyPicture picture = PaintProceduralBodyTexture(c.w, c.h, c.d, 0, 0, 0.1, c.size, true);
    EXPECT_EQ(picture.width, 0);
    EXPECT_EQ(picture.height, 0);
    EXPECT_TRUE(picture.pixels.empty());
  }
}

TEST(ChassisPainter, IslandsPaintOnlyInsideTheirRectangles) {
  // Lenses far off the face, a lens wider than the face, and the stock body: the gaps stay white,
  // and each island shows its outline at its rectangle's edges.
  const struct {
    double w, h, d, mountX, mountY, lens;
    int32_t size;
  } cases[] = {{0.8, 0.4, 1.1, 0, 0, 0.16, 256}, {0.8, 0.4, 1.1, 3, -2, 0.5, 512},
               {0.3, 0.2, 0.6, 0, 0, 0.9, 300},  {1, 0.5, 0.2, 0.1, 0.05, 0.12, 700}};
  for (const auto& c : cases) {
    ChassisLayout layout;
    ASSERT_TRUE(ComputeChassisLayout(c.w, c.h, c.d, c.size, layout));
    const GreyPicture picture = PaintProceduralBodyTexture(c.w, c.h, c.d, c.mountX, c.mountY, c.lens, c.size, true);
    size_t outside = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        if (!InsideAnyClip(layout, x, y) && At(picture, x, y) != 255) ++outside;
      }
    }
    EXPECT_EQ(outside, 0u) << c.w << " " << c.mountX;
    for (int face = 0; face < kBodyFaceCount; ++face) {
      const PixelRect& clip = layout.clips[face];
      const int midX = (clip.x0 + clip.x1) / 2, midY = (clip.y0 + clip.y1) / 2;
      EXPECT_LT(Darkest(picture, clip.x0, midY, clip.x0 + 3, midY + 1), 128) << "left edge of island " << face;
      EXPECT_LT(Darkest(picture, midX, clip.y0, midX + 1, clip.y0 + 3), 128) << "top edge of island " << face;
    }
  }
}

// Pixel position of an island point (centimetres from the island's top-left corner).
std::array<double, 2> PixelOf(const ChassisLayout& layout, BodyFace face, double x, double y) {
  const AtlasIsland& island = layout.atlas.islands[face];
  return {x * layout.scale + island.x0 * layout.scaleX, y * layout.scale + island.y0 * layout.scaleY};
}

// How many of 32 points on a circle around an island point are dark.
int DarkOnCircle(const GreyPicture& picture, const ChassisLayout& layout, BodyFace face, double x, double y,
                 double radiusPixels) {
  const auto centre = PixelOf(layout, face, x, y);
  int dark = 0;
  for (int i = 0; i < 32; ++i) {
    const double angle = 2 * 3.141592653589793 * i / 32;
    const int px = static_cast<int>(std::floor(centre[0] + radiusPixels * std::cos(angle)));
    const int py = static_cast<int>(std::floor(centre[1] + radiusPixels * std::sin(angle)));
    if (At(picture, px, py) < 128) ++dark;
  }
  return dark;
}

TEST(ChassisPainter, LensRingsOnlyWithALens) {
  ChassisLayout layout;
  ASSERT_TRUE(ComputeChassisLayout(0.8, 0.4, 1.1, 2048, layout));
  const GreyPicture lens = PaintProceduralBodyTexture(0.8, 0.4, 1.1, 0, 0, 0.16, 2048, false);
  const GreyPicture none = PaintProceduralBodyTexture(0.8, 0.4, 1.1, 0, 0, 0, 2048, false);
  const GreyPicture notFinite =
      PaintProceduralBodyTexture(0.8, 0.4, 1.1, 0, 0, std::numeric_limits<double>::quiet_NaN(), 2048, false);
  EXPECT_EQ(none.pixels, notFinite.pixels);
  // The outer ring: radius 1.12 r + 0.3 = 9.26 cm around the face centre (40, 20), 2 pixels wide
  // inside that radius; the inner ring 1.04 r + 0.1 = 8.42 cm, 1 pixel wide.
  const double outer = 9.26 * layout.scale - 1, inner = 8.42 * layout.scale - 0.5;
  EXPECT_EQ(DarkOnCircle(lens, layout, kBodyFront, 40, 20, outer), 32);
  EXPECT_EQ(DarkOnCircle(lens, layout, kBodyFront, 40, 20, inner), 32);
  EXPECT_EQ(DarkOnCircle(lens, layout, kBodyFront, 40, 20, 0.5 * inner), 0);  // the glass stays blank
  // Without a lens the front is one wide vent: its slot rows cross the circle only in places.
  EXPECT_LT(DarkOnCircle(none, layout, kBodyFront, 40, 20, outer), 24);
  EXPECT_LT(DarkOnCircle(none, layout, kBodyFront, 40, 20, 0.5 * inner), 32);
  EXPECT_GT(DarkOnCircle(none, layout, kBodyFront, 40, 20, 0.5 * inner), 0);
}

TEST(ChassisPainter, LabelPlateCarriesTheWordOnlyWhenBranded) {
  ChassisLayout layout;
  ASSERT_TRUE(ComputeChassisLayout(0.8, 0.4, 1.1, 2048, layout));
  const GreyPicture branded = PaintProceduralBodyTexture(0.8, 0.4, 1.1, 0, 0, 0.16, 2048, true);
  const GreyPicture plain = PaintProceduralBodyTexture(0.8, 0.4, 1.1, 0, 0, 0.16, 2048, false);
  // Plate: width min(40, 24, 55 ww / 2.25) = 24 cm, em = 0.84 x 24 / ww, centred on the top island.
  const double em = 0.84 * 24 / MeasureEngineWord();
  const auto corner0 = PixelOf(layout, kBodyTop, 40 - 12 + 0.5, 55 - 1.125 * em + 0.3);
  const auto corner1 = PixelOf(layout, kBodyTop, 40 + 12 - 0.5, 55 + 1.125 * em - 0.3);
  const int x0 = static_cast<int>(corner0[0]), y0 = static_cast<int>(corner0[1]);
  const int x1 = static_cast<int>(corner1[0]), y1 = static_cast<int>(corner1[1]);
  // Inside the plate (inset from its outline): white without the word, dark strokes with it.
  EXPECT_EQ(Darkest(plain, x0, y0, x1, y1), 255);
  EXPECT_LT(Darkest(branded, x0, y0, x1, y1), 64);
  // The plate's outline is there in both.
  const auto edge = PixelOf(layout, kBodyTop, 40, 55 - 1.125 * em);
  EXPECT_LT(Darkest(plain, int(edge[0]) - 1, int(edge[1]) - 1, int(edge[0]) + 1, int(edge[1]) + 2), 128);
  // Nothing else differs: every changed pixel lies inside the plate.
  for (int y = 0; y < plain.height; ++y) {
    for (int x = 0; x < plain.width; ++x) {
      if (At(plain, x, y) != At(branded, x, y)) {
        ASSERT_TRUE(x >= x0 - 2 && x < x1 + 2 && y >= y0 - 2 && y < y1 + 2) << x << ", " << y;
      }
    }
  }
  WriteSnapshot(branded, "chassis_0.8x0.4x1.1m_2048_branded.png");
  WriteSnapshot(plain, "chassis_0.8x0.4x1.1m_2048_unbranded_as_saved.png");
}

// The documented atlas of a W x H x D cm body, worked out here on its own: each island's corner and
// size, the picture size, and from those the clip rectangles and the pixel of an island point.
struct DocumentedAtlas {
  double aw, ah, sx, sy, s;
  int32_t width, height;
  std::array<std::array<double, 4>, kBodyFaceCount> islands;  // x0, y0, w, h in cm

  DocumentedAtlas(double w, double h, double d, int32_t size) {
    aw = w + std::max(d, w) + 6;
    ah = 2 * h + d + 8;
    const double k = std::min(40.0, size / std::max(aw, ah));
    width = std::max(1, static_cast<int32_t>(std::lround(aw * k)));
    height = std::max(1, static_cast<int32_t>(std::lround(ah * k)));
    sx = width / aw;
    sy = height / ah;
    s = std::min(sx, sy);
    islands[kBodyFront] = {2, 2, w, h};
    islands[kBodyBack] = {2, h + 4, w, h};
    islands[kBodyRight] = {w + 4, 2, d, h};
    islands[kBodyLeft] = {w + 4, h + 4, d, h};
    islands[kBodyTop] = {2, 2 * h + 6, w, d};
    islands[kBodyBottom] = {w + 4, 2 * h + 6, w, d};
  }
  PixelRect Clip(int face) const {
    const auto& i = islands[face];
    return {std::max(0, static_cast<int32_t>(std::floor(i[0] * sx))), std::max(0, static_cast<int32_t>(std::floor(i[1] * sy))),
            std::min(width, static_cast<int32_t>(std::ceil((i[0] + i[2]) * sx))),
            std::min(height, static_cast<int32_t>(std::ceil((i[1] + i[3]) * sy)))};
  }
  // The pixel whose area holds island point (x, y) (island fractions of w and h).
  std::array<int, 2> Pixel(int face, double fx, double fy) const {
    const auto& i = islands[face];
    return {static_cast<int>(std::floor(fx * i[2] * s + i[0] * sx)), static_cast<int>(std::floor(fy * i[3] * s + i[1] * sy))};
  }
};

// Darkest value of the 3 x 3 pixels around an island point given as fractions of the island.
uint8_t DarkestNear(const GreyPicture& picture, const DocumentedAtlas& atlas, int face, double fx, double fy) {
  const auto p = atlas.Pixel(face, fx, fy);
  return Darkest(picture, p[0] - 1, p[1] - 1, p[0] + 2, p[1] + 2);
}

TEST(ChassisPainter, SnapshotsOfOtherBodiesShowTheDocumentedFaces) {
  const struct {
    const char* file;
    double w, h, d, mountX, mountY, lens;
    int32_t size;
  } bodies[] = {
      {"chassis_small_body_0.1x0.05x0.1m.png", 0.1, 0.05, 0.1, 0, 0, 0.03, 2048},
      {"chassis_shallow_body_lens_off_centre.png", 1, 0.5, 0.2, 0.25, 0.1, 0.12, 2048},
      {"chassis_without_lens_1024.png", 0.8, 0.4, 1.1, 0, 0, 0, 1024},
      {"chassis_0.8x0.4x1.1m_256.png", 0.8, 0.4, 1.1, 0, 0, 0.16, 256},
  };
  for (const auto& b : bodies) {
    SCOPED_TRACE(b.file);
    const GreyPicture picture = PaintProceduralBodyTexture(b.w, b.h, b.d, b.mountX, b.mountY, b.lens, b.size, true);
    WriteSnapshot(picture, b.file);
    const DocumentedAtlas atlas(100 * b.w, 100 * b.h, 100 * b.d, b.size);
    ASSERT_EQ(picture.width, atlas.width);
    ASSERT_EQ(picture.height, atlas.height);
    ChassisLayout layout;
    ASSERT_TRUE(ComputeChassisLayout(b.w, b.h, b.d, b.size, layout));
    for (int face = 0; face < kBodyFaceCount; ++face) {
      const PixelRect expected = atlas.Clip(face);
      const PixelRect& clip = layout.clips[face];
      EXPECT_EQ(clip.x0, expected.x0) << "island " << face;
      EXPECT_EQ(clip.y0, expected.y0) << "island " << face;
      EXPECT_EQ(clip.x1, expected.x1) << "island " << face;
      EXPECT_EQ(clip.y1, expected.y1) << "island " << face;
      // The frame's 3-pixel outline runs along every edge of every island.
      for (const auto& edge : {std::array<double, 2>{0.5, 0}, {0.5, 0.999}, {0, 0.5}, {0.999, 0.5}}) {
        EXPECT_LT(DarkestNear(picture, atlas, face, edge[0], edge[1]), 64)
            << "island " << face << " edge " << edge[0] << ", " << edge[1];
      }
    }
    // Documented marks, one or two per face: the back's screw at (0.59 W, 0.9 H), the seams of the
    // sides at x = 0.07 D (right) and 0.93 D (left), the top's first segment at y = 0.16 D, the left
    // edge of the bottom's plate at x = 0.38 W. A one-pixel line may fall
    // across two pixels at half coverage each.
    EXPECT_LT(DarkestNear(picture, atlas, kBodyBack, 0.59, 0.9), 192);
    EXPECT_LT(DarkestNear(picture, atlas, kBodyRight, 0.07, 0.5), 192);
    EXPECT_LT(DarkestNear(picture, atlas, kBodyLeft, 0.93, 0.5), 192);
    EXPECT_LT(DarkestNear(picture, atlas, kBodyTop, 0.3, 0.16), 192);
    EXPECT_LT(DarkestNear(picture, atlas, kBodyBottom, 0.38, 0.5), 192);
    // Front: with a lens its glass is blank at the lens centre; without one a vent row crosses the
    // middle of the face somewhere.
    const double cx = 0.5 + b.mountX / b.w, cy = 0.5 - b.mountY / b.h;
    if (b.lens > 0) {
      EXPECT_EQ(DarkestNear(picture, atlas, kBodyFront, cx, cy), 255);
    } else {
      EXPECT_LT(Darkest(picture, atlas.Pixel(kBodyFront, 0.3, 0.5)[0], atlas.Pixel(kBodyFront, 0.3, 0.45)[1],
                        atlas.Pixel(kBodyFront, 0.7, 0.5)[0], atlas.Pixel(kBodyFront, 0.7, 0.55)[1]),
                128);
    }
  }
}

TEST(ChassisPainter, ThreadsPaintTheSamePicture) {
  const GreyPicture reference = PaintProceduralBodyTexture(0.6, 0.3, 0.9, 0.05, 0, 0.14, 512, true);
  std::vector<GreyPicture> pictures(4);
  std::vector<std::thread> threads;
  for (auto& picture : pictures) {
    threads.emplace_back([&picture] { picture = PaintProceduralBodyTexture(0.6, 0.3, 0.9, 0.05, 0, 0.14, 512, true); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& picture : pictures) EXPECT_EQ(picture.pixels, reference.pixels);
}

}  // namespace
