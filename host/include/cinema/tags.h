// Tags on objects: Phong (5612), texture (5616), protection (5629), UVW (5671), polygon selection
// (5673) and the display tags 5613 and 5637. A tag list belongs to its object; MakeTag and InsertTag
// with no predecessor put the tag first.
#pragma once

#include <set>
#include <vector>

#include "cinema/nodes.h"

namespace cinema {

class BaseMaterial;

enum : Int32 {
  Tphong = 5612,
  Ttexture = 5616,
  Tprotection = 5629,
  Tuvw = 5671,
  Tpolygonselection = 5673,
};

// Texture tag parameters, container entries of the tag (the renderer reads 1004, 1006, 1010,
// 1017 and 1018; the others are stored, copied and saved, without effect in the stand-in).
enum : Int32 {
  TEXTURETAG_PROJECTION = 1004,   // Int32: 6 UVW (default), 8 through the camera of 1017
  TEXTURETAG_SIDE = 1005,         // Int32
  TEXTURETAG_RESTRICTION = 1006,  // String: a polygon selection tag's name
  TEXTURETAG_TILE = 1007,         // Int32
  TEXTURETAG_MIX = 1009,          // Int32
  TEXTURETAG_MATERIAL = 1010,     // link to a material (Set/GetMaterial)
  TEXTURETAG_CAMERA = 1017,       // link to a camera object (projection 8)
  TEXTURETAG_ASPECT = 1018,       // Float: width / height of the camera projection (default 1)
  TEXTURETAG_STRENGTH = 1020,     // Float
  TEXTURETAG_PROJECTION_UVW = 6,
  TEXTURETAG_PROJECTION_CAMERA = 8,
};

class BaseTag : public BaseList2D {
 public:
  // A free tag of a known type, or null (unknown type; fault sites "BaseTag.Alloc" and
  // "BaseTag.Alloc:<type>").
  static BaseTag* Alloc(Int32 type);
  // Destroys the tag and nulls the pointer; a tag still on an object is taken off it first.
  static void Free(BaseTag*& tag);

  // A free copy of the tag: container (links as they are, e.g. 1010 and 1017 point where the
  // original's do), name, bits, node bits, UVW entries and selections. Our choice: the copy gets a
  // fresh unique marker and GUID, like an object clone. Null on failure (fault site
  // "BaseTag.GetClone", then "BaseTag.Alloc"). `flags` and `trans` are accepted and not used.
  // Main thread or any thread that owns the tag.
  BaseTag* GetClone(Int32 flags = COPYFLAGS_NONE, AliasTrans* trans = nullptr) const;
  // Removal: GeListNode::Remove takes the tag off its object (the caller then owns it and frees
  // it with Free). Inserting (InsertTag, MakeTag) and removing a tag raise the object's data
  // counter (our choice, so GetDirty(DIRTYFLAGS_DATA) and GetHDirty see tag changes).

  // The object the tag is on, or null for a free tag.
  BaseObject* GetObject() const;
  BaseTag* GetNext() const { return static_cast<BaseTag*>(GeListNode::GetNext()); }
  BaseTag* GetPred() const { return static_cast<BaseTag*>(GeListNode::GetPred()); }
  BaseDocument* GetDocument() const override;

  // Texture tags: the material link (parameter 1010). Null when unset or the material is gone.
  void SetMaterial(BaseMaterial* mat);
  BaseMaterial* GetMaterial() const;

 protected:
  explicit BaseTag(Int32 type) : BaseList2D(type) {}
  friend class HostNodeAccess;
};

// One polygon's four corner coordinates of a UVW tag.
struct UVWStruct {
  Vector a, b, c, d;
  bool operator==(const UVWStruct& o) const = default;
};

class UVWTag : public BaseTag {
 public:
  // A free UVW tag with `count` zero entries; null on failure (fault sites "BaseTag.Alloc" and
  // "BaseTag.Alloc:5671") or a negative count.
  static UVWTag* Alloc(Int32 count);
  Int32 GetDataCount() const { return static_cast<Int32>(entries_.size()); }
  // Out-of-range indices are ignored (Get gives zeros).
  void SetSlow(Int32 i, const Vector& a, const Vector& b, const Vector& c, const Vector& d);
  UVWStruct GetSlow(Int32 i) const;
  void Resize(Int32 count) { entries_.resize(count < 0 ? 0 : count); }

 private:
  friend class HostNodeAccess;
  UVWTag() : BaseTag(Tuvw) {}
  std::vector<UVWStruct> entries_;
};

// A set of element indices (polygons, for a selection tag).
class BaseSelect {
 public:
  Bool Select(Int32 i);
  Bool Deselect(Int32 i);
  Bool IsSelected(Int32 i) const { return indices_.count(i) != 0; }
  Int32 GetCount() const { return static_cast<Int32>(indices_.size()); }
  void DeselectAll() { indices_.clear(); }
  // Selected indices in ascending order.
  std::vector<Int32> GetAll() const { return {indices_.begin(), indices_.end()}; }

 private:
  std::set<Int32> indices_;
};

// Polygon selection (5673); its selection name is the tag's name.
class SelectionTag : public BaseTag {
 public:
  BaseSelect* GetBaseSelect() { return &select_; }
  const BaseSelect* GetBaseSelect() const { return &select_; }

 private:
  friend class HostNodeAccess;
  SelectionTag() : BaseTag(Tpolygonselection) {}
  BaseSelect select_;
};

}  // namespace cinema
