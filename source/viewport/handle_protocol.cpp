// The projector's handle protocol: the handle records, their detection under the pointer (hover and
// click), and the drags of the body, aim target, axis centre, image width, shift map, banking ring
// and the throw-ratio scale.
#include "viewport/handle_protocol.h"

#include <algorithm>
#include <cmath>

#include "cinema/document.h"
#include "cinema/draw.h"
#include "cinema/gui.h"
#include "cinema/threads.h"
#include "projector/auto_lens.h"
#include "projector/derived_values.h"
#include "viewport/draw_helpers.h"
#include "projector/lens_fit_and_illuminance.h"
#include "projector/lens_ranges.h"
#include "projector/orientation.h"
#include "projector/parameter_sanitising.h"
#include "projector/pivot_handles.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "viewport/throw_ratio_scale.h"
#include "scene/cache_lookups.h"

namespace cinema {

namespace {

constexpr Float kPi = 3.14159265358979323846;
// 300 pixels of pointer travel make half a turn: 300 x 0.6 = 180 degrees.
constexpr Float kBankingPerPixel = 0.010471975511965976;  // 0.6 degrees
// Pick tolerances in view pixels. The three icon ranges are half sides of square hit areas tested
// on each axis; this one is passed to PointInRange.
constexpr Float kHandleRange = 10;
constexpr Float kTargetIconRange = 14;
constexpr Float kWidthIconRange = 22;
constexpr Float kBankingIconRange = 16;
// The handles behind the button bar in order of rising x: DetectHandle indexes this with the
// button's position counted from firstButtonX, so the order must match the order in which the
// buttons are drawn.
constexpr Int32 kButtonHandles[5] = {HANDLE_BODY, HANDLE_AXIS_CENTRE, HANDLE_TARGET, HANDLE_WIDTH, HANDLE_BANKING};

// Edges count as inside. The corners must come sorted (x0 <= x1, y0 <= y1); a rectangle given the
// other way round is never hit.
Bool Inside(Float x, Float y, Float x0, Float y0, Float x1, Float y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }

// The Shift key as the host reports it now; false when the input cannot be read.
Bool ShiftHeldNow() {
  BaseContainer state;
  return GetInputState(BFM_INPUT_KEYBOARD, BFM_INPUT_CHANNEL, state) && (state.GetInt32(BFM_INPUT_QUALIFIER) & QSHIFT) != 0;
}

// The pointer while the left button is down; false when the input cannot be read or it is up.
Bool PointerNow(Float& x, Float& y, Bool& shift) {
  BaseContainer state;
  // Both callers in SetHandle return on false before they dirty the object, so a step that arrives
  // after the button was released changes no parameter.
  if (!GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state) || !state.GetBool(BFM_INPUT_VALUE)) return false;
  x = state.GetFloat(BFM_INPUT_X);
  y = state.GetFloat(BFM_INPUT_Y);
  shift = (state.GetInt32(BFM_INPUT_QUALIFIER) & QSHIFT) != 0;
  return true;
}

// Moves the object's origin to a world point, keeping its rotation.
void PlaceOrigin(BaseObject* op, const Vector& origin) {
  Matrix mg = ComputeGlobalMatrix(op);
  mg.off = origin;
  const BaseObject* parent = op->GetUp();
  // SetMl wants a matrix relative to the parent, so the world matrix is first taken through the
  // inverse of the parent's; without a parent the two are the same.
  op->SetMl(parent ? ~ComputeGlobalMatrix(parent) * mg : mg);
}

// Used to turn directions between spaces: with the offset left in, a direction would also be moved
// by the object's position.
Matrix RotationOnly(Matrix m) {
  m.off = Vector();
  return m;
}

Bool LooksThrough(BaseObject* op, BaseDraw* view) {
  BaseObject* camera = view->GetSceneCamera(op->GetDocument());
  return camera && camera == FindProjectorCamera(op->GetCache());
}

// The click on the banking handle or its button: a second click within 400 ms zeroes the banking and
// keeps the active handle; otherwise the click is recorded and the banking handle made active. The
// time between the clicks is taken on the 32-bit clock across its wrap.
Int32 BankingClick(ProjectorGenerator& generator, BaseObject* op, BaseContainer* data) {
  ProjectorHandleDragState& drag = generator.HandleDrag();
  const Int32 now = GeGetTimer();
  if (drag.bankingClickRecorded && ClockElapsed(now, drag.bankingClickTime) < static_cast<UInt32>(kBankingDoubleClickMs)) {
    data->SetFloat(PROJECTOR_BANKING, 0);
    // Clearing the record makes a third quick click start a new pair instead of counting as
    // another double click.
    drag.bankingClickRecorded = false;
    op->SetDirty(DIRTYFLAGS_DATA);
    EventAdd();
    return HANDLE_BANKING;
  }
  drag.bankingClickRecorded = true;
  drag.bankingClickTime = now;
  SetActiveHandle(op, HANDLE_BANKING);
  op->SetDirty(DIRTYFLAGS_DATA);
  return HANDLE_BANKING;
}

}  // namespace

