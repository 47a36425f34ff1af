// Tagged values (GeData), ordered containers (BaseContainer), description ids and the generic
// custom-data mechanism through which the host's and the module's custom types travel.
#pragma once

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cinema/types.h"

namespace cinema {

class BaseList2D;
class BaseDocument;
class BaseContainer;
class HyperFile;

// Data type ids (our numbering for the built-in ones; custom types use their registered id).
enum DataType : Int32 {
  DA_NIL = 0,
  DA_GROUP = 1,
  DA_LLONG = 5,
  DA_LONG = 15,
  DA_REAL = 19,
  DA_VECTOR = 23,
  DA_MATRIX = 25,
  DA_STRING = 130,
  DA_FILENAME = 131,
  DA_ALIASLINK = 133,
  DA_CONTAINER = 178,
  DA_BUTTON = 400006001,
};

// Payload of a custom data type; the registered CustomDataTypeClass allocates, copies and compares it.
class CustomDataType {
 public:
  virtual ~CustomDataType() = default;
};

// The class of a custom data type, registered with the host before values of the type are made.
class CustomDataTypeClass {
 public:
  virtual ~CustomDataTypeClass() = default;
  virtual Int32 GetId() const = 0;
  virtual CustomDataType* AllocData() = 0;
  virtual void FreeData(CustomDataType* data) = 0;
  virtual Bool CopyData(const CustomDataType* src, CustomDataType* dst) = 0;
  // 0 when equal (the host compares values with it).
  virtual Int32 Compare(const CustomDataType* a, const CustomDataType* b) = 0;
  virtual Bool WriteData(const CustomDataType* data, HyperFile* hf) { return false; }
  virtual Bool ReadData(CustomDataType* data, HyperFile* hf, Int32 level) { return false; }
  virtual const char* GetResourceSym() { return ""; }
};

// Finds a registered custom data type class; null for an unknown id.
CustomDataTypeClass* FindCustomDataTypeClass(Int32 typeId);

struct DefaultValueTag {};
inline constexpr DefaultValueTag DEFAULTVALUE{};

// A tagged value. Copies are deep. Bool, Int32, Int64 and Float convert among themselves (Float to
// Int truncates toward zero and saturates, NaN gives 0); any other mismatch gives the caller's default.
class GeData {
 public:
  GeData() = default;
  GeData(Bool v) : type_(DA_LONG), i64_(v ? 1 : 0) {}          // NOLINT
  GeData(Int32 v) : type_(DA_LONG), i64_(v) {}                 // NOLINT
  GeData(Int64 v) : type_(DA_LLONG), i64_(v) {}                // NOLINT
  GeData(Float v) : type_(DA_REAL), f_(v) {}                   // NOLINT
  GeData(const Vector& v) : type_(DA_VECTOR), v_(v) {}         // NOLINT
  GeData(const Matrix& m) : type_(DA_MATRIX), m_(m) {}         // NOLINT
  GeData(const String& s);                                      // NOLINT
  GeData(String&& s);                                           // NOLINT: takes the characters over
  GeData(const char* s) : GeData(String(s)) {}                  // NOLINT
  GeData(const Filename& f);                                    // NOLINT
  GeData(const BaseContainer& bc);                              // NOLINT
  // A default value of a custom type (null payload when the type is not registered).
  GeData(Int32 customType, DefaultValueTag);
  // A copy of a custom value.
  GeData(Int32 customType, const CustomDataType& data);
  GeData(const GeData& o);
  GeData(GeData&& o) noexcept;
  GeData& operator=(const GeData& o);
  GeData& operator=(GeData&& o) noexcept;
  ~GeData();

  Int32 GetType() const { return type_; }
  Bool IsNil() const { return type_ == DA_NIL; }
  void SetNil();

  Int32 GetInt32(Int32 def = 0) const;
  Int64 GetInt64(Int64 def = 0) const;
  Float GetFloat(Float def = 0) const;
  Bool GetBool(Bool def = false) const;
  Vector GetVector(const Vector& def = Vector()) const;
  Matrix GetMatrix(const Matrix& def = Matrix()) const;
  String GetString(const String& def = String()) const;
  // The stored string without GetString's copy; null unless DA_STRING. Valid until this value changes.
  const String* GetStringPointer() const;
  // The stored string for writing in place (unshared first, as GetContainerForWrite does), or null unless DA_STRING.
  String* GetStringForWrite();
  Filename GetFilename(const Filename& def = Filename()) const;
  // The contained container, or null.
  const BaseContainer* GetContainer() const;
  // The contained container for writing (unshared first), or null.
  BaseContainer* GetContainerForWrite();
  // The payload of a custom value of the given type, or null.
  CustomDataType* GetCustomDataType(Int32 typeId) const;

