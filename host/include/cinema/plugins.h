// Plugin registration and the node-data base classes plugins derive from. The registry is also the
// factory: allocating a node of a registered type allocates its node data (zero-filled storage,
// then construction) and runs Init.
#pragma once

#include "cinema/description.h"
#include "cinema/ids.h"
#include "cinema/nodes.h"

namespace cinema {

class BaseBitmap;
class BaseDocument;
class BaseDraw;
class BaseDrawHelp;
class BaseObject;
class HyperFile;
struct HandleInfo;

// Info flags (registrations).
enum : Int32 {
  OBJECT_GENERATOR = 4,
  // Our name for flag 128: a generator that makes no solid geometry of its own (the module does
  // not treat such objects as generator-like). The host only stores it.
  OBJECT_NOT_SOLID = 128,
  OBJECT_CALL_ADDEXECUTION = 0x8000,
  PLUGINFLAG_HIDE = 0x20000000,
  PLUGINFLAG_HIDEPLUGINMENU = 0x20000000,
  CUSTOMDATATYPE_INFO_DEFAULT = 520,
};

// Base of every plugin's node data; defaults in brackets apply when a plugin does not override.
class NodeData {
 public:
  virtual ~NodeData() = default;
  // [true]; false fails the allocation.
  virtual Bool Init(GeListNode* node, Bool isCloneInit) { return true; }
  virtual Bool Read(GeListNode* node, HyperFile* hf, Int32 level) { return true; }
  virtual Bool Write(const GeListNode* node, HyperFile* hf) const { return true; }
  virtual Bool CopyTo(NodeData* dest, const GeListNode* snode, GeListNode* dnode, Int32 flags) const { return true; }
  virtual Bool Message(GeListNode* node, Int32 type, void* data) { return true; }
  // [loads the registered description of the node's type]
  virtual Bool GetDDescription(const GeListNode* node, Description* description, Int32& flags);
  // [unhandled: the host reads the container]
  virtual Bool GetDParameter(const GeListNode* node, const DescID& id, GeData& data, Int32& flags) { return true; }
  // [unhandled: the host writes the container]
  virtual Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& data, Int32& flags) { return true; }
  virtual Bool GetDEnabling(const GeListNode* node, const DescID& id, const GeData& data, Int32 flags) { return true; }

  // The node this data belongs to.
  GeListNode* Get() const { return node_; }

 private:
  friend class HostNodeAccess;
  GeListNode* node_ = nullptr;
};

using DataAllocator = NodeData* (*)();

class BaseThread;
class BaseSceneHook;

// Build flags of an evaluation (HierarchyHelp::GetBuildFlags; values ours): an editor build is 0,
// a render build has the internal or the external renderer bit (6 when a test sets a render build).
enum : Int32 {
  BUILDFLAGS_NONE = 0,
  BUILDFLAGS_INTERNALRENDERER = 2,
  BUILDFLAGS_EXTERNALRENDERER = 4,
};

// What the host tells a generator about the build it asks for. The host makes one per evaluation
// with the build flags a test set (test control Builds::SetBuildFlags; 0 after Reset) and hands the
// same one to every build call of that evaluation. Tests may make their own to call a build
// directly.
class HierarchyHelp {
 public:
  explicit HierarchyHelp(Int32 buildFlags = BUILDFLAGS_NONE) : buildFlags_(buildFlags) {}
  Int32 GetBuildFlags() const { return buildFlags_; }

 private:
  Int32 buildFlags_ = BUILDFLAGS_NONE;
};

// The evaluation's list of execution passes. The host fills it once per evaluation by asking every
// object whose info has OBJECT_CALL_ADDEXECUTION (depth first through the document, not inside
// generated caches), then every scene hook instance of the document (in registration order), to
// add their passes; it then runs them in ascending priority, entries of equal priority in the
// order they were added (see BaseDocument::ExecutePasses). Only valid during AddToExecution.
class PriorityList {
 public:
  // Adds one pass of `node` at `priority` with `flags` (passed back to Execute). False (nothing
  // added) for a null node or a node other than the one being asked (our rule: a node adds only
  // its own passes). A node may add several passes, also at one priority.
  Bool Add(GeListNode* node, Int32 priority, Int32 flags);

 private:
  friend class HostNodeAccess;
  PriorityList() = default;
  void* entries_ = nullptr;  // the host's list
  GeListNode* asking_ = nullptr;
};

