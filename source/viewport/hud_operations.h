// The heads-up panel and body-drag operations the scene hook calls: shift-map picking and drag gain,
// panel hit test and rectangle, picking the selected projector under the pointer, and the body drag
// that runs through the projector's handle moves. Main thread (viewport input).
#pragma once

#include "cinema/cinema.h"
#include "core/projector_prefs.h"
#include "viewport/hud_layout.h"

namespace cinema {

class BaseDraw;

// The lens shift (image widths) under a view pixel on the projector's shift map; false when the map
// is not laid out or its scale is below 1e-9.
Bool HudPixelToShift(BaseObject* object, BaseDraw* view, Float x, Float y, Float& sx, Float& sy);
// How strongly a drag on the shift map moves the shift: 1 while the reachable travel spans 10 px
// or more on screen, else (travel / 10)² but at least 0.02.
Float ShiftDragGain(BaseObject* object, BaseDraw* view);
// The first heads-up projector whose shift map lies under the pixel (a hover detection: changes
// nothing); null when none.
BaseObject* PickShiftMapGenerator(BaseDocument* document, BaseDraw* view, Float x, Float y);
// 2 within 6 px of the first tile's resize grip, 1 on any tile (map square and caption band), else 0.
Int32 HitTestHudPanel(BaseDocument* document, BaseDraw* view, Float x, Float y);
// The one-tile panel layout at a placement, without its valid flag (the panel drag's layout).
HudPanelLayout GetHudPanelRect(BaseDraw* view, const PanelPlacement& placement);
// The single selected object when it is a projector whose body lies under the pixel or whose origin
// projects within 150 px of it; null otherwise (also with two or more selected objects).
BaseObject* PickProjectorAt(BaseDocument* document, BaseDraw* view, Float x, Float y);
// Prepares a body drag at the pointer: handle 0 active (or the anchored axis centre kept), the
// duplicate flag, the axis constraint under the pointer. False without a projector.
Bool BeginBodyDrag(BaseObject* object, Bool duplicate, BaseDraw* view, Float x, Float y);
// One body-drag step through the projector's handle move; its result (false without a projector).
Bool DragBody(BaseObject* object, BaseDraw* view, Float x, Float y, Bool shift);

}  // namespace cinema
