// The work meter (SQLite's progress handler, counted in blocks of steps) and the file-system layer
// that caps temporary files: a thin wrapper over the default layer that passes every call through
// and wraps only the temporary files it opens, refusing writes and growth past the limit. The
// read-only catalogue file itself it opens and reads on its own descriptor.
#include "catalogue/catalogue_work_limits.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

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

std::atomic<uint64_t> g_tempFileLimit{kCatalogueTempFileLimit};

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

// A temporary file: our header, then the default layer's own file object.
struct CappedFile {
  sqlite3_file header;
  sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<CappedFile*>(file)->Real(); }

bool BeyondLimit(sqlite3_int64 end) { return end < 0 || static_cast<uint64_t>(end) > g_tempFileLimit.load(); }

int CappedClose(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int CappedRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
}
int CappedWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  if (BeyondLimit(offset + amount)) return SQLITE_FULL;
  return Real(f)->pMethods->xWrite(Real(f), buffer, amount, offset);
}
int CappedTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (BeyondLimit(size)) return SQLITE_FULL;
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int CappedSync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int CappedFileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int CappedLock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int CappedUnlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CappedCheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int CappedFileControl(sqlite3_file* f, int op, void* argument) {
  // The size hint pre-extends the file without a write.
  if (op == SQLITE_FCNTL_SIZE_HINT && BeyondLimit(*static_cast<sqlite3_int64*>(argument))) return SQLITE_FULL;
  return Real(f)->pMethods->xFileControl(Real(f), op, argument);
}
int CappedSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int CappedDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

// Version 1: temporary files need neither shared memory nor memory mapping.
const sqlite3_io_methods kCappedMethods = {
    1,         CappedClose,     CappedRead,       CappedWrite,
    CappedTruncate, CappedSync, CappedFileSize,   CappedLock,
    CappedUnlock,   CappedCheckReservedLock,      CappedFileControl,
    CappedSectorSize, CappedDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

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
int CatalogueLock(sqlite3_file*, int) { return SQLITE_OK; }
int CatalogueUnlock(sqlite3_file*, int) { return SQLITE_OK; }
int CatalogueCheckReservedLock(sqlite3_file*, int* out) {
  *out = 0;
  return SQLITE_OK;
}
int CatalogueFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int CatalogueSectorSize(sqlite3_file*) { return 4096; }
int CatalogueDeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_IMMUTABLE; }

const sqlite3_io_methods kCatalogueFileMethods = {
    1,                 CatalogueClose,     CatalogueRead,       CatalogueWrite,
    CatalogueTruncate, CatalogueSync,      CatalogueFileSize,   CatalogueLock,
    CatalogueUnlock,   CatalogueCheckReservedLock,              CatalogueFileControl,
    CatalogueSectorSize, CatalogueDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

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
  auto* capped = reinterpret_cast<CappedFile*>(file);
  capped->header.pMethods = nullptr;
  const int rc = Base(vfs)->xOpen(Base(vfs), name, capped->Real(), flags, outFlags);
  if (rc == SQLITE_OK) capped->header.pMethods = &kCappedMethods;
  return rc;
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
    vfs.szOsFile = static_cast<int>(sizeof(CappedFile)) + base->szOsFile;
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

uint64_t SetCatalogueTempFileLimit(uint64_t bytes) { return g_tempFileLimit.exchange(bytes); }

void InstallCatalogueWorkMeter(sqlite3* handle, CatalogueWorkMeter* state) {
  sqlite3_progress_handler(handle, kStepsPerCallback, CountSteps, state);
}

}  // namespace vellum_core
