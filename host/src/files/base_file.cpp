// BaseFile over OS paths (stdio, written straight to disk so an interrupted write leaves a short
// file) and over RAM-disk files (edited in place in the host's store), and MemoryFileStruct as the
// single file of a private RAM disk, which every writer of the virtual file layer can reach.
#include "cinema/base_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/host_state.h"
#include "files/vfs_paths.h"

namespace cinema {

namespace {

using host::kRamScheme;
using host::SplitRamPath;

constexpr const char* kMemoryDiskPrefix = "host.memoryfile.";
constexpr const char* kMemoryFileName = "data";
constexpr const char* kWriteSite = "BaseFile.Write";

// The stored bytes of a RAM-disk file, or null; the caller holds ramDiskMutex.
std::vector<unsigned char>* FindRamFile(const std::string& id, const std::string& name, bool create) {
  auto& st = host::GetState();
  auto disk = st.ramDisks.find(id);
  if (disk == st.ramDisks.end()) return nullptr;
  auto file = disk->second.files.find(name);
  if (file != disk->second.files.end()) return &file->second;
  // RAM-disk files are plain names: no folders inside a RAM disk (as the whole-file writer).
  if (!create || name.empty() || name.find('/') != std::string::npos) return nullptr;
  return &disk->second.files[name];
}

// How many of the next n bytes may be written before the per-byte fault "BaseFile.Write" fires.
// Counts the consulted bytes exactly as a loop asking FaultHit once per byte would, stopping at
// the failing byte, without taking the lock per byte.
Int64 BytesBeforeWriteFault(Int64 n) {
  auto& st = host::GetState();
  std::lock_guard lock(st.faultMutex);
  int& hits = st.hits[kWriteSite];
  const Int64 before = hits;
  Int64 allowed = n;
  bool fails = false;
  auto arm = st.faults.find(kWriteSite);
  if (arm != st.faults.end()) {
    const Int64 first = std::max<Int64>(arm->second.nth, before + 1);
    if (first < Int64(arm->second.nth) + arm->second.count && first <= before + n) {
      allowed = first - (before + 1);
      fails = true;
    }
  }
  hits = static_cast<int>(std::min<Int64>(INT_MAX, before + allowed + (fails ? 1 : 0)));
  return allowed;
}

}  // namespace

// Memory files.

MemoryFileStruct* MemoryFileStruct::Alloc() {
  if (host::FaultHit("MemoryFileStruct.Alloc")) return nullptr;
  auto* file = new MemoryFileStruct();
  auto& st = host::GetState();
  std::lock_guard lock(st.ramDiskMutex);
  file->generation_ = st.nextRamDiskGeneration++;
  file->diskId_ = kMemoryDiskPrefix + std::to_string(file->generation_);
  host::RamDiskStore store;
  store.generation = file->generation_;
  st.ramDisks[file->diskId_] = std::move(store);
  return file;
}

void MemoryFileStruct::Free(MemoryFileStruct*& file) {
  delete file;
  file = nullptr;
}

MemoryFileStruct::~MemoryFileStruct() {
  std::free(handed_);
  auto& st = host::GetState();
  std::lock_guard lock(st.ramDiskMutex);
  auto it = st.ramDisks.find(diskId_);
  if (it != st.ramDisks.end() && it->second.generation == generation_) st.ramDisks.erase(it);
}

void MemoryFileStruct::GetData(void*& data, Int64& size, Bool release) {
  data = nullptr;
  size = 0;
  std::free(handed_);
  handed_ = nullptr;
  auto& st = host::GetState();
  std::lock_guard lock(st.ramDiskMutex);
  auto disk = st.ramDisks.find(diskId_);
  if (disk == st.ramDisks.end() || disk->second.generation != generation_) return;
  auto file = disk->second.files.find(kMemoryFileName);
  if (file == disk->second.files.end() || file->second.empty()) return;
  void* copy = std::malloc(file->second.size());
  if (!copy) return;
  std::memcpy(copy, file->second.data(), file->second.size());
  data = copy;
  size = static_cast<Int64>(file->second.size());
  if (release) disk->second.files.erase(file);
  else handed_ = copy;
}

void SetMemoryWriteMode(Filename& name, MemoryFileStruct* file) {
  name = file ? Filename(std::string(kRamScheme) + file->diskId_ + "/" + kMemoryFileName) : Filename();
}

void DeleteMem(void*& data) {
  std::free(data);
  data = nullptr;
}

// Byte files.

struct BaseFile::Impl {
  Int32 mode = 0;
  bool failed = false;  // a read or write failed since Open
  // OS files.
  std::FILE* stream = nullptr;
  // RAM-disk files: reading works on a copy taken at Open, writing edits the stored bytes.
  bool ram = false;
  std::string diskId, fileName;
  std::vector<unsigned char> readCopy;
  Int64 position = 0;

  Int64 RamLength() const {
    if (mode == FILEOPEN_READ) return static_cast<Int64>(readCopy.size());
    auto& st = host::GetState();
    std::lock_guard lock(st.ramDiskMutex);
    const auto* bytes = FindRamFile(diskId, fileName, false);
    return bytes ? static_cast<Int64>(bytes->size()) : -1;
  }

