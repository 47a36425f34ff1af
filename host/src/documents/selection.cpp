// The document's selection: the active objects are those with BIT_ACTIVE, found depth first.
#include "core/host_state.h"

namespace cinema {

namespace {

// Depth first; an active object's children are left out (they move with it), except when only the
// first is asked for.
void CollectActive(BaseObject* op, std::vector<BaseObject*>& out, bool firstOnly) {
  for (; op; op = op->GetNext()) {
    if (op->GetBit(BIT_ACTIVE)) {
      out.push_back(op);
      if (firstOnly) return;
      continue;
    }
    CollectActive(op->GetDown(), out, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

void SetActiveBit(BaseObject* op, bool on) {
  if (op->GetBit(BIT_ACTIVE) == on) return;
  if (on) {
    op->SetBit(BIT_ACTIVE);
  } else {
    op->DelBit(BIT_ACTIVE);
  }
  op->SetDirty(DIRTYFLAGS_SELECT);
}

void ClearAll(BaseObject* op) {
  for (; op; op = op->GetNext()) {
    SetActiveBit(op, false);
    ClearAll(op->GetDown());
  }
}

}  // namespace

BaseObject* BaseDocument::GetActiveObject() const {
  std::vector<BaseObject*> found;
  CollectActive(GetFirstObject(), found, true);
  return found.empty() ? nullptr : found.front();
}

std::vector<BaseObject*> BaseDocument::GetActiveObjects() const {
  std::vector<BaseObject*> found;
  CollectActive(GetFirstObject(), found, false);
  return found;
}

void BaseDocument::SetActiveObject(BaseObject* op, Int32 mode) {
  if (mode == SELECTION_NEW) ClearAll(GetFirstObject());
  if (!op) return;
  SetActiveBit(op, mode != SELECTION_SUB);
}

}  // namespace cinema
