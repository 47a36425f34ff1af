// Bounded reads of regular files: every file the library reads from the plugin root (catalogue,
// manifest, key file) comes through here, so a folder, a FIFO, a device or an oversized file in a
// file's place is refused at once, before a byte is read, with a reason that says which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vellum_core {

// Why a file was refused. The reason phrases are the ones the host's own whole-file reads give:
// "no such file", "a folder, not a file", "a FIFO, not a regular file", "a device, not a regular
// file", "not a regular file", "larger than N bytes", "cannot be opened: <system text>" and "cannot
// be read: <system text>".
enum class FileRefusal { None, Missing, Folder, Fifo, Device, OtherType, TooLarge, OpenFailed, ReadFailed };

// What a file that exists and is not a regular file is: "a folder, not a file", "a FIFO, not a
// regular file", "a device, not a regular file" or "not a regular file".
const char* NotARegularFileReason(std::filesystem::file_type type);

// The refusal as a clause about the file: "it is a FIFO, not a regular file", "it is larger than N
// bytes", "it cannot be opened: ...", "it does not exist". Empty for FileRefusal::None.
std::string RefusalClause(FileRefusal refusal, const std::string& reason);

// One regular file open for reading. The file is opened without waiting (a FIFO with no writer would
// block an ordinary open for ever) and its type and size are checked on the open descriptor, so what
// is read is what was checked. Reads never take more than the bound plus one byte in total, so a
// file that grows after the check is refused, not read on; one that has grown past the bound is
// refused at the first read beyond the size it had when opened.
class RegularFileReader {
 public:
  RegularFileReader() = default;
  ~RegularFileReader();
  RegularFileReader(const RegularFileReader&) = delete;
  RegularFileReader& operator=(const RegularFileReader&) = delete;

  // Opens `path` when it is a regular file of at most `maxBytes` bytes. False otherwise, with
  // Refusal() and Reason() saying why.
  bool Open(const std::filesystem::path& path, uint64_t maxBytes);

  // The file's size when it was opened.
  uint64_t Size() const { return size_; }

  // Reads up to `count` bytes into `data`: the number read, 0 at the end of the file, or -1 on a read
  // error or once more than the bound has been read (Refusal() then says which).
  int64_t Read(void* data, size_t count);

  FileRefusal Refusal() const { return refusal_; }
  const std::string& Reason() const { return reason_; }

 private:
  bool Refuse(FileRefusal refusal, std::string reason);

#if defined(__unix__) || defined(__APPLE__)
  int descriptor_ = -1;
#else
  void* stream_ = nullptr;
#endif
  uint64_t maxBytes_ = 0;
  uint64_t size_ = 0;
  uint64_t read_ = 0;
  FileRefusal refusal_ = FileRefusal::None;
  std::string reason_;
};

// Reads the whole regular file at `path` of at most `maxBytes` bytes into `bytes`. False with
// `bytes` empty and, when `refusal` or `reason` are given, why (see RegularFileReader).
bool ReadRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& bytes,
                     FileRefusal* refusal = nullptr, std::string* reason = nullptr);

}  // namespace vellum_core
