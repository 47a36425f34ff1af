// HyperFile: a byte stream of tagged values. Containers are written recursively, custom values
// through their class with the stream's level. A test can truncate every stream at a byte count
// (fault site "HyperFile.Truncate": the armed hit's number is the byte count). Reading containers
// nested deeper than kMaxContainerNesting (counted across the streams of custom values too) fails,
// so a crafted stream cannot exhaust the stack.
#include <cstring>

#include "core/host_state.h"
#include "core/node_lookup.h"

namespace cinema {

namespace {

// This byte precedes each value, and Take compares it with the type the caller expects, so reading
// an Int64 where a Float64 was written fails instead of reinterpreting the bits. The numbers are
// part of the stored format: changing the order makes existing streams unreadable.
enum Tag : unsigned char {
  TAG_INT32 = 1, TAG_INT64, TAG_FLOAT, TAG_FLOAT32, TAG_BOOL, TAG_VECTOR, TAG_STRING, TAG_FILENAME,
  TAG_CONTAINER, TAG_MEMORY,
};

constexpr int kMaxContainerNesting = 256;
// Belongs to the thread and not to one stream: a custom value is read from its own inner
// HyperFile, and a counter kept there would start again at zero for each one.
thread_local int t_containerNesting = 0;

// Counts one level of container reading on this thread for its lifetime.
struct NestingLevel {
  NestingLevel() { ++t_containerNesting; }
  ~NestingLevel() { --t_containerNesting; }
  // The constructor has already counted the current level, so level 256 is still read and level
  // 257 is refused.
  bool TooDeep() const { return t_containerNesting > kMaxContainerNesting; }
};

// Container entry value types inside a stream.
enum ValueTag : unsigned char {
  // Entries store these as Int32 values through WriteInt32, not as single tag bytes. The numbers
  // are in saved streams, so a new kind belongs at the end.
  V_NIL = 0, V_LONG, V_LLONG, V_REAL, V_VECTOR, V_MATRIX, V_STRING, V_FILENAME, V_CONTAINER, V_LINK, V_CUSTOM,
};

}  // namespace

Bool HyperFile::Put(unsigned char tag, const void* data, size_t size) {
  bytes_.push_back(tag);
  const auto* p = static_cast<const unsigned char*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
  return true;
}

// Moves pos_ only on success, so a failed read leaves the stream at the same value. The length
// test comes first because it also protects the access to bytes_[pos_]. An Int32 needs 5 bytes, so
// with 4 left it fails.
Bool HyperFile::Take(unsigned char tag, void* data, size_t size) {
  if (pos_ + 1 + size > bytes_.size() || bytes_[pos_] != tag) return false;
  std::memcpy(data, bytes_.data() + pos_ + 1, size);
  pos_ += 1 + size;
  return true;
}

// Reads the length as a tagged UInt64, then that many raw bytes. A length that runs past the end
// puts pos_ back before the tag, so the call consumes all of the value or nothing.
Bool HyperFile::TakeBlob(unsigned char tag, std::vector<unsigned char>& out) {
  UInt64 size = 0;
  const size_t start = pos_;
  if (!Take(tag, &size, sizeof(size))) return false;
  // Compares with the bytes left and does not add size to pos_, since a huge stored length would
  // wrap that sum. After the 9 byte length field of a 20 byte stream, 11 is the largest length
  // accepted.
  if (size > bytes_.size() - pos_) {
    pos_ = start;
    return false;
  }
  out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + size));
  pos_ += size;
  return true;
}

Bool HyperFile::WriteInt32(Int32 v) { return Put(TAG_INT32, &v, sizeof(v)); }
Bool HyperFile::WriteInt64(Int64 v) { return Put(TAG_INT64, &v, sizeof(v)); }
Bool HyperFile::WriteFloat(Float64 v) { return Put(TAG_FLOAT, &v, sizeof(v)); }
Bool HyperFile::WriteFloat32(Float32 v) { return Put(TAG_FLOAT32, &v, sizeof(v)); }
Bool HyperFile::WriteBool(Bool v) {
  const unsigned char b = v ? 1 : 0;
  return Put(TAG_BOOL, &b, 1);
}
Bool HyperFile::WriteVector(const Vector& v) {
  // Copied into three doubles so the stream does not depend on how Vector is laid out in memory.
  const double xyz[3] = {v.x, v.y, v.z};
  return Put(TAG_VECTOR, xyz, sizeof(xyz));
}

