// The painted chassis: a grey line drawing of a projector casing (outlines, panels, vents, lens bezel
// and rings, screws, seams, connector panel, feet, rails, label plate with the optional engine word)
// on the procedural body's UV atlas.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "models/body_atlas.h"

namespace vellum_core {

// One byte per pixel, rows from the top, 0 black and 255 white. Empty: 0 x 0 without bytes.
struct GreyPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// Pixel rectangle, far side exclusive.
struct PixelRect {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
};

// Where the painter draws: the atlas in centimetres, the picture size, the scales and, per island
// (in BodyFace order), the clip rectangle outside which that island's shapes never paint.
struct ChassisLayout {
  BodyAtlas atlas;
  int32_t width = 0;
  int32_t height = 0;
  double pixelsPerCm = 0;  // k = min(40, size / max(atlas width, atlas height))
  double scaleX = 0;       // picture width / atlas width
  double scaleY = 0;       // picture height / atlas height
  double scale = 0;        // min(scaleX, scaleY), the drawing scale
  double strokeFactor = 1;  // max(1, largest picture side / 2048)
  std::array<PixelRect, kBodyFaceCount> clips;
};

// The layout for a body of W x H x D metres at `size` pixels (the largest side wanted). False when a
// size is not a positive finite number or `size` is below 16.
bool ComputeChassisLayout(double width, double height, double depth, int32_t size, ChassisLayout& layout);

// Paints the chassis of a W x H x D metre body whose lens (diameter in metres, 0 or not finite for
// none) sits at (mountX, mountY) metres from the front face's centre (not clamped here). With
// `brand` the engine word is written on the top's label plate. Returns the empty picture when the
// layout is refused (see ComputeChassisLayout). Pure: any number of threads may paint at once.
GreyPicture PaintProceduralBodyTexture(double width, double height, double depth, double mountX, double mountY,
                                       double lensDiameter, int32_t size, bool brand);

}  // namespace vellum_core
