// Screen-space rectangles, panel background, border and grip, dashed lines and rectangles, and the
// back-to-front order of the beam faces.

#include "viewport/hud_drawing.h"

#include <algorithm>
#include <cmath>

#include "cinema/draw.h"
#include "core/projector_prefs.h"

namespace cinema {

// Draws the simple shapes of the viewport overlay through the view's line, polygon, matrix, pen
// and transparency calls, keeping nothing between calls. Both dashed image rectangles reduce their
// input to a centre, half sizes, a depth and a dash length; DrawDashedRect passes the four edges
// to DrawDashedLine, which takes the dash starts from MakeDashPattern. The panel and grip helpers
// switch the view to screen coordinates and leave it there, while FillScreenRect and the line
// helpers work in whatever matrix the caller has set.
void DrawScaleCrossLine(BaseDraw* view, Bool horizontal, Float along, Float from, Float to) {
  if (!view) return;
  if (horizontal)
    view->DrawLine(Vector(along, from, 0), Vector(along, to, 0), 0);
  else
    view->DrawLine(Vector(from, along, 0), Vector(to, along, 0), 0);
}

void FillScreenRect(BaseDraw* view, Float x0, Float y0, Float x1, Float y1, const Vector& colour) {
  if (!view) return;
  const Vector colours[3] = {colour, colour, colour};
  const Vector first[3] = {Vector(x0, y0, 0), Vector(x1, y0, 0), Vector(x1, y1, 0)};
  const Vector second[3] = {Vector(x0, y0, 0), Vector(x1, y1, 0), Vector(x0, y1, 0)};
  view->DrawPolygon(first, colours, false);
  view->DrawPolygon(second, colours, false);
}

Int32 HudPanelTransparency(Float opacity) {
  // An opacity of 0.8 gives 0.2 x 255 + 0.5 = 51.5, cut to 51 and returned as -51; an opacity of 1
  // gives 0 and is raised to 5.
  return -std::max<Int32>(5, static_cast<Int32>((1 - opacity) * 255 + 0.5));
}

void DrawHudPanelBackground(BaseDraw* view, Float x0, Float y0, Float x1, Float y1) {
  const Float opacity = GetPrefHudPanelOpacity();
  if (!view || !(opacity > 0)) return;
  view->SetMatrix_Screen();
  view->SetTransparency(HudPanelTransparency(opacity));
  FillScreenRect(view, x0, y0, x1, y1, kHudPanelBackground);
  view->SetTransparency(0);
}

void DrawHudPanelBorder(BaseDraw* view, Float left, Float top, Float right, Float bottom) {
  if (!view) return;
  view->SetMatrix_Screen();
  view->SetPen(Vector(0.45, 0.45, 0.48));
  const Vector topLeft(left, top, 0), topRight(right, top, 0), bottomRight(right, bottom, 0), bottomLeft(left, bottom, 0);
  view->DrawLine(topLeft, topRight, 0);
  view->DrawLine(topRight, bottomRight, 0);
  view->DrawLine(bottomRight, bottomLeft, 0);
  view->DrawLine(bottomLeft, topLeft, 0);
}

void DrawResizeGrip(BaseDraw* view, Float x, Float y) {
  if (!view) return;
  view->SetMatrix_Screen();
  view->SetPen(Vector(0.45, 0.45, 0.5));
  for (Float k : {3.0, 6.0, 9.0}) view->DrawLine(Vector(x - k, y - 1, 0), Vector(x - 1, y - k, 0), 0);
}

DashPattern MakeDashPattern(Float length, Float dash) {
  DashPattern pattern;
  if (!(length >= 1e-4)) return pattern;
  // Aims at a gap of about 0.8 dash, then stretches the gaps so that the last dash ends on the
  // line's end. Length 100 with dash 20 gives trunc(2.78 + 0.5) = 3 dashes, gaps of (100 - 60) / 2
  // = 20 and starts at 0, 40 and 80.
  Float count = std::trunc(length / (1.8 * dash) + 0.5);
  // Capped while still a Float, before the count sizes the reserve and the loop.
  if (count > kMaxDashesPerLine) {
    count = kMaxDashesPerLine;
    dash = length / (1.8 * count);
  }
  const Float gap = count > 1 ? (length - count * dash) / (count - 1) : 0;
  pattern.dash = dash;
  if (count > 1 && gap > 0) {
    pattern.starts.reserve(static_cast<size_t>(count));
    for (Float j = 0; j < count; ++j) pattern.starts.push_back(j * (dash + gap));
  } else {
    pattern.solid = true;
  }
  return pattern;
}

void DrawDashedLine(BaseDraw* view, const Vector& p1, const Vector& p2, Float dash) {
  if (!view) return;
  const Vector delta = p2 - p1;
  const Float length = delta.GetLength();
  const DashPattern pattern = MakeDashPattern(length, dash);
  if (pattern.solid) {
    view->DrawLine(p1, p2, 0);
    return;
  }
  // A line too short for a pattern has no starts, so the loop then draws nothing with this
  // direction.
  const Vector unit = delta / length;
  for (Float start : pattern.starts) view->DrawLine(p1 + unit * start, p1 + unit * (start + pattern.dash), 0);
}

namespace {

void DrawDashedRect(BaseDraw* view, Float cx, Float cy, Float hw, Float hh, Float z, Float dash) {
  const Vector topLeft(cx - hw, cy + hh, z), topRight(cx + hw, cy + hh, z);
  const Vector bottomRight(cx + hw, cy - hh, z), bottomLeft(cx - hw, cy - hh, z);
  DrawDashedLine(view, topLeft, topRight, dash);
  DrawDashedLine(view, topRight, bottomRight, dash);
  DrawDashedLine(view, bottomRight, bottomLeft, dash);
  DrawDashedLine(view, bottomLeft, topLeft, dash);
}

}  // namespace

void DrawDashedImageRectAtDepth(BaseDraw* view, Float z, Float cx, Float cy, Float hw, Float hh) {
  DrawDashedRect(view, cx, cy, hw, hh, -z, std::max(1.0, 0.2 * 2 * hw));
}

void DrawDashedImageRectAtRatio(BaseDraw* view, Float ratio, Float distance, Float shiftX, Float shiftY, Float aspect) {
  // Ratio 2 at distance 6 makes an image 3 wide; its dash would be 0.6 and is raised to 1.
  const Float w = distance / std::max(ratio, 0.001);
  DrawDashedRect(view, -shiftX * w, shiftY * w, w / 2, w * aspect / 2, -distance, std::max(1.0, 0.2 * w));
}

void SortBeamFacesBackToFront(std::vector<BeamFace>& faces) {
  // Translucent faces blend over what is already drawn, so the farthest goes first. The comparison
  // must stay strict, as std::sort requires.
  std::sort(faces.begin(), faces.end(), [](const BeamFace& a, const BeamFace& b) { return a.distance > b.distance; });
}

}  // namespace cinema
