// Scene hook instances: one per document per registered scene hook, made on first request and
// owned by the document.
#include "cinema/threads.h"
#include "core/host_state.h"
#include "core/node_access.h"

namespace cinema {

BaseSceneHook* HostNodeAccess::NewSceneHook(Int32 type, BaseDocument* doc) {
  auto* hook = new BaseSceneHook(type);
  hook->owner_ = doc;
  return hook;
}

GeListNode* HostNodeAccess::SceneHookRoot(BaseDocument* doc, bool create) {
  if (!doc->sceneHookRoot_ && create) doc->sceneHookRoot_ = new OwnedListRoot(doc);
  return doc->sceneHookRoot_;
}

// Searches the hooks already under the document's root first, so a repeated request returns the
// same instance, and that lookup works on any thread. Only when nothing matches does it go on to
// make one, and null then means a wrong thread, an unregistered id or a failed allocation.
BaseSceneHook* BaseDocument::FindSceneHook(Int32 id) const {
  auto* doc = const_cast<BaseDocument*>(this);
  if (GeListNode* root = HostNodeAccess::SceneHookRoot(doc, false)) {
    for (GeListNode* n = root->GetDown(); n; n = n->GetNext())
      if (n->GetType() == id) return static_cast<BaseSceneHook*>(n);
  }
  if (!GeIsMainThread()) return nullptr;  // making an instance is main-thread work
  DataAllocator alloc = nullptr;
  {
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    auto it = st.nodePlugins.find(id);
    if (it == st.nodePlugins.end() || it->second.kind != "scenehook") return nullptr;
    // Copied out so that the lock is released before alloc() runs below.
    alloc = it->second.alloc;
  }
  if (host::FaultHit("BaseSceneHook.Alloc")) return nullptr;
  BaseSceneHook* hook = HostNodeAccess::NewSceneHook(id, doc);
  // A plugin without an allocator still gets a bare hook. A failed attach deletes the hook before
  // it is listed, so a later request starts afresh.
  if (alloc && !HostNodeAccess::AttachNodeData(hook, alloc())) {
    HostNodeAccess::DeleteNode(hook);
    return nullptr;
  }
  hook->InsertUnderLast(HostNodeAccess::SceneHookRoot(doc, true));
  return hook;
}

BaseDocument* BaseSceneHook::GetDocument() const { return owner_; }

}  // namespace cinema
