// Text labels: a UTF-8 text turned into an anti-aliased coverage picture (and optionally an outline
// mask) sized and placed inside a target rectangle, and composited onto an RGBA picture. Fonts are
// TrueType or OpenType bytes the caller supplies, read with stb_truetype. No state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct stbtt_fontinfo;

namespace vellum_core {

struct LabelColour {
  double r = 0, g = 0, b = 0;
};

struct TextLabelStyle {
  std::string text;               // UTF-8
  double sizeFraction = 0;        // font pixel size as a fraction of the target width
  double inkFraction = 0;         // when above 0: ink height as a fraction of the target height
  double outlineFraction = 0;     // when above 0: outline width = size x this, at most 64
  double horizontalAlign = 0;     // 0 left, 0.5 centre, 1 right (clamped to 0..1)
  double verticalAlign = 0;       // 0 top, 1 bottom (clamped to 0..1)
  double outlinePixels = 0;       // outline width when outlineFraction is not above 0
  double opacity = 1;             // 0 or less: no label
  LabelColour fill{1, 1, 1};
  LabelColour outline{0, 0, 0};
};

struct TextLabel {
  bool valid = false;
  int32_t x = 0, y = 0;           // top-left of the label picture in the target rectangle
  int32_t width = 0, height = 0;  // size of the label picture
  std::vector<uint8_t> coverage;     // width x height, row by row
  std::vector<uint8_t> outlineMask;  // width x height, or empty without an outline
  LabelColour fill{1, 1, 1};
  LabelColour outline{0, 0, 0};
  double opacity = 1;  // 0..1
};

// The most code points of a text that a label renders, every code point counted. A label is a name
// or a caption: a heads-up tile's strip shows a few dozen characters and a calibration card, whose
// texts shrink to fit its width, a couple of hundred at a readable size. Combining marks take no room
// and never shrink the text, yet each is rasterised at full size, so they count like letters.
inline constexpr size_t kMaxLabelCodePoints = 256;

// The code points of a UTF-8 text that a label renders: the first kMaxLabelCodePoints. A byte below
// 0x80 is one code point; a lead byte below 0xE0 takes one continuation byte, below 0xF0 two, any
// other three; a sequence cut by the end ends the text, a bad continuation byte skips the lead byte.
std::vector<uint32_t> LabelCodePoints(const std::string& text);

// Renders a label for a target of width x height pixels with the first font of the font bytes.
// Only the text's LabelCodePoints take part. An empty (not valid) label for an empty text, a target below one pixel, missing or unusable
// font bytes (also a table directory that points past the end of the bytes), no opacity, or a text
// without ink. Size fitting shrinks at most twice and never below 4 pixels, so a very long text can
// still be wider than the target; compositing clips it.
TextLabel RenderTextLabel(const TextLabelStyle& style, int32_t width, int32_t height, const uint8_t* font,
                          int32_t fontBytes);

// Blends a label into an RGBA picture of width x height pixels (4 bytes each, rows without gaps):
// outline first, then fill, as a plain blend of the stored byte values; label pixels outside the
// picture are skipped and the alpha bytes stay as they are. Does nothing for an invalid label, a
// picture smaller than width x height x 4 bytes, or a label whose pictures are smaller than its size.
void CompositeTextLabel(const TextLabel& label, std::vector<uint8_t>& pixels, int32_t width, int32_t height);

// Pen advance in pixels of a code point sequence at a scale (font units to pixels), kerning of
// neighbouring pairs included; 0 for an empty sequence.
double MeasureTextAdvance(const stbtt_fontinfo& font, const std::vector<uint32_t>& codePoints, float scale);

// Outline mask of a coverage picture inside the inclusive region (x0, y0)-(x1, y1), cut to the
// picture: each pixel gets the larger of its coverage and a ramp that is 255 up to radius - 0.5
// pixels from the nearest pixel of coverage 128 or more and falls to 0 at radius + 0.5. The mask is
// width x height bytes, 0 outside the region.
void OutlineFromCoverage(const std::vector<uint8_t>& coverage, int32_t width, int32_t height, double radius, int32_t x0,
                         int32_t y0, int32_t x1, int32_t y1, std::vector<uint8_t>& mask);

// Squared-distance transform of one row of n samples f (infinite samples are "far") into d: the
// lower envelope of parabolas (Felzenszwalb and Huttenlocher). v holds n ints and z n + 1 floats of
// work space. Every d is infinite when no sample is finite.
void DistanceTransform1D(const float* f, float* d, int32_t n, int32_t* v, float* z);

}  // namespace vellum_core
