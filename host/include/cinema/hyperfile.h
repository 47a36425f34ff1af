// HyperFile: the host's typed stream for node data, custom data and scene files. Each value carries
// its type; every read returns false past the end or on a type mismatch.
#pragma once

#include <vector>

#include "cinema/data.h"

namespace cinema {

class HyperFile {
 public:
  HyperFile() = default;
  // A stream to read from the given bytes (written by another HyperFile).
  explicit HyperFile(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

  Bool WriteInt32(Int32 v);
  Bool WriteInt64(Int64 v);
  Bool WriteFloat(Float64 v);
  Bool WriteFloat32(Float32 v);
  Bool WriteBool(Bool v);
  Bool WriteVector(const Vector& v);
  Bool WriteString(const String& v);
  Bool WriteFilename(const Filename& v);
  Bool WriteContainer(const BaseContainer& v);
  Bool WriteMemory(const void* data, Int64 size);

  Bool ReadInt32(Int32* v);
  Bool ReadInt64(Int64* v);
  Bool ReadFloat(Float64* v);
  Bool ReadFloat32(Float32* v);
  Bool ReadBool(Bool* v);
  Bool ReadVector(Vector* v);
  Bool ReadString(String* v);
  Bool ReadFilename(Filename* v);
  Bool ReadContainer(BaseContainer* v);
  Bool ReadMemory(std::vector<unsigned char>* v);

  // The level the stream was written with (node data reads receive it).
  Int32 GetFileVersion() const { return level_; }
  void SetFileVersion(Int32 level) { level_ = level; }
  const std::vector<unsigned char>& GetBytes() const { return bytes_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }

 private:
  Bool Put(unsigned char tag, const void* data, size_t size);
  Bool Take(unsigned char tag, void* data, size_t size);
  Bool TakeBlob(unsigned char tag, std::vector<unsigned char>& out);

  std::vector<unsigned char> bytes_;
  size_t pos_ = 0;
  Int32 level_ = 0;
};

}  // namespace cinema
