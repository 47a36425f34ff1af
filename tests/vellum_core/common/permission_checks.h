// Lets tests of file permissions and owners run when the suite runs as root (as CI runs it): the
// checked steps run with the capabilities that let root pass over permission bits dropped, and
// fixtures are handed to another user by chown. Header only; Linux capabilities through the raw
// system calls, so no library is needed.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace permission_test {

// The capabilities that let a process pass over permission bits and ownership of files.
constexpr unsigned kFileOverrideCapabilities =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

// The user and group that fixtures of "another user" are given to: nobody's.
constexpr uid_t kAnotherUser = 65534;
constexpr gid_t kAnotherGroup = 65534;

// While alive, permission bits bind the calling thread as they bind an ordinary user: the thread's
// effective file-override capabilities are dropped (kept permitted) and raised again at the end.
// Capabilities belong to a thread, so other threads keep theirs; threads started inside the scope
// inherit the dropped set. Does nothing for a process that has none of them (an ordinary user).
class PermissionChecksBindThisThread {
 public:
  PermissionChecksBindThisThread() {
    if (::syscall(SYS_capget, &header_, data_) != 0) return;
    raised_ = data_[0].effective & kFileOverrideCapabilities;
    if (raised_ == 0) return;
    data_[0].effective &= ~raised_;
    if (::syscall(SYS_capset, &header_, data_) != 0) raised_ = 0;
  }
  ~PermissionChecksBindThisThread() {
    if (raised_ == 0) return;
    data_[0].effective |= raised_;
    ::syscall(SYS_capset, &header_, data_);
  }
  PermissionChecksBindThisThread(const PermissionChecksBindThisThread&) = delete;
  PermissionChecksBindThisThread& operator=(const PermissionChecksBindThisThread&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data_[2]{};
  unsigned raised_ = 0;
};

// While alive, the calling thread acts as another user: effective user `uid`, effective group `gid`
// and the supplementary groups `groups`, so its file accesses are checked as that user's and the
// files it makes are that user's, as in another user's process. The ids are root's again at the end.
// Only root can (Active() is false otherwise). The ids belong to the thread (raw system calls; the C
// library's wrappers would change every thread's), so threads started inside the scope act as that
// user too.
class ActAsUserOnThisThread {
 public:
  ActAsUserOnThisThread(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {}) {
    if (::geteuid() != 0) return;
    const int count = ::getgroups(0, nullptr);
    if (count < 0) return;
    oldGroups_.resize(static_cast<size_t>(count));
    if (::getgroups(count, oldGroups_.data()) != count) return;
    oldGid_ = ::getegid();
    if (::syscall(SYS_setgroups, groups.size(), groups.data()) != 0) return;
    if (::syscall(SYS_setresgid, -1, gid, -1) == 0 && ::syscall(SYS_setresuid, -1, uid, -1) == 0) {
      active_ = true;
      return;
    }
    Restore();
  }
  ~ActAsUserOnThisThread() {
    if (active_) Restore();
  }
  ActAsUserOnThisThread(const ActAsUserOnThisThread&) = delete;
  ActAsUserOnThisThread& operator=(const ActAsUserOnThisThread&) = delete;

  bool Active() const { return active_; }

 private:
  void Restore() {
    ::syscall(SYS_setresuid, -1, 0, -1);  // back to root: the permitted capabilities are effective again
    ::syscall(SYS_setresgid, -1, oldGid_, -1);
    ::syscall(SYS_setgroups, oldGroups_.size(), oldGroups_.data());
  }

  std::vector<gid_t> oldGroups_;
  gid_t oldGid_ = 0;
  bool active_ = false;
};

// Gives `path` (not following a link) to another user; false when this process cannot (only root can),
// in which case a test of another user's file has no fixture here.
inline bool GiveToAnotherUser(const std::filesystem::path& path) {
  return ::lchown(path.c_str(), kAnotherUser, kAnotherGroup) == 0;
}

}  // namespace permission_test
