// The viewport label: rendering into the per-projector cache, drawing and the font file.
#include "viewport/viewport_labels.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "cinema/bitmaps.h"
#include "cinema/draw.h"
#include "cinema/files.h"
#include "core/plugin_root.h"

namespace cinema {

namespace {

constexpr unsigned char kBackground[3] = {38, 39, 47};
constexpr Int32 kMaxBitmapSide = 4096;
constexpr Int32 kMaxFitRounds = 128;
constexpr Int32 kInkCoverage = 16;

// The smallest power of two that is at least 8 and at least min(size, 4096).
Int32 BitmapSide(Int32 size) {
  const Int32 wanted = std::min(size, kMaxBitmapSide);
  Int32 side = 8;
  while (side < wanted) side *= 2;
  return side;
}

// Drops the first UTF-8 character: its lead byte and the continuation bytes after it.
void DropFirstCharacter(std::string& text) {
  size_t n = 1;
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  text.erase(0, n);
}

// The text from its `count`-th character before the end (whole characters: a character is a byte
// that is no continuation byte and the continuation bytes after it); the whole text when shorter.
std::string LastCharacters(const std::string& text, size_t count) {
  size_t begin = text.size();
  while (begin > 0 && count > 0) {
    --begin;
    if ((static_cast<unsigned char>(text[begin]) & 0xC0) != 0x80) --count;
  }
  return count > 0 ? text : text.substr(begin);
}

// The number of rows from the first to the last that hold fill coverage above 16; 0 for none.
Int32 InkRows(const vellum_core::TextLabel& label) {
  Int32 first = -1, last = -1;
  for (Int32 row = 0; row < label.height; ++row) {
    const uint8_t* line = label.coverage.data() + static_cast<size_t>(row) * label.width;
    if (std::any_of(line, line + label.width, [](uint8_t c) { return c > kInkCoverage; })) {
      if (first < 0) first = row;
      last = row;
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

std::filesystem::path FontFolder() {
  const std::u16string& root = GetPluginRootPath();
  if (!root.empty()) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(root) / "res" / "fonts";
    // A folder whose existence cannot be tested counts as absent.
    if (std::filesystem::is_directory(folder, error) && !error) return folder;
  }
#ifdef KESTROVE_DEV_FALLBACKS
  return std::filesystem::path(KESTROVE_SOURCE_DIR) / "res" / "fonts";
#else
  return {};
#endif
}

}  // namespace

LabelBitmapCache::~LabelBitmapCache() { BaseBitmap::Free(bitmap); }

Int32 LabelMinInk(Int32 height) {
  const Int32 ink = 52 * height / 100;
  return ink < 10 ? 9 : ink;
}

Int32 LabelStripWidth(Int32 width, Int32 margin) {
  const Int32 strip = width - 2 * margin;
  return strip < 9 ? 8 : strip;
}

LabelTextFit FitLabelText(const std::string& utf8, Int32 stripWidth, Int32 height, const std::vector<std::uint8_t>& font) {
  LabelTextFit fit;
  // The fit drops characters from the front, so a name longer than a label renders is fitted from its
  // last characters, as the fit would keep them, instead of rasterising all of it up to 128 times.
  fit.text = LastCharacters(utf8, vellum_core::kMaxLabelCodePoints);
  vellum_core::TextLabelStyle style;
  style.sizeFraction = 0.75 * height / stripWidth;
  style.inkFraction = 0;
  style.outlineFraction = 0;
  style.horizontalAlign = 0;
  style.verticalAlign = 0.5;
  style.outlinePixels = 0;
  style.opacity = 1;
  style.fill = {1, 1, 1};
  style.outline = {0, 0, 0};
  const Int32 minInk = LabelMinInk(height);
  for (Int32 round = 0; round < kMaxFitRounds; ++round) {
    style.text = fit.text;
    fit.label = vellum_core::RenderTextLabel(style, stripWidth, height, font.data(), static_cast<int32_t>(font.size()));
    if (!fit.label.valid || InkRows(fit.label) >= minInk) break;
    // The last round's text is the one rendered: no character goes after it.
    if (fit.text.size() < 2 || round + 1 == kMaxFitRounds) break;
    std::string shorter = fit.text;
    DropFirstCharacter(shorter);
    // The last character stays, also when it is one multi-byte character.
    if (shorter.empty()) break;
    fit.text = std::move(shorter);
  }
  return fit;
}

BaseBitmap* RenderLabelBitmap(LabelBitmapCache& cache, const String& text, Int32 width, Int32 height, Int32 margin) {
  return RenderLabelBitmap(cache, text, width, height, margin, LabelFontBytes());
}

BaseBitmap* RenderLabelBitmap(LabelBitmapCache& cache, const String& text, Int32 width, Int32 height, Int32 margin,
                              const std::vector<std::uint8_t>& font) {
  if (width < 8 || height < 6) return nullptr;
  margin = std::max(margin, 0);
  if (cache.bitmap && cache.width == width && cache.height == height && cache.margin == margin && cache.text == text) {
    return cache.bitmap;
  }
  if (!cache.bitmap) cache.bitmap = BaseBitmap::Alloc();
  if (!cache.bitmap) return nullptr;
  const Int32 bw = BitmapSide(width), bh = BitmapSide(height);
  if (cache.bitmap->Init(bw, bh, 24) != IMAGERESULT_OK) return nullptr;
  // A label wider or higher than the largest bitmap shows the bitmap whole, never more.
  cache.extentU = std::min(static_cast<Float>(width) / bw, 1.0);
  cache.extentV = std::min(static_cast<Float>(height) / bh, 1.0);
  for (Int32 y = 0; y < bh; ++y) {
    for (Int32 x = 0; x < bw; ++x) cache.bitmap->SetPixel(x, y, kBackground[0], kBackground[1], kBackground[2]);
  }
  if (!font.empty()) {
    const Int32 stripWidth = LabelStripWidth(width, margin);
    std::vector<uint8_t> strip(static_cast<size_t>(stripWidth) * height * 4);
    for (size_t i = 0; i < strip.size(); i += 4) {
      strip[i] = kBackground[0];
      strip[i + 1] = kBackground[1];
      strip[i + 2] = kBackground[2];
      strip[i + 3] = 255;
    }
    const LabelTextFit fit = FitLabelText(text.ToUtf8(), stripWidth, height, font);
    vellum_core::CompositeTextLabel(fit.label, strip, stripWidth, height);
    // The strip lands at the margin; what would fall outside the label or the bitmap is left out.
    const Int32 columns = std::max(0, std::min(stripWidth, std::min(width, bw) - margin));
    const Int32 rows = std::min(height, bh);
    for (Int32 row = 0; row < rows; ++row) {
      for (Int32 column = 0; column < columns; ++column) {
        const uint8_t* px = strip.data() + (static_cast<size_t>(row) * stripWidth + column) * 4;
        cache.bitmap->SetPixel(margin + column, row, px[0], px[1], px[2]);
      }
    }
  }
  cache.text = text;
  cache.width = width;
  cache.height = height;
  cache.margin = margin;
  ++cache.renders;
  return cache.bitmap;
}

void DrawViewportLabel(LabelBitmapCache& cache, BaseDraw* view, const String& text, Float x0, Float y0, Float x1, Float y1,
                       Float margin) {
  if (!view || text.IsEmpty()) return;
  const Float left = std::floor(x0), top = std::floor(y0), right = std::floor(x1), bottom = std::floor(y1);
  const Float w = right - left, h = bottom - top;
  if (!(w >= 8 && h >= 6) || w > 1e9 || h > 1e9) return;
  const Int32 pixels = static_cast<Int32>(std::max(0.0, std::min(std::trunc(margin), 1e9)));
  BaseBitmap* picture = RenderLabelBitmap(cache, text, static_cast<Int32>(w), static_cast<Int32>(h), pixels);
  if (!picture) return;
  view->SetMatrix_Screen();
  view->SetDrawParam(DRAW_PARAMETER_TEXTURE_MODE, GeData(Int32(-1)));
  const Vector points[4] = {Vector(left, top, 0), Vector(right, top, 0), Vector(right, bottom, 0), Vector(left, bottom, 0)};
  const Vector colours[4] = {Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1)};
  const Vector normals[4] = {Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 1)};
  const Vector uvw[4] = {Vector(0, 0, 0), Vector(cache.extentU, 0, 0), Vector(cache.extentU, cache.extentV, 0),
                         Vector(0, cache.extentV, 0)};
  view->DrawTexture(picture, points, colours, normals, uvw, 4, 10, 0);
  view->SetDrawParam(DRAW_PARAMETER_TEXTURE_MODE, GeData(Int32(0)));
}

std::vector<std::uint8_t> LoadLabelFont() {
  const std::filesystem::path folder = FontFolder();
  if (folder.empty()) return {};
  // Through the host's bounded read: a folder, FIFO or device in the font's place is refused at once.
  std::vector<unsigned char> read;
  if (!ReadFileBytes(Filename((folder / "DejaVuSans.ttf").string()), read) || read.empty()) return {};
  return std::vector<std::uint8_t>(read.begin(), read.end());
}

const std::vector<std::uint8_t>& LabelFontBytes() {
  static const std::vector<std::uint8_t> font = LoadLabelFont();
  return font;
}

}  // namespace cinema