// Unsigned subtraction stays right when the signed clock wraps. With earlier = 2147483600 and now
// = -2147483600 the result is 96 ms, where a signed difference would overflow.
UInt32 ClockElapsed(Int32 now, Int32 earlier) { return static_cast<UInt32>(now) - static_cast<UInt32>(earlier); }

// Clears the mouse-hit bit, so DetectHandle follows the same picking order as a click but makes no
// handle active and starts no drag. Gives -1 when the object has no projector generator.
Int32 HoverDetectHandle(BaseObject* object, BaseDraw* view, Float x, Float y, Int32 qualifier) {
  ProjectorGenerator* generator = ProjectorGenerator::From(object);
  if (!generator) return -1;
  return generator->DetectHandle(object, view, x, y, qualifier & ~kQualifierMouseHit);
}

Int32 ProjectorGenerator::GetHandleCount(BaseObject* op) { return op ? kProjectorHandleCount : 0; }

// The direction in which the width handle slides: the horizontal perpendicular to the line from
// body to target, built in world space and returned as a unit vector in object space. A zero
// vector means no object or data, or a length of zero.
Vector ProjectorGenerator::WidthHandleDirection(BaseObject* op) const {
  const BaseContainer* data = ProjectorData(op);
  if (!op || !data) return Vector();
  const Matrix mg = ComputeGlobalMatrix(op);
  const Vector body = ProjectorBodyOrigin(op);
  Vector target = targetPoint;
  // Without a stored target the point is taken on the object's z axis at width x ratio from the
  // body: a width of 200 and a ratio of 1.5 put it 300 away.
  if (!hasTargetPoint) {
    const Vector p = GetPivotOffset(op);
    const Float d = std::max(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001) * std::max(data->GetFloat(PROJECTOR_THROW_RATIO), 0.001);
    target = mg * Vector(-p.x, -p.y, d - p.z);
  }
  const Float dz = target.z - body.z, dx = target.x - body.x;
  // Swapping dx and dz and negating one turns the line by 90 degrees in the ground plane: a look
  // along +z gives (1, 0, 0), one along +x gives (0, 0, -1). A vertical look has no horizontal
  // part, so world x stands in.
  const Vector world = dz * dz + dx * dx < 1e-9 ? Vector(1, 0, 0) : Vector(dz, 0, -dx);
  const Vector local = ~RotationOnly(mg) * world;
  const Float length = std::sqrt(Dot(local, local));
  return length > 0 ? local * (1.0 / length) : Vector();
}

// Fills in position and constraint in object space. Without object or data, info stays as the
// caller left it. The type starts as free and is overridden per handle;
// HANDLECONSTRAINTTYPE_INVALID tells DetectHandle and MoveHandle that the handle is not available
// now.
void ProjectorGenerator::GetHandle(BaseObject* op, Int32 id, HandleInfo& info) {
  const BaseContainer* data = ProjectorData(op);
  if (!op || !data) return;
  const Float width = std::max(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001);
  const Float ratio = std::max(data->GetFloat(PROJECTOR_THROW_RATIO), 0.001);
  const Vector pivot = GetPivotOffset(op);
  const Matrix mg = ComputeGlobalMatrix(op);
  const Matrix toObject = ~mg;
  info.direction = Vector(0, 0, 1);
  info.type = HANDLECONSTRAINTTYPE_FREE;
  switch (id) {
    case HANDLE_BODY:
      // The anchor is a world point and has to be brought into object space; unanchored, the body
      // sits at minus the pivot offset by definition.
      info.position = pivotAnchored ? toObject * anchorPoint : -pivot;
      return;
    case HANDLE_TARGET:
      info.position = hasTargetPoint ? toObject * targetPoint : Vector(-pivot.x, -pivot.y, width * ratio - pivot.z);
      return;
    case HANDLE_WIDTH: {
      // full is the distance at which the image has its set width; d is the real distance to the
      // target. Their quotient t scales the image to where it lands: width 200 and ratio 1.5 give
      // 300, so a target at 150 gives t = 0.5 and an image 100 wide.
      const Float full = width * ratio;
      Float d = full;
      if (hasTargetPoint) {
        const Vector body = mg * -pivot;
        const Float toTarget = std::sqrt(Dot(targetPoint - body, targetPoint - body));
        if (toTarget > 0.001) d = toTarget;
      }
      const Float t = full > 1e-6 ? d / full : 1;
      const Float reference = shiftEnvelope.referenceWidth > 1e-6 ? shiftEnvelope.referenceWidth : 1;
      // This 16:9 raster gives the image its height when the projector is not custom and no valid
      // model record is cached.
      Float h = 1920, v = 1080;
      if (IsCustomProjector(data)) {
        h = ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_H);
        v = ReadCustomPixels(*data, PROJECTOR_CUSTOM_PIXELS_V);
      } else if (const std::shared_ptr<const ModelRecord> model = CachedModelRecord(); model && model->valid) {
        h = model->resolutionH;
        v = model->resolutionV;
      }
      h = std::max(h, 1.0);
      v = std::max(v, 1.0);
      const Float u = -t * width * (data->GetFloat(PROJECTOR_SHIFT_X) + data->GetFloat(PROJECTOR_LENS_CENTRE_X)) / reference;
      // Half the image height plus the vertical shift, which puts the handle on the middle of the
      // upper edge. With t = 1, width 200, 1920 x 1080 and no shift or lens offset, w = 200 x 0.5
      // x 1080 / 1920 = 56.25 and u is 0.
      const Float w = t * width * (0.5 * v / h + (data->GetFloat(PROJECTOR_SHIFT_Y) + data->GetFloat(PROJECTOR_LENS_CENTRE_Y)) / reference);
      // The lens frame looks along its negative v3 axis, hence the minus before d; subtracting the
      // pivot brings the point into object space.
      info.position = lensFrame.off + u * lensFrame.v1 + w * lensFrame.v2 - d * lensFrame.v3 - pivot;
      info.direction = WidthHandleDirection(op);
      info.type = HANDLECONSTRAINTTYPE_LINEAR;
      return;
    }
    case HANDLE_BANKING: {
      Vector centre, a, b, n;
      Float radius = 0;
      if (!data->GetBool(PROJECTOR_SHOW_BANKING_RING) || data->GetBool(PROJECTOR_FREE_ORIENTATION) ||
          !BankingRingGeometry(op, *data, centre, a, b, n, radius)) {
        info.type = HANDLECONSTRAINTTYPE_INVALID;
        return;
      }
      // The quarter turn puts zero banking at the ring's second axis: cos is 0 and sin is 1, so
      // the handle lies at centre + radius x b.
      const Float angle = data->GetFloat(PROJECTOR_BANKING) + kPi / 2;
      info.position = centre + radius * std::cos(angle) * a + radius * std::sin(angle) * b;
      info.direction = n;
      info.center = centre;
      info.radius = radius;
      info.type = HANDLECONSTRAINTTYPE_RADIAL;
      return;
    }
    case HANDLE_AXIS_CENTRE: {
      Vector centre, body;
      if (!GetAxisCentre(op, data, centre, body)) {
        info.type = HANDLECONSTRAINTTYPE_INVALID;
        return;
      }
      info.position = toObject * centre;
      return;
    }
    case HANDLE_SHIFT_MAP:
    case HANDLE_SCALE:
    case HANDLE_SCALE_MOVE:
    case HANDLE_SCALE_RESIZE:
      // These handles are picked through screen rectangles and skipped by the 3D loop of
      // DetectHandle, so the body position here only gives them a defined place.
      info.position = -pivot;
      info.direction = Vector(1, 1, 0);
      return;
    default:
      info.type = HANDLECONSTRAINTTYPE_INVALID;
      return;
  }
}

