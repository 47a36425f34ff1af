// The virtual file layer: OS paths and RAM-disk URLs ("ramdisk://<id>/<name>") behind one set of
// file operations, with write-time queries and fault sites ("File.Write", "RamDisk.Create").
#include <sys/stat.h>

#include <cstdio>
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

Url Url::Append(const String& name) const {
  std::string n = name.ToUtf8();
  if (text_.empty()) return Url(n);
  if (!text_.empty() && text_.back() == '/') return Url(text_ + n);
  return Url(text_ + "/" + n);
}

Result<IoDetectResult> Url::IoDetect() const {
  std::string id, name;
  if (SplitRamPath(text_, id, name)) {
    auto& st = host::GetState();
    std::lock_guard lock(st.ramDiskMutex);
    auto it = st.ramDisks.find(id);
    if (it == st.ramDisks.end()) return Error(Error::Kind::Io, String("no such RAM disk"));
    if (name.empty()) return IoDetectResult::Directory;
    return it->second.files.count(name) ? IoDetectResult::File : IoDetectResult::None;
  }
  std::error_code ec;
  const auto status = std::filesystem::status(text_, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return Error(Error::Kind::Io, String(ec.message()));
  if (status.type() == std::filesystem::file_type::directory) return IoDetectResult::Directory;
  if (status.type() == std::filesystem::file_type::not_found || status.type() == std::filesystem::file_type::none)
    return IoDetectResult::None;
  return IoDetectResult::File;
}

Result<bool> Url::IoDelete() const {
  if (GeFKill(Filename(text_))) return true;
  return Error(Error::Kind::Io, String("cannot delete ") + String(text_));
}

Filename UrlToFilename(const Url& url) { return Filename(url.GetText()); }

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
  disk->generation_ = generation;
  return disk;
}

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

Bool GeFExist(const Filename& name, Bool isDir) {
  auto r = Url(name.GetPath()).IoDetect();
  if (!r) return false;
  return isDir ? r.GetValue() == IoDetectResult::Directory : r.GetValue() == IoDetectResult::File;
}

Bool GeGetFileTime(const Filename& name, Int32 mode, LocalFileTime* out) {
  {
    auto& st = host::GetState();
    std::lock_guard lock(st.mutex);
    if (st.unreadableFileTimes.count(name.GetPath())) return false;
  }
  struct stat sb {};
  if (!out || stat(name.GetPath().c_str(), &sb) != 0) return false;
  std::tm tm {};
  const time_t t = sb.st_mtime;
  if (!localtime_r(&t, &tm)) return false;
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
    return it != st.ramDisks.end() && it->second.files.erase(file) > 0;
  }
  std::error_code ec;
  return std::filesystem::remove(name.GetPath(), ec) && !ec;
}

Bool GeFCreateDir(const Filename& name) {
  std::error_code ec;
  std::filesystem::create_directories(name.GetPath(), ec);
  return !ec && std::filesystem::is_directory(name.GetPath(), ec);
}

void SetMemoryReadMode(Filename& name, const void* data, Int64 size) {
  name = Filename();
  if (!data || size <= 0) return;
  name = Filename("<memory>");
  name.memoryData_ = data;
  name.memorySize_ = size;
}

Bool ReadFileBytes(const Filename& name, std::vector<unsigned char>& out) {
  out.clear();
  if (const auto* bytes = static_cast<const unsigned char*>(name.GetMemoryReadData())) {
    out.assign(bytes, bytes + name.GetMemoryReadSize());
    return true;
  }
  std::string id, file;
  if (SplitRamPath(name.GetPath(), id, file)) {
    auto& st = host::GetState();
    std::lock_guard lock(st.ramDiskMutex);
    auto it = st.ramDisks.find(id);
    if (it == st.ramDisks.end()) return false;
    auto f = it->second.files.find(file);
    if (f == it->second.files.end()) return false;
    out = f->second;
    return true;
  }
  // Regular files only: a folder or a device is no file to read whole. Reading goes through
  // istream::read, which reports read errors as a bad stream instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name.GetPath(), ec)) return false;
  std::ifstream in(name.GetPath(), std::ios::binary);
  if (!in) return false;
  char chunk[65536];
  while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
    out.insert(out.end(), chunk, chunk + in.gcount());
    if (!in) break;
  }
  if (in.bad()) {
    out.clear();
    return false;
  }
  return true;
}

namespace {

// Writes a whole file; a RAM-disk file takes `owned` over when given (its data are `data`), so the
// replaced bytes are freed outside the disk's lock.
bool WriteWholeFile(const Filename& name, const void* data, size_t size, std::vector<unsigned char>* owned) {
  if (name.GetMemoryReadData()) return false;
  if (host::FaultHit("File.Write")) return false;
  std::string id, file;
  if (SplitRamPath(name.GetPath(), id, file)) {
    // RAM-disk files are plain names: no folders inside a RAM disk (our choice).
    if (file.empty() || file.find('/') != std::string::npos) return false;
    std::vector<unsigned char> replaced;
    auto& st = host::GetState();
    std::lock_guard lock(st.ramDiskMutex);
    auto it = st.ramDisks.find(id);
    if (it == st.ramDisks.end()) return false;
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
  std::ofstream out(name.GetPath(), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  return !out.fail();
}

}  // namespace

Bool WriteFileBytes(const Filename& name, const void* data, size_t size) {
  return WriteWholeFile(name, data, size, nullptr);
}

bool host::WriteFileBytes(const Filename& name, std::vector<unsigned char>&& bytes) {
  return WriteWholeFile(name, bytes.data(), bytes.size(), &bytes);
}

}  // namespace cinema

namespace cinema_test {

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
