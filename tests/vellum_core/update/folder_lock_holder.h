// Another process that holds the lock of a catalogue folder, as another instance's load (shared) or
// install (exclusive) holds it, and is then stopped with SIGSTOP: a holder that never lets go. Shared
// by the catalogue, update and runner tests of the waits beside such a holder. The child makes only
// system calls between fork and its end, so it is safe to fork from a process with threads.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace folder_lock_test {

class StoppedFolderLockHolder {
 public:
  // Returns once the child holds the lock on `folder` (waiting for it as long as another has it) and
  // is stopped, or once it failed to take it (Holding() is then false).
  StoppedFolderLockHolder(const std::filesystem::path& folder, bool exclusive) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0 || ::flock(fd, exclusive ? LOCK_EX : LOCK_SH) != 0) ::_exit(1);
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

}  // namespace folder_lock_test
