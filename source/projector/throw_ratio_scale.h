// The viewport throw-ratio scale: a logarithmic ruler of throw ratios with one bar per candidate lens,
// a marker at the current ratio, tick labels and the caption "TR". Laid out from the lens candidates,
// the view frame and the scale preferences (1020-1024); drawn in screen pixels (y down). The layout
// is a plain record the projector keeps and its input code reads between draws.
#pragma once

#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "optics/lens_candidates.h"

namespace cinema {

class BaseDraw;

// One lens row of the scale: the candidate's lens and unclamped range, and its bar in pixels.
struct ThrowRatioScaleBar {
  Int32 lensId = 0;
  Float throwRatioMin = 0;
  Float throwRatioMax = 0;
  Float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The scale's layout, rebuilt on every draw that shows it. `visible` is set only when the layout is
// complete; input reacts only then.
struct ThrowRatioScaleLayout {
  Bool visible = false;
  Bool horizontal = false;
  Bool editable = true;
  Float panelX0 = 0, panelY0 = 0, panelX1 = 0, panelY1 = 0;
  Float axisX0 = 0, axisY0 = 0, axisX1 = 0, axisY1 = 0;
  Float gripX0 = 0, gripY0 = 0, gripX1 = 0, gripY1 = 0;
  Float rangeMin = 0, rangeMax = 0;
  Float barThickness = 4;
  Float barSpacing = 2;
  Float textHeight = 13;
  Float marker = 0;
  Float labelLine = 0;
  Float captionX = 0, captionY = 0;
  std::vector<ThrowRatioScaleBar> bars;
  std::vector<Float> ticks;
  std::vector<String> tickLabels;
  std::vector<Float> tickLabelWidths;
};

// The caption written beside the axis.
inline constexpr const char* kThrowRatioScaleCaption = "TR";

// The tick values between rangeMin x 0.999 and rangeMax x 1.001: m x 10^k for m in 1, 2, 3, 5, 7,
// ascending. Empty unless 0 < rangeMin <= rangeMax (both finite).
std::vector<Float> ThrowRatioScaleTicks(Float rangeMin, Float rangeMax);

// The label of a tick: "%.2f" below 10, "%.1f" below 100, "%.0f" otherwise. The text is formatted
// into a 32-byte buffer and cut there, so a huge value never writes past it.
std::string FormatThrowRatioTick(Float value);

// Rebuilds `layout` from the candidates (CollectLensCandidates order), the current throw ratio, the
// editable flag, the view frame and an explicit range (used when 0 < explicitMin < explicitMax).
// Reads the scale preferences; measures texts on a 1 x 1 clip map (7 px per character and a height
// of 13 without one). Leaves `visible` clear when fewer than two candidates, no positive range, a
// frame under 120 x 120 px or no bar. Caller's thread; no host state is changed.
void LayoutThrowRatioScale(const std::vector<vellum_core::LensThrowRange>& candidates, Float currentRatio,
                           Bool editable, Int32 left, Int32 top, Int32 right, Int32 bottom, Float explicitMin,
                           Float explicitMax, ThrowRatioScaleLayout& layout);

// The axis coordinate (pixels) of a throw ratio on the log axis; not clamped to the axis. Small
// ratios lie left (horizontal) or at the bottom (vertical).
Float ThrowRatioScaleCoordinate(const ThrowRatioScaleLayout& layout, Float ratio);

// Draws a visible layout in screen coordinates: background, grid and ticks, labels, caption, bars
// (the current lens at full colour, others at 0.45), marker and resize grip. Nothing for a null view
// or a layout that is not visible.
void DrawThrowRatioScale(BaseDraw* view, const ThrowRatioScaleLayout& layout, Int32 currentLensId);

}  // namespace cinema
