// The work meter (SQLite's progress handler, counted in blocks of steps) and the catalogue's
// file-system layer: a thin wrapper over the default layer that passes every call through but the
// opens of temporary files, which it holds in memory within the temporary-data limit, and of the
// read-only catalogue file itself, which it opens and reads on its own descriptor.
#include "catalogue/catalogue_work_limits.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/regular_file_read.h"

namespace vellum_core {
namespace {

constexpr int kStepsPerCallback = 1000;
constexpr const char* kVfsName = "vellum_catalogue";
constexpr int kTemporaryFileFlags =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_SUBJOURNAL;

std::atomic<uint64_t> g_temporaryDataLimit{kCatalogueTemporaryDataLimit};

int CountSteps(void* context) {
  auto* meter = static_cast<CatalogueWorkMeter*>(context);
  if (meter->stopped || (meter->stop && meter->stop())) {
    meter->stopped = true;
    return 1;
  }
  meter->spent += kStepsPerCallback;
  if (meter->spent > meter->budget) meter->exhausted = true;
  return meter->exhausted ? 1 : 0;
}

sqlite3_vfs* Base(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

// Temporary data held by every open temporary file, counted in whole blocks, and the files opened.
std::atomic<uint64_t> g_temporaryDataHeld{0};
std::atomic<uint64_t> g_temporaryFileCount{0};

// Takes `bytes` more of the temporary-data limit; false, taking nothing, when they do not fit.
bool TakeTemporaryData(uint64_t bytes) {
  uint64_t held = g_temporaryDataHeld.load();
  do {
    const uint64_t limit = g_temporaryDataLimit.load();
    if (held > limit || bytes > limit - held) return false;
  } while (!g_temporaryDataHeld.compare_exchange_weak(held, held + bytes));
  return true;
}

// A temporary file held in memory: zero-filled blocks allocated as the file grows, so a growing file
// is never copied, and every byte past the end of the file within a block is zero.
constexpr size_t kTemporaryBlockBytes = 64 * 1024;

struct TemporaryData {
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  uint64_t size = 0;

  ~TemporaryData() { g_temporaryDataHeld.fetch_sub(blocks.size() * kTemporaryBlockBytes); }

  // Makes the blocks cover `end` bytes; SQLITE_FULL past the limit, SQLITE_IOERR_NOMEM without memory.
  int Cover(uint64_t end) {
    const uint64_t needed = end / kTemporaryBlockBytes + (end % kTemporaryBlockBytes != 0 ? 1 : 0);
    if (needed <= blocks.size()) return SQLITE_OK;
    const uint64_t more = needed - blocks.size();
    if (more > UINT64_MAX / kTemporaryBlockBytes || !TakeTemporaryData(more * kTemporaryBlockBytes)) return SQLITE_FULL;
    // No exception may leave this call, which SQLite's C code makes: the list grows before the blocks.
    try {
      if (needed > blocks.capacity()) blocks.reserve(std::max<uint64_t>(needed, blocks.capacity() * 2));
    } catch (const std::exception&) {
      g_temporaryDataHeld.fetch_sub(more * kTemporaryBlockBytes);
      return SQLITE_IOERR_NOMEM;
    }
    for (uint64_t i = 0; i < more; ++i) {
      auto* block = new (std::nothrow) uint8_t[kTemporaryBlockBytes]();
      if (block == nullptr) {
        g_temporaryDataHeld.fetch_sub((more - i) * kTemporaryBlockBytes);
        return SQLITE_IOERR_NOMEM;
      }
      blocks.emplace_back(block);
    }
    return SQLITE_OK;
  }
  // Calls `part(block bytes, bytes)` for each block's share of `amount` bytes at `offset`, in order.
  template <typename Part>
  void EachPart(uint64_t offset, uint64_t amount, Part part) {
    while (amount > 0) {
      const uint64_t within = offset % kTemporaryBlockBytes;
      const uint64_t bytes = std::min<uint64_t>(amount, kTemporaryBlockBytes - within);
      part(blocks[offset / kTemporaryBlockBytes].get() + within, bytes);
      offset += bytes;
      amount -= bytes;
    }
  }
};

struct TemporaryFile {
  sqlite3_file header;
  TemporaryData* data;
};

TemporaryData& Data(sqlite3_file* f) { return *reinterpret_cast<TemporaryFile*>(f)->data; }

int TemporaryClose(sqlite3_file* f) {
  delete reinterpret_cast<TemporaryFile*>(f)->data;
  return SQLITE_OK;
}
int TemporaryRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  TemporaryData& data = Data(f);
  if (amount < 0 || offset < 0) return SQLITE_IOERR_READ;
  auto* bytes = static_cast<uint8_t*>(buffer);
  const uint64_t start = static_cast<uint64_t>(offset);
  const uint64_t available =
      start < data.size ? std::min<uint64_t>(data.size - start, static_cast<uint64_t>(amount)) : 0;
  uint8_t* out = bytes;
  data.EachPart(start, available, [&out](const uint8_t* block, uint64_t part) {
    std::memcpy(out, block, part);
    out += part;
  });
  if (available == static_cast<uint64_t>(amount)) return SQLITE_OK;
  // SQLite asks that the part past the end be zeroed on a short read.
  std::memset(bytes + available, 0, static_cast<size_t>(amount) - available);
  return SQLITE_IOERR_SHORT_READ;
}
int TemporaryWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  TemporaryData& data = Data(f);
  if (amount < 0 || offset < 0) return SQLITE_IOERR_WRITE;
  const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(amount);
  const int rc = data.Cover(end);
  if (rc != SQLITE_OK) return rc;
  const auto* in = static_cast<const uint8_t*>(buffer);
  data.EachPart(static_cast<uint64_t>(offset), static_cast<uint64_t>(amount), [&in](uint8_t* block, uint64_t part) {
    std::memcpy(block, in, part);
    in += part;
  });
  data.size = std::max(data.size, end);
  return SQLITE_OK;
}
int TemporaryTruncate(sqlite3_file* f, sqlite3_int64 size) {
  TemporaryData& data = Data(f);
  if (size < 0) return SQLITE_IOERR_TRUNCATE;
  const auto end = static_cast<uint64_t>(size);
  if (end >= data.size) {
    const int rc = data.Cover(end);
    if (rc == SQLITE_OK) data.size = end;
    return rc;
  }
  // Zero what is cut from the last kept block and free the blocks past it.
  const uint64_t kept = end / kTemporaryBlockBytes + (end % kTemporaryBlockBytes != 0 ? 1 : 0);
  if (end % kTemporaryBlockBytes != 0) {
    std::memset(data.blocks[kept - 1].get() + end % kTemporaryBlockBytes, 0,
                kTemporaryBlockBytes - end % kTemporaryBlockBytes);
  }
  g_temporaryDataHeld.fetch_sub((data.blocks.size() - kept) * kTemporaryBlockBytes);
  data.blocks.resize(kept);
  data.size = end;
  return SQLITE_OK;
}
int TemporarySync(sqlite3_file*, int) { return SQLITE_OK; }
int TemporaryFileSize(sqlite3_file* f, sqlite3_int64* size) {
  *size = static_cast<sqlite3_int64>(Data(f).size);
  return SQLITE_OK;
}
// What a file that needs no locks answers (a temporary file only its connection sees, a catalogue
// read as an immutable file): nothing to lock, no controls, 4 KiB sectors.
int UnsharedLock(sqlite3_file*, int) { return SQLITE_OK; }
int UnsharedUnlock(sqlite3_file*, int) { return SQLITE_OK; }
int UnsharedCheckReservedLock(sqlite3_file*, int* out) {
  *out = 0;
  return SQLITE_OK;
}
int UnsharedFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int UnsharedSectorSize(sqlite3_file*) { return 4096; }
int TemporaryDeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_POWERSAFE_OVERWRITE; }

