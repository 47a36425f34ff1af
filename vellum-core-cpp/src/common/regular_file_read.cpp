// Opens with O_NONBLOCK (an open of a FIFO returns at once instead of waiting for a writer), checks
// type and size with fstat on that descriptor, then reads through it; O_NONBLOCK does not change
// reads of a regular file.
#include "common/regular_file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vellum_core {
namespace {

std::string LargerThan(uint64_t maxBytes) { return "larger than " + std::to_string(maxBytes) + " bytes"; }

// Sockets and other types without a case of their own become OtherType. The cases match those of
// NotARegularFileReason, so the refusal code and its phrase agree.
FileRefusal RefusalOfType(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory: return FileRefusal::Folder;
    case std::filesystem::file_type::fifo: return FileRefusal::Fifo;
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return FileRefusal::Device;
    default: return FileRefusal::OtherType;
  }
}

}  // namespace

const char* NotARegularFileReason(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory: return "a folder, not a file";
    case std::filesystem::file_type::fifo: return "a FIFO, not a regular file";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character: return "a device, not a regular file";
    default: return "not a regular file";
  }
}

// Chooses the words that make the reason a clause. Open and read failures already start with a
// verb ("cannot be opened: ..."), so they follow "it "; the other phrases name a thing or a size
// and need "it is ". Missing has its own text, as "it is no such file" would not read.
std::string RefusalClause(FileRefusal refusal, const std::string& reason) {
  switch (refusal) {
    case FileRefusal::None:
      return {};
    case FileRefusal::Missing:
      return "it does not exist";
    case FileRefusal::OpenFailed:
    case FileRefusal::ReadFailed:
      return "it " + reason;
    default:
      return "it is " + reason;
  }
}

// Returns false in every case so that Open can record the refusal and leave in one statement. It
// closes nothing: Open closes its local descriptor itself before refusing.
bool RegularFileReader::Refuse(FileRefusal refusal, std::string reason) {
  refusal_ = refusal;
  reason_ = std::move(reason);
  return false;
}

#if defined(__unix__) || defined(__APPLE__)

namespace {

std::filesystem::file_type TypeOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return std::filesystem::file_type::directory;
  if (S_ISFIFO(mode)) return std::filesystem::file_type::fifo;
  // Block devices are reported as character devices too; both types lead to the same refusal and
  // the same phrase.
  if (S_ISCHR(mode) || S_ISBLK(mode)) return std::filesystem::file_type::character;
  return std::filesystem::file_type::unknown;
}

}  // namespace

RegularFileReader::~RegularFileReader() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool RegularFileReader::Open(const std::filesystem::path& path, uint64_t maxBytes) {
  // A reader can be used again: the earlier file is closed and all its state reset first, so after
  // a failed Open, Read finds no descriptor and returns -1.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  maxBytes_ = maxBytes;
  size_ = 0;
  read_ = 0;
  refusal_ = FileRefusal::None;
  reason_.clear();
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    // Saved at once, because later calls may change errno.
    const int code = errno;
    if (code == ENOENT) return Refuse(FileRefusal::Missing, "no such file");
    return Refuse(FileRefusal::OpenFailed, std::string("cannot be opened: ") + std::strerror(code));
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    // Taken before the close below, which may set errno itself.
    const int code = errno;
    ::close(descriptor);
    return Refuse(FileRefusal::ReadFailed, std::string("cannot be read: ") + std::strerror(code));
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(descriptor);
    const std::filesystem::file_type type = TypeOfMode(status.st_mode);
    return Refuse(RefusalOfType(type), NotARegularFileReason(type));
  }
  // The sign is tested before the cast to unsigned. A file of exactly maxBytes bytes is accepted.
  if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) > maxBytes) {
    ::close(descriptor);
    return Refuse(FileRefusal::TooLarge, LargerThan(maxBytes));
  }
  // Stored only after every check has passed, so a descriptor_ of 0 or more means an accepted
  // regular file, which Read relies on.
  descriptor_ = descriptor;
  size_ = static_cast<uint64_t>(status.st_size);
  return true;
}

