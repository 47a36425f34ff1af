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

// Texture tag parameters.
enum : Int32 {
  TEXTURETAG_PROJECTION = 1004,
  TEXTURETAG_RESTRICTION = 1006,
  TEXTURETAG_MATERIAL = 1010,
  TEXTURETAG_PROJECTION_UVW = 6,
};

class BaseTag : public BaseList2D {
 public:
  // A free tag of a known type, or null (unknown type; fault sites "BaseTag.Alloc" and
  // "BaseTag.Alloc:<type>").
  static BaseTag* Alloc(Int32 type);
  static void Free(BaseTag*& tag);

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