  Int64 StreamLength() const {
    std::fflush(stream);
    struct stat sb {};
    return fstat(fileno(stream), &sb) == 0 ? static_cast<Int64>(sb.st_size) : -1;
  }
};

BaseFile* BaseFile::Alloc() {
  if (host::FaultHit("BaseFile.Alloc")) return nullptr;
  return new BaseFile();
}

void BaseFile::Free(BaseFile*& file) {
  delete file;
  file = nullptr;
}

BaseFile::~BaseFile() {
  if (impl_) Close();
}

Bool BaseFile::Open(const Filename& name, Int32 mode, Int32 errorDialog, Int32 byteOrder, Int32 type, Int32 creator) {
  if (impl_) return false;
  if (mode != FILEOPEN_READ && mode != FILEOPEN_WRITE && mode != FILEOPEN_APPEND) return false;
  if (host::FaultHit("BaseFile.Open")) return false;
  auto impl = std::make_unique<Impl>();
  impl->mode = mode;
  const std::string& path = name.GetPath();
  if (path.empty()) return false;

  if (SplitRamPath(path, impl->diskId, impl->fileName)) {
    impl->ram = true;
    auto& st = host::GetState();
    std::lock_guard lock(st.ramDiskMutex);
    auto* bytes = FindRamFile(impl->diskId, impl->fileName, mode != FILEOPEN_READ);
    if (!bytes) return false;
    if (mode == FILEOPEN_READ) impl->readCopy = *bytes;
    if (mode == FILEOPEN_WRITE) bytes->clear();
    if (mode == FILEOPEN_APPEND) impl->position = static_cast<Int64>(bytes->size());
  } else {
    const char* how = mode == FILEOPEN_READ ? "rb" : mode == FILEOPEN_WRITE ? "wb" : "ab";
    impl->stream = std::fopen(path.c_str(), how);
    if (!impl->stream) return false;
    struct stat sb {};
    if (fstat(fileno(impl->stream), &sb) != 0 || !S_ISREG(sb.st_mode)) {
      std::fclose(impl->stream);
      return false;
    }
    if (mode == FILEOPEN_APPEND) impl->position = static_cast<Int64>(sb.st_size);
  }
  impl_ = impl.release();
  return true;
}

Int64 BaseFile::GetLength() const {
  if (!impl_) return -1;
  return impl_->ram ? impl_->RamLength() : impl_->StreamLength();
}

Int64 BaseFile::GetPosition() const { return impl_ ? impl_->position : -1; }

Int64 BaseFile::ReadBytes(void* data, Int64 len, Bool justTry) {
  if (len <= 0) return 0;
  Int64 got = 0;
  if (impl_ && impl_->mode == FILEOPEN_READ && data) {
    if (impl_->ram) {
      const Int64 left = static_cast<Int64>(impl_->readCopy.size()) - impl_->position;
      got = std::clamp<Int64>(left, 0, len);
      if (got > 0) std::memcpy(data, impl_->readCopy.data() + impl_->position, static_cast<size_t>(got));
    } else {
      got = static_cast<Int64>(std::fread(data, 1, static_cast<size_t>(len), impl_->stream));
    }
    impl_->position += got;
  }
  if (got < len && !justTry && impl_) impl_->failed = true;
  return got;
}

Bool BaseFile::WriteBytes(const void* data, Int64 len) {
  if (!impl_) return false;
  if (impl_->mode == FILEOPEN_READ || len < 0 || (!data && len > 0)) {
    impl_->failed = true;
    return false;
  }
  const Int64 allowed = BytesBeforeWriteFault(len);
  const auto* bytes = static_cast<const unsigned char*>(data);
  bool ok = true;
  if (impl_->ram) {
    auto& st = host::GetState();
    std::lock_guard lock(st.ramDiskMutex);
    auto* stored = FindRamFile(impl_->diskId, impl_->fileName, false);
    if (!stored) {
      ok = false;  // the RAM disk or the file went away while open
    } else if (allowed > 0) {
      const Int64 at = impl_->mode == FILEOPEN_APPEND ? static_cast<Int64>(stored->size()) : impl_->position;
      if (static_cast<Int64>(stored->size()) < at + allowed) stored->resize(static_cast<size_t>(at + allowed));
      std::memcpy(stored->data() + at, bytes, static_cast<size_t>(allowed));
      impl_->position = at + allowed;
    }
  } else if (allowed > 0) {
    const size_t put = std::fwrite(bytes, 1, static_cast<size_t>(allowed), impl_->stream);
    ok = put == static_cast<size_t>(allowed);
    // Written bytes reach the disk at once, so a write stopped by the fault leaves them there.
    if (std::fflush(impl_->stream) != 0) ok = false;
    impl_->position = impl_->mode == FILEOPEN_APPEND ? impl_->StreamLength() : impl_->position + Int64(put);
  }
  if (!ok || allowed < len) {
    impl_->failed = true;
    return false;
  }
  return true;
}

Bool BaseFile::Seek(Int64 pos, Int32 mode) {
  if (!impl_) return false;
  const Int64 target = mode == FILESEEK_RELATIVE ? impl_->position + pos : pos;
  if (target < 0 || target > GetLength()) return false;
  if (!impl_->ram && fseeko(impl_->stream, static_cast<off_t>(target), SEEK_SET) != 0) return false;
  impl_->position = target;
  return true;
}

Bool BaseFile::Close() {
  if (!impl_) return false;
  bool ok = !impl_->failed;
  if (impl_->stream && std::fclose(impl_->stream) != 0) ok = false;
  delete impl_;
  impl_ = nullptr;
  if (host::FaultHit("BaseFile.Close")) ok = false;
  return ok;
}

}  // namespace cinema
