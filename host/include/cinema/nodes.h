// The node core every kind shares: tree links, node data, container, name, markers and dirty
// counters, parameter routing, and objects. Links never hold addresses: every node has a
// process-unique serial, and links resolve through the host's table of live nodes.
#pragma once

#include <atomic>
#include <vector>

#include "cinema/data.h"

namespace cinema {

class NodeData;
class BaseDocument;
class Description;
class BaseTag;
class HierarchyHelp;
class AliasTrans;

// Clone flags (our values). The stand-in copies the same way whatever the flags; they reach CopyTo.
enum : Int32 {
  COPYFLAGS_NONE = 0,
  COPYFLAGS_NO_HIERARCHY = 4,
  COPYFLAGS_DOCUMENT = 1024,
};

// Parameter and description flags (our values).
enum : Int32 {
  DESCFLAGS_GET_0 = 0,
  DESCFLAGS_GET_PARAM_GET = 2,
  DESCFLAGS_SET_0 = 0,
  DESCFLAGS_SET_PARAM_SET = 2,
  DESCFLAGS_SET_USERINTERACTION = 4,
  DESCFLAGS_DESC_0 = 0,
  DESCFLAGS_DESC_LOADED = 2,
};

// Node bits (GeListNode::GetNBit).
enum : Int32 {
  NBIT_OHIDE = 63,      // hidden in the managers
  NBIT_EHIDE = 78,      // hidden in the viewport
};

// Object bits (BaseList2D::GetBit; our values). BIT_ACTIVE is the selection bit: the document's
// active objects are those that carry it (BaseDocument::GetActiveObject, SetActiveObject).
enum : Int32 {
  BIT_ACTIVE = 2,
  // A control object: an input its generator consumes (e.g. a spline under a sweep), set by the
  // module or a test. Stored, copied and saved like any bit; the renderer gives such an object no
  // geometry or light of its own (see cinema/render.h).
  BIT_CONTROLOBJECT = 0x200,
};

// Editor and render visibility of an object (Get/SetEditorMode, Get/SetRenderMode).
enum : Int32 {
  MODE_ON = 0,
  MODE_OFF = 1,
  MODE_UNDEF = 2,
};

// Dirty flags (our values): monotonic 32-bit counters per flag.
enum : Int32 {
  DIRTYFLAGS_MATRIX = 2,
  DIRTYFLAGS_DATA = 4,
  DIRTYFLAGS_SELECT = 8,
  DIRTYFLAGS_CACHE = 16,
  DIRTYFLAGS_CHILDREN = 32,
  DIRTYFLAGS_DESCRIPTION = 64,
};

// Hierarchy dirty flags of BaseObject::GetHDirty (our values).
enum : Int32 {
  HDIRTYFLAGS_OBJECT = 2,            // data changes of the object or anything below it
  HDIRTYFLAGS_OBJECT_MATRIX = 4,     // matrix changes of the object or anything below it
  HDIRTYFLAGS_OBJECT_HIERARCHY = 8,  // objects inserted or removed anywhere below the object
};

class GeListNode {
 public:
  GeListNode(const GeListNode&) = delete;
  GeListNode& operator=(const GeListNode&) = delete;
  virtual ~GeListNode();

  // The parent node; null for a top-level node.
  GeListNode* GetUp() const { return up_ && !up_->isRoot_ ? up_ : nullptr; }
  GeListNode* GetDown() const { return down_; }
  GeListNode* GetDownLast() const;
  GeListNode* GetNext() const { return next_; }
  GeListNode* GetPred() const { return pred_; }
  // The new node becomes the first child.
  void InsertUnder(GeListNode* parent);
  void InsertUnderLast(GeListNode* parent);
  void InsertBefore(GeListNode* node);
  void InsertAfter(GeListNode* node);
  // Unlinks the node; the caller then owns it.
  void Remove();

  Int32 GetType() const { return type_; }
  // Also true for 5702 (any material) on a standard material 5703.
  Bool IsInstanceOf(Int32 type) const { return type_ == type || (type == 5702 && type_ == 5703); }
  NodeData* GetNodeData() const { return nodeData_; }
  // Sends a message to the node's data; true when no node data answers.
  Bool Message(Int32 type, void* data = nullptr);

  // Node bits 0 to 127 (NBIT_*); outside that range GetNBit is false and ChangeNBit does nothing.
  // They travel with clones, scene files and undo (UNDOTYPE_CHANGE, UNDOTYPE_BITS).
  Bool GetNBit(Int32 bit) const;
  void ChangeNBit(Int32 bit, Bool on);

  // The document the node is inserted in, or null for a free node.
  virtual BaseDocument* GetDocument() const;

 protected:
  explicit GeListNode(Int32 type);

