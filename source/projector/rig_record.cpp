// The rig record: stacking and envelope from the projector's record, the layout of its machines and
// their places from the generated stack units (or the stored position when nothing is generated).
#include "projector/rig_record.h"

#include <cmath>

#include "core/rotation_angles.h"
#include "projector/datasheet_texts.h"
#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "projector/stacking_and_envelope.h"

namespace cinema {

namespace {

// Turns one projector into plain numbers for a report: stack grid, lens shift in percent,
// orientation and one slot per machine with its world position. FillRigInfo picks a model record,
// resolves stacking and envelope from it, lets the stacking layout work out each machine's shift,
// then gives each slot a place. Places come from the generated cache when there is one, matched by
// row and column, and otherwise from the stored body origin. The GeneratedUnit list lives for one
// call only.
struct GeneratedUnit {
  Int32 row = 0;
  Int32 column = 0;
  Vector position;  // local, under the generated root
};

std::array<Float, 3> ToArray(const Vector& v) { return {v.x, v.y, v.z}; }

}  // namespace

Float AngleDegreesHalfOpen(Float radians) {
  // A NaN or infinite angle gives 0. Otherwise fmod leaves a value strictly between -360 and 360,
  // so one full turn is enough to correct it: 270 becomes -90, and -180 becomes 180 because only
  // the lower bound is excluded.
  if (!std::isfinite(radians)) return 0;
  Float degrees = std::fmod(radians * 57.29577951308232, 360.0);
  if (degrees > 180) degrees -= 360;
  if (degrees <= -180) degrees += 360;
  return degrees;
}

Bool FillRigInfo(BaseObject* object, ProjectorRigInfo& rig) {
  rig = ProjectorRigInfo{};
  if (!object || !object->IsInstanceOf(kProjectorId)) return false;
  const BaseContainer* data = object->GetDataInstance();
  if (!data) return false;

  // These two own what `record` points to, so they must outlive its last use; declared inside the
  // branch they would leave it dangling.
  std::shared_ptr<const ModelRecord> cached;
  ModelRecord essentials;
  const ModelRecord* record = nullptr;
  if (!IsCustomProjector(data)) {
    if (ProjectorGenerator* generator = ProjectorGenerator::From(object)) cached = generator->GetModelRecord(object);
    // Without a valid cached record the essentials are tried; if they are invalid too, `record`
    // stays null and the envelope has no points.
    if (cached && cached->valid) {
      record = cached.get();
    } else {
      FillSpecEssentials(object, essentials);
      if (essentials.valid) record = &essentials;
    }
  }
  const vellum_core::StackInfo stack = ResolveStacking(object, record);
  const vellum_core::ShiftEnvelope envelope = BuildShiftEnvelope(object, record);
  const Float width = std::max(ReadFiniteFloat(*data, PROJECTOR_IMAGE_WIDTH), 0.001);

  rig.shiftFeasible = data->GetData(PROJECTOR_STACK_FEASIBLE) ? data->GetBool(PROJECTOR_STACK_FEASIBLE)
                                                               : stack.FitsEnvelope(width, envelope);
  rig.stacked = stack.IsStacked();
  rig.rows = stack.rows;
  rig.columns = stack.columns;
  rig.rowPitch = stack.rowPitch;
  rig.columnPitch = stack.columnPitch;
  rig.envelopeUsable = vellum_core::ShiftEnvelope::IsUsable(envelope);

  const Matrix global = object->GetMg();
  const Vector hpb = RotationAnglesFromMatrix(global, kRotationOrderHpb, true);
  rig.angleH = AngleDegreesHalfOpen(hpb.x);
  rig.angleP = AngleDegreesHalfOpen(hpb.y);
  rig.angleB = AngleDegreesHalfOpen(hpb.z);

  const Int32 pixelsH = data->GetInt32(PROJECTOR_EFFECTIVE_PIXELS_H);
  const Int32 pixelsV = data->GetInt32(PROJECTOR_EFFECTIVE_PIXELS_V);
  const Float shiftX = ReadFiniteFloat(*data, PROJECTOR_SHIFT_X);
  const Float shiftY = ReadFiniteFloat(*data, PROJECTOR_SHIFT_Y);
  rig.shiftPercentX = vellum_core::ShiftPercent(shiftX, true, pixelsH, pixelsV);
  rig.shiftPercentY = vellum_core::ShiftPercent(shiftY, false, pixelsH, pixelsV);

  const std::vector<vellum_core::StackSlot> layout =
      vellum_core::StackingLayout(stack, width, shiftX, shiftY, envelope, rig.shiftFeasible);

  // Placement frame: the generated root and its stack units, or the stored position.
  const BaseObject* root = object->GetCache();
  Matrix rootMatrix;
  std::vector<GeneratedUnit> units;
  if (root) {
    rootMatrix = root->GetMl();
    for (const BaseObject* child = root->GetDown(); child; child = child->GetNext()) {
      const BaseContainer* unit = child->GetDataInstance();
      // Only children carrying the first unit id count as machines; others are passed over.
      if (!unit || !unit->GetData(kStackUnitIdFirst)) continue;
      units.push_back({unit->GetInt32(kStackUnitIdFirst), unit->GetInt32(kStackUnitIdSecond), child->GetMl().off});
    }
  }
  Vector storedPosition = data->GetVector(PROJECTOR_BODY_ORIGIN_WORLD);
  // One non-finite component discards the whole position, so no NaN reaches the slots.
  if (!std::isfinite(storedPosition.x) || !std::isfinite(storedPosition.y) || !std::isfinite(storedPosition.z)) {
    storedPosition = Vector();
  }

  for (const vellum_core::StackSlot& slot : layout) {
    RigSlot entry;
    entry.row = slot.row;
    entry.column = slot.column;
    const vellum_core::Point2 offset = stack.SlotPositionOffset(slot.row, slot.column);
    const Vector slotOffset(offset.x, offset.y, 0);
    entry.slotOffset = ToArray(slotOffset);
    entry.shiftPercentX = vellum_core::ShiftPercent(slot.shiftX, true, pixelsH, pixelsV);
    entry.shiftPercentY = vellum_core::ShiftPercent(slot.shiftY, false, pixelsH, pixelsV);
    entry.needsCorrection = slot.HasResidual();
    // Residuals are fractions of the image width on both axes: 0.03 and 0.04 at a width of 400
    // give 0.05 * 400 = 20 cm.
    entry.residualLength = std::sqrt(slot.residualX * slot.residualX + slot.residualY * slot.residualY) * width;
    entry.angleH = rig.angleH;
    entry.angleP = rig.angleP;
    entry.angleB = rig.angleB;
    entry.correctX = std::fabs(slot.residualX) > 1e-9;
    entry.correctY = std::fabs(slot.residualY) > 1e-9;
    if (root) {
      // The computed offset is the start value, so a slot without a matching generated unit still
      // gets a place.
      Vector local = slotOffset;
      for (const GeneratedUnit& unit : units) {
        if (unit.row == slot.row && unit.column == slot.column) {
          local = unit.position;
          break;
        }
      }
      entry.worldPosition = ToArray(global * (rootMatrix * local));
    } else {
      // The stored position is already in world space, so only the rotation and scale part of the
      // matrix is applied to the offset; the full matrix would add the object's position again.
      entry.worldPosition = ToArray(storedPosition + global.sqmat() * slotOffset);
    }
    rig.slots.push_back(entry);
  }
  return true;
}

}  // namespace cinema
