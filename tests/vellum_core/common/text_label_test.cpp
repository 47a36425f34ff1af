// Text labels with DejaVu Sans: ink height from the ink fraction, shrinking to fit, the outline ramp
// and distance transform, placement by alignment, compositing that clips at the picture's edge and
// keeps alpha, and unusable inputs giving an empty label.
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "common/text_label.h"

using namespace vellum_core;

namespace {

// The file is read once, on the first call, and later calls return the same vector, so pointers
// from Font().data() stay good for the whole run. A missing font file gives an empty vector here
// without an error; the size check in the first test is what reports it.
const std::vector<uint8_t>& Font() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

TextLabel Render(const TextLabelStyle& style, int32_t w, int32_t h) {
  return RenderTextLabel(style, w, h, Font().data(), static_cast<int32_t>(Font().size()));
}

TextLabelStyle Style(const std::string& text) {
  TextLabelStyle s;
  s.text = text;
  s.inkFraction = 0.5;
  return s;
}

// The box of label pixels whose coverage is at least `threshold`, in label coordinates.
struct Box {
  // Both corners are inclusive, hence the + 1 in the sizes. The defaults describe an empty box: -1
  // - 0 + 1 = 0 in each direction.
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  int32_t Width() const { return right - left + 1; }
  int32_t Height() const { return bottom - top + 1; }
};
Box InkBox(const TextLabel& label, int threshold = 1) {
  // Starts inside out so that the first matching pixel sets all four sides. When no pixel reaches
  // the threshold the box stays inverted and its sizes come out zero or negative: a 10-pixel-wide
  // label gives -1 - 10 + 1 = -10.
  Box box{label.width, label.height, -1, -1};
  for (int32_t y = 0; y < label.height; ++y)
    for (int32_t x = 0; x < label.width; ++x)
      if (label.coverage[size_t(y) * label.width + x] >= threshold) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

std::vector<uint8_t> Picture(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) {
    p[i] = r;
    p[i + 1] = g;
    p[i + 2] = b;
    p[i + 3] = a;
  }
  return p;
}

}  // namespace

TEST(TextLabel, InkHeightFollowsTheInkFraction) {
  ASSERT_GT(Font().size(), 10000u) << "DejaVuSans.ttf of the fonts-dejavu-core package is needed";
  // The ink heights are the fraction of the 40-pixel picture: 0.25 x 40 = 10.
  const std::pair<double, int> cases[] = {{0.5, 20}, {0.25, 10}, {0.75, 30}};
  for (const auto& [fraction, ink] : cases) {
    TextLabelStyle style = Style("HEX");
    style.inkFraction = fraction;
    const TextLabel label = Render(style, 400, 40);
    ASSERT_TRUE(label.valid);
    // Threshold 128 leaves out faint antialiased rows above and below the letters, which would
    // otherwise add to the measured height.
    EXPECT_NEAR(InkBox(label, 128).Height(), ink, 1) << fraction;
  }
}

TEST(TextLabel, ATooWideTextShrinksToFitButNeverBelowFourPixels) {
  TextLabelStyle style;
  style.text = "Projector 12";
  style.sizeFraction = 1.0;  // 80 px: far too wide
  const TextLabel fitted = Render(style, 80, 40);
  ASSERT_TRUE(fitted.valid);
  const Box ink = InkBox(fitted);
  EXPECT_LE(ink.Width(), 80 - 2);
  // Ink boxes are in label coordinates; adding the label's x gives the picture column, which must
  // lie in 0 .. 79.
  EXPECT_GE(fitted.x + ink.left, 0);
  EXPECT_LE(fitted.x + ink.right, 79);
  EXPECT_GT(ink.Width(), 60);  // shrunk to fit, not beyond

  // Together the 200 letters cannot fit into 50 pixels at the smallest size, so this reaches the
  // lower limit on shrinking, where the text is left to overflow.
  style.text = std::string(200, 'W');
  const TextLabel tiny = Render(style, 50, 20);
  ASSERT_TRUE(tiny.valid);
  EXPECT_GT(InkBox(tiny).Width(), 50);  // 4 px glyphs still overflow
  EXPECT_LE(InkBox(tiny).Height(), 6);
}

