// Internal access to node internals for the host's own code (allocation, documents, registry).
#pragma once

#include <atomic>

#include "cinema/cinema.h"

namespace cinema {

// Type id of views (BaseDraw), our choice.
inline constexpr Int32 kViewNodeType = 110;

// A node that heads a document's list; its children are the top-level nodes.
class ListRoot : public GeListNode {
 public:
  ListRoot() : GeListNode(0) {}
};

// A list head owned by a node (an object's tags, a material's shaders): not part of any document
// tree itself, it answers its owner.
class OwnedListRoot : public GeListNode {
 public:
  explicit OwnedListRoot(BaseList2D* owner) : GeListNode(kType), owner_(owner) {}
  static constexpr Int32 kType = -2;
  BaseList2D* owner_;
};

// The owner of the list a node is in, or null.
inline BaseList2D* ListOwner(const GeListNode* node);

class HostNodeAccess {
 public:
  // A plain node of a kind the host knows (objects, documents, page nodes).
  static BaseObject* NewObject(Int32 type);
  static BaseList2D* NewPageNode(Int32 type);
  static BaseDocument* NewDocument();
  // Render data with the default settings, and a document's render data list (made with the
  // document, freed by DropRenderData, which frees every render data and their video posts).
  static RenderData* NewRenderData();
  static void MakeRenderDataList(BaseDocument* doc);
  static void DropRenderData(BaseDocument* doc);
  // Clears the document's active render data when it is `rd` (before `rd` is freed).
  static void ForgetActiveRenderData(BaseDocument* doc, const RenderData* rd) {
    if (doc && doc->renderData_ == rd) doc->renderData_ = nullptr;
  }
  static void SetRenderModeRaw(BaseObject* op, Int32 mode) { op->renderMode_ = mode; }
  // The entries of an InExclude value, for link translation and streams.
  static std::vector<std::pair<UInt64, Int32>> InExcludeEntries(const InExcludeData& data);
  static void SetInExcludeEntries(InExcludeData& data, const std::vector<std::pair<UInt64, Int32>>& entries);
  // A gradient's data container (its mode), for its stream.
  static const BaseContainer& GradientData(const Gradient& gradient) { return gradient.data_; }
  // Attaches node data and runs Init; false (node data deleted) when Init fails.
  static bool AttachNodeData(GeListNode* node, NodeData* data, bool isCloneInit = false);
  // BaseObject::Alloc with the Init flag of the clone life cycle (fault site "BaseObject.Alloc").
  static BaseObject* AllocObject(Int32 type, bool isCloneInit);
  static void MakeRoot(GeListNode* node, BaseDocument* doc) { node->isRoot_ = true; node->rootDocument_ = doc; }
  static GeListNode* RawUp(const GeListNode* node) { return node->up_; }
  static bool IsRoot(const GeListNode* node) { return node->isRoot_; }
  static BaseDocument* RootDocument(const GeListNode* node) { return node->rootDocument_; }
  static void SetContainerless(BaseList2D* node, bool on) { node->containerless_ = on; }
  // Marks a container for the render settings write record (BaseContainer in cinema/data.h).
  static void MarkWrites(BaseContainer& bc, UInt64 renderData) { bc.recordSerial_ = renderData; }
  // Gives `op` a deform cache (the host takes `cache`), freeing the old one; null removes it.
  static void SetDeformCache(BaseObject* op, BaseObject* cache);
  // Atomic: evaluation passes of sibling objects may raise a shared ancestor's counter at once.
  static void RaiseHDirty(BaseObject* op, int slot) {
    std::atomic_ref<UInt32>(op->hdirty_[slot]).fetch_add(1, std::memory_order_relaxed);
  }
  static UInt32 HDirty(const BaseObject* op, int slot) {
    return std::atomic_ref<UInt32>(const_cast<UInt32&>(op->hdirty_[slot])).load(std::memory_order_relaxed);
  }
  static void SetInfo(BaseObject* op, bool set, Int32 info) {
    op->infoSet_ = set;
    op->info_ = info;
  }
  static void DeleteNode(GeListNode* node) { delete node; }
  static Int32 Bits(const BaseList2D* node) { return node->bits_; }
  static void SetBits(BaseList2D* node, Int32 bits) { node->bits_ = bits; }
  static UInt64 NBits(const GeListNode* node) { return node->nbits_; }
  static void SetNBits(GeListNode* node, UInt64 bits) { node->nbits_ = bits; }
  static UInt64 NBitsHigh(const GeListNode* node) { return node->nbitsHigh_; }
  static void SetNBitsHigh(GeListNode* node, UInt64 bits) { node->nbitsHigh_ = bits; }
  // Copies node bits 0-127.
  static void CopyNBits(GeListNode* dst, const GeListNode* src) {
    dst->nbits_ = src->nbits_;
    dst->nbitsHigh_ = src->nbitsHigh_;
  }
  static void SetEditorModeRaw(BaseObject* op, Int32 mode) { op->editorMode_ = mode; }
  static void SetEnabledRaw(BaseObject* op, Bool on) { op->enabled_ = on; }
  static void SetBox(BaseObject* op, const Vector& mp, const Vector& rad, bool set) {
    op->boxSet_ = set;
    op->boxMp_ = mp;
    op->boxRad_ = rad;
  }
  static void CountUpdate(GeListNode* node) { ++node->updateMessages_; }
  static UInt32 UpdateCount(const GeListNode* node) { return node->updateMessages_; }
  // Tag and shader lists.
  static GeListNode* TagRoot(BaseObject* op, bool create);
  static GeListNode* ShaderRoot(BaseMaterial* mat, bool create);
  // Free a document's undo history (with what its steps own) and its views; for ~BaseDocument.
  static void DropUndoHistory(const BaseDocument* doc);
  static void DropViews(BaseDocument* doc);
  // A new view of the document (not yet in its list).
  static BaseDraw* NewView(BaseDocument* doc);
  static void SetViewFrame(BaseDraw* view, Int32 l, Int32 t, Int32 r, Int32 b) {
    view->frame_[0] = l;
    view->frame_[1] = t;
    view->frame_[2] = r;
    view->frame_[3] = b;
  }
  static Float ParallelScale(const BaseDraw* view) { return view->parallelScale_; }
  static void SetParallelScale(BaseDraw* view, Float pixelsPerUnit) {
    view->parallelScale_ = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
  }
  static BaseDraw::Recording* ViewRecording(const BaseDraw* view) { return view->recording_; }
  // A free copy of a tag (container, name, bits, UVW entries, selection) with fresh identity, or null.
  static BaseTag* CloneTag(const BaseTag* src);
  // A priority list that adds entries for `asking` only to the host's list `entries`.
  static PriorityList MakePriorityList(void* entries, GeListNode* asking);
  // Replaces the generator's cache (freeing the old one) and stamps its counters.
  static void FinishBuild(BaseObject* op, BaseObject* result);
  static BaseObject* NewTypedObject(Int32 type);
  static BaseTag* NewTag(Int32 type);
  static BaseShader* NewShader(Int32 type);
  static BaseMaterial* NewMaterial(Int32 type);
  // A scene hook node of the type for the document (no node data yet).
  static BaseSceneHook* NewSceneHook(Int32 type, BaseDocument* doc);
  // The list head of a document's scene hooks (made on first use when `create`).
  static GeListNode* SceneHookRoot(BaseDocument* doc, bool create);
  // The object's cache slots and build stamps.
  static void SetCache(BaseObject* op, BaseObject* cache);
  static void CopyMatrix(BaseObject* dst, const BaseObject* src) { dst->ml_ = src->ml_; }
  static void SetDataRaw(BaseList2D* node, const BaseContainer& bc) { node->data_ = bc; }
  static void SetNameRaw(BaseList2D* node, const String& name) { node->name_ = name; }
  static bool Containerless(const BaseList2D* node) { return node->containerless_; }

 private:
  // Puts `cache` (taken from its list) into `op`'s cache slot `slot`, freeing the old one, and marks
  // `op`'s cache dirty; shared by the build cache and the deform cache.
  static void ReplaceCache(BaseObject* op, BaseObject*& slot, BaseObject* cache);
};

inline BaseList2D* ListOwner(const GeListNode* node) {
  GeListNode* up = node ? HostNodeAccess::RawUp(node) : nullptr;
  if (!up || up->GetType() != OwnedListRoot::kType) return nullptr;
  return static_cast<OwnedListRoot*>(up)->owner_;
}

}  // namespace cinema
