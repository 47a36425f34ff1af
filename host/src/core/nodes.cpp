// The node core: tree links, node data dispatch, identity (serials, markers, GUIDs) with the table
// of live nodes behind every link, parameter routing, dirty counters, and objects.
#include "core/host_state.h"
#include "core/node_access.h"
#include "core/node_lookup.h"
#include "core/parameter_trace.h"

namespace cinema {

namespace {

// Adds nothing to BaseObject but a type id; a plugin object's behaviour comes from the node data
// attached to it afterwards.
class PlainObject : public BaseObject {
 public:
  explicit PlainObject(Int32 type) : BaseObject(type) {}
};

class PageNode : public BaseList2D {
 public:
  explicit PageNode(Int32 type) : BaseList2D(type) {}
};

// Built-in object types the host allocates without a plugin.
bool IsBuiltinObjectType(Int32 type) {
  // AllocObject asks this after the plugin table, so a registered object plugin with an allocator
  // wins over a type listed here.
  switch (type) {
    case 5100: case 5102: case 5103: case 5104: case 5105: case 5106: case 5121: case 5122: case 5136:
    case 5140: case 5159: case 1036751:
      return true;
    default:
      return false;
  }
}

// Takes exactly one flag. A combined mask matches no case and gives -1, which is why GetDirty and
// SetDirty split their masks into bits first.
int DirtySlot(Int32 flag) {
  switch (flag) {
    case DIRTYFLAGS_MATRIX: return 0;
    case DIRTYFLAGS_DATA: return 1;
    case DIRTYFLAGS_SELECT: return 2;
    case DIRTYFLAGS_CACHE: return 3;
    case DIRTYFLAGS_CHILDREN: return 4;
    case DIRTYFLAGS_DESCRIPTION: return 5;
    default: return -1;
  }
}

}  // namespace

GeListNode::GeListNode(Int32 type) : type_(type) {}

GeListNode::~GeListNode() {
  // Children go with their parent.
  while (down_) {
    GeListNode* child = down_;
    // Remove moves down_ on to the next sibling, which is what ends this loop. The parent is
    // already reduced to a GeListNode here, so the casts in NoteStructureChange fail and no
    // counter of the dying parent is touched.
    child->Remove();
    delete child;
  }
  // Unlinks without raising counters, because this node no longer casts to an object or tag. Code
  // that wants its parents to see the change calls Remove before the delete, as BaseObject::Free
  // does.
  Remove();
  delete nodeData_;
  nodeData_ = nullptr;
}

GeListNode* GeListNode::GetDownLast() const {
  GeListNode* n = down_;
  while (n && n->next_) n = n->next_;
  return n;
}

namespace {

// Raises a hierarchy counter (slot of BaseObject::hdirty_) of `op` and of each of its ancestors.
void RaiseHierarchy(BaseObject* op, int slot) {
  for (; op; op = op->GetUp()) HostNodeAccess::RaiseHDirty(op, slot);
}

// A structural change of `node` under `parent`: an object's parent chain sees a hierarchy change;
// a tag's object sees a data change. Nodes being destroyed no longer cast to their kinds.
void NoteStructureChange(GeListNode* node, GeListNode* parent) {
  if (!parent) return;
  if (dynamic_cast<BaseObject*>(node)) {
    // Slot 2 is what GetHDirty reads for HDIRTYFLAGS_OBJECT_HIERARCHY. A parent that is a plain
    // list head is no BaseObject, so the cast gives null and nothing is raised.
    RaiseHierarchy(dynamic_cast<BaseObject*>(parent), 2);
  } else if (dynamic_cast<BaseTag*>(node)) {
    if (auto* root = dynamic_cast<OwnedListRoot*>(parent))
      if (auto* op = dynamic_cast<BaseObject*>(root->owner_)) op->SetDirty(DIRTYFLAGS_DATA);
  }
}

// An object inserted under a parent object raises the parent chain's hierarchy counters (tag
// inserts raise their object's data counter in BaseObject::InsertTag).
void NoteObjectInsert(GeListNode* node) {
  if (dynamic_cast<BaseObject*>(node)) RaiseHierarchy(dynamic_cast<BaseObject*>(node->GetUp()), 2);
}

}  // namespace

void GeListNode::Remove() {
  // Kept because the links are cleared before the change is reported. down_ is left alone, so the
  // node's children move with it.
  GeListNode* parent = up_;
  const bool linked = up_ || pred_ || next_;
  // A node with no predecessor may head its parent's list, and then the parent must point at the
  // next one: taking A from A, B, C leaves down_ at B and B without a predecessor.
  if (pred_) pred_->next_ = next_;
  else if (up_ && up_->down_ == this) up_->down_ = next_;
  if (next_) next_->pred_ = pred_;
  up_ = next_ = pred_ = nullptr;
  if (linked) NoteStructureChange(this, parent);
}

// The node becomes the first child, so inserting A and then B gives the order B, A.
void GeListNode::InsertUnder(GeListNode* parent) {
  if (!parent) return;
  if (up_ || pred_ || next_) {
    host::LogEvent("error", "insert of a node that is still linked", type_);
    Remove();
  }
  up_ = parent;
  next_ = parent->down_;
  if (next_) next_->pred_ = this;
  parent->down_ = this;
  NoteObjectInsert(this);
}

void GeListNode::InsertUnderLast(GeListNode* parent) {
  if (!parent) return;
  // If this node is already the last child, InsertAfter gets the node itself and returns, leaving
  // the order unchanged and logging nothing.
  GeListNode* last = parent->GetDownLast();
  if (!last) InsertUnder(parent);
  else InsertAfter(last);
}

void GeListNode::InsertBefore(GeListNode* node) {
  if (!node || node == this) return;
  if (up_ || pred_ || next_) {
    host::LogEvent("error", "insert of a node that is still linked", type_);
    Remove();
  }
  // The neighbours are read only after Remove. If this node stood directly before `node`,
  // node->pred_ was this node until then, and an earlier read would link it to itself.
  up_ = node->up_;
  pred_ = node->pred_;
  next_ = node;
  if (pred_) pred_->next_ = this;
  else if (up_) up_->down_ = this;
  node->pred_ = this;
  NoteObjectInsert(this);
}

void GeListNode::InsertAfter(GeListNode* node) {
  if (!node || node == this) return;
  if (up_ || pred_ || next_) {
    host::LogEvent("error", "insert of a node that is still linked", type_);
    Remove();
  }
  // As in InsertBefore, Remove must come first, since node->next_ may have been this node. The
  // parent's down_ needs no update because `node` stays ahead of this one.
  up_ = node->up_;
  pred_ = node;
  next_ = node->next_;
  if (next_) next_->pred_ = this;
  node->next_ = this;
  NoteObjectInsert(this);
}

Bool GeListNode::Message(Int32 type, void* data) {
  if (type == MSG_UPDATE) ++updateMessages_;
  host::TraceMessage(*this, type);
  // A node without node data accepts every message; false comes from the node data itself or from
  // an exception that was caught below.
  if (!nodeData_) return true;
  // The host's callback boundary: an exception never leaves a plugin into the host.
  try {
    return nodeData_->Message(this, type, data);
  } catch (const std::exception& e) {
    host::LogEvent("fatal", std::string("exception escaped Message: ") + e.what(), type_);
  } catch (...) {
    host::LogEvent("fatal", "exception escaped Message", type_);
  }
  return false;
}

Bool GeListNode::GetNBit(Int32 bit) const {
  if (bit < 0 || bit >= 128) return false;
  // Bits 0-63 live in nbits_ and 64-127 in nbitsHigh_: bit 70 is bit 6 of the high word.
  const UInt64 word = bit < 64 ? nbits_ : nbitsHigh_;
  return (word >> (bit % 64)) & 1u;
}

void GeListNode::ChangeNBit(Int32 bit, Bool on) {
  if (bit < 0 || bit >= 128) return;
  UInt64& word = bit < 64 ? nbits_ : nbitsHigh_;
  // The one is widened to 64 bits before the shift, since shifting a plain int by 32 or more is
  // undefined.
  if (on) word |= (UInt64(1) << (bit % 64));
  else word &= ~(UInt64(1) << (bit % 64));
}

BaseDocument* GeListNode::GetDocument() const {
  const GeListNode* n = this;
  while (n->up_) n = n->up_;
  // Only a topmost node marked by MakeRoot knows a document; the top of a free tree is unmarked
  // and gives null.
  return n->isRoot_ ? n->rootDocument_ : nullptr;
}

BaseList2D::BaseList2D(Int32 type) : GeListNode(type) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  // Serials start at 1, which leaves 0 free to mean "no node" in links. The lock covers both
  // counters and the table entry below.
  serial_ = st.nextSerial++;
  guid_ = st.nextGuid++;
  // A 16-byte marker from the same seeded counter, so runs are reproducible.
  for (int i = 0; i < 2; ++i) {
    const UInt64 v = (i == 0 ? guid_ : serial_ * 0x9E3779B97F4A7C15ull);
    // Lowest byte first, the GUID and then the multiplied serial, which wraps at 64 bits. With the
    // starting GUID counter the marker begins 01 00 00 00 00 00 ed 5e.
    for (int b = 0; b < 8; ++b) marker_.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
  }
  st.liveNodes[serial_] = this;
}

