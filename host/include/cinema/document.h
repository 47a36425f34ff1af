// Documents: the host's list of open documents, the active one, top-level objects and the
// document's data container. Events and redraw requests are counted for tests.
#pragma once

#include "cinema/nodes.h"

namespace cinema {

class BaseMaterial;
class BaseSceneHook;
class BaseDraw;
class BaseThread;
class RenderData;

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

  // A free, unlisted copy of the document, or null on failure (fault site "BaseDocument.GetClone",
  // then any allocation, clone or CopyTo of a part; nothing leaks). Main thread. Our rules:
  // - Copied: name, document name and path, data container; the materials with their shaders (BaseMaterial::
  //   GetClone); the top-level objects with children and tags (BaseObject::GetClone with `flags`,
  //   so node data sees them in CopyTo; caches are not copied and build on the first evaluation);
  //   every render data with its video posts, the same one active; each scene hook instance the
  //   document holds (the copy's instance, its container, then the original's CopyTo); the views
  //   in order with the same one active (frame, parallel scale, editor camera, scene camera).
  // - Links (also in sub-containers and InExclude values) to any node of the copied set point to
  //   its copy, across the whole document (a texture tag's material, a camera link in another
  //   object, a view's scene camera); links outside stay.
  // - COPYFLAGS_DOCUMENT (1024): every copied node keeps its unique marker and GUID (the document's
  //   too); without it they are fresh.
  // The original never changes (counters included).
  BaseDocument* GetClone(Int32 flags = COPYFLAGS_DOCUMENT) const;

  // ---- Selection ----
  // The active (selected) objects are those with BIT_ACTIVE, found depth first among the objects
  // of the document (children after their parent, not inside generated caches).
  // The first active object, or null; our choice: also when several are active.
  BaseObject* GetActiveObject() const;
  // Every active object, depth first, leaving out one whose ancestor is active (the host's list
  // "without children", flag 0).
  std::vector<BaseObject*> GetActiveObjects() const;
  // SELECTION_NEW: only `op` is active afterwards (null: none); SELECTION_ADD: `op` becomes active
  // too; SELECTION_SUB: `op` is no longer active. Raises DIRTYFLAGS_SELECT of each object whose bit
  // changes. Main thread.
  void SetActiveObject(BaseObject* op, Int32 mode = 0);

  // The file name (without folder) of the scene file the document was loaded from or last saved
  // to, and that file's folder; both empty for a new document. LoadDocument and SaveDocument set
  // them (a failed save keeps the old ones); tests and the module may set them too.
  Filename GetDocumentName() const { return documentName_; }
  void SetDocumentName(const Filename& name) { documentName_ = name; }
  Filename GetDocumentPath() const { return documentPath_; }
  void SetDocumentPath(const Filename& path) { documentPath_ = path; }

  // The document's instance of the registered scene hook `id`, or null when no scene hook of that
  // id is registered, its allocation fails (fault site "BaseSceneHook.Alloc") or its Init answers
  // false. A document holds at most one instance per registered hook; the host makes it on first
  // request (Alloc then Init) and owns it until the document is freed (our choice: lazily, so that
  // documents made before registration get their hooks too). Off the main thread it only finds an
  // instance that exists (null otherwise; our choice: making one is main-thread work, and
  // ExecutePasses makes every registered hook's instance before any pass runs, so evaluation
  // threads always find theirs). Finding is safe from evaluation threads while nothing frees or
  // makes hooks of that document. A hook registered without an allocator has no node data (null
  // GetNodeData); a containerless hook (test control) has a null GetDataInstance. The hook's data container is saved and loaded with the document's
  // scene file, as are its node data's Write and Read.
  BaseSceneHook* FindSceneHook(Int32 id) const;

  // ---- Render settings ----
  // A document holds a list of render data nodes and one of them is active. Our choice: every
  // document is allocated with one render data node holding the default settings (RenderData
  // below), which is the first and active one. The document owns them; they keep their identity
  // until removed (test control RenderSettings::Remove frees them all). Render data and their
  // video posts are saved in scene files, the active one marked. Reading them (and their
  // containers) is safe from evaluation and render threads while nothing writes them.
  // The active render settings, or null when the document has none.
  RenderData* GetActiveRenderData() const { return renderData_; }
  // The first render data of the list, or null.
  RenderData* GetFirstRenderData() const;
  // Inserts a free render data node: after `pred` when given, else first in the list (our choice:
  // the list is flat; `parent` is accepted for the host's signature and ignored). A null node or
  // one already in a list is ignored. It becomes active when the document has no active one.
  void InsertRenderData(RenderData* rd, RenderData* parent = nullptr, RenderData* pred = nullptr);
  // Makes `rd` (one of this document's render data) active; other nodes are ignored.
  void SetActiveRenderData(RenderData* rd);