// Finds the handle under the pointer, or -1. The first match wins, in this order: with Ctrl, the
// scale panel and then the body only; otherwise the editable scale panel, the handle points, the
// shift map and its buttons, and last the body's shape. Only a click changes the active handle or
// arms a drag.
Int32 ProjectorGenerator::DetectHandle(BaseObject* op, BaseDraw* bd, Float x, Float y, Int32 qualifier) {
  if (!op || !bd) return -1;
  const Bool click = (qualifier & kQualifierMouseHit) != 0;
  // The input reads the whole scale layout as one draw left it.
  const ThrowRatioScaleLayout scale = ScaleLayoutSnapshot();
  const Bool onPanel = scale.visible && Inside(x, y, scale.panelX0, scale.panelY0, scale.panelX1, scale.panelY1);

  if (qualifier & QCTRL) {
    if (onPanel) {
      // The grip lies within the panel, so it must be tested before the rest of the panel is taken
      // as the move area.
      const Int32 id = Inside(x, y, scale.gripX0, scale.gripY0, scale.gripX1, scale.gripY1) ? HANDLE_SCALE_RESIZE : HANDLE_SCALE_MOVE;
      if (click) {
        SetActiveHandle(op, id);
        op->SetDirty(DIRTYFLAGS_DATA);
        BeginScaleDrag(bd, x, y);
      }
      return id;
    }
    if (PickProjectorBody(op, bd, x, y)) {
      if (click) {
        SetActiveHandle(op, HANDLE_BODY);
        op->SetDirty(DIRTYFLAGS_DATA);
        // Only a request: MoveHandle makes the copy on the first step that really moves, so a
        // Ctrl-click without a drag leaves no duplicate behind.
        drag.duplicateOnDrag = true;
      }
      return HANDLE_BODY;
    }
    return -1;
  }

  BaseContainer* data = ProjectorDataForWrite(op);
  if (!data) return -1;
  const Matrix mg = ComputeGlobalMatrix(op);
  const Bool lookThrough = LooksThrough(op, bd);

  if (onPanel && scale.editable) {
    if (click) {
      ThrowRatioScaleBar bar;
      const Bool hitBar = HitTestScaleBar(x, y, bar);
      SetActiveHandle(op, HANDLE_SCALE);
      BeginScaleDrag(bd, x, y);
      if (hitBar) {
        PickLensOnScale(op, data, bar);
        // Picking a lens may change the throw ratio, so the marker is computed afresh from the
        // stored value. It must be written after BeginScaleDrag, as the drag adds the pointer's
        // travel to startMarker.
        const Float marker = ThrowRatioScaleCoordinate(scale, std::max(data->GetFloat(PROJECTOR_THROW_RATIO), 0.001));
        const Float a = scale.horizontal ? scale.axisX0 : scale.axisY0;
        const Float b = scale.horizontal ? scale.axisX1 : scale.axisY1;
        // std::clamp needs its lower bound first, while the axis may run in either direction, so
        // the ends are sorted here.
        scaleDrag.startMarker = std::clamp(marker, std::min(a, b), std::max(a, b));
      }
      op->SetDirty(DIRTYFLAGS_DATA);
      EventAdd();
    }
    return HANDLE_SCALE;
  }

  Int32 left = 0, top = 0, right = 0, bottom = 0;
  bd->GetFrame(&left, &top, &right, &bottom);
  for (Int32 id = 0; id < GetHandleCount(op); ++id) {
    // The shift map and the scale handles have no meaningful 3D point; letting them through would
    // make them pickable at the body.
    if (id == HANDLE_SHIFT_MAP || id >= HANDLE_SCALE) continue;
    // The body and the axis centre are not offered as points while the view looks out of the
    // projector itself.
    if (lookThrough && (id == HANDLE_BODY || id == HANDLE_RESERVED || id == HANDLE_AXIS_CENTRE)) continue;
    HandleInfo info;
    info.radius = 100;
    info.type = HANDLECONSTRAINTTYPE_LINEAR;
    GetHandle(op, id, info);
    if (info.type == HANDLECONSTRAINTTYPE_INVALID) continue;
    Bool hit = false;
    Vector icon;
    Float angle = 0;
    if (lookThrough && (id == HANDLE_TARGET || id == HANDLE_WIDTH)) {
      // These two icons stand at fixed places in the frame, not at their projected 3D points. In a
      // frame from 0 to 800 by 0 to 600 the target icon is centred at (400, 300) and the width
      // icon at (400, 190).
      const Float cx = (left + right) * 0.5;
      const Float cy = (top + bottom) * 0.5 - (id == HANDLE_WIDTH ? 110 : 0);
      const Float range = id == HANDLE_WIDTH ? kWidthIconRange : kTargetIconRange;
      hit = std::fabs(x - cx) <= range && std::fabs(y - cy) <= range;
    } else if (id == HANDLE_BANKING && ProjectBankingHandleInProjectorView(op, bd, *data, info, icon, angle)) {
      hit = std::fabs(x - icon.x) <= kBankingIconRange && std::fabs(y - icon.y) <= kBankingIconRange;
    } else {
      hit = bd->PointInRange(mg * info.position, x, y, kHandleRange);
    }
    if (!hit) continue;
    if (!click) return id;
    if (id == HANDLE_BANKING) return BankingClick(*this, op, data);
    SetActiveHandle(op, id);
    op->SetDirty(DIRTYFLAGS_DATA);
    return id;
  }

  if (data->GetBool(PROJECTOR_SHOW_HUD_TILE) && !shiftEnvelope.points.empty()) {
    const ShiftMapLayout map = LayoutShiftMap(op, bd);
    if (map.valid) {
      // Kept for SetHandle, which divides the pointer's travel by it to get shift units.
      hudScale = map.scale;
      const Float s = map.scale;
      // Heights are measured in image widths, so half the height is half the aspect; an unset
      // aspect counts as a square image.
      const Float h = shiftEnvelope.aspect > 1e-6 ? 0.5 * shiftEnvelope.aspect : 0.5;
      const Float sx = data->GetFloat(PROJECTOR_SHIFT_X), sy = data->GetFloat(PROJECTOR_SHIFT_Y);
      // The shifted image is one unit wide in the map. With scale 100, origin x 500 and shift 0.1
      // the rectangle runs from 460 to 560. The y terms are negated because screen y grows
      // downwards while the shift grows upwards.
      const Float x0 = map.originX + RoundHalfAway((sx - 0.5) * s), x1 = map.originX + RoundHalfAway((sx + 0.5) * s);
      const Float y0 = map.originY + RoundHalfAway(-(sy + h) * s), y1 = map.originY + RoundHalfAway(-(sy - h) * s);
      if (Inside(x, y, x0, y0, x1, y1)) {
        if (click) {
          SetActiveHandle(op, HANDLE_SHIFT_MAP);
          op->SetDirty(DIRTYFLAGS_DATA);
        }
        return HANDLE_SHIFT_MAP;
      }
      if (data->GetBool(PROJECTOR_SHOW_BUTTON_BAR)) {
        const HudButtonBarLayout bar = LayoutHudButtonBar(map.tileCentreX, map.tileCentreY, map.meanRadius, true);
        // The row is tested once, then each button by its distance from its centre, so the gaps
        // between buttons hit nothing here.
        if (std::fabs(y - bar.buttonY) <= bar.buttonSize / 2) {
          for (Int32 i = 0; i < 5; ++i) {
            if (std::fabs(x - (bar.firstButtonX + i * (bar.buttonSize + bar.buttonGap))) > bar.buttonSize / 2) continue;
            const Int32 id = kButtonHandles[i];
            if (!click) return id;
            if (id == HANDLE_BANKING) return BankingClick(*this, op, data);
            SetActiveHandle(op, id);
            op->SetDirty(DIRTYFLAGS_DATA);
            return id;
          }
        }
      }
    }
  }

  // The body's shape comes last so that handles and map parts drawn over it can still be reached.
  if (PickProjectorBody(op, bd, x, y)) {
    if (click) {
      SetActiveHandle(op, HANDLE_BODY);
      op->SetDirty(DIRTYFLAGS_DATA);
    }
    return HANDLE_BODY;
  }
  return -1;
}