  void SetLink(const BaseList2D* node);
  // The linked node when it still exists (and is in `doc` when doc is not null), else null.
  BaseList2D* GetLink(const BaseDocument* doc = nullptr, Int32 instanceOf = 0) const;

  bool operator==(const GeData& o) const;
  bool operator!=(const GeData& o) const { return !(*this == o); }

 private:
  void CopyFrom(const GeData& o);
  void Release();

  Int32 type_ = DA_NIL;
  Int64 i64_ = 0;
  Float f_ = 0;
  Vector v_;
  Matrix m_;
  // Strings, file names and containers are shared between copies and copied before a write.
  std::shared_ptr<String> str_;
  std::shared_ptr<BaseContainer> bc_;
  UInt64 link_ = 0;                   // node serial for links
  CustomDataType* custom_ = nullptr;  // owned, copied and freed through its class
  CustomDataTypeClass* customClass_ = nullptr;
};

// Int32 keys in insertion order, plus the container's own id. Presence is distinct from defaults.
//
// Key lookup (our choice): a container of fewer than kIndexedFrom entries scans them; from that
// size on a hash index beside the entries maps each key to its position. Every write keeps the
// index current (reads never build it, so several threads may read one container at once), and a
// removal that leaves fewer than kIndexedFrom entries drops it. SetData on a new key therefore
// costs about one step however many entries there are, and a container of n keys (a choice list
// of a whole catalogue) is built in about n steps. Order, presence and replacement in place are
// the same as without the index; copies carry their own index.
//
// Write record (test control RenderSettings::Writes): the host marks the data container of each
// render data node, and every sub-container reached through its GetContainerInstance, so that each
// SetData, RemoveData and FlushAll on it, and each assignment to it, is recorded with the writing
// thread. The mark stays with the container it was put on: copies of a marked container are
// unmarked, and an assignment keeps the target's mark.
class BaseContainer {
 public:
  BaseContainer() = default;
  explicit BaseContainer(Int32 id) : id_(id) {}
  BaseContainer(const BaseContainer& o);
  BaseContainer(BaseContainer&& o) noexcept
      : id_(o.id_), entries_(std::move(o.entries_)), index_(std::move(o.index_)) {
    o.entries_.clear();
  }
  BaseContainer& operator=(const BaseContainer& o);
  BaseContainer& operator=(BaseContainer&& o) noexcept;
  ~BaseContainer() = default;

  Int32 GetId() const { return id_; }
  void SetId(Int32 id) { id_ = id; }

  // Setting an existing key keeps its position; a new key is appended.
  void SetData(Int32 id, const GeData& data);
  void SetInt32(Int32 id, Int32 v) { SetData(id, GeData(v)); }
  void SetInt64(Int32 id, Int64 v) { SetData(id, GeData(v)); }
  void SetFloat(Int32 id, Float v) { SetData(id, GeData(v)); }
  void SetBool(Int32 id, Bool v) { SetData(id, GeData(v)); }
  void SetVector(Int32 id, const Vector& v) { SetData(id, GeData(v)); }
  void SetMatrix(Int32 id, const Matrix& v) { SetData(id, GeData(v)); }
  void SetString(Int32 id, const String& v) { SetData(id, GeData(v)); }
  void SetFilename(Int32 id, const Filename& v) { SetData(id, GeData(v)); }
  void SetContainer(Int32 id, const BaseContainer& bc) { SetData(id, GeData(bc)); }
  void SetLink(Int32 id, const BaseList2D* node);

  Int32 GetInt32(Int32 id, Int32 def = 0) const;
  Int64 GetInt64(Int32 id, Int64 def = 0) const;
  Float GetFloat(Int32 id, Float def = 0) const;
  Bool GetBool(Int32 id, Bool def = false) const;
  Vector GetVector(Int32 id, const Vector& def = Vector()) const;
  Matrix GetMatrix(Int32 id, const Matrix& def = Matrix()) const;
  String GetString(Int32 id, const String& def = String()) const;
  Filename GetFilename(Int32 id, const Filename& def = Filename()) const;
  // The value stored under id, or null when absent.
  const GeData* GetData(Int32 id) const;
  GeData* GetDataPointer(Int32 id);
  // A copy of the sub-container (empty when absent or not a container).
  BaseContainer GetContainer(Int32 id) const;
  // The stored sub-container itself, or null.
  BaseContainer* GetContainerInstance(Int32 id);
  const BaseContainer* GetContainerInstance(Int32 id) const;
  CustomDataType* GetCustomDataType(Int32 id, Int32 typeId) const;
  BaseList2D* GetLink(Int32 id, const BaseDocument* doc = nullptr, Int32 instanceOf = 0) const;