  // ---- Evaluation ----
  // Evaluates the document in three parts (main thread; `thread` is passed on to Execute):
  // 1. The priority list: every object whose info has OBJECT_CALL_ADDEXECUTION and whose node data
  //    is ObjectData is asked AddToExecution (depth first, top-level objects in order, not inside
  //    generated caches), then each registered scene hook's instance in this document (in
  //    registration order; FindSceneHook makes missing ones).
  // 2. With `expressions`, the passes run in ascending priority; entries of one priority run in
  //    the order they were added (a stable sort).
  // 3. With `caches`, the cache build runs as one phase at the build priority (our choice: 4500 by
  //    default, test control Host::SetBuildPriority): passes below it run before the build, passes
  //    at or above it after. So the module's 1000 and 3000 passes come before the build and its
  //    4999 and 5001 passes after it. The build is the one Host::Evaluate describes (CheckDirty,
  //    then GetVirtualObjects of each generator, depth first).
  // `animation` and `flags` are accepted and have no effect (the stand-in has no animation). Every
  // call is recorded first (our choice) as a log entry of kind "executePasses", text
  // "thread=<0|1> animation=<0|1> expressions=<0|1> caches=<0|1>" and id = flags, so a test can
  // count the calls and read what they asked for (Host::Log("executePasses")).
  // Worker mode (Host::SetEvaluationWorkers(n), n > 0): the passes of one priority are shared out
  // among n new threads, and the build phase shares out the top-level objects (each with its
  // subtree); the next priority starts only after every thread finished (a barrier), so the order
  // between priorities holds while passes of one priority run at the same time. On these threads
  // GeIsMainThread() is false. An exception escaping Execute, CheckDirty or GetVirtualObjects is
  // logged as "fatal"; a result other than EXECUTIONRESULT_OK is logged as "executeResult" with the
  // result as id. False when called off the main thread ("threadViolation") or while an evaluation
  // of any document runs (no re-entry; logged "error"), true otherwise.
  Bool ExecutePasses(BaseThread* thread, Bool animation, Bool expressions, Bool caches, Int32 flags);

  // ---- Undo ----
  // An undo step groups the entries added between StartUndo and the matching EndUndo; nested
  // pairs join the outermost group. A step is kept only when its group holds at least one entry.
  // Each entry captures the node's state when it is added (the state to return to), and undo puts
  // it back in place: address, serial, marker and GUID stay, so links and pointers stay valid, and
  // later edits of that node that no entry recorded are reverted too. The node is found again by
  // its serial; an entry whose node was freed meanwhile is skipped. Undo and redo raise the node's
  // data and matrix counters (a change like any other). A new step discards every step that could
  // be redone. Main thread only: elsewhere each call answers false and logs "threadViolation".
  // Log kind "undo": "step" (id = entries) at EndUndo, "undo" and "redo" (id = entries restored).
  //
  // Opens a group (or a nested pair inside one). True.
  Bool StartUndo();
  // Adds an entry for `data` (a BaseList2D of this document, or a free node for UNDOTYPE_NEW) to the
  // open group:
  // - UNDOTYPE_CHANGE: container, name, bits, node bits and, for objects, local matrix, editor and
  //   render modes and tags; an object's node data through the clone life cycle into a hidden
  //   snapshot object of the same type (Alloc, Init(true), the node data's CopyTo into the
  //   snapshot), restored by the snapshot's CopyTo back into the node (other kinds: no node data,
  //   our choice). Restored tags
  //   keep their identity when they still exist (container, name and bits come back); a tag freed
  //   meanwhile comes back as a copy with fresh identity, a tag added meanwhile is freed (our choice).
  // - UNDOTYPE_CHANGE_SMALL: the container only.
  // - UNDOTYPE_NEW: an object just inserted; undo removes it (the step then owns it), redo inserts
  //   it again under the same parent after the same predecessor when they still exist (else first
  //   at the top level).
  // - UNDOTYPE_BITS: object bits and node bits.
  // False (nothing added) without an open group (logged "error"), for a null node, an unknown type,
  // UNDOTYPE_NEW of a node that is not an object of this document, or a failed snapshot (fault site
  // "Undo.Snapshot", or CopyTo answering false).
  Bool AddUndo(Int32 type, void* data);
  // Closes the group opened by the matching StartUndo. False without an open group. The host can
  // refuse the step the outermost EndUndo would keep (fault site "BaseDocument.EndUndo"): its
  // entries are dropped, the edits stay as they are, the history keeps its earlier steps, and the
  // answer is false (logged "undo" "refused" with the entries dropped).
  Bool EndUndo();
  // Undoes the last step: its entries in reverse order, each first capturing the node's present
  // state for redo. `multipleSteps` is accepted for compatibility and does not change this (our
  // choice). False when there is no step or a group is open.
  Bool DoUndo(Bool multipleSteps = false);
  // Redoes the step undone last: its entries in order. False when there is none or a group is open.
  Bool DoRedo();

