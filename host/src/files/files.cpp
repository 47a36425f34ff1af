// The virtual file layer: OS paths and RAM-disk URLs ("ramdisk://<id>/<name>") behind one set of
// file operations, with write-time queries and fault sites ("File.Write", "RamDisk.Create").
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/host_state.h"
#include "files/file_bytes.h"
#include "files/vfs_paths.h"

namespace cinema {

namespace {

using host::kRamScheme;
using host::SplitRamPath;


}  // namespace

// Routes file operations by path: SplitRamPath recognises RAM-disk paths, which are served from
// the maps in the host state under ramDiskMutex, while other paths go to the operating system. Url
// methods and the Filename functions share this routing, with IoDelete built on GeFKill and
// GeFExist on IoDetect. A RamDisk handle owns its store through a generation number, so an old
// handle cannot remove a newer disk of the same id. ReadFileBytes reads within a size bound, and
// both WriteFileBytes forms end in WriteWholeFile.
Url Url::Append(const String& name) const {
  std::string n = name.ToUtf8();
  if (text_.empty()) return Url(n);
  // Joins with exactly one slash when the base already ends in one: "a/" and "a" both give "a/b"
  // for "b". An empty base returned earlier, so a relative name does not turn into an absolute
  // path.
  if (!text_.empty() && text_.back() == '/') return Url(text_ + n);
  return Url(text_ + "/" + n);
}

Result<IoDetectResult> Url::IoDetect() const {
  std::string id, name;
  if (SplitRamPath(text_, id, name)) {
    auto& st = host::GetState();
    std::lock_guard lock(st.ramDiskMutex);
    auto it = st.ramDisks.find(id);
    // A missing disk is an error, whereas a missing file on an existing disk is the ordinary
    // answer None.
    if (it == st.ramDisks.end()) return Error(Error::Kind::Io, String("no such RAM disk"));
    if (name.empty()) return IoDetectResult::Directory;
    return it->second.files.count(name) ? IoDetectResult::File : IoDetectResult::None;
  }
  std::error_code ec;
  const auto status = std::filesystem::status(text_, ec);
  // A path that does not exist is not a failure and falls through to None; other errors, such as a
  // denied lookup, are reported.
  if (ec && ec != std::errc::no_such_file_or_directory) return Error(Error::Kind::Io, String(ec.message()));
  if (status.type() == std::filesystem::file_type::directory) return IoDetectResult::Directory;
  if (status.type() == std::filesystem::file_type::not_found || status.type() == std::filesystem::file_type::none)
    return IoDetectResult::None;
  // Whatever exists and is not a folder counts as File here, devices and FIFOs included;
  // ReadFileBytes is stricter.
  return IoDetectResult::File;
}

Result<bool> Url::IoDelete() const {
  if (GeFKill(Filename(text_))) return true;
  return Error(Error::Kind::Io, String("cannot delete ") + String(text_));
}

Filename UrlToFilename(const Url& url) { return Filename(url.GetText()); }

// Creating an id that exists replaces that disk and drops its files. If the two handles have
// generations 7 and 8, destroying the first finds 8 in the store and leaves it alone.
Result<std::shared_ptr<RamDisk>> RamDisk::Create(const std::string& id) {
  if (host::FaultHit("RamDisk.Create")) return Error(Error::Kind::Io, String("RAM disk could not be created"));
  auto& st = host::GetState();
  UInt64 generation = 0;
  {
    std::lock_guard lock(st.ramDiskMutex);
    generation = st.nextRamDiskGeneration++;
    host::RamDiskStore store;
    store.generation = generation;
    st.ramDisks[id] = std::move(store);
  }
  std::shared_ptr<RamDisk> disk(new RamDisk(id, std::string(kRamScheme) + id + "/"));
  // The destructor erases the store only when this number matches, so it must be set before the
  // handle is given out.
  disk->generation_ = generation;
  return disk;
}

// root_ ends in a slash, so Url::Append can add a file name to it directly.
Result<Url> RamDisk::GetRoot() const {
  if (host::FaultHit("RamDisk.GetRoot")) return Error(Error::Kind::Io, String("RAM disk has no root"));
  return Url(root_);
}

RamDisk::~RamDisk() {
  auto& st = host::GetState();
  std::lock_guard lock(st.ramDiskMutex);
  auto it = st.ramDisks.find(id_);
  if (it != st.ramDisks.end() && it->second.generation == generation_) st.ramDisks.erase(it);
}

namespace host {

// Handles may outlive this: their destructors then find no entry. The generation counter is not
// reset, so an old handle cannot match a disk created later.
void ClearRamDisks() {
  auto& st = GetState();
  std::lock_guard lock(st.ramDiskMutex);
  st.ramDisks.clear();
}

}  // namespace host

Filename GeGetPluginPath() {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  return Filename(st.pluginPath);
}

Filename GeGetHostFolder(Int32 kind) {
  auto& st = host::GetState();
  std::lock_guard lock(st.mutex);
  auto it = st.hostFolders.find(kind);
  return it == st.hostFolders.end() ? Filename() : Filename(it->second);
}

// A failed lookup counts as not existing. The kind must match as well: an existing file asked for
// with isDir gives false.
Bool GeFExist(const Filename& name, Bool isDir) {
  auto r = Url(name.GetPath()).IoDetect();
  if (!r) return false;
  return isDir ? r.GetValue() == IoDetectResult::Directory : r.GetValue() == IoDetectResult::File;
}

Bool GeGetFileTime(const Filename& name, Int32 mode, LocalFileTime* out) {
  {
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    // Lets listed paths fail as if their time could not be read; the path text must match exactly.
    // The scope releases the mutex before the file system is asked.
    if (st.unreadableFileTimes.count(name.GetPath())) return false;
  }
  struct stat sb {};
  if (!out || stat(name.GetPath().c_str(), &sb) != 0) return false;
  std::tm tm {};
  const time_t t = sb.st_mtime;
  if (!localtime_r(&t, &tm)) return false;
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  out->year = tm.tm_year + 1900;
  out->month = tm.tm_mon + 1;
  out->day = tm.tm_mday;
  out->hour = tm.tm_hour;
  out->minute = tm.tm_min;
  out->second = tm.tm_sec;
  return true;
}

Bool GeFKill(const Filename& name) {
  if (host::FaultHit("File.Kill")) return false;
  std::string id, file;
  if (SplitRamPath(name.GetPath(), id, file)) {
    auto& st = host::GetState();
    std::lock_guard lock(st.ramDiskMutex);
    auto it = st.ramDisks.find(id);
    // erase returns the number of removed entries, so deleting a missing file reports false.
    return it != st.ramDisks.end() && it->second.files.erase(file) > 0;
  }
  std::error_code ec;
  // remove also deletes an empty folder but fails on a filled one. For a missing path it returns
  // false without an error, so the result is false there too.
  return std::filesystem::remove(name.GetPath(), ec) && !ec;
}

Bool GeFCreateDir(const Filename& name) {
  std::error_code ec;
  std::filesystem::create_directories(name.GetPath(), ec);
  // create_directories returns false for a folder that already exists, so its result is not used;
  // what counts is that a folder is there afterwards.
  return !ec && std::filesystem::is_directory(name.GetPath(), ec);
}

// Stores the pointer without copying, so the memory must stay valid as long as the name is read
// from. Null data or a size of zero or less leaves an empty name.
void SetMemoryReadMode(Filename& name, const void* data, Int64 size) {
  name = Filename();
  if (!data || size <= 0) return;
  name = Filename("<memory>");
  name.memoryData_ = data;
  name.memorySize_ = size;
}

namespace {

// Clears the output so that no partial content remains after a refusal, and returns false so
// callers can return it directly. why may be null.
bool Refuse(std::vector<unsigned char>& out, std::string* why, const std::string& reason) {
  out.clear();
  if (why) *why = reason;
  return false;
}

std::string LargerThan(Int64 maxBytes) { return "larger than " + std::to_string(maxBytes) + " bytes"; }

// What a file that is not a regular file is, for the reason of a refusal.
std::string NotARegularFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

}  // namespace

Bool ReadFileBytes(const Filename& name, std::vector<unsigned char>& out, Int64 maxBytes, std::string* why) {
  out.clear();
  // The bound is inclusive, and a negative one acts as 0, which admits only empty content.
  if (maxBytes < 0) maxBytes = 0;
  if (const auto* bytes = static_cast<const unsigned char*>(name.GetMemoryReadData())) {
    if (name.GetMemoryReadSize() > maxBytes) return Refuse(out, why, LargerThan(maxBytes));
    out.assign(bytes, bytes + name.GetMemoryReadSize());
    return true;
  }
  std::string id, file;
  if (SplitRamPath(name.GetPath(), id, file)) {
    auto& st = host::GetState();
    std::lock_guard lock(st.ramDiskMutex);
    auto it = st.ramDisks.find(id);
    if (it == st.ramDisks.end()) return Refuse(out, why, "no such RAM disk");
    auto f = it->second.files.find(file);
    if (f == it->second.files.end()) return Refuse(out, why, "no such file");
    if (static_cast<Int64>(f->second.size()) > maxBytes) return Refuse(out, why, LargerThan(maxBytes));
    out = f->second;
    return true;
  }
  // Opened without waiting (a FIFO with no writer would block the open for ever), then checked on
  // the open file, so what is read is what was checked: regular files only, within the bound.
  const int descriptor = ::open(name.GetPath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    // Saved at once, because building the message may change errno.
    const int code = errno;
    return Refuse(out, why, code == ENOENT ? "no such file" : std::string("cannot be opened: ") + std::strerror(code));
  }
  // Closes the descriptor on each of the returns below.
  struct Closer {
    int descriptor;
    ~Closer() { ::close(descriptor); }
  } closer{descriptor};
  struct stat sb {};
  if (::fstat(descriptor, &sb) != 0) return Refuse(out, why, std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISREG(sb.st_mode)) return Refuse(out, why, NotARegularFile(sb.st_mode));
  if (sb.st_size > maxBytes) return Refuse(out, why, LargerThan(maxBytes));
  // One byte past the bound is asked for, so a file that grew since fstat is refused, not cut.
  const size_t limit = static_cast<size_t>(maxBytes) + 1;
  out.resize(static_cast<size_t>(sb.st_size));
  size_t filled = 0;
  for (;;) {
    // A full buffer does not prove the end of the file, so it grows and reads again. For 10 bytes
    // with a bound of 100 it goes from 10 to 101, the next read returns 0, and the final resize
    // trims it to 10.
    if (filled == out.size()) {
      if (filled >= limit) break;
      out.resize(std::min(limit, std::max<size_t>(filled * 2, filled + 65536)));
    }
    const ssize_t n = ::read(descriptor, out.data() + filled, out.size() - filled);
    // A signal interrupted the read before any data arrived; it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refuse(out, why, std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  if (filled > static_cast<size_t>(maxBytes)) return Refuse(out, why, LargerThan(maxBytes));
  out.resize(filled);
  return true;
}

namespace {

// Writes a whole file; a RAM-disk file takes `owned` over when given (its data are `data`), so the
// replaced bytes are freed outside the disk's lock.
bool WriteWholeFile(const Filename& name, const void* data, size_t size, std::vector<unsigned char>* owned) {
  // Names set by SetMemoryReadMode can only be read.
  if (name.GetMemoryReadData()) return false;
  // Asked before anything is touched, so a forced failure leaves the previous content intact.
  if (host::FaultHit("File.Write")) return false;
  std::string id, file;
  if (SplitRamPath(name.GetPath(), id, file)) {
    // RAM-disk files are plain names: no folders inside a RAM disk (our choice).
    if (file.empty() || file.find('/') != std::string::npos) return false;
    // Declared before the lock guard on purpose: locals are destroyed in reverse order, so the old
    // bytes are freed after the mutex is released.
    std::vector<unsigned char> replaced;
    auto& st = host::GetState();
    std::lock_guard lock(st.ramDiskMutex);
    auto it = st.ramDisks.find(id);
    if (it == st.ramDisks.end()) return false;
    // Creates the file when the name is new; otherwise its content is replaced.
    std::vector<unsigned char>& stored = it->second.files[file];
    if (owned) {
      replaced.swap(stored);
      stored = std::move(*owned);
    } else {
      const auto* bytes = static_cast<const unsigned char*>(data);
      stored.assign(bytes, bytes + size);
    }
    return true;
  }
  // Opening truncates, so a write that fails later has already lost the previous content.
  std::ofstream out(name.GetPath(), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closed before the check because buffered data may reach the file only now, and an error doing
  // so must count.
  out.close();
  return !out.fail();
}

}  // namespace

Bool WriteFileBytes(const Filename& name, const void* data, size_t size) {
  return WriteWholeFile(name, data, size, nullptr);
}

bool host::WriteFileBytes(const Filename& name, std::vector<unsigned char>&& bytes) {
  // The vector is moved from only when a RAM-disk file is stored; after a refusal or an OS write
  // it still holds its bytes.
  return WriteWholeFile(name, bytes.data(), bytes.size(), &bytes);
}

}  // namespace cinema

namespace cinema_test {

// An unknown id gives the same empty list as a disk without files; RamDiskExists tells them apart.
std::vector<std::string> Host::RamDiskFiles(const std::string& id) {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.ramDiskMutex);
  std::vector<std::string> out;
  auto it = st.ramDisks.find(id);
  if (it != st.ramDisks.end())
    for (const auto& [name, bytes] : it->second.files) out.push_back(name);
  return out;
}

bool Host::RamDiskExists(const std::string& id) {
  auto& st = cinema::host::GetState();
  std::lock_guard lock(st.ramDiskMutex);
  return st.ramDisks.count(id) > 0;
}

}  // namespace cinema_test
