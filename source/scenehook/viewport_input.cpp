// Viewport input on projectors and panels: the scene hook's press dispatch and cursor, and the
// three drag loops it runs (shift map, body, panel). Relies on the heads-up operations, the
// projector's lens-shift access, the preferences' panel placements and the legend's hit test.
#include "scenehook/viewport_input.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "viewport/hud_operations.h"
#include "projector/projector_access.h"
#include "scenehook/projector_scenehook.h"
#include "scene/active_view_redraw.h"
#include "tools/luma_map_overlay.h"

namespace cinema {

namespace {

constexpr Int32 kDragFlags = MOUSEDRAGFLAGS_DONTHIDEMOUSE | MOUSEDRAGFLAGS_NOMOVE;
constexpr Int32 kResetQualifierBit = 1 << 15;
constexpr Float64 kFastUpdateMs = 100.0;
constexpr Float64 kSlowUpdateMinimumMs = 400.0;
constexpr Float kSmallestPanelScale = 0.25;
constexpr Float kLargestPanelScale = 4.0;

// A pointer coordinate as a pixel, truncated toward zero; false for a value that is not finite or
// lies outside the Int32 range, which the input ignores.
Bool PixelOf(Float value, Int32& pixel) {
  // The bounds are those of the truncated result: -2147483648.5 still truncates to the smallest
  // Int32 and passes, while 2147483648.0 has no Int32 value. The test must come before the cast,
  // which is undefined for a value out of range.
  if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) return false;
  pixel = static_cast<Int32>(value);
  return true;
}

// The drag loops add each delta to a running position, so a single NaN let through would spoil
// every later step of that drag.
Bool FiniteMove(Float dx, Float dy) { return std::isfinite(dx) && std::isfinite(dy); }

// The qualifier keys held now; false when the host cannot tell.
Bool QueryQualifiers(Int32& qualifiers) {
  // On failure `qualifiers` keeps the caller's value; both callers then act as if no key were
  // held.
  BaseContainer state;
  if (!GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, state)) return false;
  qualifiers = state.GetInt32(BFM_INPUT_QUALIFIER);
  return true;
}

// What a cancelled drag writes back when the host did not keep its undo step: the projector's data
// and, for body drags, its local matrix, as they were when the drag began.
class DragStartState {
 public:
  // Copies the data and matrix by value, so it has to be constructed before the drag changes the
  // projector. The projector pointer is only borrowed and must outlive the drag.
  DragStartState(BaseObject* projector, Bool withMatrix) : projector_(projector), withMatrix_(withMatrix) {
    if (const BaseContainer* data = projector->GetDataInstance()) data_ = *data;
    matrix_ = projector->GetMl();
  }
  void WriteBack() const {
    if (BaseContainer* data = projector_->GetDataInstance()) *data = data_;
    if (withMatrix_) projector_->SetMl(matrix_);
    projector_->SetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_MATRIX);
  }

 private:
  BaseObject* projector_;
  Bool withMatrix_;
  BaseContainer data_;
  Matrix matrix_;
};

// One undo step of kind 40 around a drag; Revert undoes only a step the host actually kept, and
// otherwise writes the start state back, so that a refused step never undoes the user's previous
// edit.
class DragUndoStep {
 public:
  // The start state is copied in the initialiser list, before the undo step opens. The loops
  // change the projector only after this constructor, so the step records it unchanged.
  DragUndoStep(BaseDocument* document, BaseObject* projector, Bool withMatrix)
      : document_(document), start_(projector, withMatrix) {
    document_->StartUndo();
    added_ = document_->AddUndo(UNDOTYPE_CHANGE, projector);
  }
  // EndUndo stands first in the condition so that the step opened by the constructor is closed
  // even when AddUndo failed.
  void Close() { recorded_ = document_->EndUndo() && added_; }
  // Call Close first: `recorded_` is false until then, and the start state would be written back
  // although the host kept a step. A failing DoUndo also ends in the write-back.
  void Revert() {
    if (recorded_ && document_->DoUndo()) return;
    start_.WriteBack();
  }

 private:
  BaseDocument* document_;
  DragStartState start_;
  Bool added_ = false;
  Bool recorded_ = false;
};

// A message without a value counts as a press because the default is 1; an explicit 0 is rejected.
Bool LeftPress(const BaseContainer& message) {
  return message.GetInt32(BFM_INPUT_CHANNEL) == BFM_INPUT_MOUSELEFT && message.GetInt32(BFM_INPUT_VALUE, 1) != 0;
}