  // ---- Tools ----
  // The active tool's id (0: none). One host-wide choice (our choice: every document answers the
  // same), shared with test control Tools::SetActive. ID_MODELING_MOVE (200000088) is the host's own
  // Move tool, which has no ToolData: the input dispatch sends it nothing. Main thread.
  Int32 GetAction() const;
  // Makes `id` the active tool: a registered tool or ID_MODELING_MOVE; any other id (and 0) leaves
  // no tool active. Logged "setAction" with the id.
  void SetAction(Int32 id);

  // ---- Views ----
  // A document has one view until a test adds more or removes them all (test control Views). The
  // views are made on first request (our choice) and owned by the document.
  // The active view, or null when the document has none.
  BaseDraw* GetActiveBaseDraw();
  // The view renders use: the active view (our choice).
  BaseDraw* GetRenderBaseDraw();
  Int32 GetBaseDrawCount();
  // The view with index i (0-based), or null outside the range.
  BaseDraw* GetBaseDraw(Int32 index);

 private:
  BaseDocument();
  ~BaseDocument() override;
  friend class HostNodeAccess;
  GeListNode* objectRoot_ = nullptr;  // heads the top-level objects
  GeListNode* materialRoot_ = nullptr;  // heads the materials
  GeListNode* sceneHookRoot_ = nullptr;  // heads the scene hook instances (made on first use)
  Filename documentName_;
  Filename documentPath_;
  GeListNode* renderDataRoot_ = nullptr;  // heads the render data list
  RenderData* renderData_ = nullptr;  // the active one, in that list
};

class BaseVideoPost;

// Render settings: a node with a data container and a list of video posts. Type RDATA_TYPE (our
// value). GetDocument answers the owning document (null while free).
//
// Container keys and their defaults (our values where the host's are not needed):
//   5300 Int32 render engine: 0 the standard renderer (default); 1036219 the third-party engine,
//        under which its lights (type 1036751) take part; any other id renders like 0, and video
//        posts are asked about the id as it is (VideoPostData::RenderEngineCheck).
//   5002 Int32 anti-aliasing: 0 one sample per pixel, 1 a fixed 2 x 2 grid (default), 2 a fixed
//        4 x 4 grid; other values read as 0.
//   5008, 5009 Int32 width and height in pixels (default 640 x 360), bounded (RenderSizeAllowed).
//   6006 Float film aspect, width / height (default 640 / 360): the vertical half-angle tangent is
//        the horizontal one / 6006.
//   6008 Float pixel aspect (default 1.0); recorded.
//   6002 Int32 (default 0), 5016 Int32 (default 1), 6014, 5076, 5036, 5202 Bool (default false):
//        recorded and logged with each render, without effect on the picture.
//   RENDERSETTING_LINEAR_WORKFLOW Bool (default false): the renderer keeps its float buffer in linear
//        light and sRGB-encodes it into the bitmap; off, the buffer holds display values.
//   1069639 (container): kept as written (the module's backup of overwritten settings), and saved.
class RenderData : public BaseList2D {
 public:
  static constexpr Int32 RDATA_TYPE = 110304;
  // A free render data node with the default settings above; null when allocation fails (fault
  // site "RenderData.Alloc").
  static RenderData* Alloc();
  // Removes the node from its document (when in one) and frees it with its video posts. A freed
  // active render data leaves the document without an active one.
  static void Free(RenderData*& rd);
  // Writes every default of the table into `bc` (other entries are left as they are).
  static void FillDefaults(BaseContainer& bc);
  BaseDocument* GetDocument() const override;
  RenderData* GetNext() const { return static_cast<RenderData*>(GeListNode::GetNext()); }
  RenderData* GetPred() const { return static_cast<RenderData*>(GeListNode::GetPred()); }
  // A free copy: container, name and bits, and each video post with its container, bits and node
  // data (Alloc of the same type, then the node data's CopyTo). With COPYFLAGS_DOCUMENT the copies
  // keep the markers and GUIDs, else they get new ones. Null when an allocation or a CopyTo fails
  // (fault sites "RenderData.Alloc", "BaseVideoPost.Alloc").
  RenderData* GetClone(Int32 flags = 0) const;
  // The video posts in list order (each with bit BIT_VPDISABLED when switched off).
  BaseVideoPost* GetFirstVideoPost() const;
  // Inserts a free video post after `pred` when given, else first. Null or listed nodes are ignored.
  void InsertVideoPost(BaseVideoPost* pvp, BaseVideoPost* pred = nullptr);

