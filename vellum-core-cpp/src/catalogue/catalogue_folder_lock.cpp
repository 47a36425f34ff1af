// The catalogue folder lock with open(2) of the folder's lock file and fcntl(2) F_OFD_SETLK, polled
// so that every wait is bounded and can be stopped; a blocked F_OFD_SETLKW could not be given up.
// The lock file's identity is compared by fstat(2) of the held descriptor and lstat(2) of the path.
// The read lock's memory of waits that ran out is one process-wide map behind a mutex, keyed by
// folder.
#include "catalogue/catalogue_folder_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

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

std::atomic<CatalogueLockCall> g_lockCall{nullptr};

int LockCall(int fd, struct flock* range) {
  const CatalogueLockCall call = g_lockCall.load();
  return call ? call(fd, F_OFD_SETLK, range) : ::fcntl(fd, F_OFD_SETLK, range);
}

std::string LockFilePath(const std::filesystem::path& folder) {
  return (folder.empty() ? std::filesystem::path(kCatalogueLockFileName) : folder / kCatalogueLockFileName).string();
}

std::string CannotLockText(const std::string& name) { return "the catalogue folder " + name + " cannot be locked: "; }

std::string NotARegularFileText() { return std::string(kCatalogueLockFileName) + " is not a regular file"; }

// Whether this process may make and remove files in `folder` (its effective ids, as the calls the
// install makes are checked).
bool FolderWritable(const std::string& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The user name of `uid`, else "uid <number>".
std::string UserName(uid_t uid) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return "uid " + std::to_string(uid);
}

// Why the lock file `lockFile` in the folder `name` could not be opened (`error`), for the lock's
// text. Anything but a regular file there (a link, a folder, a FIFO or a device this process cannot
// open) is said as such. An exclusive lock's open that a file of another user (made before lock
// files were shared) refuses in a folder this process can write names the file's owner, who can put
// it right.
std::string LockFileReason(const std::string& name, const std::string& lockFile, int error, bool forWriting) {
  struct stat st {};
  if (::lstat(lockFile.c_str(), &st) != 0) return std::strerror(error);
  if (!S_ISREG(st.st_mode)) return NotARegularFileText();
  if (forWriting && error == EACCES && FolderWritable(name))
    return std::string(kCatalogueLockFileName) + " belongs to " + UserName(st.st_uid) +
           " and cannot be written by this user";
  return std::strerror(error);
}

// Gives a lock file this process just made to everyone who may write its folder `name`: the
// folder's owner and group (only root may give the owner; another process gives the group when it
// is one of its own), then mode 0644 with the folder's write bits, whatever the umask.
void ShareWithFolderWriters(int fd, const std::string& name) {
  struct stat folder {};
  if (::stat(name.c_str(), &folder) != 0) {
    ::fchmod(fd, 0644);
    return;
  }
  if (::fchown(fd, folder.st_uid, folder.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid) != 0) {
    // Neither: the file keeps this process's group, whose users share it.
  }
  ::fchmod(fd, 0644 | (folder.st_mode & 0022));
}

// Opens the lock file `path` of the folder `name` for `mode`: read-write, making it when it is
// missing (ShareWithFolderWriters), or for a shared lock read-only when it cannot be written or
// made. -1 with the errno that says why (for a missing file that cannot be made, the making's).
int OpenLockFile(const std::string& name, const std::string& path, CatalogueFolderLock::Mode mode, int& error) {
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
      ShareWithFolderWriters(fd, name);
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

// Whether the lock call's `error` says the file system keeps no such locks (rather than another
// holder, or a failure that must refuse the lock).
bool LocksUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL || error == ENOSYS;
}

}  // namespace

CatalogueFolderLock::CatalogueFolderLock(const std::filesystem::path& folder, Mode mode,
                                         std::chrono::milliseconds wait, const StopRequest& stop)
    : path_(LockFilePath(folder)) {
  const std::string name = FolderName(folder);
  const auto deadline = Clock::now() + wait;
  for (int reopened = 0;; ++reopened) {
    OpenAndLock(name, mode, deadline, wait, stop);
    std::string why;
    if (state_ != State::Held || StillTheLockFile(&why)) return;
    // The file was removed or replaced between its open and its lock: the lock that excludes others
    // is the one on the file now at the path.
    ::close(fd_);
    fd_ = -1;
    if (reopened == kMaxLockFileReopens) {
      state_ = State::Unavailable;
      failure_ = CannotLockText(name) + why;
      return;
    }
  }
}

void CatalogueFolderLock::OpenAndLock(const std::string& name, Mode mode, Clock::time_point deadline,
                                      std::chrono::milliseconds wait, const StopRequest& stop) {
  const std::string cannot = CannotLockText(name);
  int openError = 0;
  fd_ = OpenLockFile(name, path_, mode, openError);
  if (fd_ < 0) {
    state_ = openError == ENOENT ? State::Missing : State::Unavailable;
    failure_ = cannot + LockFileReason(name, path_, openError, mode == Mode::Exclusive);
    return;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    state_ = State::Unavailable;
    failure_ = cannot + NotARegularFileText();
    ::close(fd_);
    fd_ = -1;
    return;
  }
  struct flock range {};
  range.l_type = mode == Mode::Shared ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;  // from the first byte to any end: the whole file
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    range.l_pid = 0;  // open-file-description locks require it
    if (LockCall(fd_, &range) == 0) {
      state_ = State::Held;
      failure_.clear();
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

bool CatalogueFolderLock::StillTheLockFile(std::string* why) const {
  if (fd_ < 0) return true;
  struct stat held {};
  struct stat now {};
  if (::fstat(fd_, &held) == 0 && held.st_nlink > 0 && ::lstat(path_.c_str(), &now) == 0 &&
      now.st_dev == held.st_dev && now.st_ino == held.st_ino)
    return true;
  if (why) *why = "the lock file " + path_ + " was removed or replaced while it was held";
  return false;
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

void SetCatalogueLockCallForTesting(CatalogueLockCall call) { g_lockCall.store(call); }

std::string CatalogueInstallLockRefusal(const std::filesystem::path& folder) {
  const std::string name = FolderName(folder);
  const std::string lockFile = LockFilePath(folder);
  const std::string cannot = CannotLockText(name);
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    const int error = errno;
    return error == ENOENT ? std::string() : cannot + std::strerror(error);
  }
  if (!S_ISDIR(st.st_mode)) return cannot + std::strerror(ENOTDIR);
  if (::lstat(lockFile.c_str(), &st) == 0) {
    // What the lock's read-write open would meet, asked without opening (a FIFO's open has effects).
    if (!S_ISREG(st.st_mode)) return cannot + NotARegularFileText();
    if (::faccessat(AT_FDCWD, lockFile.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
      const int error = errno;
      return cannot + LockFileReason(name, lockFile, error, true);
    }
  } else if (const int error = errno; error != ENOENT) {
    return cannot + std::strerror(error);
  } else if (!FolderWritable(name)) {
    const int error = errno;
    return cannot + std::strerror(error);  // the lock file cannot be made
  }
  if (!FolderWritable(name)) {
    const int error = errno;
    return "the catalogue folder " + name + " cannot be written: " + std::strerror(error);
  }
  return {};
}

}  // namespace vellum_core