// Handles a press as a reset on a double click, on the reset qualifier bit, or on a second click
// on the same map in time. With the first click remembered at 1000 ms, a press at 1399 resets and
// one at 1400 starts an ordinary drag.
Bool ShiftMapReset(ProjectorInteractionHook& hook, BaseDocument* document, BaseObject* projector,
                   const BaseContainer& message) {
  const Bool sameMap = hook.lastShiftClick && hook.lastShiftClick->GetLink(document) == projector;
  const Bool reset = message.GetBool(BFM_INPUT_DOUBLECLICK) ||
                     (message.GetInt32(BFM_INPUT_QUALIFIER) & kResetQualifierBit) != 0 ||
                     (sameMap && GeGetMilliSeconds() - hook.lastShiftClickTime < kShiftResetIntervalMs);
  if (!reset) return false;
  // Forgetting the click keeps a third quick press from counting as the second click of another
  // pair.
  hook.ForgetShiftClick();
  document->StartUndo();
  document->AddUndo(UNDOTYPE_CHANGE, projector);
  ResetLensShift(projector);
  document->EndUndo();
  EventAdd();
  return true;
}

}  // namespace

// Copies the panel's own layout into the common record, so that PanelDragLoop can drag either
// panel without knowing which one it has.
PanelLayoutRecord HudPanelDragLayout(BaseDraw* view, const PanelPlacement& placement) {
  const HudPanelLayout layout = GetHudPanelRect(view, placement);
  PanelLayoutRecord record;
  record.valid = layout.placed;
  record.bounds.left = layout.minX;
  record.bounds.right = layout.maxX;
  record.bounds.top = layout.minY;
  record.bounds.bottom = layout.maxY;
  record.x = layout.x;
  record.y = layout.y;
  record.width = layout.nominalWidth;
  record.height = layout.nominalHeight;
  return record;
}

PanelLayoutRecord LumaLegendDragLayout(BaseDraw* view, const PanelPlacement& placement) {
  const LumaLegendLayout layout = LayoutLumaLegend(view, placement);
  PanelLayoutRecord record;
  record.valid = layout.valid;
  record.bounds = layout.DragBounds();
  record.x = layout.x;
  record.y = layout.y;
  record.width = layout.width;
  record.height = layout.height;
  return record;
}

Bool ProjectorMouseInput(ProjectorInteractionHook& hook, BaseDocument* document, BaseDraw* view, EditorWindow* window,
                         const BaseContainer& message) {
  if (!document || !view || !window || !LeftPress(message)) return false;
  Int32 x = 0, y = 0;
  if (!PixelOf(message.GetFloat(BFM_INPUT_X), x) || !PixelOf(message.GetFloat(BFM_INPUT_Y), y)) return false;
  const Int32 qualifiers = message.GetInt32(BFM_INPUT_QUALIFIER);
  const Bool ctrl = (qualifiers & QCTRL) != 0;
  const Bool shift = (qualifiers & QSHIFT) != 0;

  if (ctrl) {
    // A hit of 2 is the resize grip, and any other nonzero hit moves the panel. The loop's result
    // is returned directly, so a refused panel drag does not go on to the body drag below.
    Int32 hit = hook.lumaMapOverlay.HitTestLegend(view, x, y);
    if (hit != 0)
      return PanelDragLoop(view, window, message, hit == 2, GetPrefLumaLegendPlacement, SetPrefLumaLegendPlacement,
                           LumaLegendDragLayout);
    hit = HitTestHudPanel(document, view, x, y);
    if (hit != 0)
      return PanelDragLoop(view, window, message, hit == 2, GetPrefHudPanelPlacement, SetPrefHudPanelPlacement,
                           HudPanelDragLayout);
  } else if (BaseObject* projector = PickShiftMapGenerator(document, view, x, y)) {
    // The reset test needs the remembered click, so it runs before ForgetShiftClick. That call
    // then makes sure a drag that moves leaves no click behind.
    if (ShiftMapReset(hook, document, projector, message)) return true;
    hook.ForgetShiftClick();
    Bool moved = false;
    if (ShiftMapDragLoop(document, view, window, message, projector, moved)) {
      // The time is taken after the loop has ended, so the reset interval runs from the end of
      // this click to the next press.
      if (!moved) hook.RememberShiftClick(projector, GeGetMilliSeconds());
      return true;
    }
  }

  // Reached by a Ctrl press that hit no panel, and by a press without Ctrl that no shift map used.
  // A press with neither Shift nor Ctrl is left to the host.
  if (document->GetAction() == ID_MODELING_MOVE && (shift || ctrl)) {
    BaseObject* projector = PickProjectorAt(document, view, x, y);
    if (projector && BodyDragLoop(document, view, window, message, projector, ctrl)) return true;
  }
  return false;
}