BaseList2D::~BaseList2D() {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  st.liveNodes.erase(serial_);
}

void BaseList2D::SetName(const String& name) {
  name_ = name;
  SetDirty(DIRTYFLAGS_DATA);
}

BaseContainer* BaseList2D::GetDataInstance() { return containerless_ ? nullptr : &data_; }
const BaseContainer* BaseList2D::GetDataInstance() const { return containerless_ ? nullptr : &data_; }
// Unlike GetDataInstance, this copies data_ even for a containerless node.
BaseContainer BaseList2D::GetData() const { return data_; }

void BaseList2D::SetData(const BaseContainer& bc) {
  data_ = bc;
  SetDirty(DIRTYFLAGS_DATA);
}

Bool BaseList2D::GetParameter(const DescID& id, GeData& data, Int32 flags) {
  if (GetType() == kViewNodeType && id.GetDepth() == 1 &&
      host::FaultHit("BaseDraw.GetParameter:" + std::to_string(id[0].id)))
    return false;
  if (NodeData* nd = GetNodeData()) {
    // The node data gets a copy of the flags to mark the read as handled; unmarked, the built-in
    // routes below still run and may overwrite `data`.
    Int32 f = flags;
    if (!nd->GetDParameter(this, id, data, f)) return false;
    if (f & DESCFLAGS_GET_PARAM_GET) return true;
  }
  if (id.GetDepth() == 0) return false;
  const Int32 first = id[0].id;
  if (first == 900) {
    data = GeData(name_);
    return true;
  }
  if (id.GetDepth() == 1 && (first == 903 || first == 904)) {
    if (const auto* op = dynamic_cast<const BaseObject*>(this)) {
      data = GeData(first == 903 ? op->GetRelPos() : op->GetRelRot());
      return true;
    }
  }
  const BaseContainer* bc = GetDataInstance();
  if (!bc) return false;
  // Deeper levels are nested containers.
  for (Int32 level = 0; level < id.GetDepth() - 1 && bc; ++level) bc = bc->GetContainerInstance(id[level].id);
  const GeData* d = bc ? bc->GetData(id[id.GetDepth() - 1].id) : nullptr;
  // A missing value or sub-container still counts as success with an empty GeData, so true does
  // not prove that the value exists.
  data = d ? *d : GeData();
  return true;
}

