// Document evaluation, depth first: each object with object data gets CheckDirty, then, when it is
// a generator, GetVirtualObjects; a returned root that differs from the current cache replaces it
// (the old cache is freed), and the generator's dirty counters are stamped so that CheckCache and
// IsDirty tell whether anything changed since.
#include "core/host_state.h"
#include "core/node_access.h"

namespace cinema {

// Opaque to the module; the stand-in passes one per evaluation.
class HierarchyHelp {};

namespace {

void StampCounters(BaseObject* op, UInt32* out) {
  for (int slot = 0, bit = 1; slot < 8; ++slot, bit <<= 1) out[slot] = op->GetDirty(bit);
}

void EvaluateList(BaseObject* first, const HierarchyHelp& hh, int& calls);

void EvaluateObject(BaseObject* op, const HierarchyHelp& hh, int& calls) {
  auto* data = dynamic_cast<ObjectData*>(op->GetNodeData());
  if (data) {
    try {
      data->CheckDirty(op, op->GetDocument());
    } catch (...) {
      host::LogEvent("fatal", "exception escaped CheckDirty", op->GetType());
    }
  }
  if (data && (op->GetInfo() & OBJECT_GENERATOR)) {
    BaseObject* result = nullptr;
    try {
      result = data->GetVirtualObjects(op, &hh);
    } catch (...) {
      host::LogEvent("fatal", "exception escaped GetVirtualObjects", op->GetType());
    }
    ++calls;
    HostNodeAccess::FinishBuild(op, result);
    if (BaseObject* cache = op->GetCache()) EvaluateList(cache, hh, calls);
  }
  EvaluateList(op->GetDown(), hh, calls);
}

void EvaluateList(BaseObject* first, const HierarchyHelp& hh, int& calls) {
  for (BaseObject* op = first; op; op = op->GetNext()) EvaluateObject(op, hh, calls);
}

}  // namespace

void HostNodeAccess::FinishBuild(BaseObject* op, BaseObject* result) {
  SetCache(op, result);
  op->built_ = true;
  StampCounters(op, op->builtCounters_);
}

Bool BaseObject::CheckCache(const HierarchyHelp*) const { return !cache_ || IsDirty(DIRTYFLAGS_DATA); }

Bool BaseObject::IsDirty(Int32 flags) const {
  if (!built_) return true;
  UInt32 stamped = 0;
  for (int slot = 0, bit = 1; slot < 8; ++slot, bit <<= 1)
    if (flags & bit) stamped += builtCounters_[slot];
  return GetDirty(flags) != stamped;
}

}  // namespace cinema

namespace cinema_test {

int Host::Evaluate(cinema::BaseDocument* doc) {
  if (!doc) return 0;
  cinema::HierarchyHelp hh;
  int calls = 0;
  cinema::EvaluateList(doc->GetFirstObject(), hh, calls);
  return calls;
}

}  // namespace cinema_test
