// The host's object-list data type InExclude (1009290): links to nodes, each with its flags, in
// insertion order. A light keeps the objects it leaves out of its lighting in one (parameter 100000).
#pragma once

#include <memory>
#include <vector>

#include "cinema/data.h"

namespace cinema {

enum : Int32 {
  CUSTOMDATATYPE_INEXCLUDE_LIST = 1009290,
};

// A value of the type, made as GeData(CUSTOMDATATYPE_INEXCLUDE_LIST, DEFAULTVALUE) and reached with
// GetCustomDataType(CUSTOMDATATYPE_INEXCLUDE_LIST). The host registers the type before any module
// and again after Reset (fault site "CustomData.Alloc" as for every custom value). Entries hold
// node serials, never addresses: an entry whose node was freed stays counted and resolves to null.
// Copies behave as deep copies; two values are equal when they hold the same nodes with the same
// flags in the same order. Our layout: the entries live in one block that copies share until one of
// them changes (copy on write), so a list handed to many objects (the lights of a rig of thousands
// of machines, each leaving out every machine) is held once, and a copy costs one reference. The stream form (scene files) writes each node's GUID and flags; on load an entry
// whose node is not found resolves to null.
class InExcludeData : public CustomDataType {
 public:
  // Appends the node with its flags. Our choice: a node already in the list keeps its place and
  // takes the new flags. False (nothing added) for a null node.
  Bool InsertObject(BaseList2D* op, Int32 flags);
  // Removes the entry at `index`; false outside the range.
  Bool DeleteObject(Int32 index);
  Int32 GetObjectCount() const { return entries_ ? static_cast<Int32>(entries_->size()) : 0; }
  // The node of the entry at `index`; null outside the range, when the node was freed, or when
  // `doc` is given and the node is in another document.
  BaseList2D* ObjectFromIndex(const BaseDocument* doc, Int32 index) const;
  // The flags of the entry at `index`; 0 outside the range.
  Int32 GetFlags(Int32 index) const;

  bool operator==(const InExcludeData& o) const;

 private:
  friend class HostNodeAccess;
  // Defined by the stand-in's tests only, to see which values share one block of entries.
  friend struct InExcludeBlocks;
  struct Entry {
    UInt64 serial = 0;
    Int32 flags = 0;
    bool operator==(const Entry& o) const = default;
  };
  // The entries to change: the block itself when no other value shares it, else a copy of it that
  // this value then holds alone.
  std::vector<Entry>& OwnEntries();
  // Null while empty; shared by copies, never changed while shared.
  std::shared_ptr<std::vector<Entry>> entries_;
};

}  // namespace cinema
