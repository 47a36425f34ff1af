// The lock on the installed catalogue's folder that processes share, on one machine or on several
// that share the folder: an install holds it exclusively from the check of its staged copy through
// the promotion of the catalogue and then of its manifest; a load holds it shared while it reads the
// catalogue's bytes, so it reads the old pair or the new one, never a mix and never the moment
// between the two renames of a swap.
#pragma once

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vellum_core {

// How long a load waits for an install of another process before it reads anyway: an install holds
// the lock for a hash and a read of one catalogue (well under a second for catalogues of today), so
// only a holder that was stopped and never resumed keeps a load waiting this long. A process waits
// this long once per holder (CatalogueReadLock).
constexpr std::chrono::milliseconds kCatalogueLoadLockWait{5000};
// How long an install waits for loads and other installs before it gives up and keeps what is
// installed: loads and installs end in seconds, so this is reached only beside a stopped holder. An
// install never goes on without the lock where the lock exists: after this wait, or when the lock
// file cannot be opened for writing or made, it fails with the lock's text and installs nothing,
// since another instance may be installing or reading there unseen. Only a folder whose file system
// has no such locks is installed into without one, as before there was a lock. An update run's stop
// request ends an install's wait (CatalogueFolderLock's StopRequest), so a quit never waits this long.
// An update run's earlier waits for the lock (its readings of the installed pair) count against this
// one (LockForInstall), so a run waits at most this long for the lock in all.
constexpr std::chrono::milliseconds kCatalogueInstallLockWait{30000};

// The lock file in the catalogue folder that every lock of that folder is taken on. It stays empty
// and is never removed (the repair leaves it), so every process locks the same file. A holder that
// dies loses its lock with its descriptor, so the file never needs removing by hand; a file removed
// or replaced while a lock is held is seen by its holder (StillTheLockFile), which then stops.
constexpr const char* kCatalogueLockFileName = "projectors.lock";

// How many times a lock is taken again when the lock file was removed or replaced between its open
// and its lock: each round takes the file then at the path, so only a file replaced that often
// within one wait ends it (as Unavailable).
constexpr int kMaxLockFileReopens = 8;

// An fcntl(2) record lock on the folder's lock file: an open-file-description lock (F_OFD_SETLK), so
// a network file system's client passes it to the server (NFS, SMB) and processes on other machines
// that share the folder exclude each other too. The lock file is opened read-write, created (empty)
// by the first process that can write the folder so that every user who may write the folder can
// open it for writing: it gets the folder's group (and, made by root, the folder's owner) and mode
// 0644 with the folder's write bits added (0664 in a group-writable folder), whatever the umask. A
// process that cannot create or write it takes a shared lock on a read-only open, and cannot take an
// exclusive one. A link, a FIFO, a folder or a device in its place is never locked through
// (Unavailable), and a lock taken on a file that was replaced before the lock was had is taken again
// on the file now at the path. The kernel drops the lock when the holder closes the descriptor or
// dies, so a killed holder never blocks the next one. The lock belongs to the open file description:
// two locks in one process conflict like two processes' locks, so a thread must not wait for a lock
// while it holds the other kind on the same folder. A holder may be a load or an install, on this
// machine or another: the texts say "another process".
class CatalogueFolderLock {
 public:
  enum class Mode { Shared, Exclusive };
  enum class State {
    Held,         // the lock is held until the object goes
    TimedOut,     // another holder kept it for the whole wait
    Stopped,      // the wait ended at a stop request
    Missing,      // the folder does not exist: there is nothing in it to guard
    Unavailable,  // the lock file cannot be opened or made (no permission, say) or is not a regular file
    Unsupported,  // its file system has no such locks
  };
  // Asked between the tries of a wait; true ends the wait (State::Stopped). May be empty.
  using StopRequest = std::function<bool()>;

  // Waits up to `wait` for the lock on `folder`, polling (every 20 ms at most, so a stop request ends
  // the wait within about that); a zero wait tries once. Unless held, `failure` then names the folder
  // and the reason. Any thread may call it.
  CatalogueFolderLock(const std::filesystem::path& folder, Mode mode, std::chrono::milliseconds wait,
                      const StopRequest& stop = {});
  ~CatalogueFolderLock();
  CatalogueFolderLock(const CatalogueFolderLock&) = delete;
  CatalogueFolderLock& operator=(const CatalogueFolderLock&) = delete;

  State GetState() const { return state_; }
  bool Held() const { return state_ == State::Held; }
  // Empty when held; else one phrase naming the folder and why: "the catalogue folder <folder>
  // stayed locked by another process for <wait> ms", "the wait for the catalogue folder <folder> was
  // cancelled" or "the catalogue folder <folder> cannot be locked: <reason>" (the system's reason,
  // "projectors.lock is not a regular file", or for an exclusive lock in a folder this process can
  // write "projectors.lock belongs to <owner> and cannot be written by this user").
  const std::string& Failure() const { return failure_; }

  // Whether the file this lock holds is still the lock file at its path: still linked, and the same
  // device and inode as the path names now. False, with "the lock file <path> was removed or
  // replaced while it was held" in `why` (may be null), when someone removed or replaced it: another
  // process may then hold a lock on the new file, so a holder asks this right before each rename or
  // removal it makes under the lock and stops when it is false. True when no file is held (a file
  // system without such locks).
  bool StillTheLockFile(std::string* why) const;

 private:
  // One round of the constructor: opens the lock file and waits for its lock until `deadline`.
  void OpenAndLock(const std::string& name, Mode mode, std::chrono::steady_clock::time_point deadline,
                   std::chrono::milliseconds wait, const StopRequest& stop);

  std::string path_;  // the lock file's path
  int fd_ = -1;
  State state_ = State::Unavailable;
  std::string failure_;
};

// Holds the shared lock on the folder of `catalogue` for a load that reads it. Beside an exclusive
// holder it waits at most the load wait, then logs one line and lets the load read anyway (a stopped
// holder must not hang the host). The process remembers per folder that its wait ran out: later read
// locks on that folder, on any thread, try once without waiting and read anyway while the holder
// keeps it, without a new line; threads that wait at the same time share the one wait and its line.
// Once a read lock has the lock again the memory is dropped, so a later holder gets a bounded wait of
// its own. A folder that exists but cannot be opened for the lock is read without it and said once
// per process. A read lock that the same thread already holds (or waited for in vain) on that folder
// is not taken again, so a load nested in another waits once. Any thread may use it.
class CatalogueReadLock {
 public:
  explicit CatalogueReadLock(const std::filesystem::path& catalogue);
  ~CatalogueReadLock();
  CatalogueReadLock(const CatalogueReadLock&) = delete;
  CatalogueReadLock& operator=(const CatalogueReadLock&) = delete;

 private:
  std::filesystem::path folder_;
  std::optional<CatalogueFolderLock> lock_;
};

// What an install's exclusive lock on `folder` would refuse, found without waiting, without taking a
// lock and without making anything, so an update can say it before it downloads: the lock's own
// phrase ("the catalogue folder <folder> cannot be locked: <reason>", as Failure says it) when the
// lock file cannot be opened for writing, or is missing and cannot be made; else "the catalogue
// folder <folder> cannot be written: <reason>" when the folder cannot be written (a read-only mount,
// say). Empty when neither holds; a lock another process holds is not looked at. Any thread.
std::string CatalogueInstallLockRefusal(const std::filesystem::path& folder);

// The install's wait: kCatalogueInstallLockWait unless a test set another.
std::chrono::milliseconds CatalogueInstallLockWait();

// The waits of CatalogueReadLock and of an install, for tests; a negative value restores
// kCatalogueLoadLockWait or kCatalogueInstallLockWait.
void SetCatalogueLoadLockWaitForTesting(std::chrono::milliseconds wait);
void SetCatalogueInstallLockWaitForTesting(std::chrono::milliseconds wait);

// Test seam: the lock call, fcntl(fd, F_OFD_SETLK, range) on the lock file's descriptor. A test puts
// a call in its place that fails as a file system does (EIO, ENOLCK), which no file system on a build
// machine does on demand, or that changes the lock file between its open and its lock. Null (the
// default) restores fcntl. Set it only while no lock is being taken.
using CatalogueLockCall = int (*)(int fd, int command, struct flock* range);
void SetCatalogueLockCallForTesting(CatalogueLockCall call);

}  // namespace vellum_core