TEST(TextLabel, AlignmentPlacesTheInkAndItsPadInTheFreeRoom) {
  const int32_t w = 200, h = 60;
  struct Case {
    double horizontal, vertical;
    double outline;
  } cases[] = {{0, 0, 0}, {0.5, 0.5, 0}, {1, 1, 0}, {0, 0, 3}, {1, 1, 3}, {0.5, 0.5, 2}};
  for (const Case& c : cases) {
    TextLabelStyle style = Style("Lens 2");
    style.horizontalAlign = c.horizontal;
    style.verticalAlign = c.vertical;
    style.outlinePixels = c.outline;
    const TextLabel label = Render(style, w, h);
    ASSERT_TRUE(label.valid);
    EXPECT_EQ(label.outlineMask.empty(), c.outline == 0);
    // The ink box is read from the coverage, which does not hold the outline, so the outline's
    // room is added by hand, rounded up to whole pixels. With outline 3 and alignment 0 the ink
    // itself starts at column 3 and `left` is 0.
    const int32_t pad = static_cast<int32_t>(std::ceil(c.outline));
    const Box ink = InkBox(label);
    const int32_t left = label.x + ink.left - pad, right = w - 1 - (label.x + ink.right + pad);
    const int32_t top = label.y + ink.top - pad, bottom = h - 1 - (label.y + ink.bottom + pad);
    SCOPED_TRACE(std::to_string(c.horizontal) + " " + std::to_string(c.outline));
    if (c.horizontal == 0) {
      EXPECT_EQ(left, 0);
    }
    if (c.horizontal == 1) {
      EXPECT_EQ(right, 0);
    }
    if (c.horizontal == 0.5) {
      // An odd amount of free room cannot be split evenly: 7 spare pixels become 3 and 4, so a
      // difference of one is allowed.
      EXPECT_LE(std::abs(left - right), 1);
    }
    if (c.vertical == 0) {
      EXPECT_EQ(top, 0);
    }
    if (c.vertical == 1) {
      EXPECT_EQ(bottom, 0);
    }
    if (c.vertical == 0.5) {
      EXPECT_LE(std::abs(top - bottom), 1);
    }
  }
  // No free room: the offset is 0 whatever the alignment.
  TextLabelStyle wide = Style(std::string(120, 'M'));
  wide.horizontalAlign = 1;
  const TextLabel label = Render(wide, 100, 30);
  // Alignment 1 would push the ink to the right if the free room were allowed to go negative; the
  // text's start must stay visible and the overflow run off the right side.
  EXPECT_EQ(label.x + InkBox(label).left, 0);
}

TEST(TextLabel, OutlineRampAroundASinglePixel) {
  const int32_t n = 9;
  std::vector<uint8_t> coverage(n * n, 0);
  coverage[4 * n + 4] = 255;
  std::vector<uint8_t> mask;
  // The region's corners are inclusive, so 0 .. n - 1 covers the whole picture. The expected
  // values follow 255 x (radius + 0.5 - distance), with the factor clamped to 0 .. 1: at distance
  // 2 it is 0.5 x 255 = 127.5, rounded to 128, and at the square root of 5 it is 0.264 x 255,
  // rounded to 67.
  OutlineFromCoverage(coverage, n, n, 2.0, 0, 0, n - 1, n - 1, mask);
  ASSERT_EQ(mask.size(), coverage.size());
  auto at = [&](int x, int y) { return int(mask[size_t(y) * n + x]); };
  EXPECT_EQ(at(4, 4), 255);
  EXPECT_EQ(at(5, 4), 255);  // distance 1
  EXPECT_EQ(at(5, 5), 255);  // square root of 2
  EXPECT_EQ(at(6, 4), 128);  // 2
  EXPECT_EQ(at(6, 5), 67);   // square root of 5
  EXPECT_EQ(at(7, 4), 0);    // 3
  // Outside the region the mask stays 0, and a region past the picture is cut to it.
  OutlineFromCoverage(coverage, n, n, 2.0, 4, -5, 20, 4, mask);
  // The region is cut to columns 4 .. 8 and rows 0 .. 4. Both of these pixels lie one step from
  // the ink and held 255 after the first call, so this also shows that a reused mask is cleared.
  EXPECT_EQ(at(3, 4), 0);
  EXPECT_EQ(at(4, 5), 0);
  EXPECT_EQ(at(5, 4), 255);
}