// Applies one drag step to the parameters. What position means depends on the handle: object space
// for the target, but raw pointer pixels for the width, as MoveHandle passes the mouse through.
// The shift map and banking ignore it and read the live pointer.
void ProjectorGenerator::SetHandle(BaseObject* op, Int32 id, Vector position, const HandleInfo&) {
  BaseContainer* data = ProjectorDataForWrite(op);
  if (!op || !data) return;
  activeHandle = id;
  const Float startWidth = std::max(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001);
  switch (id) {
    case HANDLE_TARGET: {
      if (pivotAnchored) break;
      const Vector pivot = GetPivotOffset(op);
      // The distance from the body along the object's z axis: position.z = 280 with pivot.z = 20
      // gives 300. Points at or behind the body are ignored.
      const Float c = position.z + pivot.z;
      if (c > 0.001) {
        // In mode 2 the ratio is held and the width follows: 300 at ratio 1.5 gives 200. In the
        // other modes the width is held and the ratio follows: 300 at width 150 gives 2.
        if (data->GetInt32(PROJECTOR_INPUT_MODE) == 2) {
          data->SetFloat(PROJECTOR_THROW_DISTANCE, c);
          const Float ratio = data->GetFloat(PROJECTOR_THROW_RATIO);
          if (ratio > 0.001) data->SetFloat(PROJECTOR_IMAGE_WIDTH, c / ratio);
        } else if (startWidth > 0.001) {
          data->SetFloat(PROJECTOR_THROW_RATIO, c / startWidth);
        }
        const std::shared_ptr<const ModelRecord> model = GetModelRecord(op);
        SanitizeProjectorParams(op, model.get());
        UpdateDerivedValues(op, model.get(), false);
        // Width and ratio are read again because sanitising may have changed them; the stored
        // target must agree with the final values, not with the pointer.
        const Float d = std::max(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001) * std::max(data->GetFloat(PROJECTOR_THROW_RATIO), 0.001);
        StoreTargetPoint(ComputeGlobalMatrix(op) * Vector(-pivot.x, -pivot.y, d - pivot.z), true);
      }
      break;
    }
    case HANDLE_WIDTH: {
      const Float x = position.x;
      if (!drag.pointerStartTaken) {
        drag.widthPointerStartX = x;
        drag.pointerStartTaken = true;
      }
      const Float step = ShiftHeldNow() ? 0.1 : 1.0;
      const Float start = drag.startWidth;
      // The travel counts in proportion to the starting width, 400 pixels doubling it: from 200, a
      // move of 30 pixels right gives 215. Measuring from the start of the drag keeps rounding
      // from adding up over the steps.
      Float w = start + (x - drag.widthPointerStartX) * std::max(start, 0.01) / 400;
      w = std::max(RoundHalfAway(w / step) * step, step);
      const Float distance = drag.startDistance;
      const std::shared_ptr<const ModelRecord> model = GetModelRecord(op);
      if (distance > 0.001 && w > 0) {
        // The allowed ratio range depends on the width, so it is asked again for the width the
        // first pass produced. At distance 300 a range of 1.2 to 2 permits widths from 150 to 250,
        // and 280 becomes 250.
        for (int pass = 0; pass < 2; ++pass) {
          Float lo = 0.01, hi = 100;
          ThrowRatioRangeAtWidth(op, model.get(), w, lo, hi);
          if (lo > 0 && hi > 0) w = std::max(std::min(w, distance / lo), distance / hi);
        }
        w = std::max(FitWidthToLenses(op, model.get(), w, distance), step);
      }
      // startWidth is the width before this step, not the one at the start of the drag
      // (drag.startWidth). An unchanged width skips the lens pick and the updates.
      if (std::fabs(w - startWidth) > 1e-6) {
        data->SetFloat(PROJECTOR_REQUESTED_WIDTH, w);
        data->SetFloat(PROJECTOR_IMAGE_WIDTH, w);
        // The throw distance stays fixed while the width changes, so the ratio has to follow.
        if (w > 0.001 && distance > 0.001) data->SetFloat(PROJECTOR_THROW_RATIO, distance / w);
        AutoPickLens(op, true);
        // Fetched again since the lens pick may have changed what the record depends on.
        const std::shared_ptr<const ModelRecord> after = GetModelRecord(op);
        SanitizeProjectorParams(op, after.get());
        UpdateDerivedValues(op, after.get(), false);
      }
      break;
    }
    case HANDLE_SHIFT_MAP: {
      Float x = 0, y = 0;
      Bool shift = false;
      if (!PointerNow(x, y, shift)) return;
      if (!drag.shiftMapDragStarted) {
        drag.shiftPointerStartX = x;
        drag.shiftPointerStartY = y;
        drag.shiftStartX = data->GetFloat(PROJECTOR_SHIFT_X);
        drag.shiftStartY = data->GetFloat(PROJECTOR_SHIFT_Y);
        drag.shiftMapDragStarted = true;
      }
      UpdateStackSlotOffsets(op);
      const Float s = hudScale > 1e-6 ? hudScale : 1;
      // Pixels become shift units through the map scale, with y reversed: at scale 100, 25 right
      // and 10 up add 0.25 and 0.1. Because the travel counts from the drag's start, a clamped
      // step does not displace the later ones.
      const vellum_core::Point2 shifted = ClampShiftToEnvelope(drag.shiftStartX + (x - drag.shiftPointerStartX) / s,
                                                               drag.shiftStartY - (y - drag.shiftPointerStartY) / s);
      data->SetFloat(PROJECTOR_SHIFT_X, shifted.x);
      data->SetFloat(PROJECTOR_SHIFT_Y, shifted.y);
      SanitizeProjectorParams(op, GetModelRecord(op).get());
      break;
    }
    case HANDLE_BANKING: {
      Float x = 0, y = 0;
      Bool shift = false;
      if (!PointerNow(x, y, shift)) return;
      if (!drag.bankingDrag) {
        drag.bankingPointerStartX = x;
        drag.bankingStart = data->GetFloat(PROJECTOR_BANKING);
        drag.bankingDrag = true;
      }
      Float b = drag.bankingStart + (x - drag.bankingPointerStartX) * kBankingPerPixel;
      // Shift snaps to multiples of 45 degrees: a banking of 60 degrees becomes 45.
      if (shift) b = RoundHalfAway(b / (kPi / 4)) * (kPi / 4);
      if (std::isfinite(b)) {
        // Keeps repeated turns from growing the value: 200 degrees is stored as -160.
        b = std::remainder(b, 2 * kPi);  // into [-pi, pi]
        data->SetFloat(PROJECTOR_BANKING, b);
      }
      break;
    }
    default:
      break;
  }
  if (id == HANDLE_BODY) return;
  // Makes the next drag on the map record a new starting pointer and shift.
  if (id != HANDLE_SHIFT_MAP) drag.shiftMapDragStarted = false;
  op->SetDirty(DIRTYFLAGS_DATA);
  EventAdd();
}