namespace {

// SetParameter's routing: the node data's hook, the built-in routes, then the container, where
// deeper levels of the id are nested containers (e.g. the third-party light's two-level gobo file).
Bool RouteSetParameter(BaseList2D* node, const DescID& id, const GeData& data, Int32 flags) {
  if (NodeData* nd = node->GetNodeData()) {
    Int32 f = flags;
    // A refusal by the node data ends the set here, with nothing stored and no counter raised by
    // this function.
    if (!nd->SetDParameter(node, id, data, f)) return false;
    // A node data that marks the set as handled owns the value, stored or not.
    if (f & DESCFLAGS_SET_PARAM_SET) {
      node->SetDirty(DIRTYFLAGS_DATA);
      return true;
    }
  }
  if (id.GetDepth() == 0) return false;
  if (id[0].id == 900) {
    node->SetName(data.GetString());
    return true;
  }
  if (id.GetDepth() == 1 && (id[0].id == 903 || id[0].id == 904)) {
    if (auto* op = dynamic_cast<BaseObject*>(node)) {
      if (id[0].id == 903) op->SetRelPos(data.GetVector());
      else op->SetRelRot(data.GetVector());
      return true;
    }
  }
  BaseContainer* bc = node->GetDataInstance();
  if (!bc) return false;
  for (Int32 level = 0; level < id.GetDepth() - 1; ++level) {
    // Missing levels are created on the way down: setting (10, 20, 30) in an empty container makes
    // container 10, then 20 inside it, and stores the value under 30.
    if (!bc->GetContainerInstance(id[level].id)) bc->SetContainer(id[level].id, BaseContainer());
    bc = bc->GetContainerInstance(id[level].id);
  }
  bc->SetData(id[id.GetDepth() - 1].id, data);
  node->SetDirty(DIRTYFLAGS_DATA);
  return true;
}

}  // namespace

