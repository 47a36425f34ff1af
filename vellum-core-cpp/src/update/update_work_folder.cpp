// Owner-only work folders and link-safe file creation with POSIX calls (lstat, mkdir, open with
// O_NOFOLLOW), so another user of a shared temporary folder cannot redirect or read what is written.
#include "update/update_work_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vellum_core {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

bool PrepareWorkFolder(const std::string& name, std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) {
    SetError(error, "cannot find the temporary folder: " + ec.message());
    return false;
  }
  const std::filesystem::path path = base / name;
  if (::mkdir(path.c_str(), 0700) == 0) {
    folder = path;
    return true;
  }
  if (errno != EEXIST) {
    SetError(error, "cannot create work folder " + path.string() + ": " + std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    SetError(error, "cannot inspect work folder " + path.string() + ": " + std::strerror(errno));
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    SetError(error, "work folder " + path.string() + " is a symbolic link; it is not used");
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetError(error, "work folder " + path.string() + " is not a folder; it is not used");
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    SetError(error, "work folder " + path.string() + " belongs to another user; it is not used");
    return false;
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    // Others could have placed files in it; nothing in it can be trusted.
    SetError(error, "work folder " + path.string() + " is writable by other users; it is not used");
    return false;
  }
  if ((st.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) {
    SetError(error, "cannot restrict work folder " + path.string() + ": " + std::strerror(errno));
    return false;
  }
  folder = path;
  return true;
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