namespace {

// The outline as the two passes of the lower-envelope transform give it, down the columns and then
// along the rows: the reference the outline is held to byte for byte.
std::vector<uint8_t> EnvelopeOutline(const std::vector<uint8_t>& coverage, int32_t width, int32_t height, double radius,
                                     int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<uint8_t> mask(size_t(width) * height, 0);
  // Cutting the region first keeps all later indices inside the picture. The 13 x 97 case asks for
  // -3 .. 20 by -3 .. 200 and ends up with 0 .. 12 by 0 .. 96.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width - 1);
  y1 = std::min(y1, height - 1);
  const int32_t rw = x1 - x0 + 1, rh = y1 - y0 + 1;
  // Seeds for the transform: 0 on ink, taken as coverage of at least 128, and infinity elsewhere,
  // meaning no ink known yet.
  std::vector<float> field(size_t(rw) * rh);
  for (int32_t y = 0; y < rh; ++y)
    for (int32_t x = 0; x < rw; ++x) field[size_t(y) * rw + x] = coverage[size_t(y0 + y) * width + x0 + x] >= 128 ? 0.f : inf;
  const int32_t longest = std::max(rw, rh);
  // The scratch buffers are sized for the longer side so that both passes can share them; z needs
  // one entry more than there are samples.
  std::vector<float> in(longest), out(longest), z(longest + 1);
  std::vector<int32_t> v(longest);
  // The column pass leaves in each cell the squared distance to the nearest ink in its own column,
  // and the row pass adds the squared horizontal distance. Ink one column over and two rows down
  // gives 4 after the first pass and 4 + 1 = 5 after the second.
  for (int32_t x = 0; x < rw; ++x) {
    for (int32_t y = 0; y < rh; ++y) in[y] = field[size_t(y) * rw + x];
    DistanceTransform1D(in.data(), out.data(), rh, v.data(), z.data());
    for (int32_t y = 0; y < rh; ++y) field[size_t(y) * rw + x] = out[y];
  }
  for (int32_t y = 0; y < rh; ++y) {
    DistanceTransform1D(&field[size_t(y) * rw], out.data(), rw, v.data(), z.data());
    std::copy(out.begin(), out.begin() + rw, &field[size_t(y) * rw]);
  }
  const float reach = static_cast<float>(radius + 0.5);
  for (int32_t y = 0; y < rh; ++y)
    for (int32_t x = 0; x < rw; ++x) {
      // q is a squared distance, so it is compared with the squared reach before taking a root.
      // For radius 2 the limit is 2.5 x 2.5 = 6.25: 5 is inside and 9 is outside. An infinite q,
      // from a region without ink, fails the comparison and leaves g at 0.
      const float q = field[size_t(y) * rw + x];
      int32_t g = 0;
      if (q <= 0) g = 255;
      else if (reach * reach > q) g = static_cast<int32_t>(std::lround(std::min(1.f, std::max(0.f, reach - std::sqrt(q))) * 255.f));
      const size_t i = size_t(y0 + y) * width + (x0 + x);
      // The mask is at least the pixel's own coverage, so faint glyph edges below the ink
      // threshold survive even where the outline does not reach.
      mask[i] = static_cast<uint8_t>(std::max<int32_t>(coverage[i], g));
    }
  return mask;
}

}  // namespace

