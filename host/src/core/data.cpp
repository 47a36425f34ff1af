// GeData conversions and equality, BaseContainer storage in insertion order, and DescID matching.
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "cinema/data.h"
#include "cinema/nodes.h"
#include "core/host_state.h"

namespace cinema {

namespace {

// NaN is tested first because it compares false with every bound and would otherwise reach the
// cast. The upper test is >=, not >, because the largest Int64 rounds up to 2^63 as a Float, a
// value the cast could not represent. With the Int32 bounds 3e9 gives 2147483647 and -2.7 gives
// -2.
Int64 SaturateToInt64(Float v, Int64 lo, Int64 hi) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<Float>(lo)) return lo;
  if (v >= static_cast<Float>(hi)) return hi;
  return static_cast<Int64>(v);  // truncates toward zero
}

// A custom value's payload from its class; fault sites "CustomData.Alloc" and
// "CustomData.Alloc:<type>", both consulted on every call.
CustomDataType* AllocCustomPayload(CustomDataTypeClass* cls, Int32 type) {
  static const std::string site = "CustomData.Alloc";  // made once: the name is too long for a string's own buffer
  // A null result, whether from an armed fault or from AllocData, is an expected outcome: each
  // caller then keeps its type but holds no payload.
  return host::AllocFaultHit(site, type) ? nullptr : cls->AllocData();
}

}  // namespace

// String, file name and container values sit behind shared pointers, so copying a GeData shares
// them. The ForWrite getters separate the storage before a change.
GeData::GeData(const String& s) : type_(DA_STRING), str_(std::make_shared<String>(s)) {}
GeData::GeData(String&& s) : type_(DA_STRING), str_(std::make_shared<String>(std::move(s))) {}
GeData::GeData(const Filename& f) : type_(DA_FILENAME), str_(std::make_shared<String>(f.GetString())) {}
GeData::GeData(const BaseContainer& bc) : type_(DA_CONTAINER), bc_(std::make_shared<BaseContainer>(bc)) {}

// The type stays set when no class is registered or the allocation fails, and GetCustomDataType
// then gives null. custom_ and customClass_ are set together or both left null, because Release
// needs the class to free the payload.
GeData::GeData(Int32 customType, DefaultValueTag) : type_(customType) {
  if (CustomDataTypeClass* cls = FindCustomDataTypeClass(customType)) {
    custom_ = AllocCustomPayload(cls, customType);
    customClass_ = custom_ ? cls : nullptr;
  } else {
    host::LogEvent("customType", "unregistered custom data type", customType);
  }
}

GeData::GeData(Int32 customType, const CustomDataType& data) : type_(customType) {
  if (CustomDataTypeClass* cls = FindCustomDataTypeClass(customType)) {
    custom_ = AllocCustomPayload(cls, customType);
    // A payload whose copy failed is freed at once, so a half-filled one is never kept.
    if (custom_ && !cls->CopyData(&data, custom_)) {
      cls->FreeData(custom_);
      custom_ = nullptr;
    }
    customClass_ = custom_ ? cls : nullptr;
  } else {
    host::LogEvent("customType", "unregistered custom data type", customType);
  }
}

GeData::GeData(const GeData& o) { CopyFrom(o); }

// The custom payload has one owner. The source must forget its pointer, or both destructors would
// free the same payload, and it is left as a nil value.
GeData::GeData(GeData&& o) noexcept
    : type_(o.type_), i64_(o.i64_), f_(o.f_), v_(o.v_), m_(o.m_), str_(std::move(o.str_)), bc_(std::move(o.bc_)),
      link_(o.link_), custom_(o.custom_), customClass_(o.customClass_) {
  o.custom_ = nullptr;
  o.customClass_ = nullptr;
  o.type_ = DA_NIL;
}

GeData& GeData::operator=(const GeData& o) {
  if (this != &o) {
    // The copy is complete before the old value is released, so an exception while copying leaves
    // this value unchanged. It also allows o to live inside this value's own container, which the
    // release may destroy.
    GeData copy(o);
    *this = std::move(copy);
  }
  return *this;
}