 private:
  RenderData();
  ~RenderData() override;
  friend class HostNodeAccess;
  GeListNode* videoPostRoot_ = nullptr;  // heads the video posts (made on first insert)
};

// The render sizes (5008 x 5009) the stand-in accepts, as the host's render settings bound theirs (our
// bound): each side 1 .. kBitmapMaxSide pixels and at most kBitmapMaxPixels pixels in all, the largest
// picture a BaseBitmap holds, which is what a render is written into. LoadDocument refuses a scene
// whose render data holds another size (cinema_test::RenderSettings::SizeProblem gives the reason);
// RenderDocument answers RENDERRESULT_INVALIDINPUT for one, before allocating anything.
Bool RenderSizeAllowed(Int32 width, Int32 height);

// Render settings key of the linear-workflow switch (our value).
constexpr Int32 RENDERSETTING_LINEAR_WORKFLOW = 110305;

// A video post bit: set, the video post is switched off and renders skip it.
constexpr Int32 BIT_VPDISABLED = 4;

// A video post of a render data's list: a node with a data container and the node data of the
// registered video post plugin of its type. GetDocument answers the document of its render data.
class BaseVideoPost : public BaseList2D {
 public:
  // A free video post of a registered video post plugin, its node data made and Init-ed; null for
  // an unregistered type, a failed Init, or fault site "BaseVideoPost.Alloc".
  static BaseVideoPost* Alloc(Int32 type);
  // Removes the node from its list (when in one) and frees it.
  static void Free(BaseVideoPost*& pvp);
  BaseDocument* GetDocument() const override;
  // The render data whose list holds it, or null.
  RenderData* GetRenderData() const;
  BaseVideoPost* GetNext() const { return static_cast<BaseVideoPost*>(GeListNode::GetNext()); }
  BaseVideoPost* GetPred() const { return static_cast<BaseVideoPost*>(GeListNode::GetPred()); }

 private:
  explicit BaseVideoPost(Int32 type) : BaseList2D(type) {}
  ~BaseVideoPost() override = default;
  friend class HostNodeAccess;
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

// Modes of BaseDocument::SetActiveObject.
enum : Int32 {
  SELECTION_NEW = 0,
  SELECTION_ADD = 1,
  SELECTION_SUB = 2,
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
// polygons, tags in order (UVW entries, selections), materials in order with their shaders, the
// document's scene hook instances (identity, container, node data; a hook whose plugin is not
// registered at load time is skipped), and the render data list with the active one, each with its
// video posts (identity, bits, container, node data; a video post whose plugin is not registered at
// load time is skipped). A file that lists render data replaces the document's default one; keys a
// loaded render data lacks take their defaults. Every loaded node is made first (its Init runs), then
// takes the file's container in the file's order; entries its Init set that the file lacks follow
// with their defaults (our choice, as a host reads a file into a node it has just made). LoadDocument
// gives null with an error text for a missing or corrupt file, and sends MSG_DOCUMENTINFO (kind 1001) to every loaded
// object. SaveDocument writes through the project's atomic file writer (our choice: the one the
// module saves presets and PDFs with): a temporary file beside the target renamed over it, so a failed
// save leaves the old file whole; a symbolic link is written through and stays a link, a replaced
// file keeps its permissions, and temporary files that killed writers left in that folder are
// removed. A target that is a folder, a FIFO or a device is refused (false) and left as it is; each
// refusal is logged as "sceneSaveRefused" with "<path>: <reason>". A RAM-disk file is replaced at once.
BaseDocument* LoadDocument(const Filename& name, Int32 flags = 3, void* thread = nullptr, String* error = nullptr);
Bool SaveDocument(BaseDocument* doc, const Filename& name, Int32 flags = 0);

// Global change notification (counted; marks evaluation pending).
void EventAdd(Int32 flags = 0);

// Redraw flags of DrawViews, bits with the host's values, so that a test reads the numbers a host
// gets (only the active view without a thread is 1026; without animation too, 1282). Recorded,
// otherwise without effect.
enum : Int32 {
  DRAWFLAGS_NONE = 0,
  DRAWFLAGS_NO_THREAD = 2,
  DRAWFLAGS_NO_ANIMATION = 256,
  DRAWFLAGS_ONLY_ACTIVE_VIEW = 1024,
};

// Redraws the views of the active document. Each call is counted with its flags (test control
// Host::DrawViewsCalls, log kind "drawViews" with the flags as id). A redraw takes virtual time a
// test scripts, longer when a generator must rebuild (which it then does), and can draw the active
// view into its display list (test control Redraws in viewport_input_control.h); by default it
// takes none and draws nothing. Main thread only: from another thread it answers false and logs
// "threadViolation". True otherwise.
Bool DrawViews(Int32 flags = DRAWFLAGS_NONE);

}  // namespace cinema
