// Files as the host sees them: one virtual layer over OS paths and in-memory file systems (RAM
// disks, addressed as "ramdisk://<id>/<name>"), with existence, write times, URLs, results and errors.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cinema/types.h"

namespace cinema {

// An error with a message; kind NullReference for a missing object.
class Error {
 public:
  enum class Kind { Generic, NullReference, Io };
  Error() = default;
  Error(Kind kind, const String& message) : kind_(kind), message_(message) {}
  Kind GetKind() const { return kind_; }
  const String& GetMessage() const { return message_; }

 private:
  Kind kind_ = Kind::Generic;
  String message_;
};

// A value or an error.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}           // NOLINT
  Result(Error error) : error_(std::move(error)) {}       // NOLINT
  bool IsOk() const { return value_.has_value(); }
  explicit operator bool() const { return IsOk(); }
  const T& GetValue() const { return *value_; }
  T& GetValue() { return *value_; }
  const Error& GetError() const { return error_; }

 private:
  std::optional<T> value_;
  Error error_;
};

enum class IoDetectResult { None, File, Directory };

// A file address: an OS path or a RAM-disk URL.
class Url {
 public:
  Url() = default;
  explicit Url(const std::string& text) : text_(text) {}
  // Appends one path element with a single separator.
  Url Append(const String& name) const;
  Url operator+(const String& name) const { return Append(name); }
  String GetUrl() const { return String(text_); }
  const std::string& GetText() const { return text_; }
  bool IsEmpty() const { return text_.empty(); }
  Result<IoDetectResult> IoDetect() const;
  Result<bool> IoDelete() const;

 private:
  std::string text_;
};

Filename UrlToFilename(const Url& url);

// An in-memory file system registered under an id. Releasing the last reference drops it and its
// files; a later Create gives an empty one. Thread-safe.
class RamDisk {
 public:
  // A new RAM disk, or the host's error.
  static Result<std::shared_ptr<RamDisk>> Create(const std::string& id);
  Result<Url> GetRoot() const;
  ~RamDisk();
  const std::string& GetId() const { return id_; }

 private:
  explicit RamDisk(std::string id, std::string root) : id_(std::move(id)), root_(std::move(root)) {}
  std::string id_;
  std::string root_;
  UInt64 generation_ = 0;
};

struct LocalFileTime {
  Int32 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const LocalFileTime&) const = default;
};

// The folder of the module (empty when the host gives none).
Filename GeGetPluginPath();
// Existence of a file (isDir false) or folder (isDir true).
Bool GeFExist(const Filename& name, Bool isDir = false);
// Last write time of a file; false when it cannot be read.
Bool GeGetFileTime(const Filename& name, Int32 mode, LocalFileTime* out);
Bool GeFKill(const Filename& name);
Bool GeFCreateDir(const Filename& name);

// Memory-read mode: makes `name` read the caller's `size` bytes at `data` in place (nothing is
// copied; the caller keeps the bytes alive and unchanged while the name is used). Such a name works
// with BaseBitmap::Init(Filename) and ReadFileBytes; its text is "<memory>" and it cannot be written
// or listed. A null `data` or a size of 0 or less makes `name` empty.
void SetMemoryReadMode(Filename& name, const void* data, Int64 size);

// Whole-file access through the virtual layer (OS paths and RAM-disk URLs). ReadFileBytes reads
// regular files only: false, with `out` empty, for a missing file, a folder, a device or a read
// error; it never throws (scene, font and picture files all come through it).
Bool ReadFileBytes(const Filename& name, std::vector<unsigned char>& out);
Bool WriteFileBytes(const Filename& name, const void* data, size_t size);

}  // namespace cinema