Bool HyperFile::WriteMemory(const void* data, Int64 size) {
  // Refused before anything is appended, so a negative size leaves no half-written value. A size
  // of zero is valid and stores only the length.
  if (size < 0) return false;
  const UInt64 n = static_cast<UInt64>(size);
  Put(TAG_MEMORY, &n, sizeof(n));
  const auto* p = static_cast<const unsigned char*>(data);
  bytes_.insert(bytes_.end(), p, p + n);
  return true;
}

Bool HyperFile::WriteString(const String& v) {
  const std::string s = v.ToUtf8();
  // Counts UTF-8 bytes, not characters, because ReadString takes exactly this many bytes back.
  const UInt64 n = s.size();
  Put(TAG_STRING, &n, sizeof(n));
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  return true;
}

Bool HyperFile::WriteFilename(const Filename& v) {
  const std::string& s = v.GetPath();
  const UInt64 n = s.size();
  Put(TAG_FILENAME, &n, sizeof(n));
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  return true;
}

// Writes id and count, then for each entry its id, a ValueTag and the value. ReadContainer loops
// by the stored count, so each case must write its kind and complete value. A container with one
// DA_LONG entry takes 9 + 5 + 5 + 9 = 28 bytes.
Bool HyperFile::WriteContainer(const BaseContainer& bc) {
  const Int32 header[2] = {bc.GetId(), bc.GetCount()};
  Put(TAG_CONTAINER, header, sizeof(header));
  for (Int32 i = 0; i < bc.GetCount(); ++i) {
    const GeData& d = *bc.GetIndexData(i);
    WriteInt32(bc.GetIndexId(i));
    const Int32 type = d.GetType();
    switch (type) {
      case DA_NIL: WriteInt32(V_NIL); break;
      // Stored as an Int64 like DA_LLONG; the separate kind lets ReadContainer narrow it back and
      // restore the entry as an Int32.
      case DA_LONG: WriteInt32(V_LONG); WriteInt64(d.GetInt64()); break;
      case DA_LLONG: WriteInt32(V_LLONG); WriteInt64(d.GetInt64()); break;
      case DA_REAL: WriteInt32(V_REAL); WriteFloat(d.GetFloat()); break;
      case DA_VECTOR: WriteInt32(V_VECTOR); WriteVector(d.GetVector()); break;
      case DA_MATRIX: {
        const Matrix m = d.GetMatrix();
        WriteInt32(V_MATRIX);
        WriteVector(m.off); WriteVector(m.v1); WriteVector(m.v2); WriteVector(m.v3);
        break;
      }
      case DA_STRING: WriteInt32(V_STRING); WriteString(d.GetString()); break;
      case DA_FILENAME: WriteInt32(V_FILENAME); WriteFilename(d.GetFilename()); break;
      case DA_CONTAINER: WriteInt32(V_CONTAINER); WriteContainer(*d.GetContainer()); break;
      case DA_ALIASLINK: {
        // Links are written as the target's GUID; a loader resolves them within its document.
        const BaseList2D* target = d.GetLink();
        WriteInt32(V_LINK);
        WriteInt64(target ? static_cast<Int64>(target->GetGUID()) : 0);
        break;
      }
      default: {
        CustomDataTypeClass* cls = FindCustomDataTypeClass(type);
        CustomDataType* payload = d.GetCustomDataType(type);
        // A custom value keeps the level its type was registered with when it was written.
        HyperFile inner;
        const Int32 level = host::RegisteredDiskLevel(type);
        inner.SetFileVersion(level);
        // The class writes to a stream of its own, so the value can be stored with its length and
        // stepped over where the type is not registered. A failed write is recorded in ok and does
        // not fail the container.
        const bool ok = cls && payload && cls->WriteData(payload, &inner);
        WriteInt32(V_CUSTOM);
        WriteInt32(type);
        WriteInt32(level);
        WriteBool(ok);
        WriteMemory(inner.GetBytes().data(), static_cast<Int64>(inner.GetBytes().size()));
        break;
      }
    }
  }
  return true;
}