// Version 1: temporary files need neither shared memory nor memory mapping.
const sqlite3_io_methods kTemporaryMethods = {
    1,                 TemporaryClose,     TemporaryRead,       TemporaryWrite,
    TemporaryTruncate, TemporarySync,      TemporaryFileSize,   UnsharedLock,
    UnsharedUnlock,    UnsharedCheckReservedLock,               UnsharedFileControl,
    UnsharedSectorSize, TemporaryDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int OpenTemporaryFile(sqlite3_file* file, int flags, int* outFlags) {
  file->pMethods = nullptr;
  auto* data = new (std::nothrow) TemporaryData;
  if (data == nullptr) return SQLITE_NOMEM;
  reinterpret_cast<TemporaryFile*>(file)->data = data;
  file->pMethods = &kTemporaryMethods;
  g_temporaryFileCount.fetch_add(1);
  if (outFlags) *outFlags = flags;
  return SQLITE_OK;
}

// A named file that exists but is a folder, FIFO or device; the default layer's open of a FIFO
// would wait for a writer for ever.
bool IsNoRegularFile(const char* name) {
  if (name == nullptr) return false;
  RegularFileReader probe;
  if (probe.Open(name, UINT64_MAX)) return false;
  const FileRefusal refusal = probe.Refusal();
  return refusal == FileRefusal::Folder || refusal == FileRefusal::Fifo || refusal == FileRefusal::Device ||
         refusal == FileRefusal::OtherType;
}

#if defined(__unix__) || defined(__APPLE__)

// The catalogue file itself, opened read-only here rather than by the default layer: opened without
// waiting (a FIFO put at the path would block an ordinary open for ever), checked on its descriptor
// and then read through that descriptor, so what SQLite reads is what was checked, whatever is
// renamed over the path meanwhile. An installed catalogue is only ever replaced by a rename, never
// written in place, so the open file is immutable: no locks and no journal.
struct CatalogueFile {
  sqlite3_file header;
  int descriptor;
};

int Descriptor(sqlite3_file* f) { return reinterpret_cast<CatalogueFile*>(f)->descriptor; }

int CatalogueClose(sqlite3_file* f) {
  ::close(Descriptor(f));
  return SQLITE_OK;
}
int CatalogueRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  auto* bytes = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < static_cast<size_t>(amount)) {
    const ssize_t n = ::pread(Descriptor(f), bytes + got, static_cast<size_t>(amount) - got,
                              static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SQLITE_IOERR_READ;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got == static_cast<size_t>(amount)) return SQLITE_OK;
  // SQLite asks that the part past the end be zeroed on a short read.
  std::memset(bytes + got, 0, static_cast<size_t>(amount) - got);
  return SQLITE_IOERR_SHORT_READ;
}
int CatalogueWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int CatalogueTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int CatalogueSync(sqlite3_file*, int) { return SQLITE_OK; }
int CatalogueFileSize(sqlite3_file* f, sqlite3_int64* size) {
  struct stat status {};
  if (::fstat(Descriptor(f), &status) != 0) return SQLITE_IOERR_FSTAT;
  *size = static_cast<sqlite3_int64>(status.st_size);
  return SQLITE_OK;
}
int CatalogueDeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_IMMUTABLE; }

