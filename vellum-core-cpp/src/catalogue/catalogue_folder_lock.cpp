// The catalogue folder lock with open(2) of the folder's lock file and fcntl(2) F_OFD_SETLK, polled
// so that every wait is bounded and can be stopped; a blocked F_OFD_SETLKW could not be given up.
// The read lock's memory of waits that ran out is one process-wide map behind a mutex, keyed by
// folder.
#include "catalogue/catalogue_folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "catalogue/catalogue_log.h"

namespace vellum_core {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int64_t> g_loadWaitMs{-1};
std::atomic<int64_t> g_installWaitMs{-1};
// The folder of the read lock this thread holds, if any (the outermost one).
thread_local const std::filesystem::path* t_readLockFolder = nullptr;

std::chrono::milliseconds LoadWait() {
  const int64_t ms = g_loadWaitMs.load();
  return ms < 0 ? kCatalogueLoadLockWait : std::chrono::milliseconds(ms);
}

std::string FolderName(const std::filesystem::path& folder) {
  return folder.empty() ? std::string(".") : folder.string();
}

std::string StayedLockedText(const std::string& name, std::chrono::milliseconds wait) {
  return "the catalogue folder " + name + " stayed locked by another process for " + std::to_string(wait.count()) +
         " ms";
}

// What this process knows of a catalogue folder between its read locks. An entry lives while a wait
// for the folder's holder runs or has run out, or after the folder could not be opened; there is one
// per catalogue folder the process reads (the plugin root's, in the module).
struct FolderMemory {
  std::optional<Clock::time_point> waitEnds;  // the end of the wait for the current holder
  std::chrono::milliseconds wait{0};          // how long that wait is
  bool toldWait = false;                      // its line was logged
  bool toldUnavailable = false;               // the line that the folder cannot be opened was logged
};

constexpr const char* kReadAnyway = "; the catalogue is read without waiting longer";

std::mutex g_memoryMutex;
std::map<std::string, FolderMemory> g_memory;

// The end of this process's wait for the holder of `name`: a wait already running or run out, else
// a new one from now. A wait that ran out ends in the past, so the caller tries once.
Clock::time_point WaitEnds(const std::string& name) {
  std::lock_guard lock(g_memoryMutex);
  FolderMemory& memory = g_memory[name];
  if (!memory.waitEnds) {
    memory.wait = LoadWait();
    memory.waitEnds = Clock::now() + memory.wait;
  }
  return *memory.waitEnds;
}

// Updates the memory of `name` after a read lock ended in `lock`'s state; the line to log, if any.
std::string Remember(const std::string& name, const CatalogueFolderLock& lock) {
  std::lock_guard guard(g_memoryMutex);
  const auto found = g_memory.find(name);
  switch (lock.GetState()) {
    case CatalogueFolderLock::State::Held:
      // The lock was had again: a later holder gets a wait of its own.
      if (found != g_memory.end()) g_memory.erase(found);
      return {};
    case CatalogueFolderLock::State::TimedOut: {
      // Another thread that had the lock in the meantime dropped the memory: this wait is said anyway.
      if (found == g_memory.end()) return "[Projector] " + StayedLockedText(name, LoadWait()) + kReadAnyway;
      if (found->second.toldWait) return {};
      found->second.toldWait = true;
      return "[Projector] " + StayedLockedText(name, found->second.wait) + kReadAnyway;
    }
    case CatalogueFolderLock::State::Unavailable:
      if (found == g_memory.end()) return {};
      found->second.waitEnds.reset();
      found->second.toldWait = false;
      if (found->second.toldUnavailable) return {};
      found->second.toldUnavailable = true;
      return "[Projector] " + lock.Failure() + "; the catalogue is read without the lock";
    case CatalogueFolderLock::State::Stopped:  // a read lock has no stop request
    case CatalogueFolderLock::State::Missing:
    case CatalogueFolderLock::State::Unsupported:
      if (found != g_memory.end()) g_memory.erase(found);
      return {};
  }
  return {};
}

// Opens never follow a link, never wait on a FIFO and never make a terminal the process's own.
constexpr int kLockFileOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// Opens the lock file of `folder` for `mode`: read-write, making it when it is missing (empty,
// 0644 whatever the umask), or for a shared lock read-only when it cannot be written or made. -1
// with the errno that says why (for a missing file that cannot be made, the making's).
int OpenLockFile(const std::string& path, CatalogueFolderLock::Mode mode, int& error) {
  int fd = -1;
  // Another process may make the file between the two opens: a few rounds settle who did.
  for (int round = 0; round < 3; ++round) {
    fd = ::open(path.c_str(), O_RDWR | kLockFileOpenFlags);
    if (fd >= 0) return fd;
    error = errno;
    if (error == EINTR) continue;
    if (error != ENOENT) break;
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kLockFileOpenFlags, 0644);
    if (fd >= 0) {
      ::fchmod(fd, 0644);  // the umask took bits that other users' processes need to lock it
      return fd;
    }
    error = errno;
    if (error != EEXIST && error != EINTR) break;
  }
  if (mode == CatalogueFolderLock::Mode::Exclusive || error == ENOENT || error == ENOTDIR || error == ELOOP)
    return -1;  // an exclusive lock needs a writable open; no folder or no file has nothing to read
  do fd = ::open(path.c_str(), O_RDONLY | kLockFileOpenFlags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno != ENOENT) error = errno;
  return fd;
}