Bool BaseList2D::SetParameter(const DescID& id, const GeData& data, Int32 flags) {
  const long long traced = host::TraceParameterSet(*this, id, data, flags);
  const Bool refused = GetType() == kViewNodeType && id.GetDepth() == 1 &&
                       host::FaultHit("BaseDraw.SetParameter:" + std::to_string(id[0].id));
  // A set refused by the fault registry never reaches the node data, yet its result is still
  // traced under the number taken above.
  const Bool result = !refused && RouteSetParameter(this, id, data, flags);
  host::TraceParameterResult(traced, result);
  return result;
}

UInt32 BaseList2D::GetDirty(Int32 flags) const {
  // The sum of the chosen counters, meant for comparing with an earlier sum for the same flags:
  // data at 3 and matrix at 2 give 5, and one more matrix change gives 6.
  UInt32 sum = 0;
  for (Int32 bit = 1; bit <= DIRTYFLAGS_DESCRIPTION; bit <<= 1) {
    if (flags & bit) {
      const int slot = DirtySlot(bit);
      if (slot >= 0) sum += dirty_[slot];
    }
  }
  return sum;
}

void BaseList2D::SetDirty(Int32 flags) {
  for (Int32 bit = 1; bit <= DIRTYFLAGS_DESCRIPTION; bit <<= 1) {
    if (flags & bit) {
      const int slot = DirtySlot(bit);
      if (slot >= 0) ++dirty_[slot];
    }
  }
  // Data and matrix changes also climb the parent chain, in hierarchy slots 0 and 1, so an
  // ancestor's GetHDirty shows a change made deep below it. The other flags stay on this node.
  if (flags & (DIRTYFLAGS_DATA | DIRTYFLAGS_MATRIX)) {
    if (auto* op = dynamic_cast<BaseObject*>(this)) {
      if (flags & DIRTYFLAGS_DATA) RaiseHierarchy(op, 0);
      if (flags & DIRTYFLAGS_MATRIX) RaiseHierarchy(op, 1);
    }
  }
}

UInt32 BaseObject::GetHDirty(Int32 flags) const {
  UInt32 sum = 0;
  if (flags & HDIRTYFLAGS_OBJECT) sum += HostNodeAccess::HDirty(this, 0);
  if (flags & HDIRTYFLAGS_OBJECT_MATRIX) sum += HostNodeAccess::HDirty(this, 1);
  if (flags & HDIRTYFLAGS_OBJECT_HIERARCHY) sum += HostNodeAccess::HDirty(this, 2);
  return sum;
}

BaseObject* BaseObject::Alloc(Int32 type) { return HostNodeAccess::AllocObject(type, false); }

BaseObject* HostNodeAccess::AllocObject(Int32 type, bool isCloneInit) {
  if (host::AllocFaultHit("BaseObject.Alloc", type)) return nullptr;
  host::ObjectPluginEntry entry;
  {
    // The entry is copied out so that this lock is released before the plugin's allocator and Init
    // run.
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    auto it = st.nodePlugins.find(type);
    if (it != st.nodePlugins.end()) entry = it->second;
  }
  if (entry.alloc && entry.kind == "object") {
    BaseObject* op = HostNodeAccess::NewObject(type);
    // On failure AttachNodeData has already deleted the node data and cleared the node's pointer,
    // so deleting the node does not free it twice.
    if (!HostNodeAccess::AttachNodeData(op, entry.alloc(), isCloneInit)) {
      HostNodeAccess::DeleteNode(op);
      return nullptr;
    }
    return op;
  }
  if (IsBuiltinObjectType(type)) return HostNodeAccess::NewTypedObject(type);
  return nullptr;
}

