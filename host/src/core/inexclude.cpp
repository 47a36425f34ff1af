// The host's object-list data type (InExclude, 1009290): entries of node serial and flags, resolved
// through the live-node table like every link. Registered with the host's own types.
#include "core/host_state.h"
#include "core/node_access.h"
#include "core/node_lookup.h"

namespace cinema {

Bool InExcludeData::InsertObject(BaseList2D* op, Int32 flags) {
  if (!op) return false;
  const UInt64 serial = op->GetSerial();
  for (Entry& e : entries_)
    if (e.serial == serial) {
      e.flags = flags;
      return true;
    }
  entries_.push_back({serial, flags});
  return true;
}

Bool InExcludeData::DeleteObject(Int32 index) {
  if (index < 0 || index >= GetObjectCount()) return false;
  entries_.erase(entries_.begin() + index);
  return true;
}

BaseList2D* InExcludeData::ObjectFromIndex(const BaseDocument* doc, Int32 index) const {
  if (index < 0 || index >= GetObjectCount()) return nullptr;
  return host::ResolveSerial(entries_[index].serial, doc);
}

Int32 InExcludeData::GetFlags(Int32 index) const {
  return index < 0 || index >= GetObjectCount() ? 0 : entries_[index].flags;
}

bool InExcludeData::operator==(const InExcludeData& o) const { return entries_ == o.entries_; }

std::vector<std::pair<UInt64, Int32>> HostNodeAccess::InExcludeEntries(const InExcludeData& data) {
  std::vector<std::pair<UInt64, Int32>> out;
  for (const auto& e : data.entries_) out.emplace_back(e.serial, e.flags);
  return out;
}

void HostNodeAccess::SetInExcludeEntries(InExcludeData& data, const std::vector<std::pair<UInt64, Int32>>& entries) {
  data.entries_.clear();
  for (const auto& [serial, flags] : entries) data.entries_.push_back({serial, flags});
}

namespace {

class InExcludeClass : public CustomDataTypeClass {
 public:
  Int32 GetId() const override { return CUSTOMDATATYPE_INEXCLUDE_LIST; }
  CustomDataType* AllocData() override { return new InExcludeData(); }
  void FreeData(CustomDataType* data) override { delete data; }
  Bool CopyData(const CustomDataType* src, CustomDataType* dst) override {
    *static_cast<InExcludeData*>(dst) = *static_cast<const InExcludeData*>(src);
    return true;
  }
  Int32 Compare(const CustomDataType* a, const CustomDataType* b) override {
    return *static_cast<const InExcludeData*>(a) == *static_cast<const InExcludeData*>(b) ? 0 : 1;
  }
  // Count, then per entry the node's GUID (0 for a freed node) and the flags.
  Bool WriteData(const CustomDataType* data, HyperFile* hf) override {
    const auto* list = static_cast<const InExcludeData*>(data);
    if (!hf->WriteInt32(list->GetObjectCount())) return false;
    for (Int32 i = 0; i < list->GetObjectCount(); ++i) {
      const BaseList2D* node = list->ObjectFromIndex(nullptr, i);
      if (!hf->WriteInt64(static_cast<Int64>(node ? node->GetGUID() : 0)) || !hf->WriteInt32(list->GetFlags(i)))
        return false;
    }
    return true;
  }
  Bool ReadData(CustomDataType* data, HyperFile* hf, Int32) override {
    Int32 count = 0;
    if (!hf->ReadInt32(&count) || count < 0) return false;
    std::vector<std::pair<UInt64, Int32>> entries;
    for (Int32 i = 0; i < count; ++i) {
      Int64 guid = 0;
      Int32 flags = 0;
      if (!hf->ReadInt64(&guid) || !hf->ReadInt32(&flags)) return false;
      const BaseList2D* node = guid ? host::FindNodeByGuid(static_cast<UInt64>(guid)) : nullptr;
      // An entry whose node is not found keeps its place and resolves to null (serial 0).
      entries.emplace_back(node ? node->GetSerial() : 0, flags);
    }
    HostNodeAccess::SetInExcludeEntries(*static_cast<InExcludeData*>(data), entries);
    return true;
  }
};

}  // namespace

namespace host {

CustomDataTypeClass* HostInExcludeClass() {
  static InExcludeClass inExclude;
  return &inExclude;
}

}  // namespace host

}  // namespace cinema