GeData& GeData::operator=(GeData&& o) noexcept {
  if (this != &o) {
    // Must run before the fields are overwritten: it needs the old class to free the old payload.
    Release();
    type_ = o.type_; i64_ = o.i64_; f_ = o.f_; v_ = o.v_; m_ = o.m_;
    str_ = std::move(o.str_); bc_ = std::move(o.bc_); link_ = o.link_; custom_ = o.custom_;
    customClass_ = o.customClass_;
    o.custom_ = nullptr;
    o.customClass_ = nullptr;
    o.type_ = DA_NIL;
  }
  return *this;
}

GeData::~GeData() { Release(); }

// Leaves type_, the numbers and link_ alone, so callers set the type next. The pointers are
// nulled, which makes a second call harmless.
void GeData::Release() {
  // Freed through the class that made it, even when that type has been unregistered since.
  if (custom_ && customClass_) customClass_->FreeData(custom_);
  custom_ = nullptr;
  customClass_ = nullptr;
  str_.reset();
  bc_.reset();
}

void GeData::SetNil() {
  Release();
  type_ = DA_NIL;
}

// Overwrites custom_ without freeing it, so it may only run on an object that owns no payload, as
// in the copy constructor. Strings and containers become shared, while a custom payload is
// duplicated.
void GeData::CopyFrom(const GeData& o) {
  type_ = o.type_; i64_ = o.i64_; f_ = o.f_; v_ = o.v_; m_ = o.m_;
  str_ = o.str_; bc_ = o.bc_; link_ = o.link_;
  custom_ = nullptr;
  customClass_ = nullptr;
  if (o.custom_ && o.customClass_) {
    CustomDataTypeClass* cls = o.customClass_;
    // Uses the source's class instead of looking the type up, so a value can still be copied after
    // its type was unregistered. If allocation or CopyData fails, the copy keeps the type without
    // a payload.
    custom_ = AllocCustomPayload(cls, o.type_);
    if (custom_ && !cls->CopyData(o.custom_, custom_)) {
      cls->FreeData(custom_);
      custom_ = nullptr;
    }
    customClass_ = custom_ ? cls : nullptr;
  }
}

// Out-of-range numbers are clamped, not wrapped: a stored 3000000000 reads as 2147483647. Types
// other than the three numeric ones give the default.
Int32 GeData::GetInt32(Int32 def) const {
  if (type_ == DA_REAL) return static_cast<Int32>(SaturateToInt64(f_, std::numeric_limits<Int32>::min(), std::numeric_limits<Int32>::max()));
  if (type_ == DA_LONG || type_ == DA_LLONG) {
    if (i64_ > std::numeric_limits<Int32>::max()) return std::numeric_limits<Int32>::max();
    if (i64_ < std::numeric_limits<Int32>::min()) return std::numeric_limits<Int32>::min();
    return static_cast<Int32>(i64_);
  }
  return def;
}

Int64 GeData::GetInt64(Int64 def) const {
  if (type_ == DA_REAL) return SaturateToInt64(f_, std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max());
  if (type_ == DA_LONG || type_ == DA_LLONG) return i64_;
  return def;
}

Float GeData::GetFloat(Float def) const {
  if (type_ == DA_REAL) return f_;
  if (type_ == DA_LONG || type_ == DA_LLONG) return static_cast<Float>(i64_);
  return def;
}

Bool GeData::GetBool(Bool def) const {
  // NaN differs from 0 and therefore reads as true.
  if (type_ == DA_REAL) return f_ != 0;
  if (type_ == DA_LONG || type_ == DA_LLONG) return i64_ != 0;
  return def;
}

Vector GeData::GetVector(const Vector& def) const { return type_ == DA_VECTOR ? v_ : def; }
Matrix GeData::GetMatrix(const Matrix& def) const { return type_ == DA_MATRIX ? m_ : def; }
String GeData::GetString(const String& def) const { return type_ == DA_STRING && str_ ? *str_ : def; }
const String* GeData::GetStringPointer() const { return type_ == DA_STRING ? str_.get() : nullptr; }