// Leaves a copy where the object stands. Callers run it before they place the origin, so the copy
// stays behind and the dragged object moves on. The request is cleared first, which limits a drag
// to one attempt even when cloning fails.
void ProjectorGenerator::DuplicateOnDrag(BaseObject* op) {
  drag.duplicateOnDrag = false;
  BaseDocument* document = op ? op->GetDocument() : nullptr;
  if (!document) return;
  BaseObject* clone = op->GetClone();
  if (!clone) return;
  clone->DelBit(BIT_ACTIVE);
  document->InsertObject(clone, op->GetUp(), op);
  // Until the document has taken the clone it belongs to this function, which must free it itself.
  if (clone->GetDocument() != document) {
    BaseObject::Free(clone);
    return;
  }
  document->AddUndo(UNDOTYPE_NEW, clone);
}

// Routes a drag step by handle. Anchored target and axis centre drags move the object itself, like
// the body; unanchored ones go to the base class, and only when an undo object is given. Width and
// banking end in SetHandle, while the scale handles are dealt with here.
Bool ProjectorGenerator::MoveHandle(BaseObject* op, BaseObject* undo, const Vector& mouse, Int32 hitId, Int32 qualifier,
                                    BaseDraw* bd) {
  if (!op || !bd) return true;
  const Bool bodyDrag = hitId == HANDLE_BODY || ((hitId == HANDLE_TARGET || hitId == HANDLE_AXIS_CENTRE) && pivotAnchored);
  if ((hitId == HANDLE_TARGET || hitId == HANDLE_AXIS_CENTRE) && !pivotAnchored) {
    if (undo) ObjectData::MoveHandle(op, undo, mouse, hitId, qualifier, bd);
    return true;
  }
  BaseContainer* data = ProjectorDataForWrite(op);
  if (bodyDrag) {
    if (!data) return true;
    activeHandle = hitId;
    drag.shiftMapDragStarted = false;
    const Float px = mouse.x, py = mouse.y;
    // The starting state is taken once per drag; later steps are computed from it and not from the
    // previous step, so errors do not add up.
    if (!drag.bodyDragInitialised) {
      drag.bodyStartOrigin = ComputeGlobalMatrix(op).off;
      drag.bodyStartTarget = targetPoint;
      drag.bodyStartPoint = hitId == HANDLE_TARGET ? targetPoint : drag.bodyStartOrigin;
      drag.cameraPlane = false;
      drag.bodyFirstStepTaken = false;
      drag.lensCarryValid = false;
      const Float reach = std::sqrt(Dot(targetPoint - anchorPoint, targetPoint - anchorPoint));
      // Dragging the anchored target turns the object, and with it the camera the view looks
      // through. Converting the pointer through that view would feed each step into the next, so
      // the plane's axes are fixed here for the whole drag.
      if (hitId == HANDLE_TARGET && pivotAnchored && hasTargetPoint && LooksThrough(op, bd) && reach > 0.001) {
        BaseObject* camera = bd->GetSceneCamera(op->GetDocument());
        const Matrix cm = camera->GetMg();
        Vector right = cm.v1, up = cm.v2;
        // A camera matrix with vanishing axes gives no plane, so the axes are rebuilt from the
        // line of sight; for a nearly vertical sight the cross product with world y would vanish,
        // and x is used.
        if (Dot(right, right) < 1e-9 || Dot(up, up) < 1e-9) {
          const Vector look = (targetPoint - anchorPoint) * (1.0 / reach);
          right = std::fabs(look.y) > 0.999999 ? Vector(1, 0, 0) : Cross(Vector(0, 1, 0), look);
          up = Cross(look, right);
        }
        right = right * (1.0 / std::sqrt(Dot(right, right)));
        up = up * (1.0 / std::sqrt(Dot(up, up)));
        const BaseContainer* cameraData = camera->GetDataInstance();
        const Float focal = std::max(cameraData ? cameraData->GetFloat(500, 36) : 36, 0.001);
        const Float aperture = std::max(cameraData ? cameraData->GetFloat(1006, 36) : 36, 0.001);
        Int32 l = 0, t = 0, r = 0, b = 0;
        bd->GetFrame(&l, &t, &r, &b);
        // World length of one pixel at the target's distance: reach 400 with equal focal length
        // and aperture in a frame 800 wide gives 0.5.
        const Float perPixel = reach * aperture / focal / std::max<Float>(r - l, 1);
        drag.cameraRight = right * perPixel;
        drag.cameraUp = up * perPixel;
        drag.cameraPlane = true;
      }
      drag.bodyDragInitialised = true;
    }
    Vector q;
    if (drag.cameraPlane) {
      Int32 l = 0, t = 0, r = 0, b = 0;
      bd->GetFrame(&l, &t, &r, &b);
      q = drag.bodyStartTarget + (px - (l + r) * 0.5) * drag.cameraRight - (py - (t + b) * 0.5) * drag.cameraUp;
    } else {
      const Vector screen = bd->WS(drag.bodyStartPoint);
      // Reusing the starting point's screen depth keeps the dragged point at that depth, as the
      // pointer itself has none.
      q = bd->SW(Vector(px, py, screen.z));
    }
    if (!drag.bodyFirstStepTaken) {
      // Later moves are taken relative to this first point, so the first step moves nothing and an
      // off-centre grab does not make the object jump.
      drag.bodyFirstWorld = q;
      drag.bodyFirstPointerX = px;
      drag.bodyFirstPointerY = py;
      if (drag.hasAxisConstraint) {
        const Vector o = drag.bodyStartOrigin;
        const Vector so = bd->WS(o);
        const Float length = std::max(so.z * 0.05, 0.001);
        const Vector probe = bd->WS(o + drag.axisConstraint * length);
        // Pixels travelled on screen per unit along the axis, measured with a probe of 5 percent
        // of the depth: a probe of 20 that covers 10 pixels sideways gives 0.5.
        drag.axisScreenDirection = Vector((probe.x - so.x) / length, (probe.y - so.y) / length, 0);
      }
      drag.bodyFirstStepTaken = true;
    }
    Vector move = q - drag.bodyFirstWorld;
    if (drag.hasAxisConstraint && hitId != HANDLE_TARGET) {
      const Vector e = drag.axisScreenDirection;
      const Float e2 = e.x * e.x + e.y * e.y;
      // Projects the pointer's travel on the axis as seen on screen: at 0.5 pixels per unit, 30
      // pixels along it give 60 units. An axis pointing at the viewer has no screen length, and
      // the object then stays put.
      const Float k = e2 > 1e-12 ? (e.x * (px - drag.bodyFirstPointerX) + e.y * (py - drag.bodyFirstPointerY)) / e2 : 0;
      move = drag.axisConstraint * k;
    }
    const Bool moved = Dot(move, move) > 1e-12;
    const Vector current = ComputeGlobalMatrix(op).off;
    if (hitId == HANDLE_AXIS_CENTRE) {
      if (drag.duplicateOnDrag && moved) DuplicateOnDrag(op);
      const Vector origin = drag.bodyStartOrigin + move;
      // Anchor and target are moved on from their current values, so they need the change since
      // the last step; the total move would be added again on every step.
      const Vector delta = origin - current;
      anchorPoint += delta;
      targetPoint += delta;
      PlaceOrigin(op, origin);
      StoreLastBodyOrigin(origin, true);
      op->SetDirty(DIRTYFLAGS_DATA);
      if (undo) EventAdd();
      return true;
    }
    if (hitId == HANDLE_TARGET) {
      targetPoint = drag.bodyStartTarget + move;
      hasTargetPoint = true;
      PlaceOrigin(op, targetPoint);
      const Vector look = anchorPoint - targetPoint;
      // With target and anchor practically in one place there is no direction to look in, and the
      // old rotation is kept.
      if (Dot(look, look) > 1e-6) {
        Matrix turn = LookAtMatrix(look, Vector(0, 1, 0));
        // The look matrix is in world axes, while the rotation being set is relative to the
        // parent, so the parent's rotation is taken out first.
        if (const BaseObject* parent = op->GetUp()) turn = ~RotationOnly(ComputeGlobalMatrix(parent)) * turn;
        SetMatrixUnprotected(op, MatrixToHPB(turn));
      }
      StoreLastBodyOrigin(targetPoint, true);
      UpdateTargetDistance(op);
      AutoPickLens(op, true);
      op->SetDirty(DIRTYFLAGS_DATA);
      EventAdd();
      return true;
    }
    // The body.
    drag.shiftHeld = (qualifier & QSHIFT) != 0;
    if (drag.duplicateOnDrag && moved) DuplicateOnDrag(op);
    const Vector origin = drag.bodyStartOrigin + move;
    // With Shift the target travels with the body; without it the target stays and only the
    // distance to it changes.
    if (drag.shiftHeld && hasTargetPoint) {
      targetPoint += origin - current;
      StoreLastBodyOrigin(origin, true);
    }
    PlaceOrigin(op, origin);
    UpdateTargetDistance(op);
    const Int32 lensBefore = data->GetInt32(PROJECTOR_LENS_ID);
    AutoPickLens(op, false);
    if (data->GetInt32(PROJECTOR_LENS_ID) != lensBefore && aim.worldLensPointValid && buildMatrixValid) {
      // The world lens point follows the object before the lens correction measures from it.
      if (drag.lensCarryValid) {
        aim.worldLensPoint += origin - drag.lensCarryOrigin;
      } else {
        // First lens change of this drag: the point still belongs to the matrix of the last build,
        // so it goes into object space through that matrix and out again through the present one.
        // Later changes only add the travel since the last correction.
        aim.worldLensPoint = ComputeGlobalMatrix(op) * (~buildMatrix * aim.worldLensPoint);
      }
      KeepImageOnLensChange(op, GetModelRecord(op).get());
      const Vector corrected = ComputeGlobalMatrix(op).off;
      // The correction is folded into the starting origin, or the next step would undo it: if the
      // object was set to x = 100 and corrected to 105, the start moves by 5.
      drag.bodyStartOrigin += corrected - origin;
      drag.lensCarryOrigin = corrected;
      drag.lensCarryValid = true;
      UpdateTargetDistance(op);
    }
    return true;
  }

  if (hitId == HANDLE_WIDTH) {
    activeHandle = hitId;
    HandleInfo info;
    GetHandle(op, HANDLE_WIDTH, info);
    SetHandle(op, HANDLE_WIDTH, mouse, info);
    return true;
  }
  if (hitId == HANDLE_BANKING) {
    activeHandle = hitId;
    HandleInfo info;
    GetHandle(op, HANDLE_BANKING, info);
    // An unavailable ring leaves the banking untouched.
    if (info.type == HANDLECONSTRAINTTYPE_RADIAL) {
      SetHandle(op, HANDLE_BANKING, info.CalculateNewPosition(bd, ComputeGlobalMatrix(op), mouse), info);
    }
    return true;
  }
  if (hitId == HANDLE_SCALE || hitId == HANDLE_SCALE_MOVE || hitId == HANDLE_SCALE_RESIZE) {
    activeHandle = hitId;
    const ThrowRatioScaleLayout scale = ScaleLayoutSnapshot();
    if (!drag.scaleDragArmed || !scale.visible) return true;
    if (!scaleDrag.startTaken) {
      scaleDrag.pointerStartX = mouse.x;
      scaleDrag.pointerStartY = mouse.y;
      scaleDrag.startTaken = true;
    }
    const Float dx = mouse.x - scaleDrag.pointerStartX, dy = mouse.y - scaleDrag.pointerStartY;
    if (hitId == HANDLE_SCALE_MOVE) {
      // The panel position is stored as a fraction of the view: a panel at 100 dragged by 60 in a
      // view 800 wide is stored as 0.2.
      SetPrefScalePosition(std::clamp((scaleDrag.panelX + dx) / scaleDrag.viewWidth, 0.0, 1.0),
                           std::clamp((scaleDrag.panelY + dy) / scaleDrag.viewHeight, 0.0, 1.0));
      drag.prefsChangedInDrag = true;
    } else if (hitId == HANDLE_SCALE) {
      const Float coordinate = scaleDrag.startMarker + (scale.horizontal ? dx : dy);
      SetThrowRatioFromScale(op, data, ScaleCoordinateToThrowRatio(scale, coordinate));
    } else {
      const Float along = scale.horizontal ? dx / scaleDrag.viewWidth : dy / scaleDrag.viewHeight;
      // Thickness is per bar, so the travel is shared among them: 12 pixels across three bars make
      // each 4 thicker. The floor of 1 avoids a division by zero when there are no bars.
      const Float across = (scale.horizontal ? dy : dx) / std::max<Float>(1, static_cast<Float>(scale.bars.size()));
      Float length = std::min(scaleDrag.startLength + along, 1.0);
      Float thickness = std::min(scaleDrag.startThickness + across, 24.0);
      // Written as a negated comparison so that a value that is not a number also ends at the
      // minimum.
      if (!(length > 0.1)) length = 0.1;
      if (!(thickness > 2)) thickness = 2;
      SetPrefScaleSize(length, thickness);
      drag.prefsChangedInDrag = true;
    }
    op->SetDirty(DIRTYFLAGS_DATA);
    EventAdd();
    return true;
  }
  if (undo) ObjectData::MoveHandle(op, undo, mouse, hitId, qualifier, bd);
  return true;
}

}  // namespace cinema