const sqlite3_io_methods kCatalogueFileMethods = {
    1,                 CatalogueClose,     CatalogueRead,       CatalogueWrite,
    CatalogueTruncate, CatalogueSync,      CatalogueFileSize,   UnsharedLock,
    UnsharedUnlock,    UnsharedCheckReservedLock,               UnsharedFileControl,
    UnsharedSectorSize, CatalogueDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// Opens the catalogue file `name` as above; SQLITE_CANTOPEN when it cannot be opened or is no
// regular file.
int OpenCatalogueFile(const char* name, sqlite3_file* file, int* outFlags) {
  file->pMethods = nullptr;
  if (name == nullptr) return SQLITE_CANTOPEN;
  const int descriptor = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return SQLITE_CANTOPEN;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return SQLITE_CANTOPEN;
  }
  reinterpret_cast<CatalogueFile*>(file)->descriptor = descriptor;
  file->pMethods = &kCatalogueFileMethods;
  if (outFlags) *outFlags = SQLITE_OPEN_READONLY;
  return SQLITE_OK;
}

bool IsCatalogueFileOpen(int flags) { return (flags & SQLITE_OPEN_MAIN_DB) != 0 && (flags & SQLITE_OPEN_READONLY) != 0; }

#else

bool IsCatalogueFileOpen(int) { return false; }
int OpenCatalogueFile(const char*, sqlite3_file* file, int*) {
  file->pMethods = nullptr;
  return SQLITE_CANTOPEN;
}

