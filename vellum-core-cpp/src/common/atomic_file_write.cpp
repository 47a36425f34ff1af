// Temporary file beside the target, created exclusively under an unpredictable fixed-length name (so
// it never follows an existing file or link and always fits the folder's name limit), flushed to
// disk, then renamed over the target: an atomic replacement on one file system.
#include "common/atomic_file_write.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "common/regular_file_read.h"
#include "common/writer_leftovers.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vellum_core {
namespace {

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// A phrase followed by the system's text for `code` (errno), as "...: No such file or directory";
// the phrase alone when the system gave no code.
std::string WithSystemReason(const char* phrase, int code) {
  if (code == 0) return phrase;
  return std::string(phrase) + ": " + std::generic_category().message(code);
}

// Null when no temporary file could be made, with the system's reason of the last attempt in
// `reason` (a folder that does not exist, a file where a folder should be, a loop of links ...).
std::FILE* CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary,
                                 std::string& reason) {
  // What a writer killed before its rename left in this folder goes first.
  RemoveWriterLeftovers(target.parent_path());
  static thread_local std::mt19937_64 random{std::random_device{}()};
  int code = 0;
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
    code = errno;
  }
  reason = WithSystemReason("no temporary file could be created beside the file", code);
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

// A chain of symbolic links to a saved file is one or two links long; a longer chain is a loop or a
// mistake, and following it further would never end.
constexpr int kMaxLinksFollowed = 40;

// The file a save of `path` replaces: a symbolic link is followed (link by link, a relative link taken
// from its own folder) to the file it names, so the save lands in that file and the link stays a link,
// as a plain write through the link would. A link to nothing yet names the file the save creates.
// What exists and is not a regular file (a folder, a FIFO, a device) is refused: the rename would
// put a plain file in its place.
bool ResolveSaveTarget(const std::filesystem::path& path, std::filesystem::path& target, std::string* error) {
  target = path;
  for (int followed = 0;; ++followed) {
    std::error_code code;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, code))) {
      const std::filesystem::file_status status = std::filesystem::status(target, code);
      if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return true;
      return Fail(error, NotARegularFileReason(status.type()));
    }
    if (followed == kMaxLinksFollowed) return Fail(error, "the file's symbolic links lead round in a loop");
    const std::filesystem::path next = std::filesystem::read_symlink(target, code);
    if (code) return Fail(error, "the file's symbolic link could not be read: " + code.message());
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
}

// Gives the temporary file the permission bits of the file it will replace, so that a private file
// stays private; a new file keeps the default the temporary file was created with.
bool KeepPermissionsOf(const std::filesystem::path& target, const std::filesystem::path& temporary,
                       std::string* error) {
  std::error_code code;
  const std::filesystem::file_status status = std::filesystem::status(target, code);
  if (code || !std::filesystem::is_regular_file(status)) return true;
  std::filesystem::permissions(temporary, status.permissions() & std::filesystem::perms::all,
                               std::filesystem::perm_options::replace, code);
  return !code || Fail(error, "the file's permissions could not be kept");
}

bool RenameOver(const std::filesystem::path& temporary, const std::filesystem::path& target, std::string* error) {
  std::error_code code;
  std::filesystem::rename(temporary, target, code);
  if (!code) return true;
  const std::string reason = "the file could not be replaced: " + code.message();
  std::filesystem::remove(temporary, code);
  return Fail(error, reason);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  std::filesystem::path target;
  if (!ResolveSaveTarget(path, target, error)) return false;
  std::filesystem::path temporary;
  std::string reason;
  std::FILE* file = CreateTemporaryBeside(target, temporary, reason);
  if (!file) return Fail(error, reason);
  if (!KeepPermissionsOf(target, temporary, error)) {
    std::fclose(file);
    std::error_code code;
    std::filesystem::remove(temporary, code);
    return false;
  }

  // The first step that fails gives the system's reason (a full disk, a file size limit ...).
  int failure = 0;
  const auto step = [&failure](bool ok) {
    if (!ok && failure == 0) failure = errno != 0 ? errno : EIO;
    return ok;
  };
  errno = 0;
  bool written = step(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  written = step(std::fflush(file) == 0) && written;
#if defined(__unix__) || defined(__APPLE__)
  written = written && step(::fsync(::fileno(file)) == 0);
#endif
  written = step(std::fclose(file) == 0) && written;
  if (!written) {
    std::error_code code;
    std::filesystem::remove(temporary, code);
    return Fail(error, WithSystemReason("the file could not be written", failure));
  }
  return RenameOver(temporary, target, error);
}

bool WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<bool(const std::filesystem::path& temporary)>& writeTemporary,
                         std::string* error) {
  std::filesystem::path target;
  if (!ResolveSaveTarget(path, target, error)) return false;
  std::filesystem::path temporary;
  std::string reason;
  std::FILE* file = CreateTemporaryBeside(target, temporary, reason);
  if (!file) return Fail(error, reason);
  std::fclose(file);

  // The permissions are set before the writer fills the file and again after it, in case the writer
  // made the file anew.
  std::string failure = "the file could not be written";
  bool written = KeepPermissionsOf(target, temporary, &failure);
  written = written && writeTemporary && writeTemporary(temporary);
  written = written && KeepPermissionsOf(target, temporary, &failure) && SyncFile(temporary);
  if (!written) {
    std::error_code code;
    std::filesystem::remove(temporary, code);
    return Fail(error, failure.c_str());
  }
  return RenameOver(temporary, target, error);
}

}  // namespace vellum_core
