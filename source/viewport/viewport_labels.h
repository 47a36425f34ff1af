// The projector's name in the viewport: a small label picture rendered with the module's TrueType
// text rasteriser from "DejaVuSans.ttf", kept in a per-projector cache and drawn as a textured
// screen rectangle. An unchanged label costs one textured draw per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "common/text_label.h"

namespace cinema {

class BaseBitmap;
class BaseDraw;

// One projector's rendered label: the picture (owned, allocated on first use and reused) and the
// text, rectangle size and margin it was made for; extentU / extentV are the used part of the
// bitmap. The owner guards it when several views draw the same projector.
struct LabelBitmapCache {
  LabelBitmapCache() = default;
  ~LabelBitmapCache();
  LabelBitmapCache(const LabelBitmapCache&) = delete;
  LabelBitmapCache& operator=(const LabelBitmapCache&) = delete;

  BaseBitmap* bitmap = nullptr;
  String text;
  Int32 width = 0;
  Int32 height = 0;
  Int32 margin = 0;
  Float extentU = 0;
  Float extentV = 0;
  // How many times a picture was rendered into the bitmap (a cache hit adds nothing).
  Int32 renders = 0;
};

// Draws `text` into the screen rectangle (x0, y0)-(x1, y1) (pixels, y down); the text strip starts
// `margin` pixels right of the left edge and is 2 x margin narrower. Nothing without a view, for an
// empty text or a rectangle below 8 x 6 pixels.
void DrawViewportLabel(LabelBitmapCache& cache, BaseDraw* view, const String& text, Float x0, Float y0, Float x1, Float y1,
                       Float margin);
// The cached or freshly rendered label picture for the rectangle size and margin; null for a
// rectangle below 8 x 6 pixels or when the bitmap cannot be made. Without a font the picture is a
// plain background box (38, 39, 47).
BaseBitmap* RenderLabelBitmap(LabelBitmapCache& cache, const String& text, Int32 width, Int32 height, Int32 margin);
// The same with the font bytes given (empty: no font).
BaseBitmap* RenderLabelBitmap(LabelBitmapCache& cache, const String& text, Int32 width, Int32 height, Int32 margin,
                              const std::vector<std::uint8_t>& font);

// The least number of ink rows a label of `height` pixels must span: 52 % of it, 9 below 10.
Int32 LabelMinInk(Int32 height);
// The strip width of a label: width - 2 x margin, 8 when that is below 9.
Int32 LabelStripWidth(Int32 width, Int32 margin);
// What the text strip shows: the UTF-8 text without as many leading characters (whole characters)
// as it takes for its ink to span LabelMinInk rows, at most 127 removed, the last one never; and
// the rendering of that text in a strip of stripWidth x height. Only the last
// vellum_core::kMaxLabelCodePoints characters of a longer text take part: no label renders more.
struct LabelTextFit {
  std::string text;
  vellum_core::TextLabel label;
};
LabelTextFit FitLabelText(const std::string& utf8, Int32 stripWidth, Int32 height, const std::vector<std::uint8_t>& font);
// The label font's bytes, read once per process from the plugin root's "res/fonts"; empty when the
// file is missing or unreadable (labels are then plain boxes).
const std::vector<std::uint8_t>& LabelFontBytes();
// Reads the font file now (LabelFontBytes calls it once).
std::vector<std::uint8_t> LoadLabelFont();

}  // namespace cinema
