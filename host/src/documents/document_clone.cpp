// Document clones (BaseDocument::GetClone): objects, materials with their shaders, render data with
// their video posts, scene hooks through CopyTo, the document container and the views, with links
// inside the copied set translated across the whole document. Rules in cinema/document.h.
#include <map>

#include "core/host_state.h"
#include "core/link_translation.h"
#include "core/node_access.h"
#include "host_control.h"

namespace cinema {

using host::CopyMap;

namespace {

void Pair(const BaseList2D* src, BaseList2D* dst, Int32 flags, CopyMap& map) {
  if (flags & COPYFLAGS_DOCUMENT) {
    dst->SetUniqueMarker(src->GetUniqueMarker());
    dst->SetGUID(src->GetGUID());
  }
  map[src->GetSerial()] = dst;
}

// Walks an original object list and its copy side by side (the object clone keeps order).
void PairObjects(const BaseObject* src, BaseObject* dst, Int32 flags, CopyMap& map) {
  for (; src && dst; src = src->GetNext(), dst = dst->GetNext()) {
    Pair(src, dst, flags, map);
    const BaseTag* st = src->GetFirstTag();
    BaseTag* dt = dst->GetFirstTag();
    for (; st && dt; st = st->GetNext(), dt = dt->GetNext()) Pair(st, dt, flags, map);
    PairObjects(src->GetDown(), dst->GetDown(), flags, map);
  }
}

bool CloneMaterials(const BaseDocument* src, BaseDocument* dst, Int32 flags, CopyMap& map) {
  BaseMaterial* pred = nullptr;
  for (BaseMaterial* m = src->GetFirstMaterial(); m; m = m->GetNext()) {
    BaseMaterial* c = m->GetClone(flags);
    if (!c) return false;
    dst->InsertMaterial(c, pred);
    pred = c;
    Pair(m, c, flags, map);
    BaseShader* ss = m->GetFirstShader();
    BaseShader* ds = c->GetFirstShader();
    for (; ss && ds; ss = ss->GetNext(), ds = ds->GetNext()) Pair(ss, ds, flags, map);
    if (ss || ds) return false;  // a shader was not copied
  }
  return true;
}

bool CloneObjects(const BaseDocument* src, BaseDocument* dst, Int32 flags, CopyMap& map) {
  BaseObject* pred = nullptr;
  for (BaseObject* op = src->GetFirstObject(); op; op = op->GetNext()) {
    BaseObject* c = op->GetClone(flags);
    if (!c) return false;
    if (pred) c->InsertAfter(pred);
    else dst->InsertObject(c);
    pred = c;
  }
  PairObjects(src->GetFirstObject(), dst->GetFirstObject(), flags, map);
  return true;
}

// The copy's list becomes a copy of the original's, the same one active.
bool CloneRenderData(const BaseDocument* src, BaseDocument* dst, Int32 flags, CopyMap& map) {
  HostNodeAccess::DropRenderData(dst);
  RenderData* pred = nullptr;
  for (RenderData* rd = src->GetFirstRenderData(); rd; rd = rd->GetNext()) {
    RenderData* c = rd->GetClone(flags);
    if (!c) return false;
    dst->InsertRenderData(c, nullptr, pred);
    pred = c;
    Pair(rd, c, flags, map);
    BaseVideoPost* sv = rd->GetFirstVideoPost();
    BaseVideoPost* dv = c->GetFirstVideoPost();
    for (; sv && dv; sv = sv->GetNext(), dv = dv->GetNext()) Pair(sv, dv, flags, map);
    if (rd == src->GetActiveRenderData()) dst->SetActiveRenderData(c);
  }
  return true;
}

// Each hook instance the original holds: the copy's own instance gets its container and the
// original's CopyTo.
bool CloneSceneHooks(const BaseDocument* src, BaseDocument* dst, Int32 flags, CopyMap& map) {
  GeListNode* root = HostNodeAccess::SceneHookRoot(const_cast<BaseDocument*>(src), false);
  if (!root) return true;
  for (GeListNode* n = root->GetDown(); n; n = n->GetNext()) {
    auto* hook = static_cast<BaseSceneHook*>(n);
    BaseSceneHook* copy = dst->FindSceneHook(hook->GetType());
    if (!copy) return false;
    if (const BaseContainer* bc = hook->GetDataInstance(); bc && copy->GetDataInstance()) *copy->GetDataInstance() = *bc;
    if (NodeData* data = hook->GetNodeData()) {
      bool copied = false;
      try {
        copied = data->CopyTo(copy->GetNodeData(), hook, copy, flags);
      } catch (...) {
        host::LogEvent("fatal", "exception escaped CopyTo", hook->GetType());
      }
      if (!copied) return false;
    }
    Pair(hook, copy, flags, map);
  }
  return true;
}

// The views in order with the same one active: frame, parallel scale, editor camera (container and
// matrix) and scene camera (the copy of the original's when it lies in the copied set).
void CloneViews(BaseDocument* src, BaseDocument* dst, const CopyMap& map) {
  cinema_test::Views::RemoveAll(dst);
  const BaseDraw* active = src->GetActiveBaseDraw();
  for (Int32 i = 0; i < src->GetBaseDrawCount(); ++i) {
    BaseDraw* sv = src->GetBaseDraw(i);
    BaseDraw* dv = cinema_test::Views::Add(dst);
    if (!sv || !dv) continue;
    Int32 l, t, r, b;
    sv->GetFrame(&l, &t, &r, &b);
    HostNodeAccess::SetViewFrame(dv, l, t, r, b);
    HostNodeAccess::SetParallelScale(dv, HostNodeAccess::ParallelScale(sv));
    if (const BaseContainer* ec = sv->GetEditorCamera()->GetDataInstance()) dv->GetEditorCamera()->SetData(*ec);
    HostNodeAccess::CopyMatrix(dv->GetEditorCamera(), sv->GetEditorCamera());
    if (BaseObject* cam = sv->GetSceneCamera(src)) {
      auto it = map.find(cam->GetSerial());
      dv->SetSceneCamera(it != map.end() ? static_cast<BaseObject*>(it->second) : nullptr);
    }
    if (sv == active) cinema_test::Views::SetActive(dst, i);
  }
}

}  // namespace

BaseDocument* BaseDocument::GetClone(Int32 flags) const {
  if (host::FaultHit("BaseDocument.GetClone")) return nullptr;
  BaseDocument* dst = Alloc();
  if (!dst) return nullptr;
  auto* src = const_cast<BaseDocument*>(this);
  CopyMap map;
  Pair(src, dst, flags, map);
  dst->SetName(GetName());
  dst->SetDocumentName(GetDocumentName());
  dst->SetDocumentPath(GetDocumentPath());
  if (const BaseContainer* bc = GetDataInstance(); bc && dst->GetDataInstance()) *dst->GetDataInstance() = *bc;
  if (!CloneMaterials(src, dst, flags, map) || !CloneObjects(src, dst, flags, map) ||
      !CloneRenderData(src, dst, flags, map) || !CloneSceneHooks(src, dst, flags, map)) {
    BaseDocument::Free(dst);
    return nullptr;
  }
  host::TranslateCopiedLinks(map);
  CloneViews(src, dst, map);
  return dst;
}

}  // namespace cinema