int64_t RegularFileReader::Read(void* data, size_t count) {
  if (descriptor_ < 0) return -1;
  // One byte past the bound may be read, so that growth beyond it is seen and refused.
  const uint64_t left = maxBytes_ + 1 - std::min(read_, maxBytes_ + 1);
  // With a bound of 100, the first call may take up to 101 bytes, and after 100 have been read
  // just 1 more. The inner min keeps the unsigned subtraction from wrapping once the extra byte
  // has been counted.
  count = static_cast<size_t>(std::min<uint64_t>(count, left));
  if (count == 0) return 0;
  for (;;) {
    const ssize_t got = ::read(descriptor_, data, count);
    // A signal interrupted the call before any data arrived, so the same read is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Refuse(FileRefusal::ReadFailed, std::string("cannot be read: ") + std::strerror(errno));
      return -1;
    }
    read_ += static_cast<uint64_t>(got);
    // The extra byte has arrived, so the file is longer than the bound. The buffer has been
    // written to by then, but the caller gets -1 instead of a count.
    if (read_ > maxBytes_) {
      Refuse(FileRefusal::TooLarge, LargerThan(maxBytes_));
      return -1;
    }
    // Read past the size it had when opened: a file that has grown past the bound meanwhile is
    // refused now, not read on up to the bound.
    struct stat status {};
    // An unchanged file never gets past the first test, so it costs no further fstat. For a file
    // opened at 10 bytes with a bound of 100, a read that passes byte 10 is refused if the file
    // now has 500 bytes and goes on if it has 50.
    if (read_ > size_ && ::fstat(descriptor_, &status) == 0 && static_cast<uint64_t>(status.st_size) > maxBytes_) {
      Refuse(FileRefusal::TooLarge, LargerThan(maxBytes_));
      return -1;
    }
    return got;
  }
}

#else

// Without POSIX descriptors the type is checked by path just before the open (no FIFOs to block on).
RegularFileReader::~RegularFileReader() {
  if (stream_) std::fclose(static_cast<std::FILE*>(stream_));
}

bool RegularFileReader::Open(const std::filesystem::path& path, uint64_t maxBytes) {
  if (stream_) std::fclose(static_cast<std::FILE*>(stream_));
  stream_ = nullptr;
  maxBytes_ = maxBytes;
  size_ = 0;
  read_ = 0;
  refusal_ = FileRefusal::None;
  reason_.clear();
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Tested before ec, because the status call may set an error code for a missing file too, which
  // would then be reported as OpenFailed.
  if (status.type() == std::filesystem::file_type::not_found) return Refuse(FileRefusal::Missing, "no such file");
  if (ec) return Refuse(FileRefusal::OpenFailed, "cannot be opened: " + ec.message());
  if (status.type() != std::filesystem::file_type::regular)
    return Refuse(RefusalOfType(status.type()), NotARegularFileReason(status.type()));
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return Refuse(FileRefusal::ReadFailed, "cannot be read: " + ec.message());
  if (size > maxBytes) return Refuse(FileRefusal::TooLarge, LargerThan(maxBytes));
  stream_ = _wfopen(path.c_str(), L"rb");
  if (!stream_) return Refuse(FileRefusal::OpenFailed, "cannot be opened");
  size_ = size;
  return true;
}

int64_t RegularFileReader::Read(void* data, size_t count) {
  if (!stream_) return -1;
  const uint64_t left = maxBytes_ + 1 - std::min(read_, maxBytes_ + 1);
  count = static_cast<size_t>(std::min<uint64_t>(count, left));
  if (count == 0) return 0;
  auto* stream = static_cast<std::FILE*>(stream_);
  const size_t got = std::fread(data, 1, count, stream);
  // Zero from fread means the end of the file or an error, and ferror tells them apart. Bytes that
  // arrived before an error are still returned.
  if (got == 0 && std::ferror(stream)) {
    Refuse(FileRefusal::ReadFailed, "cannot be read");
    return -1;
  }
  read_ += got;
  if (read_ > maxBytes_) {
    Refuse(FileRefusal::TooLarge, LargerThan(maxBytes_));
    return -1;
  }
  return static_cast<int64_t>(got);
}

#endif

bool ReadRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& bytes, FileRefusal* refusal,
                     std::string* reason) {
  bytes.clear();
  RegularFileReader reader;
  // Drops what was read so far and frees its memory, so a caller never sees part of a file, then
  // copies out the reader's refusal and reason.
  const auto fail = [&]() {
    bytes.clear();
    bytes.shrink_to_fit();
    if (refusal) *refusal = reader.Refusal();
    if (reason) *reason = reader.Reason();
    return false;
  };
  if (!reader.Open(path, maxBytes)) return fail();
  // Sized from the checked size; a file that grows meanwhile is read on, up to the bound.
  bytes.resize(static_cast<size_t>(reader.Size()));
  size_t filled = 0;
  char more[4096];
  for (;;) {
    const bool inPlace = filled < bytes.size();
    // Fills the presized string first, then reads through the small buffer until the end is
    // confirmed. A file of 10 bytes takes one full read in place and one into the buffer that
    // returns 0; if it has grown to 15, the 5 new bytes are appended. An empty file starts with
    // the buffer at once.
    const int64_t got = inPlace ? reader.Read(bytes.data() + filled, bytes.size() - filled) : reader.Read(more, sizeof more);
    if (got < 0) return fail();
    if (got == 0) break;
    if (!inPlace) bytes.append(more, static_cast<size_t>(got));
    filled += static_cast<size_t>(got);
  }
  // A file that shrank after the open ends early: with 10 bytes expected and 6 read, this cuts off
  // the 4 zero bytes left by the presizing.
  bytes.resize(filled);
  if (refusal) *refusal = FileRefusal::None;
  if (reason) reason->clear();
  return true;
}

}  // namespace vellum_core
