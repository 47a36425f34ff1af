// Stacking on the projector: the stack reference point kept in 60025, re-anchoring after a stack
// change, the reachability test and refusal of a stack, the custom frame's body box and the list of
// stacked units. The grid and envelope geometry are the optics library's.
#include "projector/stacking_behaviour.h"

#include <algorithm>
#include <cmath>

#include "optics/stack_geometry.h"
#include "projector/datasheet_texts.h"
#include "projector/deferred_message.h"
#include "projector/orientation.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/stacking_and_envelope.h"

namespace cinema {

namespace {

// Keeps a projector's image in place when its stack changes and turns back stacks that the lens
// shift cannot serve. ReanchorStack compares the stored reference point with the one the current
// grid gives, then moves the object and changes the lens shift by matching amounts.
// RefuseStackChange reacts to an edited parameter: it asks IsStackReachable, which predicts the
// shift after re-anchoring, and switches stacking off or lowers the count. The remaining functions
// set a custom frame's fitted box and list the placed machines.
constexpr Float kMinWidth = 0.001;
constexpr Float kDefaultBodyWidth = 80;
constexpr Float kDefaultBodyHeight = 40;
constexpr Float kDefaultBodyDepth = 110;

constexpr const char* kRefuseStackingTitle = "This projector cannot be stacked as asked";
constexpr const char* kRefuseAddTitle = "Cannot add a projector to the stack";
constexpr const char* kRefuseWhy = ": its lens shift cannot reach the image from where it would stand.\n\n";
constexpr const char* kRefuseKept = "The projectors already in place and the image are left untouched. ";
constexpr const char* kRefuseAdvice = "Use a wider image, a lens with more shift, or fewer machines.";

Bool IsFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Float StackWidth(const BaseContainer& data) {
  // Shifts are fractions of this width and are computed by dividing by it, so it must stay above
  // zero.
  return std::max(ReadFiniteFloat(data, PROJECTOR_IMAGE_WIDTH), kMinWidth);
}

Vector NormalisedOrZero(const Vector& v) {
  const Float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero or non-finite axis becomes the zero vector, so ReanchorStack makes no move along it
  // instead of an undefined one.
  return length > 0 && std::isfinite(length) ? v * (1.0 / length) : Vector();
}

// A body size that is not above 0 (or not finite) reads as its default.
Float BodySize(const BaseContainer& data, Int32 id, Float fallback) {
  const Float value = ReadFiniteFloat(data, id);
  return value > 0 ? value : fallback;
}

}  // namespace

Vector StackReferencePoint(const vellum_core::StackInfo& stack) {
  if (!stack.IsStacked()) return Vector();
  // Half the height between the bottom and top rows: 3 rows at a pitch of 50 give 50, 2 rows give
  // 25. Dividing by 2.0 keeps the half step for even counts.
  return Vector(0, (stack.EffectiveRows() - 1) / 2.0 * stack.rowPitch, 0);
}

Vector PreviousStackReference(const BaseContainer& data, const vellum_core::StackInfo& stack, Float columnPitch,
                              Bool* stored) {
  if (stored) *stored = false;
  if (const GeData* value = data.GetData(PROJECTOR_STACK_REFERENCE)) {
    const Vector reference = value->GetVector();
    // A non-finite stored reference counts as absent: `stored` stays false and the anchor row is
    // tried instead.
    if (IsFinite(reference)) {
      if (stored) *stored = true;
      return reference;
    }
  }
  if (!data.GetData(PROJECTOR_STACK_ANCHOR_ROW) || !stack.IsStacked()) return Vector();
  const Int32 rows = stack.EffectiveRows();
  const Int32 columns = stack.EffectiveColumns();
  // 0 and any unknown value: the bottom row stayed; 1 the middle row; 2 the top row.
  const Int32 anchor = data.GetInt32(PROJECTOR_STACK_ANCHOR_ROW);
  // Integer division picks the upper of the two middle rows for an even count: 4 rows give row 2,
  // counted from 0.
  const Int32 row = anchor == 1 ? rows / 2 : anchor == 2 ? rows - 1 : 0;
  // Distance of column columns / 2 from the centre, in pitches: 3 columns give 1 - 1 = 0, 2
  // columns give 1 - 0.5 = 0.5.
  const Float column = columns / 2 - (columns - 1) / 2.0;
  return Vector(column * columnPitch, row * stack.rowPitch, 0);
}

Bool ProjectorGenerator::ReanchorStack(BaseObject* object) {
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!pivotStateLoaded || !data) return false;
  const ModelRecord* model = cacheValid && cachedRecord && cachedRecord->valid ? cachedRecord.get() : nullptr;
  const vellum_core::StackInfo stack = ResolveStacking(object, model);
  const Vector reference = StackReferencePoint(stack);
  Bool stored = false;
  const Vector previous = PreviousStackReference(*data, stack, stack.columnPitch, &stored);
  const Vector delta = reference - previous;
  // The squared length is compared, so the limit is a move of 1e-5. A reference not stored yet is
  // still written, which gives the next stack change a point to start from.
  if (delta.x * delta.x + delta.y * delta.y + delta.z * delta.z < 1e-10) {
    if (!stored) data->SetVector(PROJECTOR_STACK_REFERENCE, reference);
    return false;
  }
  const BaseObject* root = object->GetCache();
  // Leaving before any write keeps the old reference, so a later call can still make the whole
  // change.
  if (!root) return false;
  const Matrix rootGlobal = ComputeGlobalMatrix(object) * root->GetMl();
  // Unit axes keep the move equal to `delta` in length even when the object is scaled.
  const Vector axisX = NormalisedOrZero(rootGlobal.v1);
  const Vector axisY = NormalisedOrZero(rootGlobal.v2);

