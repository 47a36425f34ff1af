// Owner-only work folders and link-safe file creation with POSIX calls (mkdtemp, open with
// O_NOFOLLOW), so another user of a shared temporary folder cannot redirect or read what is written.
#include "update/update_work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vellum_core {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Leftover work folders looked at per run: a temporary folder shared with everything else can be
// large; past this the rest waits for later runs.
constexpr size_t kMaxWorkFolderScanEntries = 4096;
// The six characters mkdtemp puts after "<name>-".
constexpr size_t kRandomPartLength = 6;

// Opens `path` as a folder of this user (never through a link) and takes its lock without waiting.
// The descriptor, or -1 when it is not such a folder or its lock is held.
int OpenAndLockFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Removes the work folders "<name>-XXXXXX" in `base` whose lock nobody holds: their runs died.
void RemoveDeadWorkFolders(const std::filesystem::path& base, const std::string& name) {
  const std::string prefix = name + "-";
  std::error_code ec;
  std::filesystem::directory_iterator it(base, ec);
  size_t looked = 0;
  for (; !ec && it != std::filesystem::directory_iterator() && looked < kMaxWorkFolderScanEntries;
       it.increment(ec)) {
    ++looked;
    const std::string entry = it->path().filename().string();
    if (entry.size() != prefix.size() + kRandomPartLength || entry.compare(0, prefix.size(), prefix) != 0) continue;
    const int fd = OpenAndLockFolder(it->path().string());
    if (fd < 0) continue;
    std::error_code removeError;
    std::filesystem::remove_all(it->path(), removeError);
    ::close(fd);
  }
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
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) {
    SetError(error, "cannot find the temporary folder: " + ec.message());
    return false;
  }
  RemoveDeadWorkFolders(base, name);
  // A cleaner of another run may take a new folder between mkdtemp and its lock: then it is made anew.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string path = (base / (name + "-XXXXXX")).string();
    if (::mkdtemp(path.data()) == nullptr) {
      SetError(error, "cannot create work folder " + (base / name).string() + "-XXXXXX: " + std::strerror(errno));
      return false;
    }
    const int fd = OpenAndLockFolder(path);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      folder.path_ = path;
      folder.fd_ = fd;
      return true;
    }
    if (fd >= 0) ::close(fd);
  }
  SetError(error, "cannot create work folder " + (base / name).string() + "-XXXXXX: it was taken away repeatedly");
  return false;
}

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
