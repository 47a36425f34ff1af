// The catalogue folder lock with open(O_DIRECTORY) and flock(2), polled with LOCK_NB so that every
// wait is bounded; a blocked flock could not be given up. The read lock's memory of waits that ran
// out is one process-wide map behind a mutex, keyed by folder.
#include "catalogue/catalogue_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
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
    case CatalogueFolderLock::State::Missing:
    case CatalogueFolderLock::State::Unsupported:
      if (found != g_memory.end()) g_memory.erase(found);
      return {};
  }
  return {};
}

}  // namespace

CatalogueFolderLock::CatalogueFolderLock(const std::filesystem::path& folder, Mode mode,
                                         std::chrono::milliseconds wait) {
  const std::string name = FolderName(folder);
  fd_ = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    state_ = error == ENOENT ? State::Missing : State::Unavailable;
    failure_ = "the catalogue folder " + name + " cannot be locked: " + std::strerror(error);
    return;
  }
  const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  const auto deadline = Clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd_, operation) == 0) {
      state_ = State::Held;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      const int error = errno;
      state_ = State::Unsupported;
      failure_ = "the catalogue folder " + name + " cannot be locked: " + std::strerror(error);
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
