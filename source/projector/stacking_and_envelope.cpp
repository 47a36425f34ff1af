// Stacking and envelope inputs read from the projector, and the generator's envelope copy, slot
// offsets and shift clamping.
#include "projector/stacking_and_envelope.h"

#include <algorithm>

#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "optics/projector_shift_envelope.h"

namespace cinema {

vellum_core::StackInfo ResolveStacking(const BaseObject* object, const ModelRecord* modelRecord) {
  const BaseContainer* data = ProjectorData(object);
  if (!data) return {};
  vellum_core::StackingParams params;
  params.custom = IsCustomProjector(data);
  params.enabled = data->GetBool(PROJECTOR_STACKING_ON);
  params.rows = data->GetInt32(PROJECTOR_STACK_ROWS, 1);
  params.columns = data->GetInt32(PROJECTOR_STACK_COLUMNS, 1);
  params.typedRowPitch = data->GetFloat(PROJECTOR_STACK_ROW_PITCH);
  params.columnGap = data->GetFloat(PROJECTOR_STACK_GAP);
  params.frameChoice = data->GetInt32(PROJECTOR_FRAME_CHOICE);
  params.customFrameOn = data->GetBool(PROJECTOR_CUSTOM_FRAME_ON);
  params.customFrameWidth = data->GetFloat(PROJECTOR_CUSTOM_FRAME_WIDTH);
  params.customFrameHeight = data->GetFloat(PROJECTOR_CUSTOM_FRAME_HEIGHT);
  params.customBodyWidth = data->GetFloat(PROJECTOR_CUSTOM_BODY_WIDTH);
  params.customBodyHeight = data->GetFloat(PROJECTOR_CUSTOM_BODY_HEIGHT);

  vellum_core::StackingModel model;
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
  return vellum_core::CustomShiftOctagon(
      data.GetInt32(PROJECTOR_CUSTOM_PIXELS_H), data.GetInt32(PROJECTOR_CUSTOM_PIXELS_V),
      data.GetFloat(PROJECTOR_CUSTOM_SHIFT_UP), data.GetFloat(PROJECTOR_CUSTOM_SHIFT_DOWN),
      data.GetFloat(PROJECTOR_CUSTOM_SHIFT_LEFT), data.GetFloat(PROJECTOR_CUSTOM_SHIFT_RIGHT));
}

vellum_core::ShiftEnvelope BuildShiftEnvelope(const BaseObject* object, const ModelRecord* modelRecord) {
  const BaseContainer* data = ProjectorData(object);
  if (data && IsCustomProjector(data)) return CustomShiftEnvelope(*data);
  vellum_core::ShiftEnvelope envelope;  // no points, reference width 1, aspect 1
  if (modelRecord && modelRecord->valid && modelRecord->imageCircle.size() >= 3) {
    envelope = vellum_core::ShiftEnvelopeFromImageCircle(modelRecord->imageCircle, modelRecord->aspect);
  }
  return envelope;
}

void ProjectorGenerator::UpdateShiftEnvelopeFromRecord() {
  shiftEnvelope = vellum_core::ShiftEnvelope{{}, {}, 0, shiftEnvelope.aspect};
  if (!cachedRecord || cachedRecord->imageCircle.size() < 3) return;
  shiftEnvelope = vellum_core::ShiftEnvelopeFromImageCircle(cachedRecord->imageCircle, cachedRecord->aspect);
  shiftEnvelope.aspect = cachedRecord->aspect;
}

void ProjectorGenerator::UpdateCustomShiftEnvelope(BaseObject* object) {
  const BaseContainer* data = ProjectorData(object);
  if (!data) return;
  vellum_core::ShiftEnvelope octagon = CustomShiftEnvelope(*data);
  const bool same = shiftEnvelope.points == octagon.points && shiftEnvelope.edges.size() == 8 &&
                    shiftEnvelope.referenceWidth == 1 && shiftEnvelope.aspect == octagon.aspect;
  if (!same) shiftEnvelope = std::move(octagon);
}

void ProjectorGenerator::UpdateStackSlotOffsets(BaseObject* object) {
  const BaseContainer* data = ProjectorData(object);
  if (!data) {
    slotShiftOffsets.clear();
    return;
  }
  const ModelRecord* modelRecord = cachedRecord && cachedRecord->valid ? cachedRecord.get() : nullptr;
  const vellum_core::StackInfo stack = ResolveStacking(object, modelRecord);
  stack.SlotShiftOffsets(std::max(data->GetFloat(PROJECTOR_IMAGE_WIDTH), 0.001), slotShiftOffsets);
}

vellum_core::Point2 ProjectorGenerator::ClampShiftToEnvelope(Float x, Float y) const {
  return vellum_core::ClampShiftToEnvelope(x, y, shiftEnvelope, &slotShiftOffsets, dragStartShift);
}

vellum_core::Point2 ProjectorGenerator::RoundShift(Float x, Float y) const {
  return vellum_core::RoundShiftToSteps(x, y, shiftEnvelope.aspect);
}

}  // namespace cinema