Bool HyperFile::ReadInt32(Int32* v) { return v && Take(TAG_INT32, v, sizeof(*v)); }
Bool HyperFile::ReadInt64(Int64* v) { return v && Take(TAG_INT64, v, sizeof(*v)); }
Bool HyperFile::ReadFloat(Float64* v) { return v && Take(TAG_FLOAT, v, sizeof(*v)); }
Bool HyperFile::ReadFloat32(Float32* v) { return v && Take(TAG_FLOAT32, v, sizeof(*v)); }
Bool HyperFile::ReadBool(Bool* v) {
  unsigned char b = 0;
  if (!v || !Take(TAG_BOOL, &b, 1)) return false;
  *v = b != 0;
  return true;
}
Bool HyperFile::ReadVector(Vector* v) {
  double xyz[3];
  if (!v || !Take(TAG_VECTOR, xyz, sizeof(xyz))) return false;
  *v = Vector(xyz[0], xyz[1], xyz[2]);
  return true;
}
// Null is tested before the stream is touched, so a null target consumes nothing. On success the
// old contents of the vector are replaced.
Bool HyperFile::ReadMemory(std::vector<unsigned char>* v) { return v && TakeBlob(TAG_MEMORY, *v); }

Bool HyperFile::ReadString(String* v) {
  std::vector<unsigned char> raw;
  if (!v || !TakeBlob(TAG_STRING, raw)) return false;
  *v = String(std::string(raw.begin(), raw.end()));
  return true;
}

Bool HyperFile::ReadFilename(Filename* v) {
  std::vector<unsigned char> raw;
  if (!v || !TakeBlob(TAG_FILENAME, raw)) return false;
  *v = Filename(std::string(raw.begin(), raw.end()));
  return true;
}

// Builds the result in a local container and moves it to *out only at the end, so a failure leaves
// *out unchanged. The stream itself is not rewound to the start of the container.
Bool HyperFile::ReadContainer(BaseContainer* out) {
  const NestingLevel nesting;
  if (nesting.TooDeep()) return false;
  Int32 header[2];
  // The count is not used to reserve memory. One that is larger than the real number of entries
  // just fails at the first entry read past the data.
  if (!out || !Take(TAG_CONTAINER, header, sizeof(header)) || header[1] < 0) return false;
  BaseContainer bc(header[0]);
  for (Int32 i = 0; i < header[1]; ++i) {
    Int32 id = 0, kind = 0;
    if (!ReadInt32(&id) || !ReadInt32(&kind)) return false;
    switch (kind) {
      case V_NIL: bc.SetData(id, GeData()); break;
      case V_LONG: { Int64 v; if (!ReadInt64(&v)) return false; bc.SetInt32(id, static_cast<Int32>(v)); break; }
      case V_LLONG: { Int64 v; if (!ReadInt64(&v)) return false; bc.SetInt64(id, v); break; }
      case V_REAL: { Float64 v; if (!ReadFloat(&v)) return false; bc.SetFloat(id, v); break; }
      case V_VECTOR: { Vector v; if (!ReadVector(&v)) return false; bc.SetVector(id, v); break; }
      case V_MATRIX: {
        Matrix m;
        if (!ReadVector(&m.off) || !ReadVector(&m.v1) || !ReadVector(&m.v2) || !ReadVector(&m.v3)) return false;
        bc.SetMatrix(id, m);
        break;
      }
      case V_STRING: { String v; if (!ReadString(&v)) return false; bc.SetString(id, v); break; }
      case V_FILENAME: { Filename v; if (!ReadFilename(&v)) return false; bc.SetFilename(id, v); break; }
      case V_CONTAINER: { BaseContainer v; if (!ReadContainer(&v)) return false; bc.SetContainer(id, v); break; }
      case V_LINK: {
        Int64 guid = 0;
        if (!ReadInt64(&guid)) return false;
        bc.SetLink(id, host::FindNodeByGuid(static_cast<UInt64>(guid)));
        break;
      }
      case V_CUSTOM: {
        Int32 type = 0, level = 0;
        Bool written = false;
        std::vector<unsigned char> payload;
        // All four fields are read even when written is false, because the next entry starts after
        // them.
        if (!ReadInt32(&type) || !ReadInt32(&level) || !ReadBool(&written) || !ReadMemory(&payload)) return false;
        // Starts as the type's default and stays so when the writer failed or the class is not
        // registered here. The entry itself is kept either way.
        GeData value(type, DEFAULTVALUE);
        CustomDataTypeClass* cls = FindCustomDataTypeClass(type);
        CustomDataType* data = value.GetCustomDataType(type);
        if (written && cls && data) {
          HyperFile inner(std::move(payload));
          inner.SetFileVersion(level);
          if (!cls->ReadData(data, &inner, level)) return false;
        }
        bc.SetData(id, value);
        break;
      }
      default:
        // The size of an unknown kind cannot be known, so there is no way to step to the next
        // entry.
        return false;
    }
  }
  *out = std::move(bc);
  return true;
}

}  // namespace cinema