// Labels of every shape (sparse and dense ink, empty columns, regions cut at the picture's edges,
// radii from a pixel to the 64-pixel cap) get the outline the envelope gives, byte for byte.
TEST(TextLabel, OutlineEqualsTheEnvelopeTransformOnEveryShape) {
  // A fixed seed makes the same labels on each run, so a failing shape can be reproduced.
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of a generator that wraps at a power of two repeat after short periods, so the
    // lowest eight are dropped.
    return seed >> 8;
  };
  struct Case {
    int32_t width, height;
    double radius;
    uint32_t inkPerMille;
    int32_t x0, y0, x1, y1;
  };
  // The ink share is per thousand: 20 makes about 2 % of the pixels ink and 600 about 60 %. The
  // last case has no ink at all, so its mask must equal its coverage.
  const Case cases[] = {
      {40, 30, 2.0, 20, 0, 0, 39, 29},    {97, 13, 3.5, 100, 2, 1, 90, 12},  {13, 97, 7.0, 5, -3, -3, 20, 200},
      {300, 80, 9.6, 2, 10, 5, 280, 70}, {64, 64, 64.0, 1, 0, 0, 63, 63},   {50, 40, 1.2, 600, 5, 5, 44, 34},
      {120, 25, 4.0, 0, 0, 0, 119, 24},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> coverage(size_t(c.width) * c.height);
    // Ink bytes fall in 128 .. 255 and the others in 0 .. 127, on either side of the threshold
    // that decides what counts as ink.
    for (uint8_t& byte : coverage) byte = next() % 1000 < c.inkPerMille ? uint8_t(128 + next() % 128) : uint8_t(next() % 128);
    std::vector<uint8_t> mask;
    OutlineFromCoverage(coverage, c.width, c.height, c.radius, c.x0, c.y0, c.x1, c.y1, mask);
    EXPECT_EQ(mask, EnvelopeOutline(coverage, c.width, c.height, c.radius, c.x0, c.y0, c.x1, c.y1))
        << c.width << " x " << c.height << " radius " << c.radius;
  }
}

TEST(TextLabel, DistanceTransformLeavesInfiniteSamplesOut) {
  const float inf = std::numeric_limits<float>::infinity();
  const float f[6] = {inf, 0, inf, inf, 4, inf};
  float d[6];
  int32_t v[6];
  float z[7];
  DistanceTransform1D(f, d, 6, v, z);
  // Each value is the smallest of f[j] + (i - j) squared over the finite samples, 0 at index 1 and
  // 4 at index 4. Index 3 takes min(0 + 4, 4 + 1) = 4, and index 5 takes min(0 + 16, 4 + 1) = 5.
  const float expected[6] = {1, 0, 1, 4, 4, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], expected[i]) << i;
  const float none[3] = {inf, inf, inf};
  DistanceTransform1D(none, d, 3, v, z);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isinf(d[i]));
}

TEST(TextLabel, CompositingClipsAtTheEdgeAndKeepsAlpha) {
  TextLabelStyle style = Style("Beam");
  style.outlinePixels = 2;
  style.fill = {1, 0.8, 0.2};
  style.outline = {0, 0, 0.5};
  const TextLabel label = Render(style, 60, 30);
  ASSERT_TRUE(label.valid);
  // The picture is larger than the label, so the first placement is drawn uncut and can serve as
  // the reference for the cut one.
  const int32_t w = label.width + 10, h = label.height + 10;
  std::vector<uint8_t> whole = Picture(w, h, 10, 20, 30, 77);
  TextLabel placed = label;
  placed.x = 0;
  placed.y = 2;
  CompositeTextLabel(placed, whole, w, h);
  std::vector<uint8_t> shifted = Picture(w, h, 10, 20, 30, 77);
  placed.x = -3;
  CompositeTextLabel(placed, shifted, w, h);
  bool changed = false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = &shifted[(size_t(y) * w + x) * 4];
      ASSERT_EQ(p[3], 77);
      // Moving the label from x = 0 to x = -3 means column x here matches column x + 3 of the
      // uncut picture. The last three columns have no partner and are skipped.
      if (x + 3 < w) {
        const uint8_t* q = &whole[(size_t(y) * w + x + 3) * 4];
        ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) << x << "," << y;
      }
      changed = changed || p[0] != 10;
    }
  // Without this the comparison would also pass if neither call had drawn anything.
  EXPECT_TRUE(changed);
  // Labels hanging over any edge write nothing outside the picture (checked by the sanitisers).
  for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{-label.width + 1, 0}, {w - 1, h - 1}, {5, -label.height + 1}, {1 << 30, 0}}) {
    // The positions leave one column, one corner pixel and one row inside, and the last lies far
    // to the right, where offset sums get very large.
    placed.x = x;
    placed.y = y;
    CompositeTextLabel(placed, shifted, w, h);
  }
}