// Copy on write: storage shared with another GeData is cloned first, so the change stays in this
// value. The pointer should not be kept across a later copy of this GeData, since the two would
// share the string again and a write through it would show in both.
String* GeData::GetStringForWrite() {
  if (type_ != DA_STRING || !str_) return nullptr;
  if (str_.use_count() > 1) str_ = std::make_shared<String>(*str_);
  return str_.get();
}

Filename GeData::GetFilename(const Filename& def) const {
  return type_ == DA_FILENAME && str_ ? Filename(*str_) : def;
}
const BaseContainer* GeData::GetContainer() const { return type_ == DA_CONTAINER ? bc_.get() : nullptr; }

BaseContainer* GeData::GetContainerForWrite() {
  if (type_ != DA_CONTAINER || !bc_) return nullptr;
  // The clone starts without the recording fields, which the BaseContainer copy constructor leaves
  // out. GetContainerInstance sets them again after this call.
  if (bc_.use_count() > 1) bc_ = std::make_shared<BaseContainer>(*bc_);
  return bc_.get();
}

// The type must match exactly. The payload still belongs to this value and goes when it is
// released.
CustomDataType* GeData::GetCustomDataType(Int32 typeId) const { return type_ == typeId ? custom_ : nullptr; }

// Stores the node's serial, not its address, so a link to a node that is gone resolves to null
// instead of dangling. Serial 0 stands for no node.
void GeData::SetLink(const BaseList2D* node) {
  Release();
  type_ = DA_ALIASLINK;
  link_ = node ? node->GetSerial() : 0;
}

BaseList2D* GeData::GetLink(const BaseDocument* doc, Int32 instanceOf) const {
  if (type_ != DA_ALIASLINK) return nullptr;
  return host::ResolveSerial(link_, doc, instanceOf);
}

// A null doc or a zero instanceOf skips that test. The lock covers the lookup and both tests but
// ends on return, so it does not keep the node alive for the caller.
BaseList2D* host::ResolveSerial(UInt64 serial, const BaseDocument* doc, Int32 instanceOf) {
  if (serial == 0) return nullptr;
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  auto it = st.liveNodes.find(serial);
  if (it == st.liveNodes.end()) return nullptr;
  BaseList2D* node = it->second;
  if (doc && node->GetDocument() != doc) return nullptr;
  if (instanceOf && !node->IsInstanceOf(instanceOf)) return nullptr;
  return node;
}

// Values of different type are unequal even when their numbers agree: a DA_LONG 1 differs from a
// DA_LLONG 1.
bool GeData::operator==(const GeData& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case DA_NIL: return true;
    case DA_LONG:
    case DA_LLONG: return i64_ == o.i64_;
    case DA_REAL: return f_ == o.f_;
    case DA_VECTOR: return v_ == o.v_;
    case DA_MATRIX: return m_ == o.m_;
    case DA_STRING:
    // Missing string storage counts as an empty string, and a missing container below as an empty
    // container.
    case DA_FILENAME: return (str_ ? *str_ : String()) == (o.str_ ? *o.str_ : String());
    case DA_CONTAINER: return (bc_ ? *bc_ : BaseContainer()) == (o.bc_ ? *o.bc_ : BaseContainer());
    case DA_ALIASLINK: return link_ == o.link_;
    default: break;
  }
  // Two absent payloads are equal and one absent payload is not. Otherwise the class of the left
  // value decides, with 0 from Compare meaning equal.
  if (!custom_ || !o.custom_) return custom_ == o.custom_;
  return customClass_ && customClass_->Compare(custom_, o.custom_) == 0;
}

// The recording fields are not copied, so writes to a copy are not reported as writes to the
// recorded settings.
BaseContainer::BaseContainer(const BaseContainer& o)
    : id_(o.id_),
      entries_(o.entries_),
      index_(o.index_ ? std::make_unique<std::unordered_map<Int32, Int32>>(*o.index_) : nullptr) {}

