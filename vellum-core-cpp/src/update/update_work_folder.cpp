// Owner-only work folders and link-safe file creation with POSIX calls (mkdtemp, open with
// O_NOFOLLOW), so another user of a shared temporary folder cannot redirect or read what is written.
#include "update/update_work_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vellum_core {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// The kinds of work folder this client makes, "<kind>-XXXXXX" each: every run removes the dead
// folders of all of them, so a killed run's download goes with the next run of any kind.
constexpr const char* kWorkFolderKinds[] = {"vellum-core-check", "vellum-core-full-update", "vellum-core-delta-update"};
// The six characters mkdtemp puts after "<kind>-".
constexpr size_t kRandomPartLength = 6;

std::atomic<WorkFolderLockCall> g_lockCall{nullptr};

// Opens `name` in the folder `base` (or the path `name` when `base` is AT_FDCWD) as a folder of this
// user, never through a link, and takes its lock without waiting. The descriptor, or -1 when it is
// not such a folder or its lock cannot be had; `lockError` (may be null) is then the lock call's
// errno when that call failed (EWOULDBLOCK: another holds it), else 0.
int OpenAndLockFolder(int base, const char* name, int* lockError = nullptr) {
  if (lockError) *lockError = 0;
  const int fd = ::openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  const WorkFolderLockCall call = g_lockCall.load();
  if ((call ? call(fd, LOCK_EX | LOCK_NB) : ::flock(fd, LOCK_EX | LOCK_NB)) != 0) {
    if (lockError) *lockError = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether `entry` is "<kind>-XXXXXX" for `name` or one of the client's kinds.
bool IsWorkFolderName(const char* entry, const std::string& name) {
  const size_t length = std::strlen(entry);
  const auto matches = [&](const char* kind) {
    const size_t kindLength = std::strlen(kind);
    return length == kindLength + 1 + kRandomPartLength && std::strncmp(entry, kind, kindLength) == 0 &&
           entry[kindLength] == '-';
  };
  if (matches(name.c_str())) return true;
  for (const char* kind : kWorkFolderKinds)
    if (matches(kind)) return true;
  return false;
}

// The temporary folder as the system's own tools find it: TMPDIR when it is set and not empty, else
// /tmp. Empty with the reason in `error` when that is no folder.
std::filesystem::path TemporaryFolder(std::string& error) {
  const char* variable = std::getenv("TMPDIR");
  const std::filesystem::path base = variable != nullptr && variable[0] != '\0' ? variable : "/tmp";
  struct stat st {};
  if (::stat(base.c_str(), &st) != 0) {
    error = base.string() + ": " + std::strerror(errno);
    return {};
  }
  if (!S_ISDIR(st.st_mode)) {
    error = base.string() + ": not a folder";
    return {};
  }
  return base;
}

// Removes the work folders of every kind (and of `name`) in `base` whose lock nobody holds: their
// runs died. Every entry is looked at, however many there are, but only names of the exact form are
// opened, so a large temporary folder costs one read of its entries.
void RemoveDeadWorkFoldersIn(const std::filesystem::path& base, const std::string& name) {
  DIR* folder = ::opendir(base.c_str());
  if (folder == nullptr) return;
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
    if (IsWorkFolderName(entry->d_name, name)) candidates.emplace_back(entry->d_name);
  }
  const int baseFd = ::dirfd(folder);
  for (const std::string& candidate : candidates) {
    const int fd = OpenAndLockFolder(baseFd, candidate.c_str());
    if (fd < 0) continue;
    std::error_code removeError;
    std::filesystem::remove_all(base / candidate, removeError);
    ::close(fd);
  }
  ::closedir(folder);
}

}  // namespace

WorkFolder::~WorkFolder() {
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  if (fd_ >= 0) ::close(fd_);
}

bool PrepareWorkFolder(const std::string& name, WorkFolder& folder, std::string* error) {
  std::string reason;
  const std::filesystem::path base = TemporaryFolder(reason);
  if (base.empty()) {
    SetError(error, "cannot find the temporary folder: " + reason);
    return false;
  }
  RemoveDeadWorkFoldersIn(base, name);
  // A cleaner of another run may take a new folder between mkdtemp and its lock: then it is made anew.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string path = (base / (name + "-XXXXXX")).string();
    if (::mkdtemp(path.data()) == nullptr) {
      SetError(error, "cannot create work folder " + (base / name).string() + "-XXXXXX: " + std::strerror(errno));
      return false;
    }
    int lockError = 0;
    const int fd = OpenAndLockFolder(AT_FDCWD, path.c_str(), &lockError);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      folder.path_ = path;
      folder.fd_ = fd;
      return true;
    }
    if (fd >= 0) ::close(fd);
    // Refused, not held by a cleaner: another attempt would be refused alike, and the folder just
    // made goes again so that a failed run leaves none behind.
    if (lockError != 0 && lockError != EWOULDBLOCK) {
      ::rmdir(path.c_str());
      SetError(error, "cannot create work folder " + (base / name).string() + "-XXXXXX: cannot lock it: " +
                          std::strerror(lockError));
      return false;
    }
  }
  SetError(error, "cannot create work folder " + (base / name).string() + "-XXXXXX: it was taken away repeatedly");
  return false;
}

void RemoveDeadWorkFolders() {
  try {
    std::string reason;
    const std::filesystem::path base = TemporaryFolder(reason);
    if (!base.empty()) RemoveDeadWorkFoldersIn(base, kWorkFolderKinds[0]);
  } catch (...) {
    // Out of memory for a name: the next run removes them.
  }
}

void SetWorkFolderLockCallForTesting(WorkFolderLockCall call) { g_lockCall.store(call); }

int OpenFileForWriting(const std::filesystem::path& path, mode_t mode, std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    SetError(error, std::strerror(errno));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    SetError(error, "not a regular file of this user");
    return -1;
  }
  if (::ftruncate(fd, 0) != 0) {
    SetError(error, std::strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace vellum_core