  const Float width = StackWidth(*data);
  // Shift and move belong together, or the image would slide. Raising the reference by 50 at a
  // width of 400 lowers shift Y by 0.125 while the object moves up by 50. The signs must agree
  // with those in IsStackReachable.
  data->SetFloat(PROJECTOR_SHIFT_X, ReadFiniteFloat(*data, PROJECTOR_SHIFT_X) + delta.x / width);
  data->SetFloat(PROJECTOR_SHIFT_Y, ReadFiniteFloat(*data, PROJECTOR_SHIFT_Y) - delta.y / width);
  // With the new reference stored, the next call finds no difference and does not move the object
  // twice.
  data->SetVector(PROJECTOR_STACK_REFERENCE, reference);
  MoveByWorldOffset(object, axisX * delta.x + axisY * delta.y);
  object->SetDirty(DIRTYFLAGS_DATA);
  return true;
}

Bool IsStackReachable(const BaseObject* object, const ModelRecord* model) {
  const BaseContainer* data = ProjectorData(object);
  if (!data) return true;
  vellum_core::StackInfo stack = ResolveStacking(object, model);
  if (!stack.IsStacked()) return true;
  // Tested with the machines side by side, because AdjustStackGap can still narrow the gap; a
  // stack that fails only through its gap is not refused.
  stack.columnPitch = stack.unitWidth;
  const vellum_core::ShiftEnvelope envelope = BuildShiftEnvelope(object, model);
  if (!vellum_core::ShiftEnvelope::IsUsable(envelope)) return true;

  const Float width = StackWidth(*data);
  std::vector<vellum_core::Point2> offsets;
  stack.SlotShiftOffsets(width, offsets);
  const Float rise = (stack.EffectiveRows() - 1) / 2.0 * stack.rowPitch;
  const Vector previous = PreviousStackReference(*data, stack, stack.columnPitch);
  // These are the shifts ReanchorStack would write for a new reference at x = 0 and y = rise. The
  // stored shifts still belong to the previous reference, so testing them would judge the wrong
  // position.
  const Float x = ReadFiniteFloat(*data, PROJECTOR_SHIFT_X) - previous.x / width;
  const Float y = ReadFiniteFloat(*data, PROJECTOR_SHIFT_Y) - (rise - previous.y) / width;
  return vellum_core::ShiftFitsEnvelope(x, y, vellum_core::ShiftEnvelope::HalfWidth(envelope),
                                        vellum_core::ShiftEnvelope::HalfHeight(envelope), envelope.points, 1e-6,
                                        &offsets);
}

