// Stacking and envelope inputs read from the projector, and the generator's envelope copy, slot
// offsets and shift clamping.
#include "projector/stacking_and_envelope.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "projector/datasheet_texts.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "optics/projector_shift_envelope.h"

namespace cinema {

// Gathers a projector's stacking parameters and lens-shift envelope and hands them to the optics
// library. The envelope exists in two forms: the free functions make it on request from their
// arguments, while the ProjectorGenerator members keep a copy in shiftEnvelope.
// ClampShiftToEnvelope and RoundShift work on that copy, and the clamp also on slotShiftOffsets,
// so the update members must run after a change of model, custom limits or stack and before either
// is used. A custom projector takes its limits from its own parameters and ignores the record.
vellum_core::StackInfo ResolveStacking(const BaseObject* object, const ModelRecord* modelRecord) {
  const BaseContainer* data = ProjectorData(object);
  if (!data) return {};
  vellum_core::StackingParams params;
  params.custom = IsCustomProjector(data);
  params.enabled = ReadBool(*data, PROJECTOR_STACKING_ON);
  params.rows = ReadInt32(*data, PROJECTOR_STACK_ROWS, 1);
  params.columns = ReadInt32(*data, PROJECTOR_STACK_COLUMNS, 1);
  params.typedRowPitch = ReadFloat(*data, PROJECTOR_STACK_ROW_PITCH);
  params.columnGap = ReadFloat(*data, PROJECTOR_STACK_GAP);
  params.frameChoice = ReadInt32(*data, PROJECTOR_FRAME_CHOICE);
  params.customFrameOn = ReadBool(*data, PROJECTOR_CUSTOM_FRAME_ON);
  params.customFrameWidth = ReadFloat(*data, PROJECTOR_CUSTOM_FRAME_WIDTH);
  params.customFrameHeight = ReadFloat(*data, PROJECTOR_CUSTOM_FRAME_HEIGHT);
  params.customBodyWidth = ReadFloat(*data, PROJECTOR_CUSTOM_BODY_WIDTH);
  params.customBodyHeight = ReadFloat(*data, PROJECTOR_CUSTOM_BODY_HEIGHT);

  vellum_core::StackingModel model;
  // Without a usable record a null pointer is passed on, so the default fields of an unfilled
  // model are not taken for real sizes.
  const bool useModel = !params.custom && modelRecord && modelRecord->valid;
  if (useModel) {
    model.stackMaxWNF = modelRecord->stackMaxWNF;
    model.stackHeightWNF = modelRecord->stackHeightWNF;
    model.bodyWidth = modelRecord->bodyWidth;
    model.bodyHeight = modelRecord->bodyHeight;
    model.hasCatalogueFrame = modelRecord->hasCatalogueFrame;
    model.frameAccessoryId = modelRecord->frameAccessoryId;
    model.frameName = modelRecord->frameName;
    model.frameStackMaxTable = modelRecord->frameStackMaxTable;
    model.frameStackMaxCeiling = modelRecord->frameStackMaxCeiling;
    model.frameStackHeight = modelRecord->frameStackHeight;
    model.hasFrameMesh = modelRecord->hasFrameMesh;
    model.frameBoxWidth = modelRecord->frameBox.x;
    model.frameBoxHeight = modelRecord->frameBox.y;
  }
  return vellum_core::ResolveStacking(params, useModel ? &model : nullptr);
}

vellum_core::ShiftEnvelope CustomShiftEnvelope(const BaseContainer& data) {
  // The limits go in as up, down, left, right. All four are read the same way, so a swapped pair
  // would compile unnoticed.
  return vellum_core::CustomShiftOctagon(
      ReadCustomPixels(data, PROJECTOR_CUSTOM_PIXELS_H), ReadCustomPixels(data, PROJECTOR_CUSTOM_PIXELS_V),
      ReadFloat(data, PROJECTOR_CUSTOM_SHIFT_UP), ReadFloat(data, PROJECTOR_CUSTOM_SHIFT_DOWN),
      ReadFloat(data, PROJECTOR_CUSTOM_SHIFT_LEFT), ReadFloat(data, PROJECTOR_CUSTOM_SHIFT_RIGHT));
}

vellum_core::ShiftEnvelope BuildShiftEnvelope(const BaseObject* object, const ModelRecord* modelRecord) {
  // Dereferencing needs no test because every path of SharedShiftEnvelope returns an object. The
  // caller gets its own copy of the points, which repeated readers avoid by taking the shared one.
  return *SharedShiftEnvelope(object, modelRecord);
}

std::shared_ptr<const vellum_core::ShiftEnvelope> SharedShiftEnvelope(const BaseObject* object,
                                                                      const ModelRecord* modelRecord) {
  const BaseContainer* data = ProjectorData(object);
  // Made afresh on each call; the memo below is keyed on an image circle, which a custom projector
  // does not use.
  if (data && IsCustomProjector(data)) return std::make_shared<const vellum_core::ShiftEnvelope>(CustomShiftEnvelope(*data));
  // Fewer than three points enclose no area, so such an outline counts as no limit.
  if (!modelRecord || !modelRecord->valid || modelRecord->imageCircle.size() < 3) {
    // No points, reference width 1, aspect 1.
    static const std::shared_ptr<const vellum_core::ShiftEnvelope> none = std::make_shared<const vellum_core::ShiftEnvelope>();
    return none;
  }
  struct Made {
    std::vector<std::array<double, 2>> circle;
    Float aspect = 0;
    std::shared_ptr<const vellum_core::ShiftEnvelope> envelope;
  };
  // One entry per thread, so no lock is needed. Alternating between two different circles rebuilds
  // it each time; envelopes already handed out live on through their shared pointers.
  thread_local Made last;
  const std::vector<std::array<double, 2>>& circle = modelRecord->imageCircle;
  // Compared bit for bit, so the envelope handed out is the one these exact numbers make.
  const bool same = last.envelope && last.circle.size() == circle.size() &&
                    std::memcmp(&last.aspect, &modelRecord->aspect, sizeof(Float)) == 0 &&
                    std::memcmp(last.circle.data(), circle.data(), circle.size() * sizeof(circle[0])) == 0;
  if (!same) {
    last.circle = circle;
    last.aspect = modelRecord->aspect;
    last.envelope = std::make_shared<const vellum_core::ShiftEnvelope>(
        vellum_core::ShiftEnvelopeFromImageCircle(circle, modelRecord->aspect));
  }
  return last.envelope;
}

void ProjectorGenerator::UpdateShiftEnvelopeFromRecord() {
  // Everything but the aspect is emptied first, so both early returns leave a shift without limits
  // while RoundShift still has an aspect to work with.
  shiftEnvelope = vellum_core::ShiftEnvelope{{}, {}, 0, shiftEnvelope.aspect};
  if (!cachedRecord || cachedRecord->imageCircle.size() < 3) return;
  if (vellum_core::ImageCircleTooLong(cachedRecord->imageCircle)) {
    // Once per resolve of the model: the outline is refused, as if the lens published none.
    ApplicationOutputLine("[Projector] image circle of projector @ with lens @ ignored: @ points, more than @; "
                          "the lens shift is not limited",
                          {cachedRecord->projectorId, cachedRecord->lensId,
                           static_cast<UInt64>(cachedRecord->imageCircle.size()),
                           static_cast<UInt64>(vellum_core::kMaxImageCirclePoints)});
    return;
  }
  shiftEnvelope = vellum_core::ShiftEnvelopeFromImageCircle(cachedRecord->imageCircle, cachedRecord->aspect);
  shiftEnvelope.aspect = cachedRecord->aspect;
}

void ProjectorGenerator::UpdateCustomShiftEnvelope(BaseObject* object) {
  const BaseContainer* data = ProjectorData(object);
  if (!data) return;
  vellum_core::ShiftEnvelope octagon = CustomShiftEnvelope(*data);
  // The edge count and reference width are compared too, so an envelope of another kind with equal
  // points is still replaced.
  const bool same = shiftEnvelope.points == octagon.points && shiftEnvelope.edges.size() == 8 &&
                    shiftEnvelope.referenceWidth == 1 && shiftEnvelope.aspect == octagon.aspect;
  if (!same) shiftEnvelope = std::move(octagon);
}

void ProjectorGenerator::UpdateStackSlotOffsets(BaseObject* object) {
  const BaseContainer* data = ProjectorData(object);
  if (!data) {
    // Offsets of an earlier stack must not go on limiting the shift once there is no data.
    slotShiftOffsets.clear();
    return;
  }
  const ModelRecord* modelRecord = cachedRecord && cachedRecord->valid ? cachedRecord.get() : nullptr;
  const vellum_core::StackInfo stack = ResolveStacking(object, modelRecord);
  // The offsets depend on the image width as well as on the grid, so a change of either calls for
  // this update. The floor keeps a zero width out of the calculation.
  stack.SlotShiftOffsets(std::max(ReadFloat(*data, PROJECTOR_IMAGE_WIDTH), 0.001), slotShiftOffsets);
}

vellum_core::Point2 ProjectorGenerator::ClampShiftToEnvelope(Float x, Float y) const {
  // Besides x and y the result rests on three members, which must be current when this is called.
  return vellum_core::ClampShiftToEnvelope(x, y, shiftEnvelope, &slotShiftOffsets, dragStartShift);
}

vellum_core::Point2 ProjectorGenerator::RoundShift(Float x, Float y) const {
  // Only the aspect is used, so the rounded shift is not tested against the envelope here.
  return vellum_core::RoundShiftToSteps(x, y, shiftEnvelope.aspect);
}

}  // namespace cinema
