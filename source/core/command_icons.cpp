// Command and heads-up icons: icon files from the plugin root's resource folders (or, in builds
// with development fallbacks, the source tree's), and the drawn fallback icons: shapes painted on
// two 128 x 128 clip maps (colour and coverage) and averaged down to 32 x 32 with alpha.
#include "core/command_icons.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/plugin_root.h"

namespace cinema {

namespace {

// Supplies the bitmaps for command and heads-up icons. GetCommandIcon tries a PNG named after the
// kind first and otherwise calls DrawFallbackIcon, which paints the kind's shape list on a colour
// and a coverage canvas in step and has Downsample merge both into one icon with alpha. Heads-up
// pictures come from files only and stay in one global cache, filled by the first LoadHudIcon call
// and emptied by ReleaseHudIcons.
constexpr Int32 kCanvasSize = 128;
constexpr Int32 kIconSize = 32;
// The canvas must stay a whole multiple of the icon size: with 130 the division would still give
// 4, and the last two rows and columns would drop out of the average.
constexpr Int32 kSamples = kCanvasSize / kIconSize;  // 4 x 4 canvas pixels per icon pixel

// The position here is the index that callers pass to LoadHudIcon, so a new order changes which
// picture they get.
const char* const kHudIconFiles[kHudIconCount] = {"screen-width.png", "lens-shift.png", "banking.png", "projector.png",
                                                   "axis-centre.png"};

// A folder of the plugin root when it exists, else the same folder of the source tree in builds
// with development fallbacks, else empty.
Filename ResourceFolder(const char* relative) {
  const Filename root = GetPluginRootFilename();
  if (root.IsPopulated()) {
    const Filename folder = root + Filename(relative);
    // The second argument asks for a folder, so a plain file of that name does not count.
    if (GeFExist(folder, true)) return folder;
  }
#ifdef KESTROVE_DEV_FALLBACKS
  // This path is returned without a check that it exists; LoadBitmapFile tests the file itself
  // later.
  return Filename(KESTROVE_SOURCE_DIR) + Filename(relative);
#else
  return Filename();
#endif
}

// Drawn icons: what a shape is painted with on the colour and the coverage canvas.
enum class Tone { DarkBlue, MiddleBlue, LightBlue, Ink, Gold, Beam, WarmBeam, Hole };

struct Paint {
  Int32 r, g, b;
  // Painted as a grey level on the coverage canvas: 255 is opaque, 0 fully transparent.
  Int32 coverage;
};

Paint PaintOf(Tone tone) {
  switch (tone) {
    case Tone::DarkBlue: return {84, 90, 153, 255};
    case Tone::MiddleBlue: return {127, 134, 200, 255};
    case Tone::LightBlue: return {169, 174, 214, 255};
    case Tone::Ink: return {30, 28, 46, 255};
    case Tone::Gold: return {240, 208, 140, 255};
    // Translucent shapes carry their colour already multiplied by their coverage.
    case Tone::Beam: return {188, 163, 110, 200};
    // Downsample divides the coverage out again: 160 * 255 / 170 gives red 240, and 139 * 255 /
    // 170 gives green 208, the same red and green as Gold.
    case Tone::WarmBeam: return {160, 139, 93, 170};
    // Zero on both canvases erases what lies below, so a hole must come after the shape it cuts.
    case Tone::Hole: return {0, 0, 0, 0};
  }
  return {0, 0, 0, 0};
}

enum class Form { Rect, Ellipse, Polygon };

struct Shape {
  Form form;
  Tone tone;
  std::vector<Int32> points;  // two corners (x1, y1, x2, y2), or polygon corners as x, y pairs
};

using Drawing = std::vector<Shape>;

Shape Rect(Tone t, Int32 x1, Int32 y1, Int32 x2, Int32 y2) { return {Form::Rect, t, {x1, y1, x2, y2}}; }
Shape Ellipse(Tone t, Int32 x1, Int32 y1, Int32 x2, Int32 y2) { return {Form::Ellipse, t, {x1, y1, x2, y2}}; }
Shape Polygon(Tone t, std::vector<Int32> corners) { return {Form::Polygon, t, std::move(corners)}; }

// The shapes of each kind in drawing order; empty for a kind without a drawing.
Drawing DrawingOf(Int32 kind) {
  using T = Tone;
  // Later shapes paint over earlier ones on both canvases, so the list order is the stacking
  // order.
  switch (kind) {
    case ICON_CATALOG:
      return {Rect(T::LightBlue, 12, 24, 43, 59),     Rect(T::MiddleBlue, 50, 24, 81, 59),
              Rect(T::MiddleBlue, 88, 24, 119, 59),   Rect(T::MiddleBlue, 12, 68, 43, 103),
              Rect(T::MiddleBlue, 50, 68, 81, 103),   Rect(T::MiddleBlue, 88, 68, 119, 103),
              Ellipse(T::Ink, 20, 34, 35, 49)};
    // The disc hides the inner end of the handle, then the hole clears the middle of the disc and
    // leaves a ring.
    case ICON_SEARCH:
      return {Polygon(T::DarkBlue, {69, 83, 103, 117, 117, 103, 83, 69}), Ellipse(T::MiddleBlue, 16, 16, 91, 91),
              Ellipse(T::Hole, 29, 29, 78, 78)};
    // The body spans rows 72 to 105, the middle rows of the ellipses at 58 to 85 and 92 to 119, so
    // its straight sides meet them at their widest points.
    case ICON_DB_UPDATE:
      return {Ellipse(T::DarkBlue, 22, 92, 105, 119),  Rect(T::DarkBlue, 22, 72, 105, 105),
              Ellipse(T::MiddleBlue, 22, 58, 105, 85), Rect(T::MiddleBlue, 22, 87, 105, 89),
              Rect(T::LightBlue, 56, 8, 71, 35),       Polygon(T::LightBlue, {40, 34, 88, 34, 64, 64})};
    case ICON_CONFIGURE:
      return {Rect(T::DarkBlue, 16, 27, 111, 36),       Rect(T::DarkBlue, 16, 59, 111, 68),
              Rect(T::DarkBlue, 16, 91, 111, 100),      Ellipse(T::LightBlue, 68, 16, 99, 47),
              Ellipse(T::MiddleBlue, 78, 26, 89, 37),   Ellipse(T::LightBlue, 28, 48, 59, 79),
              Ellipse(T::MiddleBlue, 38, 58, 49, 69),   Ellipse(T::LightBlue, 76, 80, 107, 111),
              Ellipse(T::MiddleBlue, 86, 90, 97, 101)};
    case ICON_VIEW_FROM_PROJECTOR:
      return {Polygon(T::Beam, {71, 68, 123, 32, 117, 24, 65, 60}), Polygon(T::Beam, {65, 68, 117, 104, 123, 96, 71, 60}),
              Polygon(T::Beam, {76, 68, 116, 68, 116, 60, 76, 60}), Ellipse(T::DarkBlue, 5, 38, 74, 89),
              Ellipse(T::LightBlue, 11, 44, 68, 83),                 Ellipse(T::MiddleBlue, 26, 50, 53, 77),
              Ellipse(T::Ink, 34, 58, 45, 69)};
    case ICON_MANAGER:
      return {Rect(T::DarkBlue, 12, 19, 37, 44),   Rect(T::MiddleBlue, 46, 27, 89, 36),
              Rect(T::DarkBlue, 12, 51, 37, 76),   Rect(T::MiddleBlue, 46, 59, 89, 68),
              Rect(T::DarkBlue, 12, 83, 37, 108),  Rect(T::MiddleBlue, 46, 91, 89, 100),
              Polygon(T::Gold, {98, 35, 105, 43, 111, 37, 103, 30}),
              Polygon(T::Gold, {111, 42, 123, 25, 117, 20, 105, 38}),
              Ellipse(T::LightBlue, 103, 56, 117, 71), Ellipse(T::LightBlue, 103, 88, 117, 103)};
    // The beam begins at x = 76, under the lens that reaches to 86, so it must be painted before
    // the lens.
    case ICON_GENERATOR:
      return {Polygon(T::WarmBeam, {76, 72, 124, 36, 124, 108}), Rect(T::MiddleBlue, 12, 48, 67, 95),
              Rect(T::DarkBlue, 20, 36, 43, 47), Ellipse(T::LightBlue, 49, 53, 86, 90), Ellipse(T::Ink, 58, 62, 77, 81)};
    case ICON_SONDE:
      return {Polygon(T::Beam, {22, 15, 48, 39, 52, 33, 26, 9}),   Polygon(T::Beam, {102, 9, 76, 33, 80, 39, 106, 15}),
              Polygon(T::Beam, {60, 6, 60, 28, 68, 28, 68, 6}),    Ellipse(T::DarkBlue, 36, 99, 91, 116),
              Rect(T::MiddleBlue, 58, 52, 69, 107),                 Ellipse(T::LightBlue, 46, 30, 81, 65),
              Ellipse(T::DarkBlue, 56, 40, 71, 55)};
    case ICON_LUX_METER:
      return {Polygon(T::Beam, {25, 15, 47, 37, 53, 31, 31, 9}),  Polygon(T::Beam, {97, 9, 75, 31, 81, 37, 103, 15}),
              Polygon(T::Beam, {60, 6, 60, 26, 68, 26, 68, 6}),   Ellipse(T::LightBlue, 47, 32, 80, 55),
              Rect(T::MiddleBlue, 32, 48, 95, 111),                Rect(T::Ink, 40, 60, 87, 89),
              Rect(T::LightBlue, 46, 70, 61, 75),                  Rect(T::LightBlue, 66, 70, 81, 75)};
    // Viewport setup, report, stack, test pattern and database texture have a file id but no
    // drawing, so without their PNG they end up with no icon.
    default:
      return {};
  }
}

void DrawShape(GeClipMap* map, const Shape& shape) {
  const std::vector<Int32>& p = shape.points;
  switch (shape.form) {
    case Form::Rect: map->FillRect(p[0], p[1], p[2], p[3]); break;
    case Form::Ellipse: map->FillEllipse(p[0], p[1], p[2], p[3]); break;
    // The host wants the number of corners, not of values: the eight numbers of the search handle
    // make four corners.
    case Form::Polygon: map->FillPolygon(static_cast<Int32>(p.size() / 2), p.data()); break;
  }
}

// Averages the two canvases down to the icon: colour with the coverage taken out again, alpha =
// mean coverage; pixels with almost no coverage are transparent black.
void Downsample(const GeClipMap* colour, const GeClipMap* coverage, BaseBitmap* icon) {
  for (Int32 y = 0; y < kIconSize; ++y) {
    for (Int32 x = 0; x < kIconSize; ++x) {
      Int32 sum[3] = {0, 0, 0};
      Int32 coverageSum = 0;
      // Each icon pixel reads its own 4 x 4 block: icon pixel (1, 0) takes canvas columns 4 to 7
      // and rows 0 to 3.
      for (Int32 sy = y * kSamples; sy < (y + 1) * kSamples; ++sy) {
        for (Int32 sx = x * kSamples; sx < (x + 1) * kSamples; ++sx) {
          Int32 r = 0, g = 0, b = 0, a = 0;
          colour->GetPixelRGBA(sx, sy, &r, &g, &b, &a);
          sum[0] += r;
          sum[1] += g;
          sum[2] += b;
          coverage->GetPixelRGBA(sx, sy, &r, &g, &b, &a);
          // Coverage is painted in grey, so one channel tells it all.
          coverageSum += r;
        }
      }
      const Int32 n = kSamples * kSamples;
      const Int32 w = coverageSum / n;
      // A sum below 16 makes the mean w zero, so this test also keeps the division below from
      // dividing by zero.
      if (coverageSum < n) {
        icon->SetPixel(x, y, 0, 0, 0);
        icon->SetAlphaPixel(x, y, 0);
        continue;
      }
      Int32 out[3];
      // The black background has darkened the mean at shape edges, and dividing by w undoes that.
      // With half of a block in MiddleBlue, red is 8 * 127 / 16 = 63 and w is 8 * 255 / 16 = 127,
      // so 63 * 255 / 127 gives 126, close to the painted 127. The cap catches results that
      // rounding w down pushes past 255.
      for (int c = 0; c < 3; ++c) out[c] = std::min(255, (sum[c] / n) * 255 / w);
      icon->SetPixel(x, y, out[0], out[1], out[2]);
      icon->SetAlphaPixel(x, y, w);
    }
  }
}

// The heads-up icons of the run.
struct HudIcons {
  // Says that loading was tried, not that it succeeded; single slots may still be null.
  bool loaded = false;
  std::array<BaseBitmap*, kHudIconCount> bitmaps{};
  ~HudIcons() { Release(); }
  void Release() {
    // The loop variable is a reference so that Free clears the slot itself, which lets the
    // destructor run after an earlier Release without freeing twice.
    for (BaseBitmap*& b : bitmaps) BaseBitmap::Free(b);
    loaded = false;
  }
};

HudIcons g_hudIcons;

}  // namespace

const char* CommandIconId(Int32 kind) {
  switch (kind) {
    case ICON_CATALOG: return "ic_catalog";
    case ICON_SEARCH: return "ic_search";
    case ICON_DB_UPDATE: return "ic_db_update";
    case ICON_CONFIGURE: return "ic_configure";
    case ICON_VIEW_FROM_PROJECTOR: return "ic_view_from_projector";
    case ICON_MANAGER: return "ic_manager";
    case ICON_VIEWPORT_SETUP: return "ic_viewport_setup";
    case ICON_REPORT: return "ic_report";
    case ICON_GENERATOR: return "ic_generator";
    case ICON_STACK: return "ic_stack";
    case ICON_SONDE: return "ic_sonde";
    case ICON_LUX_METER: return "ic_lux_meter";
    case ICON_TEST_PATTERN: return "ic_test_pattern";
    case ICON_DB_TEXTURE: return "ic_db_texture";
    // The enum has no kind 3, for example; null makes GetCommandIcon skip the file search.
    default: return nullptr;
  }
}

BaseBitmap* LoadBitmapFile(const Filename& path) {
  if (path.IsEmpty() || !GeFExist(path, false)) return nullptr;
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  if (!bitmap) return nullptr;
  // Free sets the pointer to null, so a failed load returns null from the line below.
  if (bitmap->Init(path) != IMAGERESULT_OK) BaseBitmap::Free(bitmap);
  return bitmap;
}

BaseBitmap* GetCommandIcon(Int32 kind) {
  if (const char* id = CommandIconId(kind)) {
    const Filename folder = ResourceFolder("res/icons");
    if (folder.IsPopulated()) {
      // ICON_SEARCH, for example, looks for ic_search.png; a missing or unreadable file falls
      // through to the drawing.
      if (BaseBitmap* icon = LoadBitmapFile(folder + Filename(std::string(id) + ".png"))) return icon;
    }
  }
  return DrawFallbackIcon(kind);
}

BaseBitmap* DrawFallbackIcon(Int32 kind) {
  GeClipMap* colour = GeClipMap::Alloc();
  GeClipMap* coverage = GeClipMap::Alloc();
  BaseBitmap* icon = nullptr;
  if (colour && coverage && colour->Init(kCanvasSize, kCanvasSize, 32) == IMAGERESULT_OK &&
      coverage->Init(kCanvasSize, kCanvasSize, 32) == IMAGERESULT_OK) {
    colour->BeginDraw();
    coverage->BeginDraw();
    colour->SetColor(0, 0, 0);
    colour->FillRect(0, 0, kCanvasSize - 1, kCanvasSize - 1);
    coverage->SetColor(0, 0, 0);
    // Zero coverage everywhere is the transparent ground that the shapes are then painted on.
    coverage->FillRect(0, 0, kCanvasSize - 1, kCanvasSize - 1);
    const Drawing drawing = DrawingOf(kind);
    for (const Shape& shape : drawing) {
      const Paint paint = PaintOf(shape.tone);
      colour->SetColor(paint.r, paint.g, paint.b);
      // Both canvases get the same shapes in the same order, so colour and coverage match pixel by
      // pixel.
      coverage->SetColor(paint.coverage, paint.coverage, paint.coverage);
      DrawShape(colour, shape);
      DrawShape(coverage, shape);
    }
    // A kind without shapes returns null instead of a blank icon.
    if (!drawing.empty()) {
      icon = BaseBitmap::Alloc();
      // The icon needs its added alpha channel, as Downsample writes to it; if either step fails,
      // the bitmap is freed and null is returned.
      if (icon && (icon->Init(kIconSize, kIconSize, 24) != IMAGERESULT_OK || !icon->AddChannel()))
        BaseBitmap::Free(icon);
      if (icon) Downsample(colour, coverage, icon);
    }
    colour->EndDraw();
    coverage->EndDraw();
  }
  GeClipMap::Free(colour);
  GeClipMap::Free(coverage);
  return icon;
}

BaseBitmap* LoadPluginIconBitmap(const char* fileName) {
  // An empty name would leave only the folder as the path.
  if (!fileName || !*fileName) return nullptr;
  const Filename resources = ResourceFolder("res");
  if (resources.IsPopulated()) {
    if (BaseBitmap* bitmap = LoadBitmapFile(resources + Filename("icons") + Filename(fileName))) return bitmap;
  }
  const Filename second = ResourceFolder("modules/icons");
  if (second.IsPopulated()) return LoadBitmapFile(second + Filename(fileName));
  return nullptr;
}

BaseBitmap* LoadHudIcon(Int32 index) {
  if (!g_hudIcons.loaded) {
    // Set before loading, so a missing picture does not cause file access on later calls.
    g_hudIcons.loaded = true;
    for (Int32 i = 0; i < kHudIconCount; ++i) g_hudIcons.bitmaps[i] = LoadPluginIconBitmap(kHudIconFiles[i]);
  }
  // The range is checked after loading, so even a bad index fills the cache on the first call.
  return index >= 0 && index < kHudIconCount ? g_hudIcons.bitmaps[size_t(index)] : nullptr;
}

// Pointers handed out by LoadHudIcon are invalid after this, and its next call reads the files
// again.
void ReleaseHudIcons() { g_hudIcons.Release(); }

}  // namespace cinema
