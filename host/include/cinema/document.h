// Documents: the host's list of open documents, the active one, top-level objects and the
// document's data container. Events and redraw requests are counted for tests.
#pragma once

#include "cinema/nodes.h"

namespace cinema {

class BaseMaterial;
class BaseSceneHook;

class BaseDocument : public BaseList2D {
 public:
  // A free, unlisted document; null when allocation fails.
  static BaseDocument* Alloc();
  static void Free(BaseDocument*& doc);

  BaseObject* GetFirstObject() const;
  // parent and pred null: the object becomes the first top-level object; with a parent and no
  // pred it becomes the parent's first child.
  void InsertObject(BaseObject* op, BaseObject* parent = nullptr, BaseObject* pred = nullptr);
  BaseDocument* GetNext() const { return static_cast<BaseDocument*>(GeListNode::GetNext()); }
  // Materials, in list order.
  BaseMaterial* GetFirstMaterial() const;
  // pred null: the material becomes the first one (the head); names are kept as they are, duplicates
  // included, whatever checkNames says.
  void InsertMaterial(BaseMaterial* mat, BaseMaterial* pred = nullptr, Bool checkNames = false);
  BaseDocument* GetDocument() const override { return const_cast<BaseDocument*>(this); }
  void SetChanged();

  // The document's instance of the registered scene hook `id`, or null when no scene hook of that
  // id is registered, its allocation fails (fault site "BaseSceneHook.Alloc") or its Init answers
  // false. A document holds at most one instance per registered hook; the host makes it on first
  // request (Alloc then Init) and owns it until the document is freed (our choice: lazily, so that
  // documents made before registration get their hooks too). A hook registered without an
  // allocator has no node data. The hook's data container is saved and loaded with the document's
  // scene file, as are its node data's Write and Read.
  BaseSceneHook* FindSceneHook(Int32 id) const;

 private:
  BaseDocument();
  ~BaseDocument() override;
  friend class HostNodeAccess;
  GeListNode* objectRoot_ = nullptr;  // heads the top-level objects
  GeListNode* materialRoot_ = nullptr;  // heads the materials
  GeListNode* sceneHookRoot_ = nullptr;  // heads the scene hook instances (made on first use)
};

// A document's instance of a registered scene hook plugin: a node with a data container and the
// hook's node data. GetDocument answers the owning document.
class BaseSceneHook : public BaseList2D {
 public:
  BaseDocument* GetDocument() const override;

 private:
  explicit BaseSceneHook(Int32 type) : BaseList2D(type) {}
  ~BaseSceneHook() override = default;
  friend class HostNodeAccess;
  BaseDocument* owner_ = nullptr;
};

// Hands a document to the host's list (the host then owns it).
void InsertBaseDocument(BaseDocument* doc);
BaseDocument* GetFirstDocument();
// May be null (no document, or a test made it so).
BaseDocument* GetActiveDocument();
void SetActiveDocument(BaseDocument* doc);
// Removes the document from the host's list and frees it.
void KillDocument(BaseDocument*& doc);

// Scene files (the stand-in's own JSON format, "*.scene.json"): a document with its objects, their
// containers, names, markers, GUIDs, bits, matrices and node data, polygon objects' points and
// polygons, tags in order (UVW entries, selections), materials in order with their shaders, and the
// document's scene hook instances (identity, container, node data; a hook whose plugin is not
// registered at load time is skipped). LoadDocument gives null with an
// error text for a missing or corrupt file, and sends MSG_DOCUMENTINFO (kind 1001) to every loaded
// object. SaveDocument writes a temporary file beside the target and renames it over the target.
BaseDocument* LoadDocument(const Filename& name, Int32 flags = 3, void* thread = nullptr, String* error = nullptr);
Bool SaveDocument(BaseDocument* doc, const Filename& name, Int32 flags = 0);

// Global change notification (counted; marks evaluation pending).
void EventAdd(Int32 flags = 0);

// Redraw flags of DrawViews (our values; recorded, otherwise without effect).
enum : Int32 {
  DRAWFLAGS_NONE = 0,
  DRAWFLAGS_NO_THREAD = 2,
  DRAWFLAGS_NO_ANIMATION = 4,
  DRAWFLAGS_ONLY_ACTIVE_VIEW = 8,
  DRAWFLAGS_FORCEFULLREDRAW = 16,
};

// Redraws the views of the active document. The stand-in draws nothing: each call is counted with
// its flags (test control Host::DrawViewsCalls, log kind "drawViews" with the flags as id). Main
// thread only: from another thread it answers false and logs "threadViolation". True otherwise.
Bool DrawViews(Int32 flags = DRAWFLAGS_NONE);

}  // namespace cinema