// Objects and generators.
class ObjectData : public NodeData {
 public:
  // [null]: a generator returns its new cache root, its current cache (kept as it is) or null (no
  // cache). The generator may move and turn itself here (SetMl, SetMg, SetRelPos, SetRelRot): its
  // matrix counter rises and nothing is evaluated again from inside the call (no re-entry). It may
  // also write its own container; the host stamps the counters after the call, so such writes do
  // not make the new cache stale (CheckCache and IsDirty answer false until the next change).
  virtual BaseObject* GetVirtualObjects(BaseObject* op, const HierarchyHelp* hh) { return nullptr; }
  // [false] Asked during ExecutePasses for objects registered with OBJECT_CALL_ADDEXECUTION; adds
  // the object's passes with list->Add(op, priority, flags). Main thread.
  virtual Bool AddToExecution(BaseObject* op, PriorityList* list) { return false; }
  // [EXECUTIONRESULT_OK] Runs one pass the object added. `thread` is null in the stand-in. In
  // worker mode (test control Host::SetEvaluationWorkers) it runs on a worker thread where
  // GeIsMainThread() is false, possibly at the same time as passes of other objects of the same
  // priority.
  virtual Int32 Execute(BaseObject* op, BaseDocument* doc, BaseThread* thread, Int32 priority, Int32 flags) {
    return EXECUTIONRESULT_OK;
  }
  // [nothing] Called by the host's evaluation for every object with object data, just before the
  // object's build call (also for objects that are not generators, which then get no build call);
  // an object that marks itself dirty here is rebuilt in the same evaluation.
  virtual void CheckDirty(BaseObject* op, BaseDocument* doc) {}

  // ---- Viewport ----
  // [DRAWRESULT_SKIP] Draws the object into `bd` in pass `drawpass` (DRAWPASS_OBJECT for every
  // visible object, DRAWPASS_HANDLES for active ones; see test control Viewport::Draw). May run off
  // the main thread (worker mode), several views at once. This base is the host's default drawing
  // of the object, which an override calls to draw the object as usual: the stand-in draws nothing
  // for it and answers DRAWRESULT_SKIP (our choice).
  virtual Int32 Draw(BaseObject* op, Int32 drawpass, BaseDraw* bd, BaseDrawHelp* bh);
  // [0] How many handles the object has.
  virtual Int32 GetHandleCount(BaseObject* op) { return 0; }
  // [nothing] Fills handle `i` (object coordinates); type HANDLECONSTRAINTTYPE_INVALID hides it.
  virtual void GetHandle(BaseObject* op, Int32 i, HandleInfo& info) {}
  // [nothing] Applies handle `i` moved to `p` (object coordinates).
  virtual void SetHandle(BaseObject* op, Int32 i, Vector p, const HandleInfo& info) {}
  // [the first handle, in id order, whose world position (global matrix x position) passes
  // bd->PointInRange(p, x, y, 10); invalid ones skipped; -1 for none] Pointer (x, y) in view
  // pixels; `qualifier` holds QSHIFT, QCTRL and, only on a real click, QUALIFIER_MOUSEHIT (never
  // while hovering). Main thread.
  virtual Int32 DetectHandle(BaseObject* op, BaseDraw* bd, Float x, Float y, Int32 qualifier);
  // [the default move; always true] One step of a handle drag: `undo` is the drag-start copy (null
  // when a caller drags without one), `mouse` the pointer (x, y, 0) in view pixels, `hitId` what
  // DetectHandle answered. The default needs the copy (without it nothing happens): it reads the
  // copy's handle (radius preset 100, type linear; an invalid one does nothing) and moves it by its
  // constraint, with mg = op's global matrix (our choice):
  // - free: to the pointer at the handle's screen depth (bd->SW of (x, y, WS(mg x position).z));
  // - linear: to the point of its line (through position along direction) nearest the pointer ray
  //   (through SW at depths 1 and 1000); a ray parallel to the line keeps the position;
  // - radial: HandleInfo::CalculateNewPosition;
  // - plane: to where the pointer ray meets its plane; a parallel ray keeps the position;
  // then calls SetHandle(op, hitId, new position, info). Main thread.
  virtual Bool MoveHandle(BaseObject* op, BaseObject* undo, const Vector& mouse, Int32 hitId, Int32 qualifier,
                          BaseDraw* bd);
};

// ShaderData, the node data of shaders, is declared with the render context in cinema/render.h.

// A scene hook: one instance per document (BaseDocument::FindSceneHook).
class EditorWindow;

