// Finding the writer's leftovers by name, kind, owner and age, looking at a bounded number of
// folder entries.
#include "common/writer_leftovers.h"

#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vellum_core {
namespace {

// Walks a folder once and deletes the entries that pass two tests, the name first and then the
// file's kind, owner and age. The name test needs no file access, so unrelated entries cost
// little. Errors are collected in error codes: one on a single file leaves that file in place, and
// one from the folder iterator ends the walk.
constexpr std::string_view kPrefix = ".vellum-";
constexpr std::string_view kSuffix = ".tmp";
constexpr size_t kHexDigits = 16;

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// A regular file of this process's user, not written for kWriterLeftoverAge.
bool IsOwnOldFile(const std::filesystem::path& path) {
  const auto now = std::filesystem::file_time_type::clock::now();
  std::error_code ec;
#if defined(__unix__) || defined(__APPLE__)
  struct stat info {};
  // lstat describes the link itself, so a link with a matching name is refused whatever it points
  // to.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
#else
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) || ec) return false;
#endif
  const auto written = std::filesystem::last_write_time(path, ec);
  return !ec && now - written > kWriterLeftoverAge;
}

}  // namespace

bool IsWriterTemporaryName(std::string_view name) {
  // The exact length, 8 + 16 + 4 = 28, makes prefix, digits and suffix cover the whole name and
  // keeps each substr in range.
  if (name.size() != kPrefix.size() + kHexDigits + kSuffix.size()) return false;
  if (name.substr(0, kPrefix.size()) != kPrefix || name.substr(name.size() - kSuffix.size()) != kSuffix) return false;
  for (const char c : name.substr(kPrefix.size(), kHexDigits))
    if (!IsLowerHex(c)) return false;
  return true;
}

size_t RemoveWriterLeftovers(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder.empty() ? std::filesystem::path(".") : folder, ec);
  size_t removed = 0, looked = 0;
  // Every entry counts towards the limit, matching or not.
  for (; !ec && entries != std::filesystem::directory_iterator() && looked < kMaxLeftoverScanEntries;
       entries.increment(ec), ++looked) {
    const std::filesystem::path& path = entries->path();
    if (!IsWriterTemporaryName(path.filename().string()) || !IsOwnOldFile(path)) continue;
    std::error_code removeError;
    if (std::filesystem::remove(path, removeError)) ++removed;
  }
  return removed;
}

}  // namespace vellum_core
