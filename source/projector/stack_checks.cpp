// The three stack checks of the derived-values pass.
#include "projector/stack_checks.h"

#include <cmath>
#include <vector>

#include "projector/datasheet_texts.h"
#include "projector/projector_params.h"
#include "projector/stacking_and_envelope.h"

namespace cinema {

namespace {

// Checks a resolved stack against the lens-shift envelope and writes the outcome straight into the
// projector's container. AdjustStackGap may narrow the column gap, PullShiftIntoEnvelope may move
// the lens shift, and UpdateShiftFeasibility records whether some common shift would do. They take
// the stack as an argument, so after a changed gap it must be resolved again before the next
// check. SeveralMachines tells a real stack from a single machine; it reads counts below 1 as 1
// and multiplies in 64 bits so that large counts cannot overflow.
Bool SeveralMachines(const vellum_core::StackInfo& stack) {
  return stack.enabled && static_cast<Int64>(std::max(stack.rows, 1)) * std::max(stack.columns, 1) > 1;
}

}  // namespace

Bool AdjustStackGap(BaseObject* object, const ModelRecord* modelData, const vellum_core::StackInfo& stack, Float widthCm) {
  BaseContainer* data = object ? object->GetDataInstance() : nullptr;
  if (!data) return false;
  const std::shared_ptr<const vellum_core::ShiftEnvelope> shared = SharedShiftEnvelope(object, modelData);
  const vellum_core::ShiftEnvelope& envelope = *shared;
  Bool held = false;
  Bool changed = false;
  if (SeveralMachines(stack) && stack.columns >= 2 && vellum_core::ShiftEnvelope::IsUsable(envelope) &&
      stack.columnPitch - stack.unitWidth > 1e-6) {
    const Float best = stack.FitColumnPitch(stack.unitWidth, widthCm, envelope);
    if (best < stack.columnPitch - 1e-6) {
      // Rounded down to 0.1 cm, since rounding up could exceed what the shift can make up: a best
      // pitch of 85.27 with a unit width of 80 gives a gap of 5.2.
      const Float gap = std::max(std::floor((best - stack.unitWidth) * 10) / 10, 0.0);
      if (std::isfinite(gap) && std::fabs(gap - ReadFiniteFloat(*data, PROJECTOR_STACK_GAP)) > 1e-9) {
        data->SetFloat(PROJECTOR_STACK_GAP, gap);
        changed = true;
      }
      held = true;
    } else if (ReadBool(*data, PROJECTOR_GAP_HELD)) {
      // A gap narrowed earlier now fits, so the flag is tested anew: it stays while 0.2 cm more
      // pitch would not fit. The margin exceeds the 0.1 cm that rounding down can lose, so that
      // loss alone does not clear the flag.
      vellum_core::StackGrid wider = stack;
      wider.columnPitch += 0.2;
      held = !wider.FitsEnvelope(widthCm, envelope);
    }
  }
  // Written only when absent or different, so a repeated pass leaves the container as it is.
  if (FindStoredParameter(*data, PROJECTOR_GAP_HELD) == nullptr || ReadBool(*data, PROJECTOR_GAP_HELD) != held) {
    data->SetBool(PROJECTOR_GAP_HELD, held);
  }
  return changed;
}

void PullShiftIntoEnvelope(BaseObject* object, const ModelRecord* modelData, const vellum_core::StackInfo& stack, Float widthCm) {
  BaseContainer* data = object ? object->GetDataInstance() : nullptr;
  if (!data) return;
  const Bool several = SeveralMachines(stack);
  if (!several && IsCustomProjector(data)) return;
  const std::shared_ptr<const vellum_core::ShiftEnvelope> shared = SharedShiftEnvelope(object, modelData);
  const vellum_core::ShiftEnvelope& envelope = *shared;
  if (!vellum_core::ShiftEnvelope::IsUsable(envelope)) return;
  std::vector<vellum_core::Point2> offsets;
  if (several) {
    stack.SlotShiftOffsets(widthCm, offsets);
    if (offsets.empty()) return;
  }
  const std::vector<vellum_core::Point2>* slotOffsets = several ? &offsets : nullptr;
  const Float hw = vellum_core::ShiftEnvelope::HalfWidth(envelope);
  const Float hh = vellum_core::ShiftEnvelope::HalfHeight(envelope);
  const vellum_core::Point2 wanted{ReadFiniteFloat(*data, PROJECTOR_SHIFT_X), ReadFiniteFloat(*data, PROJECTOR_SHIFT_Y)};
  if (vellum_core::ShiftFitsEnvelope(wanted.x, wanted.y, hw, hh, envelope.points, 0, slotOffsets)) return;
  vellum_core::Point2 start;
  // The bisection needs one end that is known to fit; `start` is that end and `wanted` the one
  // that does not.
  if (!vellum_core::FindAnyFeasibleShift(hw, hh, envelope.points, 0, slotOffsets, start.x, start.y)) return;
  const vellum_core::Point2 reached =
      vellum_core::BisectReachableShift(start, wanted, hw, hh, envelope.points, 0, slotOffsets);
  // The vertical step is scaled by the aspect, for example 1.6 * 5e-5 = 8e-5. An aspect near zero
  // would make the step vanish, so the horizontal step is used instead.
  const Float stepY = envelope.aspect > 1e-6 ? envelope.aspect * 5e-5 : 5e-5;
  vellum_core::Point2 result{vellum_core::RoundToStep(reached.x, 5e-5), vellum_core::RoundToStep(reached.y, stepY)};
  // Rounding can carry the point outward over an edge.
  if (!vellum_core::ShiftFitsEnvelope(result.x, result.y, hw, hh, envelope.points, 0, slotOffsets)) result = reached;
  if (!std::isfinite(result.x) || !std::isfinite(result.y)) return;
  // Each axis is written on its own, so one that did not move keeps its exact stored value.
  if (std::fabs(result.x - wanted.x) > 1e-9) data->SetFloat(PROJECTOR_SHIFT_X, result.x);
  if (std::fabs(result.y - wanted.y) > 1e-9) data->SetFloat(PROJECTOR_SHIFT_Y, result.y);
}

void UpdateShiftFeasibility(BaseObject* object, const ModelRecord* modelData, const vellum_core::StackInfo& stack, Float widthCm) {
  BaseContainer* data = object ? object->GetDataInstance() : nullptr;
  if (!data) return;
  Bool feasible = true;
  if (SeveralMachines(stack)) {
    const std::shared_ptr<const vellum_core::ShiftEnvelope> shared = SharedShiftEnvelope(object, modelData);
    const vellum_core::ShiftEnvelope& envelope = *shared;
    if (vellum_core::ShiftEnvelope::IsUsable(envelope)) {
      std::vector<vellum_core::Point2> offsets;
      stack.SlotShiftOffsets(widthCm, offsets);
      if (!offsets.empty()) {
        Float x = 0, y = 0;
        // The search also returns the shift it found in x and y; only the verdict is kept, and the
        // projector's own shift is not changed.
        feasible = vellum_core::FindAnyFeasibleShift(vellum_core::ShiftEnvelope::HalfWidth(envelope),
                                                     vellum_core::ShiftEnvelope::HalfHeight(envelope), envelope.points,
                                                     0, &offsets, x, y);
      }
    }
  }
  if (FindStoredParameter(*data, PROJECTOR_STACK_FEASIBLE) == nullptr || ReadBool(*data, PROJECTOR_STACK_FEASIBLE) != feasible) {
    data->SetBool(PROJECTOR_STACK_FEASIBLE, feasible);
  }
}

}  // namespace cinema