#endif

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  if (IsCatalogueFileOpen(flags)) return OpenCatalogueFile(name, file, outFlags);
  if ((flags & kTemporaryFileFlags) == 0) {
    if (IsNoRegularFile(name)) {
      file->pMethods = nullptr;
      return SQLITE_CANTOPEN;
    }
    return Base(vfs)->xOpen(Base(vfs), name, file, flags, outFlags);
  }
  return OpenTemporaryFile(file, flags, outFlags);
}
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) { return Base(vfs)->xDelete(Base(vfs), name, syncDir); }
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return Base(vfs)->xAccess(Base(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return Base(vfs)->xFullPathname(Base(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return Base(vfs)->xDlOpen(Base(vfs), name); }
void DlError(sqlite3_vfs* vfs, int size, char* out) { Base(vfs)->xDlError(Base(vfs), size, out); }
void (*DlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
  return Base(vfs)->xDlSym(Base(vfs), library, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* library) { Base(vfs)->xDlClose(Base(vfs), library); }
int Randomness(sqlite3_vfs* vfs, int size, char* out) { return Base(vfs)->xRandomness(Base(vfs), size, out); }
int Sleep(sqlite3_vfs* vfs, int microseconds) { return Base(vfs)->xSleep(Base(vfs), microseconds); }
int CurrentTime(sqlite3_vfs* vfs, double* out) { return Base(vfs)->xCurrentTime(Base(vfs), out); }
int GetLastError(sqlite3_vfs* vfs, int size, char* out) { return Base(vfs)->xGetLastError(Base(vfs), size, out); }
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) { return Base(vfs)->xCurrentTimeInt64(Base(vfs), out); }

// The registered layer. Unregistered when the library is unloaded, so SQLite never keeps a pointer
// into an unloaded module.
struct CatalogueVfs {
  std::once_flag once;
  sqlite3_vfs vfs{};
  bool registered = false;
  ~CatalogueVfs() {
    if (registered) sqlite3_vfs_unregister(&vfs);
  }
};
CatalogueVfs g_catalogueVfs;

}  // namespace

uint64_t CatalogueWorkBudget(uint64_t databaseBytes) {
  return kCatalogueBaseWorkSteps + databaseBytes * kCatalogueWorkStepsPerByte;
}

const char* CatalogueVfsName() {
  CatalogueVfs& layer = g_catalogueVfs;
  std::call_once(layer.once, [&layer] {
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    sqlite3_vfs& vfs = layer.vfs;
    vfs.iVersion = 2;
    vfs.szOsFile = std::max(base->szOsFile, static_cast<int>(sizeof(TemporaryFile)));
#if defined(__unix__) || defined(__APPLE__)
    vfs.szOsFile = std::max(vfs.szOsFile, static_cast<int>(sizeof(CatalogueFile)));
#endif
    vfs.mxPathname = base->mxPathname;
    vfs.zName = kVfsName;
    vfs.pAppData = base;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = base->iVersion >= 2 && base->xCurrentTimeInt64 ? CurrentTimeInt64 : nullptr;
    layer.registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  });
  return kVfsName;
}

uint64_t SetCatalogueTemporaryDataLimit(uint64_t bytes) { return g_temporaryDataLimit.exchange(bytes); }

uint64_t CatalogueTemporaryDataHeld() { return g_temporaryDataHeld.load(); }

uint64_t CatalogueTemporaryFileCount() { return g_temporaryFileCount.load(); }

void InstallCatalogueWorkMeter(sqlite3* handle, CatalogueWorkMeter* state) {
  sqlite3_progress_handler(handle, kStepsPerCallback, CountSteps, state);
}

}  // namespace vellum_core