class SceneHookData : public NodeData {
 public:
  // [false] Asked during every ExecutePasses of a document for its instance of the hook.
  virtual Bool AddToExecution(BaseSceneHook* node, PriorityList* list) { return false; }
  // [EXECUTIONRESULT_OK] Runs one pass the hook added; threads as ObjectData::Execute.
  virtual Int32 Execute(BaseSceneHook* node, BaseDocument* doc, BaseThread* thread, Int32 priority, Int32 flags) {
    return EXECUTIONRESULT_OK;
  }
  // [true] Draws into a view after the objects (test control Viewport::Draw); `flags` bit 0 is set
  // only when `bd` is the document's active view. `thread` is null in the stand-in.
  virtual Bool Draw(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* thread,
                    Int32 flags) {
    return true;
  }
  // [false: not used] A mouse press in view `bd` (test control ViewportInput::Press): `msg` is a
  // BFM_INPUT container as ToolData::MouseInput gets, with BFM_INPUT_VALUE (the button down, Int32
  // 1), BFM_INPUT_DOUBLECLICK and the qualifier (bit 15 passed through as scripted). The hooks are
  // asked in the order the document made them; the first true ends the dispatch. `win` runs the
  // press's modal mouse drag (EditorWindow::MouseDragStart). Main thread.
  virtual Bool MouseInput(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, EditorWindow* win,
                          const BaseContainer& msg) {
    return false;
  }
  // [false: no cursor] The pointer hovers over view `bd` at (x, y), view pixels; a hook that sets
  // RESULT_CURSOR (1) in `bc` answers true and ends the query. Main thread.
  virtual Bool GetCursorInfo(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, Float x, Float y,
                             BaseContainer& bc) {
    return false;
  }
};

class BaseVideoPost;
struct VideoPostStruct;

// A render pass run after the frame (cinema/video_post.h has what it gets). Init is NodeData's,
// run when the video post node is allocated. Defaults in brackets. The renderer asks
// RenderEngineCheck, then GetRenderInfo, once per render for each enabled pass (BIT_VPDISABLED
// clear), then calls Execute with render call 4 before the frame (open flag on) and after it
// (open flag off), passes in ascending registered priority, equal priorities in list order. A pass
// that answers Execute with a non-zero result ends the render with that result. Execute runs on
// the thread that called RenderDocument, never on two threads at once for one node.
class VideoPostData : public NodeData {
 public:
  // [0] Bits of what the pass needs: VIDEOPOSTINFO_STOREFRAGMENTS keeps the frame's fragments.
  virtual Int32 GetRenderInfo(BaseVideoPost* node) { return 0; }
  // [true] False: the pass does not run under the render engine `engineId` (render setting 5300).
  virtual Bool RenderEngineCheck(const BaseVideoPost* node, Int32 engineId) const { return true; }
  // [0] One call of the render (VIDEOPOSTRESULT_OK or a failure result).
  virtual Int32 Execute(BaseVideoPost* node, VideoPostStruct* vps) { return 0; }
};

// A command: the host owns the object after registration.
class CommandData {
 public:
  virtual ~CommandData() = default;
  virtual Bool Execute(BaseDocument* doc, GeListNode* parentManager) { return true; }
  // [enabled: bit 30]
  virtual Int32 GetState(BaseDocument* doc, GeListNode* parentManager) { return 1 << 30; }
  virtual Bool RestoreLayout(void* secret) { return true; }
  virtual Bool Message(Int32 type, void* data) { return true; }
};

// A tool: the host owns the object after registration.
// A viewport tool: the host owns it after registration and destroys it at Host::Reset. Each tool
// has one settings container (`data` below), made by the host on first use and filled by
// InitDefaultSettings (test control Tools in host/test/tool_control.h). Calls go to the active tool
// only (Tools::SetActive): mouse presses and cursor queries from the test control, Draw from the
// draw driver (Viewport::Draw) after the objects and scene hooks of every view it draws on the main
// thread, with flags 0 (our choice: the stand-in has no highlight pass; not recorded in DrawCalls). `win` is the view's EditorWindow for presses of the input dispatch (test control ViewportInput), null for Tools::MouseInput. Main
// thread; an exception escaping a call is logged as "fatal" and answers the default.
class EditorWindow;

// Draw results of ToolData::Draw: what the host draws for the tool afterwards (recorded only).
enum : Int32 {
  TOOLDRAW_NONE = 0,
  TOOLDRAW_HANDLES = 1,
  TOOLDRAW_AXIS = 2,
};

