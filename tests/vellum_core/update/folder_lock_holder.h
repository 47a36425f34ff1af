// Another process that holds the lock of a catalogue folder, as another instance's load (shared) or
// install (exclusive) holds it: an open-file-description record lock on the folder's lock file, taken
// as the module takes it (the file opened read-write, made 0644 when missing). It is then stopped with
// SIGSTOP (a holder that never lets go) unless the test keeps it running to kill it later. Shared by
// the catalogue, update and runner tests of the waits beside such a holder. The child makes only
// system calls between fork and its end, so it is safe to fork from a process with threads.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace folder_lock_test {

class StoppedFolderLockHolder {
 public:
  // Returns once the child holds the lock on `folder` (waiting for it as long as another has it) and
  // is stopped (or, with `stop` false, still runs), or once it failed to take it (Holding() is then
  // false).
  StoppedFolderLockHolder(const std::filesystem::path& folder, bool exclusive, bool stop = true) {
    const std::string lockFile = (folder / "projectors.lock").string();  // no allocation after the fork
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      int fd = ::open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) {
        fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 && ::fchmod(fd, 0644) != 0) ::_exit(1);
      }
      struct flock range {};
      range.l_type = exclusive ? F_WRLCK : F_RDLCK;
      range.l_whence = SEEK_SET;
      if (fd < 0 || ::fcntl(fd, F_OFD_SETLKW, &range) != 0) ::_exit(1);
      if (::write(ready[1], "h", 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    ssize_t got;
    do got = ::read(ready[0], &held, 1);
    while (got < 0 && errno == EINTR);
    ::close(ready[0]);
    if (pid_ < 0 || got != 1) return;
    if (!stop) {
      holding_ = true;
      return;
    }
    int status = 0;
    ::kill(pid_, SIGSTOP);
    while (::waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    holding_ = WIFSTOPPED(status);
  }
  ~StoppedFolderLockHolder() { Kill(); }
  StoppedFolderLockHolder(const StoppedFolderLockHolder&) = delete;
  StoppedFolderLockHolder& operator=(const StoppedFolderLockHolder&) = delete;

  bool Holding() const { return holding_; }

  // Whether the child still holds the lock: it took it and has not ended since (a holder killed from
  // outside, by the out-of-memory killer say, would make a test's install go on for another reason).
  bool StillHolding() const {
    if (!holding_) return false;
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }

  // Kills the child and reaps it: the kernel drops its lock.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    holding_ = false;
  }

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

// A catalogue folder in which an ordinary user's process can have no lock of the kind a case needs:
// the lock file there or not (made by another host), and the modes of the folder and the file.
struct UnlockableFolder {
  const char* name;
  bool lockFile;      // the lock file is there, else missing
  mode_t folderMode;  // the catalogue folder's mode
  mode_t lockMode;    // the lock file's, when there
};

// Puts `folder` in the state `c` describes: makes its lock file when `c` has one and gives it its
// mode, then gives the folder its mode. False when a step failed. The test gives the folder 0755
// again when it is done.
inline bool MakeUnlockable(const std::filesystem::path& folder, const UnlockableFolder& c) {
  if (c.lockFile) {
    const std::string lockFile = (folder / "projectors.lock").string();
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    if (::chmod(lockFile.c_str(), c.lockMode) != 0) return false;
  }
  return ::chmod(folder.c_str(), c.folderMode) == 0;
}

}  // namespace folder_lock_test
