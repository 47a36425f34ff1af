// Temporary file beside the target, created exclusively under an unpredictable fixed-length name (so
// it never follows an existing file or link and always fits the folder's name limit), flushed to
// disk, then renamed over the target: an atomic replacement on one file system.
#include "common/atomic_file_write.h"

#include <cstdio>
#include <random>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vellum_core {
namespace {

bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

std::FILE* CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 8; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, ".vellum-%016llx.tmp", static_cast<unsigned long long>(random()));
    temporary = target.parent_path() / name;
    // "x": fail rather than reuse a file (or follow a link) that already has this name.
#ifdef _WIN32
    std::FILE* file = _wfopen(temporary.c_str(), L"wbx");
#else
    std::FILE* file = std::fopen(temporary.c_str(), "wbx");
#endif
    if (file) return file;
  }
  return nullptr;
}

// Pushes the file's data to the disk before the rename makes it the target.
bool SyncFile(const std::filesystem::path& path) {
#if defined(__unix__) || defined(__APPLE__)
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  if (descriptor < 0) return false;
  const bool synced = ::fsync(descriptor) == 0;
  return ::close(descriptor) == 0 && synced;
#else
  (void)path;
  return true;
#endif
}

bool RenameOver(const std::filesystem::path& temporary, const std::filesystem::path& target, std::string* error) {
  std::error_code code;
  std::filesystem::rename(temporary, target, code);
  if (!code) return true;
  std::filesystem::remove(temporary, code);
  return Fail(error, "the file could not be replaced");
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  std::filesystem::path temporary;
  std::FILE* file = CreateTemporaryBeside(path, temporary);
  if (!file) return Fail(error, "no temporary file could be created beside the file");

  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = std::fflush(file) == 0 && written;
#if defined(__unix__) || defined(__APPLE__)
  written = written && ::fsync(::fileno(file)) == 0;
#endif
  written = std::fclose(file) == 0 && written;
  if (!written) {
    std::error_code code;
    std::filesystem::remove(temporary, code);
    return Fail(error, "the file could not be written");
  }
  return RenameOver(temporary, path, error);
}

bool WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<bool(const std::filesystem::path& temporary)>& writeTemporary,
                         std::string* error) {
  std::filesystem::path temporary;
  std::FILE* file = CreateTemporaryBeside(path, temporary);
  if (!file) return Fail(error, "no temporary file could be created beside the file");
  std::fclose(file);

  if (!writeTemporary || !writeTemporary(temporary) || !SyncFile(temporary)) {
    std::error_code code;
    std::filesystem::remove(temporary, code);
    return Fail(error, "the file could not be written");
  }
  return RenameOver(temporary, path, error);
}

}  // namespace vellum_core
