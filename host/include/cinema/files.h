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
// Deletes a file: a RAM-disk file, or an OS path's file, symbolic link or empty folder. A link is
// removed itself, never its target (our choice, stated because the gobo clean-up relies on it).
// False when nothing was deleted or on the fault site "File.Kill".
Bool GeFKill(const Filename& name);
Bool GeFCreateDir(const Filename& name);

// Kinds of GeGetHostFolder (our value): the host's writable start-up folder.
enum : Int32 { HOSTFOLDER_STARTUPWRITE = 8 };

// A folder of the host by kind. Our choice: the stand-in knows only the folders a test set
// (test control HostFolders::Set); any other kind, or one not set, gives an empty name.
Filename GeGetHostFolder(Int32 kind);

// Flags of BrowseFiles::Init (our values).
enum : Int32 {
  BROWSEFILES_NONE = 0,
  // Refuse a folder that is itself a symbolic link (Init answers false) instead of following it.
  BROWSEFILES_NOFOLLOW = 1,
};

// The entries of one OS folder. Main thread, or one thread at a time per object.
// Our choices: the listing is read whole at Init and handed out sorted by name (byte order), "."
// and ".." left out; each entry's kind is what the entry itself is (lstat): a symbolic link is a
// link, never a folder or a file, whatever it points to, and is never followed. The folder stays
// open from Init to Free, so KillEntry deletes inside the very folder that was listed even when its
// path has been replaced since. RAM-disk URLs and memory names cannot be listed.
class BrowseFiles {
 public:
  // Null when allocation fails (fault site "BrowseFiles.Alloc").
  static BrowseFiles* Alloc();
  // Closes the folder, frees and nulls; null is fine.
  static void Free(BrowseFiles*& browse);

  // Opens `folder` and reads its entries (a previous listing is dropped). False for a missing
  // folder, a file, a RAM-disk URL or memory name, a linked folder with BROWSEFILES_NOFOLLOW, a
  // read error, or the fault site "BrowseFiles.Init"; the listing is then empty.
  Bool Init(const Filename& folder, Int32 flags = BROWSEFILES_NONE);
  // Moves to the next entry (the first after Init); false past the last one.
  Bool GetNext();
  // The current entry's name (no folder part); empty before the first GetNext or past the end.
  Filename GetFilename() const;
  // The current entry is a folder (not a link to one).
  Bool IsDir() const;
  // The current entry is a symbolic link (to anything, or dangling).
  Bool IsLink() const;
  // The current entry is a regular file (not a link to one).
  Bool IsFile() const;

  // Deletes the entry `name` of the opened folder by name, relative to the folder opened at Init:
  // a file, or a link itself (never its target); folders are never deleted. False when nothing is
  // open, for a name that is empty, ".", ".." or holds a "/", for a folder or a missing entry, and
  // on the fault site "File.Kill".
  Bool KillEntry(const Filename& name);

  BrowseFiles(const BrowseFiles&) = delete;
  BrowseFiles& operator=(const BrowseFiles&) = delete;

 private:
  BrowseFiles() = default;
  ~BrowseFiles();
  struct Impl;
  Impl* impl_ = nullptr;
};

// Memory-read mode: makes `name` read the caller's `size` bytes at `data` in place (nothing is
// copied; the caller keeps the bytes alive and unchanged while the name is used). Such a name works
// with BaseBitmap::Init(Filename) and ReadFileBytes; its text is "<memory>" and it cannot be written
// or listed. A null `data` or a size of 0 or less makes `name` empty.
void SetMemoryReadMode(Filename& name, const void* data, Int64 size);

// Largest file ReadFileBytes reads when its caller names no bound of its own (our bound): a whole
// file is held in memory at once, and the files read whole (fonts, scene files, pictures, scripts)
// are a few megabytes, the largest picture a bitmap holds 256 MiB; each reader passes its own
// tighter bound where it has one.
inline constexpr Int64 kWholeFileMaxBytes = Int64(1) << 30;

// Whole-file access through the virtual layer (OS paths and RAM-disk URLs). ReadFileBytes reads
// regular files of at most `maxBytes` bytes only: false, with `out` empty and a reason in `why`
// when given, for a missing file, a folder, a FIFO, a device, a file larger than `maxBytes` or a
// read error. The type and size are checked on the opened file before a byte is read (a FIFO is
// opened without waiting for a writer), and no more than `maxBytes` bytes are ever read, also from a
// file that grows meanwhile. It never throws (scene, font and picture files and the runner's
// scripts all come through it). The reason is a phrase to put after "<file>: ", such as "a folder,
// not a file" or "larger than 1048576 bytes".
Bool ReadFileBytes(const Filename& name, std::vector<unsigned char>& out, Int64 maxBytes = kWholeFileMaxBytes,
                   std::string* why = nullptr);
Bool WriteFileBytes(const Filename& name, const void* data, size_t size);

}  // namespace cinema
