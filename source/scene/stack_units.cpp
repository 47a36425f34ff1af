// Stacked machines and the body assembly: unit Nulls with copies of the built parts, the projection
// parts per root or unit, and the emptying of a switched-off projector.
#include "scene/stack_units.h"

#include <cmath>
#include <string>

#include "projector/projector_params.h"
#include "projector/projector_state.h"
#include "scene/projection_parts.h"

namespace cinema {
namespace {

// Copies and originals are handled by raw pointer here: whatever is inserted into the tree belongs
// to its parent, and removal goes through FreeObject.
constexpr Int32 kNullObjectId = 5140;
constexpr Int32 kNullDisplay = 1000;
constexpr Int32 kNullDisplayValue = 14;
constexpr Int32 kUnitRow = 60020;
constexpr Int32 kUnitColumn = 60021;

// Unlinks the object before freeing it and takes the pointer by reference, so the variable passed
// in ends null and a second call on it does nothing.
void FreeObject(BaseObject*& op) {
  if (!op) return;
  op->Remove();
  BaseObject::Free(op);
  op = nullptr;
}

// Copies `part` into `unit` as "<prefix>r.c" at the part's own position; null when it cannot.
BaseObject* CopyPart(const BaseObject* part, BaseObject* unit, const char* prefix, const std::string& suffix) {
  if (!part) return nullptr;
  BaseObject* copy = part->GetClone();
  if (!copy) return nullptr;
  copy->SetName(String(prefix + suffix));
  // The position is local to the parent: a part at x = 10 in a unit offset by 200 ends up at 210
  // under the root.
  copy->SetRelPos(part->GetRelPos());
  copy->InsertUnderLast(unit);
  return copy;
}

}  // namespace

// The originals are only cloned, so the caller still owns them. `units` starts afresh, while both
// copy lists are appended to.
void BuildStackUnits(BaseObject* root, BaseObject* body, BaseObject* lens, const std::vector<StackUnit>& slots,
                     std::vector<BaseObject*>& bodyLensCopies, std::vector<BaseObject*>& chassisCopies,
                     std::vector<StackUnitRecord>& units, BaseObject* chassis) {
  units.clear();
  if (!root) return;
  for (const StackUnit& slot : slots) {
    BaseObject* unit = BaseObject::Alloc(kNullObjectId);
    if (!unit) continue;
    const std::string suffix = std::to_string(slot.row) + "." + std::to_string(slot.column);
    unit->SetName(String("Stack Unit " + suffix));
    BaseContainer* data = unit->GetDataInstance();
    data->SetInt32(kNullDisplay, kNullDisplayValue);
    unit->SetRelPos(slot.offset);
    data->SetInt32(kUnitRow, slot.row);
    data->SetInt32(kUnitColumn, slot.column);
    unit->InsertUnderLast(root);
    if (BaseObject* copy = CopyPart(body, unit, "Stack Body ", suffix)) bodyLensCopies.push_back(copy);
    if (BaseObject* copy = CopyPart(lens, unit, "Stack Lens ", suffix)) bodyLensCopies.push_back(copy);
    if (BaseObject* copy = CopyPart(chassis, unit, "Stack Chassis ", suffix)) chassisCopies.push_back(copy);
    // The record carries its own slot because a skipped unit makes positions in `units` and
    // `slots` differ.
    units.push_back(StackUnitRecord{unit, slot});
  }
}

void RemoveBodyParts(BaseObject*& body, BaseObject*& lens, std::vector<BaseObject*>& bodyLensCopies,
                     std::vector<BaseObject*>& chassisList) {
  for (BaseObject*& op : bodyLensCopies) FreeObject(op);
  bodyLensCopies.clear();
  for (BaseObject*& op : chassisList) FreeObject(op);
  chassisList.clear();
  FreeObject(body);
  FreeObject(lens);
}

// Takes the part pointers by value and may free them, so the caller must not use its own body,
// lens or chassis pointers after the call.
void AssembleBody(BaseObject* root, BaseObject* body, BaseObject* lens, BaseObject* chassis,
                  const std::vector<StackUnit>& slots, ProjectionPartsContext context,
                  ProjectionPartsBuilder addProjectionParts) {
  if (!root) return;
  std::vector<BaseObject*> copies;
  std::vector<BaseObject*> chassisList;
  std::vector<StackUnitRecord> units;
  BuildStackUnits(root, body, lens, slots, copies, chassisList, units, chassis);

  const Bool stacked = !slots.empty();
  if (stacked) {
    // Must follow BuildStackUnits, which clones these. The nulled body and lens then leave just
    // the copies for the exclusion list.
    FreeObject(body);
    FreeObject(lens);
    FreeObject(chassis);
  } else if (chassis) {
    // RemoveBodyParts has no chassis parameter, so a single machine's chassis is freed through
    // this list.
    chassisList.push_back(chassis);
  }

  // One list for every light of the build: a stacked projector's lights all leave out every copy.
  const GeData exclusions = LightExclusionList(body, lens, copies);
  // Points at a local, so the builder must not keep the pointer beyond this function. The context
  // itself is a copy, and the caller's stays unchanged.
  context.exclusionList = &exclusions;
  if (addProjectionParts) {
    if (!stacked) {
      const BaseContainer* data = context.generator ? context.generator->GetDataInstance() : nullptr;
      const Float shiftX = data ? data->GetFloat(PROJECTOR_SHIFT_X) : 0;
      const Float shiftY = data ? data->GetFloat(PROJECTOR_SHIFT_Y) : 0;
      addProjectionParts(context, root, std::isfinite(shiftX) ? shiftX : 0, std::isfinite(shiftY) ? shiftY : 0);
    } else {
      for (const StackUnitRecord& record : units) {
        addProjectionParts(context, record.unit, record.slot.shiftX, record.slot.shiftY);
      }
    }
  }

  // Comes last because the exclusion list is built from these parts. The unit Nulls are not
  // removed.
  if (!IsProjectorActive(context.generator)) RemoveBodyParts(body, lens, copies, chassisList);
}

}  // namespace cinema
