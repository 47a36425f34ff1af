// Temporary file beside the target, created exclusively under an unpredictable name, flushed to
// disk, then renamed over the target (an atomic replacement on one file system).
#include "report/report_file_replace.h"

#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace cinema {

namespace {

std::FILE* CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temp) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 8; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random()));
    temp = target;
    temp += suffix;
    // "x": fail rather than reuse a file (or follow a link) that already has this name.
#ifdef _WIN32
    std::FILE* file = _wfopen(temp.c_str(), L"wbx");
#else
    std::FILE* file = std::fopen(temp.c_str(), "wbx");
#endif
    if (file) return file;
  }
  return nullptr;
}

}  // namespace

bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temp;
  std::FILE* file = CreateTemporaryBeside(path, temp);
  if (!file) return false;

  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fflush(file) == 0 && ok;
#if defined(__unix__) || defined(__APPLE__)
  ok = ok && ::fsync(::fileno(file)) == 0;
#endif
  ok = std::fclose(file) == 0 && ok;

  std::error_code ec;
  if (ok) {
    std::filesystem::rename(temp, path, ec);
    ok = !ec;
  }
  if (!ok) std::filesystem::remove(temp, ec);
  return ok;
}

}  // namespace cinema
