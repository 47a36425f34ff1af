// The viewport throw-ratio scale: a logarithmic ruler of throw ratios with one bar per candidate lens,
// a marker at the current ratio, tick labels and the caption "TR". Laid out from the lens candidates,
// the view frame and the scale preferences (1020-1024); drawn in screen pixels (y down). The layout
// is a plain record the projector keeps and its input code reads between draws.
#pragma once

#include <string>
#include <vector>

#include "cinema/cinema.h"
#include "optics/lens_candidates.h"
#include "viewport/hud_layout.h"

namespace cinema {

class BaseDraw;

// ThrowRatioScaleBar and ThrowRatioScaleLayout (the record the projector keeps and its input reads)
// are declared with the other heads-up layouts in hud_layout.h.

// The caption written beside the axis.
inline constexpr const char* kThrowRatioScaleCaption = "TR";

// The tick values between rangeMin x 0.999 and rangeMax x 1.001: m x 10^k for m in 1, 2, 3, 5, 7,
// ascending. Empty unless 0 < rangeMin <= rangeMax (both finite).
std::vector<Float> ThrowRatioScaleTicks(Float rangeMin, Float rangeMax);

// The label of a tick: "%.2f" below 10, "%.1f" below 100, "%.0f" otherwise, in the C locale and
// whole: a huge value keeps every digit (at most 309), never cut to another number.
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