BaseContainer& BaseContainer::operator=(const BaseContainer& o) {
  if (this != &o) {
    // Replacing the whole content is reported once with key 0, not once per entry. The recording
    // fields of the target are kept, so its later writes are still reported.
    NoteWrite(0);
    // Both copies are made before either replaces its own, so a copy that cannot be allocated leaves
    // the entries and their index as they were.
    auto entries = o.entries_;
    auto index = o.index_ ? std::make_unique<std::unordered_map<Int32, Int32>>(*o.index_) : nullptr;
    id_ = o.id_;
    entries_ = std::move(entries);
    index_ = std::move(index);
  }
  return *this;
}

BaseContainer& BaseContainer::operator=(BaseContainer&& o) noexcept {
  if (this != &o) {
    NoteWrite(0);
    id_ = o.id_;
    entries_ = std::move(o.entries_);
    index_ = std::move(o.index_);
    // The moved index pointer is already null. Clearing the entries makes sure they are empty too,
    // so the source's lookups stay consistent.
    o.entries_.clear();
  }
  return *this;
}

// A zero recordSerial_ means that writes are not recorded. Callers report before they change
// anything, so removing an absent id is reported as well.
void BaseContainer::NoteWrite(Int32 key) const {
  if (recordSerial_) host::RecordRenderSettingsWrite(recordSerial_, recordParent_, key);
}

// When an index exists it covers every entry, so a miss there is final and no scan follows.
// Without one the entries are scanned from the front.
Int32 BaseContainer::Position(Int32 id) const {
  if (index_) {
    const auto found = index_->find(id);
    return found == index_->end() ? -1 : found->second;
  }
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].first == id) return static_cast<Int32>(i);
  return -1;
}

void BaseContainer::Reindex() {
  // Dropped first: when the new index cannot be allocated, lookups scan the entries instead of
  // trusting stale positions.
  index_.reset();
  // Small containers are scanned instead. Removals can bring a container back below the limit, and
  // it then loses its index here.
  if (entries_.size() < kIndexedFrom) return;
  auto index = std::make_unique<std::unordered_map<Int32, Int32>>();
  index->reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) index->emplace(entries_[i].first, static_cast<Int32>(i));
  index_ = std::move(index);
}

// A known id is replaced in place and keeps its position, while a new id goes to the end. An
// append can move the entries, so pointers from GetData must not be kept across it.
void BaseContainer::SetData(Int32 id, const GeData& data) {
  NoteWrite(id);
  const Int32 at = Position(id);
  if (at >= 0) {
    entries_[static_cast<size_t>(at)].second = data;
    return;
  }
  // The index learns the new position first and forgets it again when the entry cannot be added,
  // so a failed allocation leaves index and entries agreeing.
  if (index_) index_->emplace(id, static_cast<Int32>(entries_.size()));
  try {
    entries_.emplace_back(id, data);
  } catch (...) {
    if (index_) index_->erase(id);
    throw;
  }
  // Runs after the entry is in place. If building the index throws, the entry stays and is found
  // by scanning.
  if (!index_ && entries_.size() >= kIndexedFrom) Reindex();
}

void BaseContainer::SetLink(Int32 id, const BaseList2D* node) {
  GeData d;
  d.SetLink(node);
  SetData(id, d);
}

const GeData* BaseContainer::GetData(Int32 id) const {
  const Int32 at = Position(id);
  return at < 0 ? nullptr : &entries_[static_cast<size_t>(at)].second;
}

// Changes made through this pointer bypass NoteWrite and are not recorded.
GeData* BaseContainer::GetDataPointer(Int32 id) {
  const Int32 at = Position(id);
  return at < 0 ? nullptr : &entries_[static_cast<size_t>(at)].second;
}