TEST(TextLabel, CompositeBlendsOutlineFirstThenFill) {
  TextLabel label;
  label.valid = true;
  label.width = 3;
  label.height = 1;
  label.coverage = {255, 0, 255};
  label.outlineMask = {255, 255, 0};
  label.fill = {1, 0, 0};
  label.outline = {0, 0, 1};
  std::vector<uint8_t> picture = Picture(3, 1, 0, 0, 0, 9);
  CompositeTextLabel(label, picture, 3, 1);
  // Pixel 0 has both masks and ends red because the fill covers the outline; pixel 1 has outline
  // alone and is blue; pixel 2 has fill alone and is red. The alpha of 9 stays.
  EXPECT_EQ(picture, (std::vector<uint8_t>{255, 0, 0, 9, 0, 0, 255, 9, 255, 0, 0, 9}));
  label.outlineMask.clear();
  label.opacity = 0.5;
  picture = Picture(3, 1, 0, 0, 0, 9);
  CompositeTextLabel(label, picture, 3, 1);
  // Half opacity over black gives 0.5 x 255 = 127.5, which rounds up to 128.
  EXPECT_EQ(picture[0], 128);
  // Pictures or labels smaller than they claim are left alone.
  std::vector<uint8_t> small(3 * 4 - 1, 0);
  // A 3 x 1 picture needs 12 bytes and this one has 11.
  CompositeTextLabel(label, small, 3, 1);
  EXPECT_EQ(small, std::vector<uint8_t>(11, 0));
  label.coverage = {255};
  picture = Picture(3, 1, 0, 0, 0, 9);
  CompositeTextLabel(label, picture, 3, 1);
  EXPECT_EQ(picture, Picture(3, 1, 0, 0, 0, 9));
}

TEST(TextLabel, UnusableInputsGiveAnEmptyLabel) {
  // Must outlive the cases below, which keep a bare pointer into it.
  const std::vector<uint8_t> truncated(Font().begin(), Font().begin() + 2000);
  struct Case {
    std::string name;
    std::string text;
    int32_t w, h;
    const uint8_t* font;
    int32_t bytes;
    double opacity;
  } cases[] = {
      {"empty text", "", 50, 20, Font().data(), int32_t(Font().size()), 1},
      {"only blanks", "   ", 50, 20, Font().data(), int32_t(Font().size()), 1},
      {"cut sequence only", "\xC3", 50, 20, Font().data(), int32_t(Font().size()), 1},
      {"no width", "A", 0, 20, Font().data(), int32_t(Font().size()), 1},
      {"no height", "A", 50, 0, Font().data(), int32_t(Font().size()), 1},
      {"no font", "A", 50, 20, nullptr, 100, 1},
      {"no font bytes", "A", 50, 20, Font().data(), 0, 1},
      {"truncated font", "A", 50, 20, truncated.data(), int32_t(truncated.size()), 1},
      {"not a font", "A", 50, 20, reinterpret_cast<const uint8_t*>("not a font at all"), 17, 1},
      {"no opacity", "A", 50, 20, Font().data(), int32_t(Font().size()), 0},
  };
  for (const Case& c : cases) {
    TextLabelStyle style = Style(c.text);
    style.opacity = c.opacity;
    const TextLabel label = RenderTextLabel(style, c.w, c.h, c.font, c.bytes);
    EXPECT_FALSE(label.valid) << c.name;
    EXPECT_TRUE(label.coverage.empty()) << c.name;
    EXPECT_EQ(label.fill.r, 1) << c.name;
    // The last case asks for opacity 0 and still reads 1 here: an empty label carries its default
    // values, not those of the style.
    EXPECT_EQ(label.opacity, 1) << c.name;
  }
}

TEST(TextLabel, BrokenUtf8DrawsLikeItsReadablePart) {
  // 0xC3 opens a two-byte character. In the second case "(" cannot continue it, so the lead byte
  // alone is dropped and "(" is still drawn.
  const std::pair<std::string, std::string> cases[] = {{"AB\xC3", "AB"}, {"A\xC3(B", "A(B"}, {"Gr\xC3\xB6\xC3", "Gr\xC3\xB6"}};
  for (const auto& [broken, readable] : cases) {
    const TextLabel a = Render(Style(broken), 120, 30), b = Render(Style(readable), 120, 30);
    ASSERT_TRUE(a.valid && b.valid);
    EXPECT_EQ(a.coverage, b.coverage) << readable;
    EXPECT_EQ(a.x, b.x);
  }
}

