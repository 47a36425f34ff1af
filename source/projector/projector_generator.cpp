// The projector object's node data: allocation, file state, copy, the dirty check after a move,
// the global-matrix helper, its registration and the walks over a document's projectors.
#include "projector/projector_generator.h"

#include <cmath>
#include <new>

#include "cinema/clipmap.h"
#include "core/command_icons.h"
#include "core/registration.h"
#include "scene/generated_hierarchy.h"

namespace cinema {

namespace {

// The largest handle id: handles are 0 (body) to 9.
constexpr Int32 kLastHandleId = 9;

// Calls fn for every projector anywhere below first (depth first).
template <typename Fn>
void ForEachProjector(BaseObject* first, Fn&& fn) {
  for (BaseObject* op = first; op; op = op->GetNext()) {
    if (op->IsInstanceOf(kProjectorId)) fn(op);
    ForEachProjector(op->GetDown(), fn);
  }
}

Bool IsFinite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Float SquaredLength(const Vector& v) { return Dot(v, v); }

}  // namespace

Matrix ComputeGlobalMatrix(const BaseObject* object) {
  if (!object) return Matrix();
  const BaseObject* parent = object->GetUp();
  return parent ? ComputeGlobalMatrix(parent) * object->GetMl() : object->GetMl();
}

NodeData* ProjectorGenerator::Alloc() { return new (std::nothrow) ProjectorGenerator(); }

ProjectorGenerator::~ProjectorGenerator() {
  // Released in this order: the per-slot offsets, the envelope, the settle timer (cancelling it),
  // the model record and the catalogue path.
  slotShiftOffsets.clear();
  shiftEnvelope.edges.clear();
  shiftEnvelope.points.clear();
  ReleaseSettleTimer();
  GeClipMap::Free(buttonBarClipMap);
  cachedRecord.reset();
  cachedPath.clear();
}

Bool ProjectorGenerator::Write(const GeListNode*, HyperFile* hf) const {
  if (!hf) return false;
  return hf->WriteInt32(activeHandle) && hf->WriteVector(targetPoint) && hf->WriteBool(hasTargetPoint) &&
         hf->WriteVector(anchorPoint) && hf->WriteBool(pivotAnchored) && hf->WriteVector(pivotOffset);
}

Bool ProjectorGenerator::Read(GeListNode*, HyperFile* hf, Int32 level) {
  if (level < kProjectorDiskLevel) return true;
  if (!hf) return false;
  Int32 handle = 0;
  Vector target, anchor, offset;
  Bool hasTarget = false, anchored = false;
  if (!(hf->ReadInt32(&handle) && hf->ReadVector(&target) && hf->ReadBool(&hasTarget) && hf->ReadVector(&anchor) &&
        hf->ReadBool(&anchored) && hf->ReadVector(&offset))) {
    return false;
  }
  // A state that would place the projector at a non-finite point, or name a handle that does not
  // exist, is not taken: the first build recovers the pivot as for an older file.
  if (handle < 0 || handle > kLastHandleId || !IsFinite(target) || !IsFinite(anchor) || !IsFinite(offset)) {
    return true;
  }
  activeHandle = handle;
  targetPoint = target;
  hasTargetPoint = hasTarget;
  anchorPoint = anchor;
  pivotAnchored = anchored;
  pivotOffset = offset;
  pivotRestorePending = false;
  pivotStateLoaded = true;
  return true;
}

Bool ProjectorGenerator::CopyTo(NodeData* dest, const GeListNode*, GeListNode*, Int32) const {
  auto* copy = dynamic_cast<ProjectorGenerator*>(dest);
  if (!copy) return false;
  copy->activeHandle = activeHandle;
  copy->targetPoint = targetPoint;
  copy->hasTargetPoint = hasTargetPoint;
  copy->anchorPoint = anchorPoint;
  copy->pivotAnchored = pivotAnchored;
  copy->pivotOffset = pivotOffset;
  copy->aim = aim;
  copy->pivotRestorePending = pivotRestorePending;
  copy->pivotStateLoaded = pivotStateLoaded;
  copy->storedBodyOrigin = storedBodyOrigin;
  copy->bodyOriginKnown = false;
  copy->aim.orientationCached = false;
  return true;
}

void ProjectorGenerator::CheckDirty(BaseObject* op, BaseDocument*) {
  if (!op || !buildMatrixValid) return;
  const Matrix now = ComputeGlobalMatrix(op);
  bool moved = SquaredLength(now.off - buildMatrix.off) > 1e-8;
  // Every rotation changes the X or the Z axis; the Y axis alone (a scale along Y) does not count.
  if (!moved) moved = SquaredLength(now.v1 - buildMatrix.v1) > 1e-10;
  if (!moved) moved = SquaredLength(now.v3 - buildMatrix.v3) > 1e-10;
  if (moved) op->SetDirty(DIRTYFLAGS_DATA);
}

BaseObject* ProjectorGenerator::GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) {
  return BuildGeneratedHierarchy(op, hh);
}

ThrowRatioScaleLayout ProjectorGenerator::ScaleLayoutSnapshot() const {
  std::lock_guard<std::mutex> lock(drawCacheMutex);
  return scaleLayout;
}

Vector ProjectorGenerator::GetPivotOffset(const BaseObject* object) const {
  if (!object || !pivotAnchored) return pivotOffset;
  return -(~ComputeGlobalMatrix(object) * anchorPoint);
}

Bool RegisterProjectorGenerator() {
  return RegisterObjectWithIcon(kProjectorId, String("Custom Generator"), OBJECT_GENERATOR | OBJECT_CALL_ADDEXECUTION,
                                ProjectorGenerator::Alloc, String("projector"), ICON_GENERATOR, kProjectorDiskLevel);
}

void MarkAllGeneratorsDirty(BaseDocument* document) {
  if (!document || !GeIsMainThread()) return;
  ForEachProjector(document->GetFirstObject(), [](BaseObject* op) { op->SetDirty(DIRTYFLAGS_DATA | DIRTYFLAGS_DESCRIPTION); });
}

void RefreshAllTestPatterns(BaseDocument* document) {
  if (!document || !GeIsMainThread()) return;
  ForEachProjector(document->GetFirstObject(), [document](BaseObject* op) {
    if (ProjectorGenerator* projector = ProjectorGenerator::From(op)) projector->SyncTestPattern(op, document);
  });
}

}  // namespace cinema
