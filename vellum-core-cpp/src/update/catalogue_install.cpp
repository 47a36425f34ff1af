// Staged installation with POSIX file calls and OpenSSL's SHA-256 (EVP). Copies are synced before
// they are renamed into place, so a crash leaves either the old or the new complete file.
#include "update/catalogue_install.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "catalogue/database_manifest.h"
#include "catalogue/projector_database.h"
#include "update/update_work_folder.h"

namespace vellum_core {
namespace {

constexpr size_t kBlockBytes = 64 * 1024;

std::mutex g_hookMutex;
InstallStepHook g_hook;

bool StepFails(InstallStep step) {
  InstallStepHook hook;
  {
    std::lock_guard lock(g_hookMutex);
    hook = g_hook;
  }
  return hook && hook(step);
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix) {
  std::filesystem::path out = path;
  out += suffix;
  return out;
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string HexDigest(EVP_MD_CTX* context) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context, digest, &length) != 1) return {};
  static const char* digits = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    text += digits[digest[i] >> 4];
    text += digits[digest[i] & 15];
  }
  return text;
}

// Reads a block, retrying on interruption; -1 on a read error.
ssize_t ReadBlock(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Copies `source` to a new `destination` and syncs it; with `digest` the bytes written are hashed.
// False with the system's text; a partial destination is left for the caller to remove.
bool CopyFileSynced(const std::filesystem::path& source, const std::filesystem::path& destination, EVP_MD_CTX* digest,
                    InstallStep step, std::string* error) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetError(error, std::strerror(errno));
    return false;
  }
  const int out = OpenFileForWriting(destination, 0644, error);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buffer(kBlockBytes);
  bool ok = true;
  bool first = true;
  for (;;) {
    const ssize_t got = ReadBlock(in, buffer.data(), buffer.size());
    if (got < 0) {
      SetError(error, std::strerror(errno));
      ok = false;
      break;
    }
    if (got == 0) break;
    if (digest && EVP_DigestUpdate(digest, buffer.data(), static_cast<size_t>(got)) != 1) {
      SetError(error, "digest failed");
      ok = false;
      break;
    }
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(got))) {
      SetError(error, std::strerror(errno));
      ok = false;
      break;
    }
    if (first) {
      first = false;
      if (StepFails(step)) {  // a write that fails part-way, after some bytes reached the file
        SetError(error, std::strerror(EIO));
        ok = false;
        break;
      }
    }
  }
  if (first && ok && StepFails(step)) {  // an empty source still passes the step once
    SetError(error, std::strerror(EIO));
    ok = false;
  }
  if (ok && ::fsync(out) != 0) {
    SetError(error, std::strerror(errno));
    ok = false;
  }
  if (::close(out) != 0 && ok) {
    SetError(error, std::strerror(errno));
    ok = false;
  }
  ::close(in);
  return ok;
}

// Tests whether `path` exists; an error other than absence is reported, not taken for absence.
bool Exists(const std::filesystem::path& path, bool& exists) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return false;
  exists = !ec && status.type() != std::filesystem::file_type::not_found;
  return true;
}

void RemoveQuietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

void SetInstallStepHookForTesting(InstallStepHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_hook = std::move(hook);
}

std::string Sha256File(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::string result;
  if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1) {
    std::vector<char> buffer(kBlockBytes);
    bool ok = true;
    for (;;) {
      const ssize_t got = ReadBlock(fd, buffer.data(), buffer.size());
      if (got < 0 || (got > 0 && EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(got)) != 1)) {
        ok = false;
        break;
      }
      if (got == 0) break;
    }
    if (ok) result = HexDigest(context.get());
  }
  ::close(fd);
  return result;
}

