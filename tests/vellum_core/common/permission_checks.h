// Lets tests of file permissions and owners run when the suite runs as root (as CI runs it): the
// checked steps run with the capabilities that let root pass over permission bits dropped, and
// fixtures are handed to another user by chown. Header only; Linux capabilities through the raw
// system calls, so no library is needed.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>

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

// Gives `path` (not following a link) to another user; false when this process cannot (only root can),
// in which case a test of another user's file has no fixture here.
inline bool GiveToAnotherUser(const std::filesystem::path& path) {
  return ::lchown(path.c_str(), kAnotherUser, kAnotherGroup) == 0;
}

}  // namespace permission_test
