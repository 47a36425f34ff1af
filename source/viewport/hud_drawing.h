// Small drawing helpers of the projector's viewport overlay: screen-space rectangles, the translucent
// panel background, border and resize grip of the heads-up panels, dashed lines and the dashed image
// rectangles of the throw range, and the back-to-front order of the beam faces. They draw through the
// view's current matrix and pen as each says; all run on the thread that draws.
#pragma once

#include <vector>

#include "cinema/cinema.h"

namespace cinema {

class BaseDraw;

// Colour of the heads-up panel background (drawn translucent).
inline constexpr Vector kHudPanelBackground{0.05, 0.05, 0.07};

// A screen line across the scale's axis: horizontal layout from (along, from) to (along, to),
// vertical from (from, along) to (to, along). Current matrix and pen.
void DrawScaleCrossLine(BaseDraw* view, Bool horizontal, Float along, Float from, Float to);

// The rectangle as two triangles (x0,y0)(x1,y0)(x1,y1) and (x0,y0)(x1,y1)(x0,y1), every vertex in
// `colour`. Current matrix.
void FillScreenRect(BaseDraw* view, Float x0, Float y0, Float x1, Float y1, const Vector& colour);

// The transparency value of the panel background for an opacity: -max(5, trunc((1 - opacity) x 255
// + 0.5)), so full opacity still leaves 5.
Int32 HudPanelTransparency(Float opacity);

// The translucent panel background over the rectangle, in screen coordinates, at the opacity of
// preference 1012; nothing without a view or when that opacity is not above 0. Leaves the
// transparency at 0.
void DrawHudPanelBackground(BaseDraw* view, Float x0, Float y0, Float x1, Float y1);

// The outer border of a heads-up panel, edges top, right, bottom, left, pen (0.45, 0.45, 0.48), in
// screen coordinates.
void DrawHudPanelBorder(BaseDraw* view, Float left, Float top, Float right, Float bottom);

// The resize grip at the panel's bottom-right corner (x, y): lines from (x - k, y - 1) to (x - 1,
// y - k) for k = 3, 6, 9, pen (0.45, 0.45, 0.5), in screen coordinates.
void DrawResizeGrip(BaseDraw* view, Float x, Float y);

// The most dashes one line is drawn with. A dash and its gap show only when they span a few pixels,
// so a line across even the widest view shows no more than about a thousand; the throw range of a
// real projector has two or three per edge, while a file's extreme pixel counts asked for millions.
inline constexpr Int32 kMaxDashesPerLine = 1024;

// The dash pattern of a line of length `length`: the start distance of each dash along the line,
// each `dash` long. Empty when the line is drawn solid (fewer than two dashes fit with a gap);
// `solid` tells a solid line apart from nothing (a line shorter than 1e-4). A line that would take
// more than kMaxDashesPerLine dashes gets that many, lengthened in the same proportion to the line.
struct DashPattern {
  Bool solid = false;
  Float dash = 0;
  std::vector<Float> starts;
};
DashPattern MakeDashPattern(Float length, Float dash);

// A dashed 3D line in the current matrix and pen (see MakeDashPattern).
void DrawDashedLine(BaseDraw* view, const Vector& p1, const Vector& p2, Float dash);

// The dashed image rectangle at depth -z with centre (cx, cy) and half sizes (hw, hh); dash =
// max(1, 0.2 x 2 hw). Edges top, right, bottom, left in the current matrix (the projector's frame).
void DrawDashedImageRectAtDepth(BaseDraw* view, Float z, Float cx, Float cy, Float hw, Float hh);

// The dashed image rectangle a throw ratio makes at the throw distance: w = distance /
// max(ratio, 0.001), centre (-shiftX w, shiftY w), half sizes w / 2 and w aspect / 2, depth
// -distance, dash max(1, 0.2 w). Shifts in image widths.
void DrawDashedImageRectAtRatio(BaseDraw* view, Float ratio, Float distance, Float shiftX, Float shiftY, Float aspect);

// One translucent side of a frustum: apex, two image corners and the centroid's distance from the
// view camera.
struct BeamFace {
  Vector origin;
  Vector cornerA;  // corner k
  Vector cornerB;  // corner k + 1 (mod 4)
  Float distance = 0;
};
// Sorts the faces farthest first (equal distances in no particular order).
void SortBeamFacesBackToFront(std::vector<BeamFace>& faces);

}  // namespace cinema
