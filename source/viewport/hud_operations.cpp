// The heads-up panel and body-drag operations for the scene hook.
#include "viewport/hud_operations.h"

#include <cmath>

#include "cinema/document.h"
#include "cinema/draw.h"
#include "optics/stack_geometry.h"
#include "viewport/handle_protocol.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"

namespace cinema {

// Turns pointer pixels in the view into lens shifts, picks and body-drag steps for projectors.
// Requests that lack a projector, document or view end early with a neutral result. Shift-map
// queries rest on LayoutShiftMap, and the searches over several projectors hold a HudListScope so
// that tiles are placed within one collected list. BeginBodyDrag first writes the drag state on
// the generator; DragBody then hands pointer positions to MoveHandle, choosing the handle by the
// same test.
Bool HudPixelToShift(BaseObject* object, BaseDraw* view, Float x, Float y, Float& sx, Float& sy) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  if (!generator) return false;
  const ShiftMapLayout map = generator->LayoutShiftMap(object, view);
  // The scale divides below, so a near-zero one is refused; sx and sy then keep the caller's
  // values.
  if (!map.valid || std::fabs(map.scale) < 1e-9) return false;
  sx = (x - map.originX) / map.scale;
  // Reversed because pixel y grows downwards: with originY 300 and scale 100, y 280 gives a shift
  // of 0.2.
  sy = (map.originY - y) / map.scale;
  return true;
}

Float ShiftDragGain(BaseObject* object, BaseDraw* view) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  if (!generator) return 1;
  const vellum_core::ShiftEnvelope& envelope = generator->GetShiftEnvelope();
  if (envelope.points.empty() || !(envelope.referenceWidth > 1e-6)) return 1;
  const ShiftMapLayout map = generator->LayoutShiftMap(object, view);
  if (!map.valid || std::fabs(map.scale) < 1e-9) return 1;
  generator->UpdateStackSlotOffsets(object);
  const Float hw = envelope.referenceWidth / 2;
  const Float hh = envelope.aspect > 1e-6 ? envelope.referenceWidth * envelope.aspect / 2 : hw;
  const std::vector<vellum_core::Point2>& offsets = generator->GetSlotShiftOffsets();
  const vellum_core::Point2 travel = vellum_core::EnvelopeShiftRange(hw, hh, envelope.points, 0, offsets.empty() ? nullptr : &offsets);
  const Float dx = std::fabs(map.scale) * travel.x, dy = std::fabs(map.scale) * travel.y;
  // -1 means no usable axis yet. An axis with 0.001 px of travel or less is ignored, so a shift
  // that moves one way alone is judged by that axis.
  Float r = -1;
  if (dx > 0.001) r = dx;
  if (dy > 0.001 && (r < 0 || dy < r)) r = dy;
  const Float g = r / 10;
  // A travel of 5 px gives 0.5 squared, 0.25; 1 px would give 0.01 and is raised to 0.02.
  if (r >= 0 && g < 1) return std::max(g * g, 0.02);
  return 1;
}

BaseObject* PickShiftMapGenerator(BaseDocument* document, BaseDraw* view, Float x, Float y) {
  if (!document || !view) return nullptr;
  // A hover changes nothing: every projector's detection lays its tile out in the one list.
  const HudGeneratorListPtr hudList = CollectHudList(document);
  const HudListScope scope(hudList);
  for (BaseObject* op : hudList->Objects()) {
    if (HoverDetectHandle(op, view, x, y, 0) == HANDLE_SHIFT_MAP) return op;
  }
  return nullptr;
}