 private:
  friend class BaseDocument;
  Int32 type_ = 0;
  NodeData* nodeData_ = nullptr;
  GeListNode* up_ = nullptr;
  GeListNode* down_ = nullptr;
  GeListNode* next_ = nullptr;
  GeListNode* pred_ = nullptr;
  UInt64 nbits_ = 0;      // node bits 0-63
  UInt64 nbitsHigh_ = 0;  // node bits 64-127
  Bool isRoot_ = false;  // a document's list head; its children are top-level nodes
  BaseDocument* rootDocument_ = nullptr;
  UInt32 updateMessages_ = 0;  // MSG_UPDATE received (counted for tests)
  friend class HostNodeAccess;
};

class BaseList2D : public GeListNode {
 public:
  ~BaseList2D() override;

  UInt64 GetSerial() const { return serial_; }
  String GetName() const { return name_; }
  void SetName(const String& name);
  // The node's data container, or null for a containerless node (tests can make one).
  BaseContainer* GetDataInstance();
  const BaseContainer* GetDataInstance() const;
  BaseContainer GetData() const;
  void SetData(const BaseContainer& bc);

  // Parameter access: the node data's hook first (unless it declines), then built-in routes, then
  // the container. A node data that marks a set as handled without storing loses the value.
  // In the container, the levels of a deeper id address nested containers (our choice): the
  // third-party light's (1036751) two-level gobo file, 11001 then 1000, is key 1000 of the
  // sub-container 11001, which a set makes when absent (replacing a value that is no container);
  // a get of an absent entry answers true with nil. While the test control's parameter trace is
  // on, every SetParameter call is recorded in call order (ParameterTrace in host_control.h).
  Bool GetParameter(const DescID& id, GeData& data, Int32 flags = DESCFLAGS_GET_0);
  Bool SetParameter(const DescID& id, const GeData& data, Int32 flags = DESCFLAGS_SET_0);

  // The sum of the counters of every flag in `flags` (e.g. 22 = matrix + data + cache), modulo
  // 2^32 (our rule: a sum, so a change of any one of them changes the result). Counters only grow
  // and wrap at 2^32; compare them unsigned. Any thread that may read the node.
  UInt32 GetDirty(Int32 flags) const;
  // Raises the counter of every flag in `flags` by one. For an object, data and matrix changes
  // also raise the hierarchy counters (GetHDirty) of the object and of each of its ancestors (not
  // across a cache's generator).
  void SetDirty(Int32 flags);

  // Unique marker (bytes) and GUID, kept across save/load, document clone and undo.
  const std::string& GetUniqueMarker() const { return marker_; }
  void SetUniqueMarker(const std::string& marker) { marker_ = marker; }
  UInt64 GetGUID() const { return guid_; }
  void SetGUID(UInt64 guid) { guid_ = guid; }

  Bool GetBit(Int32 bit) const { return (bits_ & bit) != 0; }
  void SetBit(Int32 bit) { bits_ |= bit; }
  void DelBit(Int32 bit) { bits_ &= ~bit; }
  void ToggleBit(Int32 bit) { bits_ ^= bit; }

 protected:
  explicit BaseList2D(Int32 type);

 private:
  friend class HostNodeAccess;
  UInt64 serial_ = 0;
  String name_;
  BaseContainer data_;
  Bool containerless_ = false;
  std::string marker_;
  UInt64 guid_ = 0;
  Int32 bits_ = 0;
  UInt32 dirty_[8] = {};
};

// A scene object. Plugin objects are allocated through the registry, built-ins from the host's table.
class BaseObject : public BaseList2D {
 public:
  // A new object of the type, or null for an unknown type or when allocation fails. Fault sites:
  // "BaseObject.Alloc" (every object) and "BaseObject.Alloc:<type>" (objects of one type, e.g.
  // "BaseObject.Alloc:5102" for lights); both are consulted on every call, in that order.
  static BaseObject* Alloc(Int32 type);
  // Destroys the object (and its children) and nulls the pointer.
  static void Free(BaseObject*& op);

  BaseObject* GetUp() const { return static_cast<BaseObject*>(GeListNode::GetUp()); }
  BaseObject* GetDown() const { return static_cast<BaseObject*>(GeListNode::GetDown()); }
  BaseObject* GetNext() const { return static_cast<BaseObject*>(GeListNode::GetNext()); }
  BaseObject* GetPred() const { return static_cast<BaseObject*>(GeListNode::GetPred()); }

  // Local matrix (authoritative); the global matrix is the parent's global times the local one.
  const Matrix& GetMl() const { return ml_; }
  void SetMl(const Matrix& m);
  Matrix GetMg() const;
  void SetMg(const Matrix& m);
  Matrix GetUpMg() const;

