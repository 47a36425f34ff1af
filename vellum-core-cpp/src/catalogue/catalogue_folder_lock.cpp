// The catalogue folder lock with open(O_DIRECTORY) and flock(2), polled with LOCK_NB so that every
// wait is bounded; a blocked flock could not be given up.
#include "catalogue/catalogue_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "catalogue/catalogue_log.h"

namespace vellum_core {
namespace {

std::atomic<int64_t> g_loadWaitMs{-1};
// The folder of the read lock this thread holds, if any (the outermost one).
thread_local const std::filesystem::path* t_readLockFolder = nullptr;

std::chrono::milliseconds LoadWait() {
  const int64_t ms = g_loadWaitMs.load();
  return ms < 0 ? kCatalogueLoadLockWait : std::chrono::milliseconds(ms);
}

}  // namespace

CatalogueFolderLock::CatalogueFolderLock(const std::filesystem::path& folder, Mode mode,
                                         std::chrono::milliseconds wait) {
  const std::string name = folder.empty() ? std::string(".") : folder.string();
  fd_ = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    failure_ = "the catalogue folder " + name + " cannot be locked: " + std::strerror(errno);
    return;
  }
  const int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd_, operation) == 0) {
      state_ = State::Held;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      failure_ = "the catalogue folder " + name + " cannot be locked: " + std::strerror(errno);
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      state_ = State::TimedOut;
      failure_ = "the catalogue folder " + name + " stayed locked by another update for " +
                 std::to_string(wait.count()) + " ms";
      break;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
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
  lock_.emplace(folder_, CatalogueFolderLock::Mode::Shared, LoadWait());
  if (lock_->GetState() == CatalogueFolderLock::State::TimedOut)
    LogCatalogueLine("[Projector] " + lock_->Failure() + "; the catalogue is read without waiting longer");
}

CatalogueReadLock::~CatalogueReadLock() {
  if (t_readLockFolder == &folder_) t_readLockFolder = nullptr;
}

void SetCatalogueLoadLockWaitForTesting(std::chrono::milliseconds wait) { g_loadWaitMs.store(wait.count()); }

}  // namespace vellum_core
