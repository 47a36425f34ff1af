// Viewport input of the "Projector Interaction" scene hook: lens-shift drags and resets on a
// projector's heads-up shift map, body drags with the Move tool, and moving or resizing the
// heads-up panel and the luma map legend with Ctrl; the cursor over them. Relies on the heads-up
// and body-drag operations (hud_operations.h), the projector's access helpers and the legend's
// layout. Main thread: everything runs inside the host's event handling and its drag loops.
#pragma once

#include "cinema/cinema.h"
#include "core/projector_prefs.h"

namespace cinema {

class ProjectorInteractionHook;

inline constexpr Int32 kMoveCursor = 13;
inline constexpr Int32 kSizeCursor = 18;
// A second plain click on the same shift map sooner than this resets the shift (ms).
inline constexpr Float64 kShiftResetIntervalMs = 400.0;

// The layout a panel drag works with: valid flag, the range of the panel's top-left corner
// (bounds), the corner for the placement asked for, and the panel's size, in pixels.
struct PanelLayoutRecord {
  Bool valid = false;
  PanelDragBounds bounds;
  Float x = 0, y = 0;
  Float width = 0, height = 0;
};

using PanelPlacementGetter = PanelPlacement (*)();
using PanelPlacementSetter = void (*)(const PanelPlacement&);
using PanelLayoutCallback = PanelLayoutRecord (*)(BaseDraw* view, const PanelPlacement& placement);

// The layout callbacks of the two panels: the heads-up panel's one-tile layout (valid when it was
// placed) and the luma map legend's layout.
PanelLayoutRecord HudPanelDragLayout(BaseDraw* view, const PanelPlacement& placement);
PanelLayoutRecord LumaLegendDragLayout(BaseDraw* view, const PanelPlacement& placement);

// The hook's mouse input: Ctrl panels (legend first), shift map, Move-tool body drag. True when the
// hook used the press; false lets the host pass it on (also without document, view or window, and
// for a pointer that is not a finite pixel position).
Bool ProjectorMouseInput(ProjectorInteractionHook& hook, BaseDocument* document, BaseDraw* view, EditorWindow* window,
                         const BaseContainer& message);
// The hook's cursor: 18 on a panel's resize grip and 13 on a panel while Ctrl is held (only when
// the keyboard query works), 13 over a shift map. True when it set RESULT_CURSOR in `result`.
Bool ProjectorCursorInfo(ProjectorInteractionHook& hook, BaseDocument* document, BaseDraw* view, Float x, Float y,
                         BaseContainer& result);

// Drags the projector's lens shift on its map: start + gain x (current - start) per step, with the
// projector's full update paced (at most every step while one takes 100 ms or less, else once
// max(4 x its duration, 400 ms) passed since the last one began) and one final full update. One
// undo step of kind 40; Escape or no movement reverts the drag: by undoing that step when the host
// kept it, else by writing back the projector's data as it was at the start. `moved` is set only
// for a drag that changed the shift. False (nothing done) when the start pointer does not map onto
// the shift map or the shift cannot be read.
Bool ShiftMapDragLoop(BaseDocument* document, BaseDraw* view, EditorWindow* window, const BaseContainer& message,
                      BaseObject* projector, Bool& moved);
// Moves the projector's body with the pointer (Shift read at each step), then sends it message 32.
// Escape or no movement reverts the drag as above (data and matrix written back when the host
// refused the step); a Ctrl-click without movement deselects the projector in one undo step of
// kind 48. False when the drag cannot start (BeginBodyDrag refusing).
Bool BodyDragLoop(BaseDocument* document, BaseDraw* view, EditorWindow* window, const BaseContainer& message,
                  BaseObject* projector, Bool ctrl);
// Moves the panel (or, with `resize`, scales it in 0.25..4 keeping its corner), writing the
// placement at each step; Escape restores the start placement; RefreshAfterPrefsChange once when
// anything moved. False when the panel's layout is not valid or has no size.
Bool PanelDragLoop(BaseDraw* view, EditorWindow* window, const BaseContainer& message, Bool resize,
                   PanelPlacementGetter getter, PanelPlacementSetter setter, PanelLayoutCallback layout);

}  // namespace cinema
