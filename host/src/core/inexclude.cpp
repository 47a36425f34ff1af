// The host's object-list data type (InExclude, 1009290): entries of node serial and flags, resolved
// through the live-node table like every link. Registered with the host's own types.
#include <algorithm>
#include <atomic>

#include "core/host_state.h"
#include "core/node_access.h"
#include "core/node_lookup.h"

namespace cinema {

std::vector<InExcludeData::Entry>& InExcludeData::OwnEntries() {
  if (!entries_)
    entries_ = std::make_shared<std::vector<Entry>>();
  else if (entries_.use_count() > 1)
    entries_ = std::make_shared<std::vector<Entry>>(*entries_);
  else
    // The last other holder may have let go on another thread: its reads of the block come before
    // the writes that follow here.
    std::atomic_thread_fence(std::memory_order_acquire);
  return *entries_;
}

Bool InExcludeData::InsertObject(BaseList2D* op, Int32 flags) {
  if (!op) return false;
  const UInt64 serial = op->GetSerial();
  if (entries_) {
    const auto found = std::find_if(entries_->begin(), entries_->end(), [&](const Entry& e) { return e.serial == serial; });
    if (found != entries_->end()) {
      // Same flags: nothing changes and a shared block stays shared.
      const size_t index = static_cast<size_t>(found - entries_->begin());
      if (found->flags != flags) OwnEntries()[index].flags = flags;
      return true;
    }
  }
  OwnEntries().push_back({serial, flags});
  return true;
}

Bool InExcludeData::DeleteObject(Int32 index) {
  if (index < 0 || index >= GetObjectCount()) return false;
  std::vector<Entry>& entries = OwnEntries();
  entries.erase(entries.begin() + index);
  return true;
}

BaseList2D* InExcludeData::ObjectFromIndex(const BaseDocument* doc, Int32 index) const {
  if (index < 0 || index >= GetObjectCount()) return nullptr;
  return host::ResolveSerial((*entries_)[static_cast<size_t>(index)].serial, doc);
}

Int32 InExcludeData::GetFlags(Int32 index) const {
  return index < 0 || index >= GetObjectCount() ? 0 : (*entries_)[static_cast<size_t>(index)].flags;
}

bool InExcludeData::operator==(const InExcludeData& o) const {
  if (entries_ == o.entries_) return true;
  if (GetObjectCount() != o.GetObjectCount()) return false;
  return GetObjectCount() == 0 || *entries_ == *o.entries_;
}

std::vector<std::pair<UInt64, Int32>> HostNodeAccess::InExcludeEntries(const InExcludeData& data) {
  std::vector<std::pair<UInt64, Int32>> out;
  if (data.entries_)
    for (const auto& e : *data.entries_) out.emplace_back(e.serial, e.flags);
  return out;
}

void HostNodeAccess::SetInExcludeEntries(InExcludeData& data, const std::vector<std::pair<UInt64, Int32>>& entries) {
  // Entries equal to the held ones leave the block shared (a link translation that changed nothing).
  const auto same = [](const std::pair<UInt64, Int32>& a, const InExcludeData::Entry& b) {
    return a.first == b.serial && a.second == b.flags;
  };
  if (data.GetObjectCount() == static_cast<Int32>(entries.size()) &&
      (entries.empty() || std::equal(entries.begin(), entries.end(), data.entries_->begin(), same)))
    return;
  std::vector<InExcludeData::Entry> list;
  list.reserve(entries.size());
  for (const auto& [serial, flags] : entries) list.push_back({serial, flags});
  data.entries_ = list.empty() ? nullptr : std::make_shared<std::vector<InExcludeData::Entry>>(std::move(list));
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