// The default covers both an absent id and a value of the wrong type, because it is passed on to
// the value's own getter. The getters below follow the same pattern.
Int32 BaseContainer::GetInt32(Int32 id, Int32 def) const { const GeData* d = GetData(id); return d ? d->GetInt32(def) : def; }
Int64 BaseContainer::GetInt64(Int32 id, Int64 def) const { const GeData* d = GetData(id); return d ? d->GetInt64(def) : def; }
Float BaseContainer::GetFloat(Int32 id, Float def) const { const GeData* d = GetData(id); return d ? d->GetFloat(def) : def; }
Bool BaseContainer::GetBool(Int32 id, Bool def) const { const GeData* d = GetData(id); return d ? d->GetBool(def) : def; }
Vector BaseContainer::GetVector(Int32 id, const Vector& def) const { const GeData* d = GetData(id); return d ? d->GetVector(def) : def; }
Matrix BaseContainer::GetMatrix(Int32 id, const Matrix& def) const { const GeData* d = GetData(id); return d ? d->GetMatrix(def) : def; }
String BaseContainer::GetString(Int32 id, const String& def) const { const GeData* d = GetData(id); return d ? d->GetString(def) : def; }
Filename BaseContainer::GetFilename(Int32 id, const Filename& def) const { const GeData* d = GetData(id); return d ? d->GetFilename(def) : def; }

BaseContainer BaseContainer::GetContainer(Int32 id) const {
  const GeData* d = GetData(id);
  const BaseContainer* bc = d ? d->GetContainer() : nullptr;
  return bc ? *bc : BaseContainer();
}

// Recording passes down to nested containers, and the outermost id stays the parent. With
// container 30 inside container 20 of recorded settings, a write of key 7 in 30 is reported with
// parent 20 and key 7.
BaseContainer* BaseContainer::GetContainerInstance(Int32 id) {
  GeData* d = GetDataPointer(id);
  BaseContainer* bc = d ? d->GetContainerForWrite() : nullptr;
  if (bc && recordSerial_) {
    bc->recordSerial_ = recordSerial_;
    bc->recordParent_ = recordParent_ ? recordParent_ : id;
  }
  return bc;
}

const BaseContainer* BaseContainer::GetContainerInstance(Int32 id) const {
  const GeData* d = GetData(id);
  return d ? d->GetContainer() : nullptr;
}

CustomDataType* BaseContainer::GetCustomDataType(Int32 id, Int32 typeId) const {
  const GeData* d = GetData(id);
  return d ? d->GetCustomDataType(typeId) : nullptr;
}

BaseList2D* BaseContainer::GetLink(Int32 id, const BaseDocument* doc, Int32 instanceOf) const {
  const GeData* d = GetData(id);
  return d ? d->GetLink(doc, instanceOf) : nullptr;
}

// DA_NIL is returned for an absent id as well as for a stored nil value. FindIndex tells the two
// apart.
Int32 BaseContainer::GetType(Int32 id) const {
  const GeData* d = GetData(id);
  return d ? d->GetType() : DA_NIL;
}

Int32 BaseContainer::FindIndex(Int32 id) const { return Position(id); }

Bool BaseContainer::RemoveData(Int32 id) {
  NoteWrite(id);
  const Int32 at = Position(id);
  if (at < 0) return false;
  entries_.erase(entries_.begin() + at);
  // The entries after it moved up one place: the index is made anew (a removal costs n anyway).
  if (index_) Reindex();
  return true;
}

// Order counts: the same ids and values added in another order compare unequal. The index and the
// recording fields take no part.
bool BaseContainer::operator==(const BaseContainer& o) const {
  return id_ == o.id_ && entries_ == o.entries_;
}

// A zero dtype or creator on either side matches anything. Equality is therefore not transitive:
// id 5 without a dtype equals id 5 with dtype 1 and id 5 with dtype 2, yet those two differ. Do
// not use it for hashing or sorted keys.
bool DescID::operator==(const DescID& o) const {
  if (count_ != o.count_) return false;
  for (Int32 i = 0; i < count_; ++i) {
    const DescLevel& a = levels_[i];
    const DescLevel& b = o.levels_[i];
    if (a.id != b.id) return false;
    if (a.dtype && b.dtype && a.dtype != b.dtype) return false;
    if (a.creator && b.creator && a.creator != b.creator) return false;
  }
  return true;
}

// The lock ends on return, and each GeData keeps the raw pointer to free its payload later. A
// class object must therefore outlive its payloads, even once it is unregistered.
CustomDataTypeClass* FindCustomDataTypeClass(Int32 typeId) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  auto it = st.customTypes.find(typeId);
  return it == st.customTypes.end() ? nullptr : it->second;
}

}  // namespace cinema