// Whether fcntl's `error` says the file system keeps no such locks (rather than another holder).
bool LocksUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == ENOSYS;
}

}  // namespace

CatalogueFolderLock::CatalogueFolderLock(const std::filesystem::path& folder, Mode mode,
                                         std::chrono::milliseconds wait, const StopRequest& stop) {
  const std::string name = FolderName(folder);
  const std::string cannot = "the catalogue folder " + name + " cannot be locked: ";
  int openError = 0;
  fd_ = OpenLockFile((folder.empty() ? std::filesystem::path(kCatalogueLockFileName)
                                     : folder / kCatalogueLockFileName).string(),
                     mode, openError);
  if (fd_ < 0) {
    state_ = openError == ENOENT ? State::Missing : State::Unavailable;
    const bool notAFile = openError == ELOOP || openError == EISDIR;  // a link or a folder in its place
    failure_ = cannot + (notAFile ? std::string(kCatalogueLockFileName) + " is not a regular file"
                                  : std::string(std::strerror(openError)));
    return;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    state_ = State::Unavailable;
    failure_ = cannot + kCatalogueLockFileName + " is not a regular file";
    ::close(fd_);
    fd_ = -1;
    return;
  }
  struct flock range {};
  range.l_type = mode == Mode::Shared ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;  // from the first byte to any end: the whole file
  const auto deadline = Clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    range.l_pid = 0;  // open-file-description locks require it
    if (::fcntl(fd_, F_OFD_SETLK, &range) == 0) {
      state_ = State::Held;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) {
      const int error = errno;
      state_ = LocksUnsupported(error) ? State::Unsupported : State::Unavailable;
      failure_ = cannot + std::strerror(error);
      break;
    }
    if (stop && stop()) {
      state_ = State::Stopped;
      failure_ = "the wait for the catalogue folder " + name + " was cancelled";
      break;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      state_ = State::TimedOut;
      failure_ = StayedLockedText(name, wait);
      break;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  ::close(fd_);
  fd_ = -1;
}

CatalogueFolderLock::~CatalogueFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor of the description drops the lock
}

CatalogueReadLock::CatalogueReadLock(const std::filesystem::path& catalogue) {
  const std::filesystem::path folder = catalogue.parent_path();
  if (t_readLockFolder && *t_readLockFolder == folder) return;
  folder_ = folder;
  t_readLockFolder = &folder_;
  const std::string name = FolderName(folder_);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(WaitEnds(name) - Clock::now());
  lock_.emplace(folder_, CatalogueFolderLock::Mode::Shared, std::max(left, std::chrono::milliseconds(0)));
  const std::string line = Remember(name, *lock_);
  if (!line.empty()) LogCatalogueLine(line);
}

CatalogueReadLock::~CatalogueReadLock() {
  if (t_readLockFolder == &folder_) t_readLockFolder = nullptr;
}

std::chrono::milliseconds CatalogueInstallLockWait() {
  const int64_t ms = g_installWaitMs.load();
  return ms < 0 ? kCatalogueInstallLockWait : std::chrono::milliseconds(ms);
}

void SetCatalogueLoadLockWaitForTesting(std::chrono::milliseconds wait) { g_loadWaitMs.store(wait.count()); }

void SetCatalogueInstallLockWaitForTesting(std::chrono::milliseconds wait) { g_installWaitMs.store(wait.count()); }

}  // namespace vellum_core