bool InstallFileStaged(const std::filesystem::path& source, const std::filesystem::path& target, std::string* error,
                       const std::string& expectedSha256, const StagedFileCheck& check) {
  const std::filesystem::path folder = target.parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) {
    SetError(error, "unable to create target directory");
    return false;
  }
  const std::filesystem::path staging = WithSuffix(target, ".new");
  const std::filesystem::path backup = WithSuffix(target, ".bak");

  DigestContext digest(nullptr, EVP_MD_CTX_free);
  if (!expectedSha256.empty()) {
    digest.reset(EVP_MD_CTX_new());
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
      SetError(error, "unable to copy update package to staging path");
      return false;
    }
  }
  if (!CopyFileSynced(source, staging, digest.get(), InstallStep::WriteStaging, nullptr)) {
    RemoveQuietly(staging);
    SetError(error, "unable to copy update package to staging path");
    return false;
  }
  if (digest && HexDigest(digest.get()) != expectedSha256) {
    RemoveQuietly(staging);
    SetError(error, "staged copy does not match the verified download");
    return false;
  }
  if (check) {
    std::string why;
    if (!check(staging, &why)) {
      RemoveQuietly(staging);
      SetError(error, why);
      return false;
    }
  }

  bool targetExists = false;
  if (!Exists(target, targetExists)) {
    RemoveQuietly(staging);
    SetError(error, "unable to inspect current database");
    return false;
  }
  if (targetExists) {
    if (StepFails(InstallStep::BackupRename)) ec = std::make_error_code(std::errc::io_error);
    else std::filesystem::rename(target, backup, ec);
    if (ec) {
      RemoveQuietly(staging);
      SetError(error, "unable to backup current database");
      return false;
    }
  }
  if (StepFails(InstallStep::PromoteRename)) ec = std::make_error_code(std::errc::io_error);
  else std::filesystem::rename(staging, target, ec);
  if (ec) {
    RemoveQuietly(staging);
    bool backupExists = false;
    if (targetExists && Exists(backup, backupExists) && backupExists) {
      std::error_code restoreError;
      std::filesystem::rename(backup, target, restoreError);
    }
    SetError(error, "unable to promote staged database");
    return false;
  }
  // The backup goes whether this install made it or an earlier one that crashed left it behind.
  RemoveQuietly(backup);
  RemoveQuietly(WithSuffix(target, "-wal"));
  RemoveQuietly(WithSuffix(target, "-shm"));
  SyncFolder(folder);
  return true;
}

bool InstallEncryptedDownload(const std::filesystem::path& downloaded, const std::filesystem::path& downloadedManifest,
                              const std::filesystem::path& target, const std::filesystem::path& localManifest,
                              std::string* error) {
  bool downloadExists = false;
  if (!Exists(downloaded, downloadExists)) {
    SetError(error, "unable to inspect downloaded encrypted database");
    return false;
  }
  if (!downloadExists) {
    SetError(error, "downloaded encrypted database does not exist");
    return false;
  }
  DatabaseManifest manifest;
  std::string readError;
  if (!ReadManifest(downloadedManifest, manifest, &readError)) {
    SetError(error, "cannot parse remote manifest: " + readError);
    return false;
  }
  if (manifest.payload_hash.empty() || manifest.payload_bytes == 0) {
    SetError(error,
             "remote manifest carries no payload_hash/payload_bytes: the CDN is not published for "
             "encrypted-at-rest clients");
    return false;
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(downloaded, ec);
  if (ec || size != manifest.payload_bytes) {
    SetError(error, "downloaded file size does not match payload_bytes (truncated download?)");
    return false;
  }
  const std::string digest = StepFails(InstallStep::HashDownload) ? std::string() : Sha256File(downloaded);
  if (digest.empty() || digest != manifest.payload_hash) {
    SetError(error, "downloaded file hash does not match payload_hash");
    return false;
  }
  // What the module cannot read is never put in place of a catalogue it can.
  std::string unreadable;
  const auto readable = [&unreadable](const std::filesystem::path& staged, std::string* why) {
    if (ProjectorDatabase::CheckFile(staged, &unreadable)) return true;
    *why = unreadable;
    return false;
  };
  std::string installError;
  if (!InstallFileStaged(downloaded, target, &installError, digest, readable)) {
    SetError(error, unreadable.empty() ? "unable to install encrypted database: " + installError
                                       : "downloaded catalogue cannot be read: " + unreadable);
    return false;
  }

  // The manifest is replaced the same way: a synced copy beside it, renamed over it.
  const std::filesystem::path manifestStaging = WithSuffix(localManifest, ".new");
  std::string copyError;
  bool copied = CopyFileSynced(downloadedManifest, manifestStaging, nullptr, InstallStep::ManifestCopy, &copyError);
  if (copied) {
    std::filesystem::rename(manifestStaging, localManifest, ec);
    if (ec) {
      copied = false;
      copyError = ec.message();
    }
  }
  if (!copied) {
    RemoveQuietly(manifestStaging);
    SetError(error, "database installed but manifest update failed: " + copyError);
    return false;
  }
  SyncFolder(localManifest.parent_path());
  return true;
}

}  // namespace vellum_core
