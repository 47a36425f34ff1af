// Documents: the host's document list, the active document, top-level objects, change events.
#include "core/address_reuse.h"
#include "core/host_state.h"
#include "gui/gadget_hosting.h"
#include "core/node_access.h"

namespace cinema {

namespace {
constexpr Int32 kDocumentType = 110059;  // the document node's type id (our value)
}

BaseDocument::BaseDocument() : BaseList2D(kDocumentType) {
  objectRoot_ = new ListRoot();
  HostNodeAccess::MakeRoot(objectRoot_, this);
  materialRoot_ = new ListRoot();
  HostNodeAccess::MakeRoot(materialRoot_, this);
  HostNodeAccess::MakeRenderDataList(this);
}

BaseDocument::~BaseDocument() {
  // Undo history and views are dropped while the document's nodes still exist.
  HostNodeAccess::DropUndoHistory(this);
  HostNodeAccess::DropViews(this);
  delete objectRoot_;  // frees every object below it
  objectRoot_ = nullptr;
  delete materialRoot_;
  materialRoot_ = nullptr;
  delete sceneHookRoot_;  // the scene hooks go last: objects may still reach them while freed
  sceneHookRoot_ = nullptr;
  // The render data is dropped while its root is still there; the root itself is deleted after it.
  HostNodeAccess::DropRenderData(this);
  delete renderDataRoot_;
  renderDataRoot_ = nullptr;
}

BaseMaterial* BaseDocument::GetFirstMaterial() const { return static_cast<BaseMaterial*>(materialRoot_->GetDown()); }

void BaseDocument::InsertMaterial(BaseMaterial* mat, BaseMaterial* pred, Bool checkNames) {
  if (!mat) return;
  // A given predecessor decides the place; without one the material goes under the material root,
  // where GetFirstMaterial looks.
  if (pred) mat->InsertAfter(pred);
  else mat->InsertUnder(materialRoot_);
}

BaseDocument* HostNodeAccess::NewDocument() {
  // Builds the document in storage that Free has kept, if there is some, so a new document can get
  // the address of a freed one.
  if (void* storage = host::TakeReusedStorage(host::ReuseKind::Document)) return new (storage) BaseDocument();
  return new BaseDocument();
}

BaseDocument* BaseDocument::Alloc() {
  // Lets a test make the allocation fail, so callers must handle null. NewDocument itself has no
  // such check.
  if (host::FaultHit("BaseDocument.Alloc")) return nullptr;
  return HostNodeAccess::NewDocument();
}

void BaseDocument::Free(BaseDocument*& doc) {
  if (!doc) return;
  auto& st = host::GetState();
  {
    std::lock_guard lock(st.mutex);
    // The successor must be read before Remove unlinks the document. The active document gets no
    // successor: it becomes null until another is set or inserted.
    if (st.firstDocument == doc) st.firstDocument = doc->GetNext();
    if (st.activeDocument == doc) st.activeDocument = nullptr;
  }
  // Unlinking and destruction run after the lock is released, because GetActiveDocument and
  // GetFirstDocument take the same mutex and may be called while nodes are freed.
  doc->Remove();
  // The destructor is called by hand because the storage may outlive the object; a plain delete
  // would release it every time.
  doc->~BaseDocument();
  if (!host::KeepForReuse(host::ReuseKind::Document, doc)) ::operator delete(static_cast<void*>(doc));
  doc = nullptr;
}

BaseObject* BaseDocument::GetFirstObject() const { return static_cast<BaseObject*>(objectRoot_->GetDown()); }

void BaseDocument::InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred) {
  if (!op) return;
  // A predecessor takes priority over the parent, which is then ignored. With neither, the object
  // becomes a top-level one.
  if (pred) op->InsertAfter(pred);
  else op->InsertUnder(parent ? static_cast<GeListNode*>(parent) : objectRoot_);
  op->SetDirty(DIRTYFLAGS_CHILDREN);
}

void BaseDocument::SetChanged() { host::LogEvent("documentChanged", "", 0); }

void InsertBaseDocument(BaseDocument* doc) {
  if (!doc) return;
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  // New documents go to the end of the list. After inserting A and then B into an empty list, A is
  // first and active, and B follows it.
  if (!st.firstDocument) {
    st.firstDocument = doc;
  } else {
    BaseDocument* last = st.firstDocument;
    while (last->GetNext()) last = last->GetNext();
    doc->InsertAfter(last);
  }
  if (!st.activeDocument) st.activeDocument = doc;
}

BaseDocument* GetFirstDocument() {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  return st.firstDocument;
}

BaseDocument* GetActiveDocument() {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  return st.activeDocument;
}

void SetActiveDocument(BaseDocument* doc) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  // The document is not looked up in the list, and null leaves no document active.
  st.activeDocument = doc;
}

void KillDocument(BaseDocument*& doc) { BaseDocument::Free(doc); }

void EventAdd(Int32 flags) {
  host::LogEvent("eventAdd", "", flags);
  host::NoteEventAdd();
}

namespace host {

void FreeAllNodes() {
  auto& st = GetState();
  BaseDocument* doc = nullptr;
  {
    std::lock_guard lock(st.mutex);
    doc = st.firstDocument;
  }
  while (doc) {
    // Read before Free, which destroys the document and sets the pointer to null.
    BaseDocument* next = doc->GetNext();
    BaseDocument::Free(doc);
    doc = next;
  }
  std::map<Int32, BaseList2D*> pages;
  {
    std::lock_guard lock(st.mutex);
    // The pages are moved out under the lock and deleted after it, so no node destructor runs
    // while the mutex is held.
    pages.swap(st.preferencePages);
    st.firstDocument = nullptr;
    st.activeDocument = nullptr;
  }
  for (auto& [id, page] : pages) HostNodeAccess::DeleteNode(page);
}

}  // namespace host
}  // namespace cinema