void RefuseStackChange(BaseObject* object, Int32 editedId, const ModelRecord* model) {
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!data || !data->GetBool(PROJECTOR_STACKING_ON) || IsStackReachable(object, model)) return;
  const char* title = nullptr;
  if (editedId == PROJECTOR_STACKING_ON) {
    // Only the switch is taken back; the typed row and column counts stay.
    data->SetBool(PROJECTOR_STACKING_ON, false);
    title = kRefuseStackingTitle;
  } else if (editedId == PROJECTOR_STACK_ROWS || editedId == PROJECTOR_STACK_COLUMNS) {
    const Int32 bound = editedId == PROJECTOR_STACK_ROWS ? vellum_core::kMaxStackRows : vellum_core::kMaxStackColumns;
    Int32 count = std::min(data->GetInt32(editedId), bound);
    // At one row or column there is nothing left to lower in this direction, so the edit stands
    // and no message appears.
    if (count <= 1) return;
    // A typed count far above what the grid reads costs at most bound - 1 tests this way.
    data->SetInt32(editedId, count);
    while (count > 1) {
      // The lower count is written before the test because IsStackReachable reads it from the
      // container. If 4 was typed and only 2 can be reached, 3 and 2 are tried; when nothing
      // passes, the count ends at 1.
      data->SetInt32(editedId, --count);
      if (IsStackReachable(object, model)) break;
    }
    title = kRefuseAddTitle;
  } else {
    return;
  }
  object->SetDirty(DIRTYFLAGS_DESCRIPTION);
  ShowMessageLater(String(title) + String(kRefuseWhy) + String(kRefuseKept) + String(kRefuseAdvice));
}

void ResetCustomFrameBox(BaseObject* object) {
  BaseContainer* data = ProjectorDataForWrite(object);
  if (!data) return;
  // Each side falls back by itself: with only the depth unset, the box keeps the given width and
  // height and takes a depth of 110.
  data->SetVector(PROJECTOR_FRAME_FITTED_BOX,
                  Vector(BodySize(*data, PROJECTOR_CUSTOM_BODY_WIDTH, kDefaultBodyWidth),
                         BodySize(*data, PROJECTOR_CUSTOM_BODY_HEIGHT, kDefaultBodyHeight),
                         BodySize(*data, PROJECTOR_CUSTOM_BODY_DEPTH, kDefaultBodyDepth)));
}

void StackUnitOffsets(const BaseObject* object, const ModelRecord* model, const vellum_core::StackInfo& stack,
                      Float width, Bool skipEnvelopeTest, std::vector<StackUnit>& units) {
  // Cleared before the early return, so an unstacked projector gives an empty list and not the
  // units of an earlier call.
  units.clear();
  const BaseContainer* data = ProjectorData(object);
  if (!data || !stack.IsStacked()) return;
  const vellum_core::ShiftEnvelope envelope = BuildShiftEnvelope(object, model);
  const std::vector<vellum_core::StackSlot> slots =
      vellum_core::StackingLayout(stack, width, ReadFiniteFloat(*data, PROJECTOR_SHIFT_X),
                                  ReadFiniteFloat(*data, PROJECTOR_SHIFT_Y), envelope, skipEnvelopeTest);
  units.reserve(slots.size());
  for (const vellum_core::StackSlot& slot : slots) {
    const vellum_core::Point2 offset = stack.SlotPositionOffset(slot.row, slot.column);
    // The position lies in the stack plane, with z at 0, while shifts and residuals are passed on
    // as the layout gives them, as fractions of the image width.
    units.push_back({slot.row, slot.column, Vector(offset.x, offset.y, 0), slot.shiftX, slot.shiftY, slot.residualX,
                     slot.residualY});
  }
}

}  // namespace cinema