Int32 HitTestHudPanel(BaseDocument* document, BaseDraw* view, Float x, Float y) {
  if (!document || !view) return 0;
  const HudGeneratorListPtr hudList = CollectHudList(document);
  const HudListScope scope(hudList);
  const std::vector<BaseObject*>& list = hudList->Objects();
  if (list.empty()) return 0;
  const HudPanelLayout layout = LayoutHudPanel(view, static_cast<Int32>(list.size()), GetPrefHudPanelPlacement());
  if (!layout.valid) return 0;

  BaseObject* first = list.front();
  ProjectorGenerator* generator = ProjectorGenerator::From(first);
  Float gripX = 0, gripY = 0;
  Bool grip = false;
  // The grip sits on the shift map's corner when there is an envelope, else at 0.65 units from the
  // tile centre. An envelope whose map is invalid leaves no grip, and the tile test still runs.
  if (generator && !generator->GetShiftEnvelope().points.empty()) {
    const ShiftMapLayout map = generator->LayoutShiftMap(first, view);
    if (map.valid) {
      gripX = map.tileCentreX + map.meanRadius;
      gripY = map.tileCentreY + map.meanRadius;
      grip = true;
    }
  } else {
    const HudTileInfo tile = LocateHudTile(first, view);
    gripX = tile.x + 0.65 * tile.unit;
    gripY = tile.y + 0.65 * tile.unit;
    grip = true;
  }
  // Tested before the tiles, so the grip wins where it overlaps one.
  if (grip && std::fabs(x - gripX) <= 6 && std::fabs(y - gripY) <= 6) return 2;

  const Int32 columns = std::max(layout.columns, 1);
  for (Int32 i = 0; i < static_cast<Int32>(list.size()); ++i) {
    const Int32 column = i % columns, row = i / columns;
    // Growing left mirrors the columns: with x 10, width 300, half tile 50 and step 100, tile 0 is
    // centred at 260 and tile 1 at 160.
    const Float cx = layout.growsLeft ? layout.x + layout.nominalWidth - layout.halfTile - column * layout.columnStep
                                      : layout.x + layout.halfTile + column * layout.columnStep;
    const Float cy = layout.growsUp ? layout.y + layout.nominalHeight - layout.halfTile - row * layout.rowStep
                                    : layout.y + layout.captionHeight + layout.halfTile + row * layout.rowStep;
    // The caption band lies above the map square, so the test reaches further up than down.
    if (std::fabs(x - cx) <= layout.halfTile && y >= cy - layout.halfTile - layout.captionHeight && y <= cy + layout.halfTile) {
      return 1;
    }
  }
  return 0;
}

HudPanelLayout GetHudPanelRect(BaseDraw* view, const PanelPlacement& placement) {
  HudPanelLayout layout = LayoutHudPanel(view, 1, placement);
  // A false flag here does not mean that the geometry is missing.
  layout.valid = false;
  return layout;
}

BaseObject* PickProjectorAt(BaseDocument* document, BaseDraw* view, Float x, Float y) {
  if (!document || !view) return nullptr;
  const std::vector<BaseObject*> selected = document->GetActiveObjects();
  if (selected.size() != 1) return nullptr;
  BaseObject* op = selected.front();
  if (!op->IsInstanceOf(kProjectorId) || !ProjectorGenerator::From(op)) return nullptr;
  if (PickProjectorBody(op, view, x, y)) return op;
  const Vector screen = view->WS(ComputeGlobalMatrix(op).off);
  // 22500 is 150 squared, which spares a square root. An origin without positive screen depth is
  // refused however near its x and y fall.
  if (screen.z > 0 && (screen.x - x) * (screen.x - x) + (screen.y - y) * (screen.y - y) <= 22500) return op;
  return nullptr;
}

Bool BeginBodyDrag(BaseObject* object, Bool duplicate, BaseDraw* view, Float x, Float y) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  if (!generator) return false;
  ProjectorHandleDragState& drag = generator->HandleDrag();
  if (generator->GetActiveHandle() == HANDLE_AXIS_CENTRE && generator->IsPivotAnchored()) {
    drag.bodyDragInitialised = false;
  } else {
    SetActiveHandle(object, HANDLE_BODY);
  }
  drag.duplicateOnDrag = duplicate;
  Vector axis;
  drag.hasAxisConstraint = PickMoveAxis(object, view, x, y, axis);
  // Cleared when no axis is hit, so a constraint from an earlier drag cannot linger.
  drag.axisConstraint = drag.hasAxisConstraint ? axis : Vector();
  object->SetDirty(DIRTYFLAGS_DATA);
  return true;
}

Bool DragBody(BaseObject* object, BaseDraw* view, Float x, Float y, Bool shift) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  if (!generator) return false;
  const Int32 id =
      generator->GetActiveHandle() == HANDLE_AXIS_CENTRE && generator->IsPivotAnchored() ? HANDLE_AXIS_CENTRE : HANDLE_BODY;
  return generator->MoveHandle(object, nullptr, Vector(x, y, 0), id, shift ? QSHIFT : 0, view);
}

}  // namespace cinema
