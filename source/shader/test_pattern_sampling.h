// The Test Pattern card as plain functions: the pattern record, the render state that a shader
// prepares once per render (text masks and pictures shared with the caches), the colour of one
// card point, its supersampled form, and the two sRGB tables. Host-free: any thread, no locks
// except the tables' one-time initialisation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/text_label.h"

namespace cinema {

// A colour as three doubles (red, green, blue), used as the host's colour parameters hold them.
struct PatternColour {
  double r = 0, g = 0, b = 0;
};

// The card's geometry and colours in pattern pixels (W x H, y downwards).
struct TestPatternParams {
  double width = 1920;
  double height = 1080;
  double lineWidth = 1;
  double gridSpacing = 100;
  int32_t ringStep = 1;
  double markSize = 60;
  double outlineWidth = 1;
  bool showBorder = true;
  bool showCentreCross = true;
  bool showCentreMarks = true;
  bool showGrid = true;
  bool showGridTicks = true;
  bool showDiagonals = true;
  bool showCornerArrows = true;
  bool showCircles = true;
  PatternColour backgroundColour{0.25, 0.25, 0.25};
  PatternColour borderColour{1, 0, 1};
  PatternColour crossColour{1, 0, 1};
  PatternColour gridColour{1, 1, 1};
  PatternColour markFillColour{0, 0, 1};
  PatternColour markOutlineColour{1, 1, 1};
  PatternColour tickFillColour{1, 0, 1};
  PatternColour diagonalColour{0, 0, 1};
  std::array<PatternColour, 3> ringColours{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

// A rasterised text: the label's coverage masks and the box of its covered pixels ((0, 0, -1, -1)
// when nothing is covered). Immutable once published to the mask cache.
struct TextMask {
  vellum_core::TextLabel label;
  int32_t minX = 0, minY = 0, maxX = -1, maxY = -1;
};

// A decoded, reduced picture: RGBA bytes with red, green and blue premultiplied by alpha; 0 x 0 for
// a file that did not decode. Immutable once published to the picture cache.
struct TestPatternPicture {
  int32_t pictureWidth = 0, pictureHeight = 0;
  std::vector<uint8_t> pixels;
};

struct TestPatternTextElement {
  bool active = false;
  int32_t originX = 0, originY = 0;
  int32_t maskWidth = 0, maskHeight = 0;
  std::shared_ptr<const TextMask> mask;
  PatternColour fillColour{1, 1, 1};
  PatternColour outlineColour{0, 0, 0};
  double fillOpacity = 1;
  double outlineOpacity = 1;
};

struct TestPatternPictureLayer {
  bool active = false;
  double x = 0, y = 0;
  double layerWidth = 0, layerHeight = 0;
  std::shared_ptr<const TestPatternPicture> picture;
  double opacity = 1;
};

inline constexpr int kTextElementCount = 8;
inline constexpr int kPictureLayerCount = 3;
// Slot of the first info line: the pictures are composited just before it.
inline constexpr int kFirstInfoSlot = 5;

// Everything a render reads per sample; rebuilt by the shader once per render or bake.
struct TestPatternRenderState {
  TestPatternParams params;
  bool greyscale = false;
  bool invert = false;
  bool linearWorkflow = false;
  std::array<TestPatternTextElement, kTextElementCount> textElements;
  std::array<TestPatternPictureLayer, kPictureLayerCount> pictureLayers;
};

// The base card (background, grid, circles, diagonals, cross, arrowheads) at pattern point (x, y)
// with filter width w.
PatternColour EvaluateBasePattern(const TestPatternParams& p, double x, double y, double w);

// The whole card at (x, y): the base pattern of `p`, the state's texts and pictures, the border of
// `p`, then greyscale and invert.
PatternColour SampleTestPattern(const TestPatternRenderState& state, const TestPatternParams& p, double x, double y,
                                double w);

// The state's picture layers blended over `c` at (x, y).
void CompositePictures(const TestPatternRenderState& state, PatternColour& c, double x, double y);

// The card with the state's own params spread over a footprint of F pattern pixels: one sample
// for F <= 8, else up to 4 x 4 taps averaged.
PatternColour SampleSupersampled(const TestPatternRenderState& state, double x, double y, double footprint);

// Bilinear coverage 0..1 of a byte mask at (x, y), pixel centres at whole numbers + 0.5; 0 outside.
double SampleMaskBilinear(const uint8_t* bytes, int32_t width, int32_t height, double x, double y);

// Distance from (x, y) to the nearest edge of the triangle; negative inside or on it.
double TriangleSignedDistance(double x0, double y0, double x1, double y1, double x2, double y2, double x, double y);

// The two process-wide sRGB tables, built once on first use (thread-safe).
// Entry i is the linear value of the sRGB code i / 1023.
const std::array<double, 1024>& SrgbToLinearTable();
// Entry i is the 8-bit sRGB code of the linear value i / 4095.
const std::array<uint8_t, 4096>& LinearToSrgbTable();
// Table lookups; a value below 0 or not a number reads entry 0, above 1 the last entry.
double SrgbToLinearLookup(double value);
uint8_t LinearToSrgbByte(double value);

}  // namespace cinema