  // DA_NIL when absent.
  Int32 GetType(Int32 id) const;
  // -1 when absent.
  Int32 FindIndex(Int32 id) const;
  // -1 past the end. Inline: callers that remember positions read through these on every pass.
  Int32 GetIndexId(Int32 index) const {
    return index >= 0 && index < GetCount() ? entries_[static_cast<size_t>(index)].first : -1;
  }
  const GeData* GetIndexData(Int32 index) const {
    return index >= 0 && index < GetCount() ? &entries_[static_cast<size_t>(index)].second : nullptr;
  }
  Int32 GetCount() const { return static_cast<Int32>(entries_.size()); }
  Bool RemoveData(Int32 id);
  void FlushAll() {
    NoteWrite(0);
    entries_.clear();
    index_.reset();
  }

  bool operator==(const BaseContainer& o) const;
  bool operator!=(const BaseContainer& o) const { return !(*this == o); }

 private:
  friend class HostNodeAccess;
  // Records a write of `key` when the container is marked (see above).
  void NoteWrite(Int32 key) const;
  // The position of `id` in entries_, or -1.
  Int32 Position(Int32 id) const;
  // Makes the index anew from the entries (or drops it below kIndexedFrom entries).
  void Reindex();
  // Entries from which a lookup goes through the index.
  static constexpr size_t kIndexedFrom = 32;
  Int32 id_ = 0;
  std::vector<std::pair<Int32, GeData>> entries_;
  std::unique_ptr<std::unordered_map<Int32, Int32>> index_;  // key -> position; see above
  UInt64 recordSerial_ = 0;   // the render data whose writes are recorded; 0: unmarked
  Int32 recordParent_ = 0;    // for a marked sub-container: its key in the render data's container
};

// One level of a description id.
struct DescLevel {
  Int32 id = 0;
  Int32 dtype = 0;
  Int32 creator = 0;
  DescLevel() = default;
  DescLevel(Int32 id_, Int32 dtype_ = 0, Int32 creator_ = 0) : id(id_), dtype(dtype_), creator(creator_) {}  // NOLINT
};

// A description id of one to three levels. Matching compares ids at every level; a dtype or
// creator of 0 matches anything.
class DescID {
 public:
  DescID() = default;
  DescID(Int32 id) : count_(1) { levels_[0] = DescLevel(id); }  // NOLINT
  DescID(const DescLevel& a) : count_(1) { levels_[0] = a; }     // NOLINT
  DescID(const DescLevel& a, const DescLevel& b) : count_(2) { levels_[0] = a; levels_[1] = b; }
  DescID(const DescLevel& a, const DescLevel& b, const DescLevel& c) : count_(3) {
    levels_[0] = a; levels_[1] = b; levels_[2] = c;
  }
  Int32 GetDepth() const { return count_; }
  const DescLevel& operator[](Int32 i) const { return levels_[i]; }
  bool operator==(const DescID& o) const;
  bool operator!=(const DescID& o) const { return !(*this == o); }

 private:
  DescLevel levels_[3];
  Int32 count_ = 0;
};

// The value of one parameter over several selected nodes, as the Attribute Manager hands it to a
// custom GUI (and takes it back from GetData). Our choice: the first added value is kept; the
// tri-state ("values differ") is set as soon as a later value is not equal to it by GeData
// equality, which compares custom payloads through their class's Compare (0 = equal).
template <typename T>
class TriState;

template <>
class TriState<GeData> {
 public:
  TriState() = default;
  // One value, differing when `tri` is set (what a GUI's GetData answers).
  TriState(const GeData& value, Bool tri) : value_(value), tri_(tri), empty_(false) {}
  void Add(const GeData& value);
  // The first value added (nil while empty).
  const GeData& GetValue() const { return value_; }
  // True when the added values differ.
  Bool GetTri() const { return tri_; }
  Bool IsEmpty() const { return empty_; }

 private:
  GeData value_;
  Bool tri_ = false;
  Bool empty_ = true;
};

}  // namespace cinema