  // Position and rotation of the local matrix. SetRelPos sets its offset. GetRelRot is the
  // rotation of the local matrix's normalised axes as heading, pitch, bank (rotation order 6,
  // HPBToMatrix); SetRelRot replaces the axes by those of HPBToMatrix(hpb), each keeping its length
  // (the scale stays). The local matrix stays authoritative: the stand-in keeps no separate angles,
  // so GetRelRot after SetRelRot gives the same rotation, not necessarily the same angles (our
  // choice). Both setters raise the matrix counter. The built-in parameter routes 903 (relative
  // position) and 904 (relative rotation) go through them.
  Vector GetRelPos() const { return ml_.off; }
  void SetRelPos(const Vector& pos);
  Vector GetRelRot() const;
  void SetRelRot(const Vector& hpb);

  // Centre and half size of the object's own bounding box in object space. A box set by a test
  // (Nodes::SetBoundingBox) wins; otherwise a polygon object's box of its points (zero without
  // points), a generator's box of its generated cache (every cache object with a non-zero box,
  // through its local matrices relative to the generator; zero without a cache), zero for anything
  // else. Reads only: any thread that may read the object.
  Vector GetMp() const;
  Vector GetRad() const;

  // Visibility in the editor (MODE_ON, MODE_OFF, MODE_UNDEF; MODE_UNDEF after allocation). Stored
  // only (the stand-in draws nothing); a change raises the data counter. Travels with clones,
  // scene files and UNDOTYPE_CHANGE.
  Int32 GetEditorMode() const { return editorMode_; }
  void SetEditorMode(Int32 mode);
  // Visibility in renders, the same way (MODE_UNDEF after allocation; stored only; a change raises
  // the data counter; travels with clones, scene files and UNDOTYPE_CHANGE).
  Int32 GetRenderMode() const { return renderMode_; }
  void SetRenderMode(Int32 mode);
  // The object's enable tick (the generator switch in the object list): true after allocation. A
  // change raises the data counter; it travels with clones (our choice: scene files and undo
  // snapshots do not store it, every loaded or restored object is enabled).
  Bool GetDeformMode() const { return enabled_; }
  void SetDeformMode(Bool mode);

  // Registered info flags (4 generator, 128 OBJECT_NOT_SOLID, 0x8000 takes part in the execution
  // passes, 0x20000000 hidden); for built-in types 4 for the cube (a parametric generator, as in
  // the host: evaluations give it a polygon cache, see GetCache) and 0 for the others. A test can give one object other flags
  // (Nodes::SetInfo), which then win over the registered ones.
  Int32 GetInfo() const;
  // The sum of the hierarchy counters of every flag in `flags` (HDIRTYFLAGS_*; 14 = all three).
  // Our rule: each object keeps three monotonic 32-bit counters; SetDirty of data (matrix) on an
  // object raises its HDIRTYFLAGS_OBJECT (HDIRTYFLAGS_OBJECT_MATRIX) counter and that of every
  // ancestor; inserting an object under a parent or removing it from one raises the parent's
  // HDIRTYFLAGS_OBJECT_HIERARCHY counter and that of every ancestor of the parent. The walk stops
  // at the top of the tree: a cache object's changes do not reach its generator. Tag inserts and
  // removals count as data changes of their object. Any thread that may read the object.
  UInt32 GetHDirty(Int32 flags) const;
  // The generated cache root, or null. The host's own parametric primitive, the cube (5159), builds
  // its cache in each evaluation's build phase when CheckCache asks (no cache yet, or its data
  // changed): one polygon object named as the cube, at the cube's place, with the 8 corners of its
  // size 1100 (200 on each axis when absent) and six outward quads (-Z, +X, +Z, -X, +Y, -Y), the
  // same quads the renderer makes of the cube. That build calls no plugin, is not counted among the
  // evaluation's build calls and consults no allocation fault site (our choice); a cube given other
  // info flags (Nodes::SetInfo without 4) builds nothing, and a clone builds again.
  BaseObject* GetCache() const { return cache_; }
  // The generator whose generated (or deform) cache holds this object, found through the cache
  // root; null for an object of the object tree or a free object. Any thread that may read it.
  BaseObject* GetCacheParent() const;
  // The deform cache root (the deformed copy of the object's geometry), or null. The stand-in
  // emulates no deformers: only a test sets one (Nodes::SetDeformCache). Like a generated cache, it
  // belongs to the object, answers the object's document and takes the object as its matrix
  // parent.
  BaseObject* GetDeformCache() const { return deformCache_; }
  // True when the generator must build again: no cache yet, or its data changed since the last
  // build (the host stamps the counters after every build call).
  Bool CheckCache(const HierarchyHelp* hh) const;
  // True when any counter of `flags` changed since the last build (always true before the first).
  Bool IsDirty(Int32 flags) const;