TEST(TextLabel, OnlyTheFirstCodePointsOfALongTextTakePart) {
  // "e" and 200,000 combining acute accents (no advance: they never shrink the text), and texts of
  // one-, two- and four-byte characters: every code point counts, and only the first
  // kMaxLabelCodePoints are rendered.
  const struct {
    std::string first, piece;
    uint32_t code;
    size_t repeats;
  } cases[] = {{"e", "\xCC\x81", 0x301, 200000}, {"P", "x", 'x', 100000}, {"\xC3\xA9", "\xF0\x9F\x8E\xA5", 0x1F3A5, 1000}};
  for (const auto& c : cases) {
    std::string text = c.first;
    for (size_t i = 0; i < c.repeats; ++i) text += c.piece;
    const std::vector<uint32_t> points = LabelCodePoints(text);
    // The bound has to stay at or below 1,001, or the last case, one character plus 1,000 repeats,
    // would be too short to reach it.
    ASSERT_EQ(points.size(), kMaxLabelCodePoints) << c.code;
    EXPECT_EQ(LabelCodePoints(c.first).front(), points.front());
    EXPECT_TRUE(std::all_of(points.begin() + 1, points.end(), [&](uint32_t p) { return p == c.code; })) << c.code;
  }
  std::string fits = "e";
  // Counts from 1 because the "e" already takes the first place, which makes this text exactly as
  // long as the bound.
  for (size_t i = 1; i < kMaxLabelCodePoints; ++i) fits += "\xCC\x81";
  EXPECT_EQ(LabelCodePoints(fits).size(), kMaxLabelCodePoints);
  // The accents past the bound change nothing: the label is the one of the text cut at the bound.
  const TextLabel cut = Render(Style(fits), 200, 60), whole = Render(Style(fits + "\xCC\x81\xCC\x81x"), 200, 60);
  ASSERT_TRUE(cut.valid);
  EXPECT_EQ(whole.coverage, cut.coverage);
  EXPECT_EQ(whole.width, cut.width);
}

TEST(TextLabel, AdvanceAddsGlyphWidthsAndKerning) {
  stbtt_fontinfo info;
  // stb_truetype keeps a pointer to the font bytes and does not copy them, so they must live as
  // long as `info`; the static vector in Font() does.
  ASSERT_TRUE(stbtt_InitFont(&info, Font().data(), 0));
  const float scale = stbtt_ScaleForPixelHeight(&info, 20);
  EXPECT_EQ(MeasureTextAdvance(info, {}, scale), 0);
  const double a = MeasureTextAdvance(info, {'A'}, scale), v = MeasureTextAdvance(info, {'V'}, scale);
  EXPECT_GT(a, 5);
  // Kerning may pull A and V together, so the pair can be narrower than its parts but not wider.
  // Two H have no such pull and measure exactly double.
  EXPECT_LE(MeasureTextAdvance(info, {'A', 'V'}, scale), a + v);
  EXPECT_NEAR(MeasureTextAdvance(info, {'H', 'H'}, scale), 2 * MeasureTextAdvance(info, {'H'}, scale), 1e-9);
}

TEST(TextLabel, SnapshotOfAnOutlinedLabelOnADarkTile) {
  const int32_t w = 240, h = 64;
  std::vector<uint8_t> tile = Picture(w, h, 24, 30, 64, 255);
  // The literal is split before the last "e" because a hex escape takes in every hex digit that
  // follows: "\x9Fe" would be read as one escape.
  TextLabelStyle style = Style("PROJECTOR 1 \xE2\x80\x93 Gr\xC3\xB6\xC3\x9F" "e");
  style.inkFraction = 0.45;
  style.outlineFraction = 0.08;
  style.horizontalAlign = 0.5;
  style.verticalAlign = 0.5;
  style.fill = {1, 0.85, 0.45};
  style.outline = {0, 0, 0};
  const TextLabel label = Render(style, w, h);
  ASSERT_TRUE(label.valid);
  ASSERT_FALSE(label.outlineMask.empty());
  CompositeTextLabel(label, tile, w, h);
  const std::filesystem::path out = std::filesystem::path(KESTROVE_TEST_OUTPUT_DIR) / "text_label_outlined_centred.png";
  // stb_image_write does not create folders, so the output folder has to exist before the picture
  // is written.
  std::filesystem::create_directories(out.parent_path());
  EXPECT_TRUE(stbi_write_png(out.string().c_str(), w, h, 4, tile.data(), w * 4));
}