class ToolData {
 public:
  virtual ~ToolData() = default;
  virtual Bool Message(BaseDocument* doc, BaseContainer& data, Int32 type, void* t_data) { return true; }
  // [true] A mouse press in view `bd`: `msg` is a BFM_INPUT container with BFM_INPUT_DEVICE
  // (BFM_INPUT_MOUSE), BFM_INPUT_CHANNEL (1 the left button), BFM_INPUT_X and BFM_INPUT_Y (view
  // pixels, Float) and BFM_INPUT_QUALIFIER.
  virtual Bool MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                          const BaseContainer& msg) {
    return true;
  }
  // [false: not handled] A key press, the same container with BFM_INPUT_KEYBOARD.
  virtual Bool KeyboardInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                             const BaseContainer& msg) {
    return false;
  }
  // [TOOLDRAW_HANDLES | TOOLDRAW_AXIS] Draws into a view; the result says what the host adds.
  virtual Int32 Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
                     Int32 flags) {
    return TOOLDRAW_HANDLES | TOOLDRAW_AXIS;
  }
  // [true, result untouched] The pointer hovers over view `bd` at (x, y), view pixels; the tool puts
  // its cursor id into `bc` under RESULT_CURSOR (1). The host logs the id (kind "cursor") and keeps
  // the arrow when none is set.
  virtual Bool GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, Float x, Float y,
                             BaseContainer& bc) {
    return true;
  }
  // [""] The symbol of the tool's settings description.
  virtual const char* GetResourceSymbol() { return ""; }
  // The host's defaults: nothing (our choice: the stand-in's tools have no common settings).
  virtual void InitDefaultSettings(BaseDocument* doc, BaseContainer& data) {}
  // [0] The tool's plugin id.
  virtual Int32 GetToolPluginId() { return 0; }
};

// A page of the host's preferences dialog.
class PrefsDialogObject : public NodeData {
 public:
  // Gives the page's elements their values; id 0 means the whole page.
  virtual Bool InitValues(const DescID& id, Description* desc = nullptr) { return true; }
};

class iCustomGui;
struct CustomProperty;

// A custom GUI's class for the Attribute Manager; the host owns it after registration. The
// Attribute Manager (test control Am::Open) makes one GUI per description element whose
// DESC_CUSTOMGUI names the id, with Alloc, and gives it back with Free when it unmounts it.
class CustomGuiData {
 public:
  virtual ~CustomGuiData() = default;
  virtual Int32 GetId() const = 0;
  // [null] A new GUI for an element with these description settings (owned by the caller until
  // handed to Free).
  virtual iCustomGui* Alloc(const BaseContainer& settings) { return nullptr; }
  // [deletes it] Destroys a GUI made by Alloc.
  virtual void Free(iCustomGui* gui);
  // [""] The GUI's resource symbol.
  virtual const char* GetResourceSym() const { return ""; }
  // [null: none] The GUI's properties, a list ending with type 0.
  virtual const CustomProperty* GetProperties() const { return nullptr; }
  // The data types the GUI can show.
  virtual const Int32* GetResourceDataType(Int32& count) const { count = 0; return nullptr; }
};

// The registered custom GUI class with this id, or null.
CustomGuiData* FindCustomGuiData(Int32 guiId);

// Registrations. Each returns true when the host accepted it and is recorded in order; a test can
// make one refuse. Icons are copied; the caller frees its own.
Bool RegisterObjectPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc,
                          const String& description, BaseBitmap* icon, Int32 diskLevel);
Bool RegisterShaderPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc,
                          const String& description, Int32 diskLevel);
// w, h = -1 means the whole bitmap; flags 3 = copy and overwrite.
Bool RegisterIcon(Int32 id, BaseBitmap* bmp, Int32 x = 0, Int32 y = 0, Int32 w = -1, Int32 h = -1, Int32 flags = 3);
Bool RegisterSceneHookPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc, Int32 priority,
                             Int32 diskLevel);
Bool RegisterToolPlugin(Int32 id, const String& name, Int32 info, BaseBitmap* icon, const String& help,
                        ToolData* tool);
Bool RegisterCommandPlugin(Int32 id, const String& name, Int32 info, BaseBitmap* icon, const String& help,
                           CommandData* command);
Bool RegisterVideoPostPlugin(Int32 id, const String& name, Int32 info, DataAllocator alloc,
                             const String& description, Int32 diskLevel, Int32 priority);
// Returns the page node, allocated by the host here, or null when refused.
BaseList2D* RegisterPreferencePlugin(Int32 id, DataAllocator alloc, const String& name,
                                     const String& description, Int32 parentId, Int32 sortId);
Bool RegisterCustomDataTypePlugin(const String& name, Int32 info, CustomDataTypeClass* cls, Int32 diskLevel);
Bool RegisterCustomGuiPlugin(const String& name, Int32 info, CustomGuiData* gui);

// Runs a registered command the way a person picks it from a menu: its Execute on the active
// document (null when there is none), logged as "command" with the id. Our choice: false when no
// command has that id, when GetState answers it disabled (bit 30 clear; Execute is then not
// called), or when Execute answered false. Main thread.
Bool CallCommand(Int32 id);

// Installs the host's function library for a custom GUI id at a version; false when refused.
Bool InstallLibrary(Int32 id, Int32 version);

// The registered page node of a preference page, or null.
BaseList2D* FindPreferencePage(Int32 id);

}  // namespace cinema