void BaseObject::Free(BaseObject*& op) {
  if (!op) return;
  // Unlinked while still a whole BaseObject, so the parents' hierarchy counters rise; the
  // destructor's own Remove comes too late for that.
  op->Remove();
  HostNodeAccess::DeleteNode(op);
  op = nullptr;
}

BaseObject::~BaseObject() {
  // Caches hang off their own pointers and not the child list, so ~GeListNode would not free them.
  // Each pointer is cleared before its delete, so code run by that delete does not find a
  // half-destroyed cache.
  if (deformCache_) {
    GeListNode* c = deformCache_;
    deformCache_ = nullptr;
    delete c;
  }
  if (cache_) {
    GeListNode* c = cache_;
    cache_ = nullptr;
    delete c;
  }
  delete tagRoot_;  // frees the tags
  tagRoot_ = nullptr;
}

void BaseObject::SetMl(const Matrix& m) {
  ml_ = m;
  SetDirty(DIRTYFLAGS_MATRIX);
}

Matrix BaseObject::GetUpMg() const {
  if (BaseObject* up = GetUp()) return up->GetMg();
  // The top object of a cache has no parent and takes its owner's global matrix instead, which
  // places the cached objects where their generator is.
  if (cacheOwner_) return cacheOwner_->GetMg();
  return Matrix();
}

Matrix BaseObject::GetMg() const { return GetUpMg() * ml_; }

// Solves GetMg's product, parent times local, for the local matrix; the inverse must stand on the
// left because matrix products do not commute.
void BaseObject::SetMg(const Matrix& m) { SetMl(~GetUpMg() * m); }

Int32 BaseObject::GetInfo() const {
  // A value given through SetInfo wins, even 0, over the plugin's registered info.
  if (infoSet_) return info_;
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  auto it = st.nodePlugins.find(GetType());
  if (it != st.nodePlugins.end()) return it->second.info;
  return GetType() == Ocube ? OBJECT_GENERATOR : 0;
}

BaseObject* BaseObject::GetCacheParent() const {
  const BaseObject* top = this;
  while (top->GetUp()) top = top->GetUp();
  return top->cacheOwner_;
}

BaseDocument* BaseObject::GetDocument() const {
  const BaseObject* top = this;
  while (top->GetUp()) top = top->GetUp();
  // A cache lies outside the document tree, so the question passes to its owner, and on through
  // each further owner when caches are nested.
  if (top->cacheOwner_) return top->cacheOwner_->GetDocument();
  return GeListNode::GetDocument();
}

namespace host {

namespace {
// One per thread, so a scene loading on one thread does not change lookups on another.
thread_local const std::map<UInt64, BaseList2D*>* g_guidScope = nullptr;
}

// The map is borrowed and must outlive the scope. A nested scope hides the outer map instead of
// adding to it, and the destructor brings the outer one back, so scopes must end in reverse order.
GuidScope::GuidScope(const std::map<UInt64, BaseList2D*>* nodes) : previous_(g_guidScope) { g_guidScope = nodes; }
GuidScope::~GuidScope() { g_guidScope = previous_; }

BaseList2D* FindNodeByGuid(UInt64 guid) {
  if (guid == 0) return nullptr;
  if (g_guidScope) {
    auto it = g_guidScope->find(guid);
    if (it != g_guidScope->end()) return it->second;
  }
  auto& st = GetState();
  std::lock_guard lock(st.mutex);
  // A linear search, as the table is keyed by serial; if two nodes share a GUID, the one with the
  // lower serial is found.
  for (const auto& [serial, node] : st.liveNodes)
    if (node->GetGUID() == guid) return node;
  return nullptr;
}

}  // namespace host

BaseObject* HostNodeAccess::NewObject(Int32 type) { return new PlainObject(type); }
BaseList2D* HostNodeAccess::NewPageNode(Int32 type) { return new PageNode(type); }

bool HostNodeAccess::AttachNodeData(GeListNode* node, NodeData* data, bool isCloneInit) {
  if (!data) return false;
  // Takes ownership of `data`. Both directions are linked before Init so that Init can already
  // reach its node, and undone if it fails. The node should have no node data yet, since a
  // previous one is not freed here.
  node->nodeData_ = data;
  data->node_ = node;
  if (!data->Init(node, isCloneInit)) {
    node->nodeData_ = nullptr;
    delete data;
    return false;
  }
  return true;
}

}  // namespace cinema