Bool ProjectorCursorInfo(ProjectorInteractionHook& hook, BaseDocument* document, BaseDraw* view, Float x, Float y,
                         BaseContainer& result) {
  if (!document || !view) return false;
  Int32 px = 0, py = 0;
  if (!PixelOf(x, px) || !PixelOf(y, py)) return false;
  Int32 qualifiers = 0;
  // This call receives no input message, so the keys are queried from the keyboard instead of read
  // from a press.
  if (QueryQualifiers(qualifiers) && (qualifiers & QCTRL)) {
    Int32 hit = hook.lumaMapOverlay.HitTestLegend(view, px, py);
    if (hit == 0) hit = HitTestHudPanel(document, view, px, py);
    if (hit != 0) {
      result.SetInt32(RESULT_CURSOR, hit == 2 ? kSizeCursor : kMoveCursor);
      return true;
    }
  }
  if (PickShiftMapGenerator(document, view, px, py)) {
    result.SetInt32(RESULT_CURSOR, kMoveCursor);
    return true;
  }
  return false;
}

Bool ShiftMapDragLoop(BaseDocument* document, BaseDraw* view, EditorWindow* window, const BaseContainer& message,
                      BaseObject* projector, Bool& moved) {
  moved = false;
  if (!window || !view || !document || !projector) return false;
  Int32 x0 = 0, y0 = 0;
  if (!PixelOf(message.GetFloat(BFM_INPUT_X), x0) || !PixelOf(message.GetFloat(BFM_INPUT_Y), y0)) return false;
  Float startX = 0, startY = 0, shiftX = 0, shiftY = 0;
  // Both reads come before the undo step is opened, so a refused drag leaves nothing to revert.
  if (!HudPixelToShift(projector, view, x0, y0, startX, startY) || !GetLensShift(projector, shiftX, shiftY))
    return false;

  DragUndoStep undo(document, projector, false);
  BeginShiftDrag(projector);
  const Float gain = ShiftDragGain(projector, view);

  window->MouseDragStart(BFM_INPUT_MOUSELEFT, x0, y0, kDragFlags);
  // With a duration of 0 the first step is always a full update, which gives the pacing its first
  // measurement.
  Float64 lastDuration = 0, lastStart = 0;
  Float px = x0, py = y0;
  Bool drawn = false;
  Float dx = 0, dy = 0;
  while (window->MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT_CONTINUE) {
    if (!FiniteMove(dx, dy) || (dx == 0 && dy == 0)) continue;
    // The host's deltas are subtracted to get the pointer: from 100, a dx of -5 gives 105.
    px -= dx;
    py -= dy;
    Float currentX = 0, currentY = 0;
    // The start pixel is mapped again at each step, so both points are read through the map as it
    // stands now. A skipped step loses no movement, because px and py have already taken it in.
    if (!HudPixelToShift(projector, view, px, py, currentX, currentY) ||
        !HudPixelToShift(projector, view, x0, y0, startX, startY))
      continue;
    // If the last full update took 150 ms, the next waits until 600 ms after that one began; after
    // one of 80 ms, every step is full. Steps in between still set the shift, but with `full`
    // false.
    const Float64 t = GeGetMilliSeconds();
    const Bool full =
        lastDuration <= kFastUpdateMs || t - lastStart >= std::max(4 * lastDuration, kSlowUpdateMinimumMs);
    // The shift is computed from its value at the start plus the whole offset, not from the
    // previous step, so clamping at a limit does not build up an error when the pointer comes
    // back.
    SetLensShiftClamped(projector, shiftX + gain * (currentX - startX), shiftY + gain * (currentY - startY), full);
    DrawViews(kInteractiveRedrawFlags);
    drawn = true;
    // Only full updates are timed, redraw included; a quick partial step would otherwise make the
    // next full one look cheap.
    if (full) {
      lastDuration = GeGetMilliSeconds() - t;
      lastStart = t;
    }
  }
  const Bool escaped = window->MouseDragEnd() == MOUSEDRAGRESULT_ESCAPE;
  undo.Close();
  if (drawn && !escaped) {
    Float finalX = 0, finalY = 0;
    // The last step may have been a partial one, so the shift reached is written once more with a
    // full update.
    if (GetLensShift(projector, finalX, finalY)) SetLensShiftClamped(projector, finalX, finalY, true);
    moved = true;
  } else {
    // A plain click also ends here, which takes back the step opened for it and leaves `moved`
    // false for the caller.
    undo.Revert();
  }
  EventAdd();
  return true;
}

