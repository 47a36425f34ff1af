// Polygon objects, tags, materials and shaders: the node kinds the module's meshes and plugin
// materials are made of. Tag and shader lists hang below a list head owned by their node.
#include <algorithm>

#include "core/host_state.h"
#include "core/node_access.h"

namespace cinema {

namespace {

// Gives a concrete class to tag types that need no data beyond what BaseTag holds; the type id
// alone tells them apart.
class PlainTag : public BaseTag {
 public:
  explicit PlainTag(Int32 type) : BaseTag(type) {}
};

class PlainShader : public BaseShader {
 public:
  explicit PlainShader(Int32 type) : BaseShader(type) {}
};

// Lists the types NewTag builds as PlainTag. Tuvw and Tpolygonselection are not here because
// NewTag gives them classes of their own; a type in neither place cannot be allocated.
bool IsPlainTagType(Int32 type) {
  switch (type) {
    case Tphong: case Ttexture: case Tprotection: case 5613: case 5637: return true;
    default: return false;
  }
}

// The head remembers its owner, which is how ListOwner leads from a tag to its object and from a
// shader to its material.
GeListNode* MakeOwnedRoot(BaseList2D* owner) {
  auto* root = new OwnedListRoot(owner);
  HostNodeAccess::MakeRoot(root, nullptr);
  return root;
}

}  // namespace

// ---- allocation -------------------------------------------------------------------------------

BaseObject* HostNodeAccess::NewTypedObject(Int32 type) {
  // Must yield a PolygonObject for 5100, since PolygonObject::Alloc casts the result to that class
  // without a check.
  if (type == 5100) return new PolygonObject();
  return NewObject(type);
}

BaseTag* HostNodeAccess::NewTag(Int32 type) {
  if (type == Tuvw) return new UVWTag();
  if (type == Tpolygonselection) return new SelectionTag();
  if (IsPlainTagType(type)) return new PlainTag(type);
  return nullptr;
}

BaseShader* HostNodeAccess::NewShader(Int32 type) { return new PlainShader(type); }

BaseMaterial* HostNodeAccess::NewMaterial(Int32 type) { return type == Mmaterial ? new Material() : nullptr; }

// The head is made on first use. With create false, an object that never had a tag gives null, so
// callers that only look must test for it.
GeListNode* HostNodeAccess::TagRoot(BaseObject* op, bool create) {
  if (!op->tagRoot_ && create) op->tagRoot_ = MakeOwnedRoot(op);
  return op->tagRoot_;
}

GeListNode* HostNodeAccess::ShaderRoot(BaseMaterial* mat, bool create) {
  if (!mat->shaderRoot_ && create) mat->shaderRoot_ = MakeOwnedRoot(mat);
  return mat->shaderRoot_;
}

// ---- polygon objects --------------------------------------------------------------------------

PolygonObject* PolygonObject::Alloc(Int32 pointCount, Int32 polygonCount) {
  // The polygon object's own site and its type's object site (not the site of every object, so
  // that counting "BaseObject.Alloc" hits stays as it was).
  const bool typed = host::FaultHit("BaseObject.Alloc:5100");
  // The typed site was queried into a variable beforehand, so the short-circuit here cannot skip
  // it when the first site hits. Zero counts are accepted and give an empty mesh; negative ones
  // are refused.
  if (host::FaultHit("PolygonObject.Alloc") || typed || pointCount < 0 || polygonCount < 0) return nullptr;
  auto* op = static_cast<PolygonObject*>(HostNodeAccess::NewTypedObject(5100));
  op->points_.resize(pointCount);
  op->polygons_.resize(polygonCount);
  return op;
}

// Negative counts are refused before either array is touched, so a failed call leaves the mesh as
// it was. Only the array sizes change: the contents of the remaining polygons are not adjusted to
// a smaller point count.
Bool PolygonObject::ResizeObject(Int32 pointCount, Int32 polygonCount) {
  if (pointCount < 0 || polygonCount < 0) return false;
  points_.resize(pointCount);
  polygons_.resize(polygonCount);
  SetDirty(DIRTYFLAGS_DATA);
  return true;
}

// ---- tags -------------------------------------------------------------------------------------

BaseTag* BaseTag::Alloc(Int32 type) {
  if (host::AllocFaultHit("BaseTag.Alloc", type)) return nullptr;
  return HostNodeAccess::NewTag(type);
}

// Takes the pointer by reference and nulls it, so the caller is not left with a dangling one. The
// tag is unlinked before it is deleted, so its neighbours do not keep pointing at it.
void BaseTag::Free(BaseTag*& tag) {
  if (!tag) return;
  tag->Remove();
  HostNodeAccess::DeleteNode(tag);
  tag = nullptr;
}

// The cast relies on tags being inserted only below a head made by TagRoot, whose owner is an
// object.
BaseObject* BaseTag::GetObject() const { return static_cast<BaseObject*>(ListOwner(this)); }

BaseDocument* BaseTag::GetDocument() const {
  BaseObject* op = GetObject();
  return op ? op->GetDocument() : nullptr;
}

void BaseTag::SetMaterial(BaseMaterial* mat) {
  if (BaseContainer* bc = GetDataInstance()) bc->SetLink(TEXTURETAG_MATERIAL, mat);
  SetDirty(DIRTYFLAGS_DATA);
}

BaseMaterial* BaseTag::GetMaterial() const {
  const BaseContainer* bc = GetDataInstance();
  BaseList2D* node = bc ? bc->GetLink(TEXTURETAG_MATERIAL) : nullptr;
  // The link can lead to any kind of node, so the type is checked before the cast; anything but a
  // material reads as null.
  return node && node->IsInstanceOf(Mbase) ? static_cast<BaseMaterial*>(node) : nullptr;
}

UVWTag* UVWTag::Alloc(Int32 count) {
  // Shares the "BaseTag.Alloc" fault site with BaseTag::Alloc, so a fault set for tags also
  // reaches MakeVariableTag. The site is queried before the count check, so a negative count still
  // registers as a hit.
  if (host::AllocFaultHit("BaseTag.Alloc", Tuvw) || count < 0) return nullptr;
  auto* tag = static_cast<UVWTag*>(HostNodeAccess::NewTag(Tuvw));
  tag->entries_.resize(count);
  return tag;
}

void UVWTag::SetSlow(Int32 i, const Vector& a, const Vector& b, const Vector& c, const Vector& d) {
  if (i < 0 || i >= GetDataCount()) return;
  entries_[i] = {a, b, c, d};
}

// An index out of range gives a default UVWStruct, just as SetSlow ignores such an index.
UVWStruct UVWTag::GetSlow(Int32 i) const { return i < 0 || i >= GetDataCount() ? UVWStruct{} : entries_[i]; }

// Succeeds for an index that is already selected too, and only refuses negative ones. Deselect
// differs: it returns false when the index was not selected.
Bool BaseSelect::Select(Int32 i) {
  if (i < 0) return false;
  indices_.insert(i);
  return true;
}

Bool BaseSelect::Deselect(Int32 i) { return indices_.erase(i) != 0; }

BaseTag* BaseObject::GetFirstTag() const {
  return tagRoot_ ? static_cast<BaseTag*>(tagRoot_->GetDown()) : nullptr;
}

BaseTag* BaseObject::GetTag(Int32 type, Int32 nr) const {
  // The type is compared first, so nr counts down on matching tags only. With nr = 1 the first
  // match sees 1 and lowers it to 0, and the second match is returned.
  for (BaseTag* t = GetFirstTag(); t; t = t->GetNext())
    if (t->GetType() == type && nr-- == 0) return t;
  return nullptr;
}

void BaseObject::InsertTag(BaseTag* tag, BaseTag* pred) {
  if (!tag) return;
  // A pred that sits on another object is ignored, since InsertAfter would put the tag into that
  // object's list.
  if (pred && pred->GetObject() == this) tag->InsertAfter(pred);
  else tag->InsertUnder(HostNodeAccess::TagRoot(this, true));
  SetDirty(DIRTYFLAGS_DATA);
}

BaseTag* BaseObject::MakeTag(Int32 type, BaseTag* pred) {
  BaseTag* tag = BaseTag::Alloc(type);
  // When the allocation failed, InsertTag returns at once on the null tag, so the object is not
  // marked dirty and the caller gets null.
  InsertTag(tag, pred);
  return tag;
}

BaseTag* BaseObject::MakeVariableTag(Int32 type, Int32 count, BaseTag* pred) {
  // Tuvw is the only type here with a per-entry count; use MakeTag for the others.
  if (type != Tuvw) return nullptr;
  BaseTag* tag = UVWTag::Alloc(count);
  InsertTag(tag, pred);
  return tag;
}

void BaseObject::KillTag(Int32 type, Int32 nr) {
  BaseTag* tag = GetTag(type, nr);
  BaseTag::Free(tag);
}

// ---- shaders and materials --------------------------------------------------------------------

BaseShader* BaseShader::Alloc(Int32 type) {
  if (host::AllocFaultHit("BaseShader.Alloc", type)) return nullptr;
  // The entry is copied out under the lock, so the plugin's alloc below runs with the mutex
  // released.
  host::ObjectPluginEntry entry;
  {
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    auto it = st.nodePlugins.find(type);
    if (it != st.nodePlugins.end()) entry = it->second;
  }
  // An id registered under another kind is not treated as a shader and falls through to the
  // built-in types below.
  if (entry.alloc && entry.kind == "shader") {
    BaseShader* sh = HostNodeAccess::NewShader(type);
    // A shader without its node data is not handed out: when attaching fails, the node is deleted
    // and the caller gets null.
    if (!HostNodeAccess::AttachNodeData(sh, entry.alloc())) {
      HostNodeAccess::DeleteNode(sh);
      return nullptr;
    }
    return sh;
  }
  if (type == Xcolor || type == Xbitmap) return HostNodeAccess::NewShader(type);
  return nullptr;
}

void BaseShader::Free(BaseShader*& shader) {
  if (!shader) return;
  shader->Remove();
  HostNodeAccess::DeleteNode(shader);
  shader = nullptr;
}

BaseList2D* BaseShader::GetOwner() const { return ListOwner(this); }

BaseDocument* BaseShader::GetDocument() const {
  BaseList2D* owner = GetOwner();
  return owner ? owner->GetDocument() : nullptr;
}

BaseMaterial* BaseMaterial::Alloc(Int32 type) {
  if (host::AllocFaultHit("BaseMaterial.Alloc", type)) return nullptr;
  return HostNodeAccess::NewMaterial(type);
}

// The cast holds because NewMaterial returns either a Material or null for this type.
Material* Material::Alloc() { return static_cast<Material*>(BaseMaterial::Alloc(Mmaterial)); }

void BaseMaterial::Free(BaseMaterial*& mat) {
  if (!mat) return;
  mat->Remove();
  HostNodeAccess::DeleteNode(mat);
  mat = nullptr;
}

BaseMaterial::~BaseMaterial() {
  // ShaderRoot made the head with new, so the material deletes it here; it is null when no shader
  // was ever inserted.
  delete shaderRoot_;
  shaderRoot_ = nullptr;
}

BaseDocument* BaseMaterial::GetDocument() const { return GeListNode::GetDocument(); }

// Same placement rule as InsertTag: a pred owned by another material is ignored. Unlike InsertTag,
// this does not mark the owner dirty.
void BaseMaterial::InsertShader(BaseShader* shader, BaseShader* pred) {
  if (!shader) return;
  if (pred && pred->GetOwner() == this) shader->InsertAfter(pred);
  else shader->InsertUnder(HostNodeAccess::ShaderRoot(this, true));
}

BaseShader* BaseMaterial::GetFirstShader() const {
  return shaderRoot_ ? static_cast<BaseShader*>(shaderRoot_->GetDown()) : nullptr;
}

void BaseMaterial::Update(Bool preview, Bool rtt) { host::LogEvent("materialUpdate", GetName().ToUtf8(), GetType()); }

Bool Material::GetChannelState(Int32 channel) const {
  auto it = channels_.find(channel);
  // A channel that was never set reads as off.
  return it != channels_.end() && it->second;
}

// Copies name, container, bits and channel states first, then the shaders one by one. The copy is
// not inserted into any document; that is left to the caller, as CloneMaterials does.
BaseMaterial* BaseMaterial::GetClone(Int32 flags) const {
  if (host::FaultHit("BaseMaterial.GetClone")) return nullptr;
  BaseMaterial* copy = HostNodeAccess::NewMaterial(GetType());
  if (!copy) return nullptr;
  copy->SetName(GetName());
  if (const BaseContainer* bc = GetDataInstance()) *copy->GetDataInstance() = *bc;
  HostNodeAccess::SetBits(copy, HostNodeAccess::Bits(this));
  HostNodeAccess::CopyNBits(copy, this);
  if (GetType() == Mmaterial)
    for (const auto& [ch, on] : static_cast<const Material*>(this)->Channels())
      static_cast<Material*>(copy)->SetChannelState(ch, on);
  // Shaders keep their order; links to them are translated to the copies.
  BaseShader* last = nullptr;
  for (BaseShader* sh = GetFirstShader(); sh; sh = sh->GetNext()) {
    BaseShader* s2 = BaseShader::Alloc(sh->GetType());
    // A shader that cannot be allocated is skipped, and the next one still goes after the last
    // copied. The clone then has fewer shaders than the original, which CloneMaterials detects
    // when it walks both lists side by side.
    if (!s2) continue;
    s2->SetName(sh->GetName());
    if (const BaseContainer* bc = sh->GetDataInstance()) *s2->GetDataInstance() = *bc;
    copy->InsertShader(s2, last);
    last = s2;
    BaseContainer* data = copy->GetDataInstance();
    // The container was copied whole, so its links still lead to the original's shaders. Each
    // entry that links to sh is pointed at s2 instead, and links to other nodes stay. Only the
    // material's own container is searched; links held by the shaders are left for the document
    // clone, which translates them through its map.
    for (Int32 i = 0; i < data->GetCount(); ++i) {
      const Int32 id = data->GetIndexId(i);
      if (data->GetType(id) == DA_ALIASLINK && data->GetLink(id) == sh) data->SetLink(id, s2);
    }
  }
  return copy;
}

// ---- status bar -------------------------------------------------------------------------------

void StatusSetText(const String& text) { host::LogEvent("status", text.ToUtf8()); }
void StatusClear() { host::LogEvent("statusClear", ""); }

}  // namespace cinema