  // Tags, in order. A null predecessor makes the tag the first one.
  BaseTag* GetFirstTag() const;
  // The nr-th tag of the type (0-based), or null.
  BaseTag* GetTag(Int32 type, Int32 nr = 0) const;
  // Allocates and inserts a tag; null when the type is unknown or allocation fails.
  BaseTag* MakeTag(Int32 type, BaseTag* pred = nullptr);
  // A UVW (5671) tag with `count` entries; null on failure.
  BaseTag* MakeVariableTag(Int32 type, Int32 count, BaseTag* pred = nullptr);
  // Inserts a free tag (the object then owns it).
  void InsertTag(BaseTag* tag, BaseTag* pred = nullptr);
  // Removes and frees the nr-th tag of the type.
  void KillTag(Int32 type, Int32 nr = 0);

  BaseDocument* GetDocument() const override;

  // A free deep copy of the object with its children (unless COPYFLAGS_NO_HIERARCHY) and tags, or
  // null on failure (fault site "BaseObject.GetClone", then "BaseObject.Alloc" per copied object).
  // Each copied plugin object follows the clone life cycle: Alloc, Init(isCloneInit = true), the
  // source's container replaces the copy's, then the source's CopyTo into the copy; a false Init or
  // CopyTo anywhere fails the whole clone (nothing leaks). Copied: name, container, bits, node bits,
  // local matrix, editor and render modes, polygon objects' points and polygons, and the tags in
  // order (container, name, bits, node bits, UVW entries, selections). Not copied (our choice): the
  // generated cache and the build stamps, so the copy builds on its first evaluation; the unique
  // marker and the GUID, which are fresh. Links inside the copied set (objects and their tags)
  // point to the copies, also inside sub-containers and in InExclude values (1009290); links
  // outside stay, e.g. a texture tag's material. `trans` may be null and is not used.
  // Main thread or any thread that owns the source.
  BaseObject* GetClone(Int32 flags = COPYFLAGS_NONE, AliasTrans* trans = nullptr) const;

 protected:
  explicit BaseObject(Int32 type) : BaseList2D(type) {}
  ~BaseObject() override;

 private:
  friend class HostNodeAccess;
  Matrix ml_;
  BaseObject* cache_ = nullptr;
  BaseObject* deformCache_ = nullptr;
  BaseObject* cacheOwner_ = nullptr;
  UInt32 hdirty_[3] = {};  // GetHDirty: object data, matrix, hierarchy
  Bool infoSet_ = false;   // Nodes::SetInfo overrides the registered info flags
  Int32 info_ = 0;
  GeListNode* tagRoot_ = nullptr;  // heads the tag list (allocated on the first tag)
  Int32 editorMode_ = MODE_UNDEF;
  Int32 renderMode_ = MODE_UNDEF;
  Bool enabled_ = true;
  Bool boxSet_ = false;  // a test-set bounding box (Nodes::SetBoundingBox)
  Vector boxMp_, boxRad_;
  Bool built_ = false;
  UInt32 builtCounters_[8] = {};   // dirty counters stamped after the last build call
};

// A link to a node kept apart from any container, for holders that outlive the node's owner (a
// timer's callback, a registry, a panel's binding). Like a link value (GeData::SetLink) it holds
// the node's serial, never its address, and resolves through the host's table of live nodes.
// Thread-safe: SetLink and GetLink may run on different threads at once (the serial is atomic);
// resolution takes the node table's lock. Our choice: a link made by GetClone points at the same
// node and lives on its own.
class BaseLink {
 public:
  // A link to nothing; null when allocation fails (fault site "BaseLink.Alloc").
  static BaseLink* Alloc();
  // Destroys the link (never its node) and nulls the pointer; null is fine.
  static void Free(BaseLink*& link);

  // Points the link at `node` (null: at nothing).
  void SetLink(const BaseList2D* node);
  // The linked node while it lives (a document too, linked as itself); null once it was freed, when `doc` is given and the node is not
  // in it (a node inside a generator's cache counts as in the generator's document), or when
  // `instanceOf` is not 0 and the node is not an instance of it. A null `doc` accepts any document
  // and free nodes, as GeData::GetLink does (our choice).
  BaseList2D* GetLink(const BaseDocument* doc, Int32 instanceOf = 0) const;
  // A new link to the same node; null when allocation fails ("BaseLink.Alloc").
  BaseLink* GetClone() const;

  BaseLink(const BaseLink&) = delete;
  BaseLink& operator=(const BaseLink&) = delete;

 private:
  BaseLink() = default;
  ~BaseLink() = default;
  std::atomic<UInt64> serial_{0};
};

}  // namespace cinema