Bool BodyDragLoop(BaseDocument* document, BaseDraw* view, EditorWindow* window, const BaseContainer& message,
                  BaseObject* projector, Bool ctrl) {
  if (!projector || !window || !view || !document) return false;
  const Float x0 = message.GetFloat(BFM_INPUT_X), y0 = message.GetFloat(BFM_INPUT_Y);
  Int32 px0 = 0, py0 = 0;
  if (!PixelOf(x0, px0) || !PixelOf(y0, py0)) return false;

  DragUndoStep undo(document, projector, true);
  // The undo step is already open at this point, so a refusal has to close and revert it before
  // the press is given back.
  if (!BeginBodyDrag(projector, ctrl, view, px0, py0)) {
    undo.Close();
    undo.Revert();
    return false;
  }

  window->MouseDragStart(BFM_INPUT_MOUSELEFT, px0, py0, kDragFlags);
  Float px = px0, py = py0;
  Bool bodyMoved = false;
  Float dx = 0, dy = 0;
  while (window->MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT_CONTINUE) {
    if (!FiniteMove(dx, dy) || (dx == 0 && dy == 0)) continue;
    Int32 qualifiers = 0;
    const Bool shift = QueryQualifiers(qualifiers) && (qualifiers & QSHIFT) != 0;
    px -= dx;
    py -= dy;
    DragBody(projector, view, px, py, shift);
    DrawViews(kInteractiveRedrawFlags);
    bodyMoved = true;
  }
  const Bool escaped = window->MouseDragEnd() == MOUSEDRAGRESULT_ESCAPE;
  undo.Close();
  // The revert comes before the deselection below opens its own step; in the other order DoUndo
  // would take back the deselection.
  if (escaped || !bodyMoved) undo.Revert();

  projector->Message(MSG_DESCRIPTION_USERINTERACTION_END, nullptr);

  if (!escaped && ctrl && !bodyMoved) {
    document->StartUndo();
    document->AddUndo(UNDOTYPE_BITS, projector);
    projector->DelBit(BIT_ACTIVE);
    document->EndUndo();
  }
  EventAdd();
  return true;
}

Bool PanelDragLoop(BaseDraw* view, EditorWindow* window, const BaseContainer& message, Bool resize,
                   PanelPlacementGetter getter, PanelPlacementSetter setter, PanelLayoutCallback layout) {
  if (!view || !window || !getter || !setter || !layout) return false;
  // Every step starts from this copy, so clamping and rounding do not add up, and Escape can
  // restore it.
  const PanelPlacement start = getter();
  const PanelLayoutRecord startLayout = layout(view, start);
  // Written as !(size > 0) to reject NaN as well as zero; the resize divides by both sizes.
  if (!startLayout.valid || !(startLayout.width > 0) || !(startLayout.height > 0)) return false;
  Int32 x0 = 0, y0 = 0;
  if (!PixelOf(message.GetFloat(BFM_INPUT_X), x0) || !PixelOf(message.GetFloat(BFM_INPUT_Y), y0)) return false;

  window->MouseDragStart(BFM_INPUT_MOUSELEFT, x0, y0, kDragFlags);
  Float totalX = 0, totalY = 0;
  Bool panelMoved = false;
  Float dx = 0, dy = 0;
  while (window->MouseDrag(&dx, &dy, nullptr) == MOUSEDRAGRESULT_CONTINUE) {
    if (!FiniteMove(dx, dy) || (dx == 0 && dy == 0)) continue;
    totalX -= dx;
    totalY -= dy;
    PanelPlacement next = start;
    if (resize) {
      // Averages the relative growth of both sides: on a 200 x 100 panel, 20 pixels right and 10
      // down give 1 + 0.5 * (0.1 + 0.1) = 1.1, so a start scale of 2 becomes 2.2.
      const Float grow = 1 + 0.5 * (totalX / startLayout.width + totalY / startLayout.height);
      next.scale = std::max(std::min(grow * start.scale, kLargestPanelScale), kSmallestPanelScale);
      // Placements are stored as fractions of the corner's range, and that range depends on the
      // scale. The start corner is therefore converted with the bounds of the scaled layout; the
      // old bounds would let the panel drift while it is resized.
      const PanelLayoutRecord scaled = layout(view, next);
      next.x = scaled.bounds.FractionX(startLayout.x);
      next.y = scaled.bounds.FractionY(startLayout.y);
    } else {
      next.x = startLayout.bounds.FractionX(startLayout.x + totalX);
      next.y = startLayout.bounds.FractionY(startLayout.y + totalY);
    }
    setter(next);
    DrawViews(kInteractiveRedrawFlags);
    panelMoved = true;
  }
  const Bool escaped = window->MouseDragEnd() == MOUSEDRAGRESULT_ESCAPE;
  if (escaped) setter(start);
  // Runs after Escape too, since the placement was changed during the drag and has just been set
  // back.
  if (panelMoved) RefreshAfterPrefsChange();
  EventAdd();
  return true;
}

}  // namespace cinema
