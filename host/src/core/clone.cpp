// Object clones: each copied object goes through the clone life cycle (Alloc, Init(true), the
// container copy, CopyTo); children and tags follow; links inside the copied set are translated,
// in sub-containers and InExclude values too.
#include <map>

#include "core/host_state.h"
#include "core/link_translation.h"
#include "core/node_access.h"

namespace cinema {

using host::CopyMap;

namespace {

// Copies the state that objects and tags share. Links in the copied container still name the
// originals until TranslateCopiedLinks runs. A source without a container leaves the one in dst as
// it is.
void CopyIdentityFree(const BaseList2D* src, BaseList2D* dst) {
  HostNodeAccess::SetNameRaw(dst, src->GetName());
  if (const BaseContainer* bc = src->GetDataInstance()) HostNodeAccess::SetDataRaw(dst, *bc);
  HostNodeAccess::SetContainerless(dst, HostNodeAccess::Containerless(src));
  HostNodeAccess::SetBits(dst, HostNodeAccess::Bits(src));
  HostNodeAccess::CopyNBits(dst, src);
}

// Makes a detached copy of a tag, or null if allocation fails. UVW entries and polygon selections
// are copied by hand because they are not carried by CopyIdentityFree; other types get only what
// that function copies.
BaseTag* CopyTagFree(const BaseTag* src) {
  BaseTag* copy = nullptr;
  if (src->GetType() == Tuvw) {
    const auto* uvw = static_cast<const UVWTag*>(src);
    // The entry count has to be known at allocation, so UVW tags do not go through BaseTag::Alloc.
    UVWTag* u = UVWTag::Alloc(uvw->GetDataCount());
    if (u)
      for (Int32 i = 0; i < uvw->GetDataCount(); ++i) {
        const UVWStruct e = uvw->GetSlow(i);
        u->SetSlow(i, e.a, e.b, e.c, e.d);
      }
    copy = u;
  } else {
    copy = BaseTag::Alloc(src->GetType());
    if (copy && src->GetType() == Tpolygonselection)
      for (Int32 i : static_cast<const SelectionTag*>(src)->GetBaseSelect()->GetAll())
        static_cast<SelectionTag*>(copy)->GetBaseSelect()->Select(i);
  }
  if (copy) CopyIdentityFree(src, copy);
  return copy;
}

// Copies one object (and, unless told not to, its children); null after any failure, with
// everything made so far freed.
BaseObject* CloneObject(const BaseObject* src, Int32 flags, CopyMap& copies) {
  BaseObject* copy = HostNodeAccess::AllocObject(src->GetType(), true);
  if (!copy) return nullptr;
  CopyIdentityFree(src, copy);
  HostNodeAccess::CopyMatrix(copy, src);
  HostNodeAccess::SetEditorModeRaw(copy, src->GetEditorMode());
  HostNodeAccess::SetRenderModeRaw(copy, src->GetRenderMode());
  HostNodeAccess::SetEnabledRaw(copy, src->GetDeformMode());
  if (src->GetType() == 5100) {
    const auto* from = static_cast<const PolygonObject*>(src);
    auto* to = static_cast<PolygonObject*>(copy);
    // The arrays must be sized before the loops below write to them through GetPointW and
    // GetPolygonW.
    if (!to->ResizeObject(from->GetPointCount(), from->GetPolygonCount())) {
      BaseObject::Free(copy);
      return nullptr;
    }
    for (Int32 i = 0; i < from->GetPointCount(); ++i) to->GetPointW()[i] = from->GetPointR()[i];
    for (Int32 i = 0; i < from->GetPolygonCount(); ++i) to->GetPolygonW()[i] = from->GetPolygonR()[i];
  }
  // CopyTo sees a copy that already has its container, matrix and geometry, but no tags or
  // children yet. An exception is logged and then treated like a false return, so it does not
  // leave the clone half made.
  if (NodeData* srcData = src->GetNodeData()) {
    bool copied = false;
    try {
      copied = srcData->CopyTo(copy->GetNodeData(), src, copy, flags);
    } catch (...) {
      host::LogEvent("fatal", "exception escaped CopyTo", src->GetType());
    }
    if (!copied) {
      BaseObject::Free(copy);
      return nullptr;
    }
  }
  // The key is the original's serial, the value its copy. After a later failure the map can still
  // hold freed copies, so it must not be used unless the whole clone succeeded.
  copies[src->GetSerial()] = copy;
  BaseTag* lastTag = nullptr;
  for (BaseTag* tag = src->GetFirstTag(); tag; tag = tag->GetNext()) {
    BaseTag* t = CopyTagFree(tag);
    if (!t) {
      BaseObject::Free(copy);
      return nullptr;
    }
    // Passing the previously inserted tag as predecessor keeps the tags in source order.
    copy->InsertTag(t, lastTag);
    lastTag = t;
    copies[tag->GetSerial()] = t;
  }
  if (!(flags & COPYFLAGS_NO_HIERARCHY)) {
    for (BaseObject* child = src->GetDown(); child; child = child->GetNext()) {
      // A failed child has already freed its own part, so only this copy is left to free. Finished
      // children hang under it and go with it.
      BaseObject* c = CloneObject(child, flags, copies);
      if (!c) {
        BaseObject::Free(copy);
        return nullptr;
      }
      c->InsertUnderLast(copy);
    }
  }
  return copy;
}

}  // namespace

void host::TranslateLinks(BaseContainer& bc, const CopyMap& copies) {
  for (Int32 i = 0; i < bc.GetCount(); ++i) {
    const Int32 id = bc.GetIndexId(i);
    const Int32 type = bc.GetType(id);
    if (type == DA_ALIASLINK) {
      BaseList2D* target = bc.GetLink(id);
      // Only targets inside the copied set are redirected. If A links to B and both are cloned,
      // the copy of A links to the copy of B; if A is cloned alone, its copy keeps linking to B.
      auto it = target ? copies.find(target->GetSerial()) : copies.end();
      if (it != copies.end()) bc.SetLink(id, it->second);
    } else if (BaseContainer* sub = bc.GetContainerInstance(id)) {
      TranslateLinks(*sub, copies);
    } else if (type == CUSTOMDATATYPE_INEXCLUDE_LIST) {
      auto* list = static_cast<InExcludeData*>(bc.GetCustomDataType(id, type));
      if (!list) continue;
      // The entries are edited in a separate list and written back whole. Only serials found in
      // the map change; flags and order stay.
      auto entries = HostNodeAccess::InExcludeEntries(*list);
      for (auto& [serial, flags] : entries) {
        auto it = copies.find(serial);
        if (it != copies.end()) serial = it->second->GetSerial();
      }
      HostNodeAccess::SetInExcludeEntries(*list, entries);
    }
  }
}

// Must run after the whole hierarchy is cloned, since a link can point to an object or tag that is
// copied later than its holder.
void host::TranslateCopiedLinks(const CopyMap& copies) {
  for (auto& [serial, node] : copies)
    if (BaseContainer* bc = node->GetDataInstance()) TranslateLinks(*bc, copies);
}

BaseObject* BaseObject::GetClone(Int32 flags, AliasTrans*) const {
  if (host::FaultHit("BaseObject.GetClone")) return nullptr;
  CopyMap copies;
  // The flags reach every CopyTo call and decide whether children follow; the AliasTrans argument
  // is not used.
  BaseObject* copy = CloneObject(this, flags, copies);
  if (!copy) return nullptr;
  host::TranslateCopiedLinks(copies);
  return copy;
}

BaseTag* HostNodeAccess::CloneTag(const BaseTag* src) { return src ? CopyTagFree(src) : nullptr; }

// A tag cloned alone gets no link translation, so its links keep their original targets, even one
// to the source tag itself.
BaseTag* BaseTag::GetClone(Int32, AliasTrans*) const {
  if (host::FaultHit("BaseTag.GetClone")) return nullptr;
  return CopyTagFree(this);
}

void HostNodeAccess::ReplaceCache(BaseObject* op, BaseObject*& slot, BaseObject* cache) {
  // Setting the same cache again must stop here, or the delete below would destroy the object
  // about to be stored.
  if (cache == slot) return;
  BaseObject* old = slot;
  // The slot is emptied first so that nothing running during the delete can reach the dying object
  // through it.
  slot = nullptr;
  delete old;
  if (cache) {
    // The new cache is taken out of any list it is in before op becomes its owner; the next
    // replacement deletes it.
    cache->Remove();
    cache->cacheOwner_ = op;
  }
  slot = cache;
  // Clearing a filled slot with null also marks the cache dirty.
  op->SetDirty(DIRTYFLAGS_CACHE);
}

void HostNodeAccess::SetDeformCache(BaseObject* op, BaseObject* cache) { ReplaceCache(op, op->deformCache_, cache); }

void HostNodeAccess::SetCache(BaseObject* op, BaseObject* cache) { ReplaceCache(op, op->cache_, cache); }

}  // namespace cinema

namespace cinema_test {

// With a null op nothing is taken over, so the cache stays with the caller.
void Nodes::SetCache(cinema::BaseObject* op, cinema::BaseObject* cache) {
  if (op) cinema::HostNodeAccess::SetCache(op, cache);
}

void Nodes::SetDeformCache(cinema::BaseObject* op, cinema::BaseObject* cache) {
  if (op) cinema::HostNodeAccess::SetDeformCache(op, cache);
}

void Nodes::SetInfo(cinema::BaseObject* op, Int32 info) {
  if (op) cinema::HostNodeAccess::SetInfo(op, true, info);
}

void Nodes::ClearInfo(cinema::BaseObject* op) {
  if (op) cinema::HostNodeAccess::SetInfo(op, false, 0);
}

}  // namespace cinema_test
