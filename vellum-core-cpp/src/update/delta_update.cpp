// DatabaseUpdateChecker::DeltaUpdate: the base and version checks, the bounded download of one
// package, its signature and payload read from the same bytes, and the staged apply: the changes go
// into an owner-only copy of the catalogue ("<catalogue>.delta", rollback journal) that one rename
// installs, followed by its manifest ("<manifest>.delta") by a second rename, both under the
// catalogue folder's exclusive lock as the full install takes it.
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "catalogue/catalogue_folder_lock.h"
#include "update/catalogue_install.h"
#include "update/database_update_checker.h"
#include "update/delta_apply.h"
#include "update/delta_package.h"
#include "update/update_work_folder.h"
#include "update/verified_update.h"

namespace vellum_core {
namespace {

constexpr const char* kDeltaFolder = "vellum-core-delta-update";
constexpr uint64_t kMaxPackageBytes = 32ull * 1024 * 1024;

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix) {
  std::filesystem::path out = path;
  out += suffix;
  return out;
}

void RemoveQuietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

std::string Sanitized(std::string text) {
  for (char& c : text)
    if (c == '/' || c == '\\') c = '_';
  return text;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Copies `source` into a new owner-only `destination` (created exclusively, never through a link),
// hashing the bytes as they are written. False with the system's text.
bool CopyExclusive(const std::filesystem::path& source, const std::filesystem::path& destination,
                   std::string& sha256, std::string& error) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = std::strerror(errno);
    return false;
  }
  const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    error = std::strerror(errno);
    ::close(in);
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  bool ok = digest && EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) == 1;
  std::vector<char> buffer(256 * 1024);
  while (ok) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = EVP_DigestUpdate(digest.get(), buffer.data(), static_cast<size_t>(got)) == 1 &&
         WriteAll(out, buffer.data(), static_cast<size_t>(got));
  }
  if (!ok) error = std::strerror(errno ? errno : EIO);
  // The copy starts on its way to the disk now, while the changes are applied, so that the sync
  // before the rename has little left to wait for.
  if (ok) ::sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok) return false;
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(digest.get(), bytes, &length) != 1) {
    error = "digest failed";
    return false;
  }
  static const char* digits = "0123456789abcdef";
  sha256.clear();
  for (unsigned int i = 0; i < length; ++i) {
    sha256 += digits[bytes[i] >> 4];
    sha256 += digits[bytes[i] & 15];
  }
  return true;
}

bool SyncFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

// A step of the update run on a second thread while the caller goes on with another: Wait joins it.
// Joined at the latest when it goes out of scope, so no step outlives the run that started it. When
// no thread can be started the step runs at once on the caller's.
class ParallelStep {
 public:
  explicit ParallelStep(std::function<void()> step) {
    const auto run = [](const std::function<void()>& task) {
      try {
        task();
      } catch (...) {
        // The step reports through what it captured; a throw leaves its result unset.
      }
    };
    try {
      thread_ = std::thread(run, step);
    } catch (const std::system_error&) {
      run(step);
    }
  }
  ~ParallelStep() { Wait(); }
  ParallelStep(const ParallelStep&) = delete;
  ParallelStep& operator=(const ParallelStep&) = delete;
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

UpdateResult DatabaseUpdateChecker::DeltaUpdate(const std::string& fromVersion, const std::string& toVersion,
                                                const std::string& releaseHash) {
  UpdateResult result;
  const std::filesystem::path staging = WithSuffix(localDatabasePath_, ".delta");
  const std::filesystem::path stagingJournal = WithSuffix(localDatabasePath_, ".delta-journal");
  const std::filesystem::path manifestStaging = WithSuffix(localManifestPath_, ".delta");
  // Whatever happens, no staging file or work folder outlives the run.
  WorkFolder folder;
  struct Cleanup {
    std::vector<std::filesystem::path> files;
    ~Cleanup() {
      for (const auto& file : files) RemoveQuietly(file);
    }
  } cleanup{{staging, stagingJournal, manifestStaging}};

  try {
    const std::string fromName = Sanitized(fromVersion);
    const std::string toName = Sanitized(toVersion);
    if (!IsUsableVersionText(fromVersion) || !IsUsableVersionText(toVersion) || fromName[0] == '.' ||
        toName[0] == '.') {
      result.message = std::string("Delta refused: a version text is not ") + kVersionTextRule + ".";
      return result;
    }
    for (const std::string* version : {&fromVersion, &toVersion}) {
      if (!IsCatalogueVersionText(*version)) {
        result.message = "Delta refused: the version " + *version + " is not " + CatalogueVersionRule() + ".";
        return result;
      }
    }
    // Leftovers of a run that was killed are removed before anything else.
    for (const auto& file : cleanup.files) RemoveQuietly(file);
    // The installed pair as this delta found it, which its renames compare with under the lock.
    const ManifestSnapshot startedWith = TakeInstalledSnapshot(localDatabasePath_, localManifestPath_);
    lockWaited_ += startedWith.lockWaited;

    DatabaseManifest local;
    std::string text;
    if (!ReadManifest(localManifestPath_, local, &text)) {
      result.message = "Cannot read local manifest: " + text + "; a full download is required.";
      return result;
    }
    if (local.version != fromVersion) {
      result.message = "Version mismatch: local=" + local.version + " fromVersion=" + fromVersion +
                       ". Cannot apply out-of-order delta.";
      return result;
    }
    if (local.schema.major != kClientSchemaVersion.major) {
      result.message = "Local database schema " + FormatSchemaVersion(local.schema) +
                       " is incompatible with the supported schema " + FormatSchemaVersion(kClientSchemaVersion) +
                       "; a full download is required.";
      return result;
    }
    if (toVersion == fromVersion) {
      result.message = "Delta refused: the target version is the installed version.";
      return result;
    }
    const CatalogueVersion from = ParseCatalogueVersion(fromVersion);
    const CatalogueVersion to = ParseCatalogueVersion(toVersion);
    if (std::tie(to.major, to.minor, to.patch) < std::tie(from.major, from.minor, from.patch)) {
      result.message = "Delta refused: the target version " + toVersion + " is older than " + fromVersion + ".";
      return result;
    }
    std::error_code ec;
    const auto installedSize = std::filesystem::file_size(localDatabasePath_, ec);
    if (ec || installedSize != local.size_bytes) {
      result.message = "Local database does not match its manifest; a full download is required.";
      return result;
    }

    // The base is copied and hashed on a second thread while the package is fetched and read; its
    // outcome is looked at only once the package has passed, so the texts come in the same order.
    bool copied = false;
    std::string copyHash, copyError;
    ParallelStep baseCopy([&] { copied = CopyExclusive(localDatabasePath_, staging, copyHash, copyError); });

    if (!PrepareWorkFolder(kDeltaFolder, folder, &text)) {
      result.message = "Cannot prepare work folder: " + text;
      return result;
    }
    const std::string packageName = "projectors_delta_" + fromName + "_to_" + toName + ".zip";
    const std::filesystem::path packageFile = folder.Path() / packageName;
    std::string fetchError;
    const int status = FetchToFile(baseUrl_ + "/delta/" + packageName, packageFile, &fetchError, kMaxPackageBytes);
    if (status != 200) {
      result.message = TransferFailureText("Failed to download delta", status, fetchError);
      return result;
    }

    // One read: the signature and the payload come from the same bytes.
    std::vector<uint8_t> package;
    ReadWholeFile(packageFile, package, &text, kMaxPackageBytes);
    if (package.empty()) {
      result.message = "Cannot read ZIP: " + text;
      return result;
    }
    if (!VerifyDeltaSignatureBytes(package, deltaPublicKey_, &result.message)) {
      if (result.message.empty()) result.message = "Ed25519 verification could not be set up.";
      return result;
    }
    DeltaDocument document;
    // Bodies stay text until their change is applied: one change's values at a time, not all.
    if (!DecryptDeltaChangesBytes(package, payloadKey_, payloadIv_, document, &result.message, true)) {
      if (result.message.empty()) result.message = "The delta payload is empty.";
      return result;
    }
    package = {};
    if (document.version_from != fromVersion || document.version_to != toVersion) {
      result.message = "Signed delta versions (" + document.version_from + " to " + document.version_to +
                       ") are not the requested " + fromVersion + " to " + toVersion + ".";
      return result;
    }
    if (!document.schema_to.empty()) {
      SchemaVersion target;
      if (!ParseStrictSchemaVersion(document.schema_to, target) || target.major != kClientSchemaVersion.major) {
        result.message = "Delta targets database schema " + document.schema_to +
                         ", unsupported by this client (supports " + FormatSchemaVersion(kClientSchemaVersion) +
                         ").";
        return result;
      }
    }

    // The base: an owner-only copy of the installed file, which must be the file the manifest names.
    baseCopy.Wait();
    if (!copied) {
      result.message = "Cannot copy the local database for the delta: " + copyError;
      return result;
    }
    if (copyHash != local.sha256) {
      result.message = "Local database does not match its manifest; a full download is required.";
      return result;
    }
    DatabaseWriterOptions options;
    options.rollbackJournal = true;
    options.mustExist = true;
    options.callerSyncs = true;  // SyncFile below, before the rename
    const int count = ApplyDeltaChanges(document, staging, &result.message, options);
    if (count < 0) return result;
    // The required sync of the staged file runs beside the manifest's hash of it (a read of what is
    // already in memory); the sync's failure still comes first.
    bool synced = false;
    ParallelStep sync([&] { synced = SyncFile(staging); });
    const bool manifestWritten = WriteManifest(staging, manifestStaging, toVersion, false, &text, releaseHash);
    sync.Wait();
    if (!synced) {
      result.message = "Cannot sync the updated database.";
      return result;
    }
    if (!manifestWritten) {
      result.message = "Cannot write the manifest of the updated database: " + text;
      return result;
    }
    // The two renames are an install: under the folder's exclusive lock, taken as the full install
    // takes it, and dropped when a version at least as new was installed since the delta began.
    std::unique_ptr<CatalogueFolderLock> lock;
    const auto lockStart = std::chrono::steady_clock::now();
    const bool locked = LockForInstall(lock, localDatabasePath_.parent_path(), &text, transfer_.cancellation.get(),
                                       lockWaited_);
    lockWaited_ += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lockStart);
    if (!locked) {
      result.message = "Cannot install the updated database: " + text;
      return result;
    }
    if (const std::string installed = InstalledMeanwhile(startedWith, localDatabasePath_, localManifestPath_, toVersion);
        !installed.empty()) {
      result.ok = true;
      result.version = installed;
      result.message = DroppedDownloadText(toVersion, installed);
      return result;
    }
    // A lock file removed or replaced while held may let another install run: each rename first
    // checks that the lock still guards the folder, and the delta stops where it does not. Empty when
    // renamed, else why not.
    const auto renameUnderLock = [&lock](InstallStep step, const std::filesystem::path& from,
                                         const std::filesystem::path& to) -> std::string {
      if (InstallStepFailsForTesting(step)) return std::strerror(EIO);
      std::string lost;
      if (!lock->StillTheLockFile(&lost)) return lost;
      std::error_code renameError;
      std::filesystem::rename(from, to, renameError);
      return renameError ? renameError.message() : std::string();
    };
    text = renameUnderLock(InstallStep::PromoteRename, staging, localDatabasePath_);
    if (!text.empty()) {
      result.message = "Cannot install the updated database: " + text;
      return result;
    }
    // A crash here leaves the new catalogue under the old manifest: the next delta's base check
    // refuses it and the full download repairs the pair.
    text = renameUnderLock(InstallStep::ManifestRename, manifestStaging, localManifestPath_);
    SyncFolder(localDatabasePath_.parent_path());
    if (!text.empty()) {
      result.message = "Database updated but manifest update failed: " + text;
      return result;
    }
    result.ok = true;
    result.changeCount = count;
    result.version = toVersion;
    result.message.clear();
    return result;
  } catch (const std::exception& e) {
    result = UpdateResult();
    result.message = std::string("Delta update failed: ") + e.what();
    return result;
  } catch (...) {
    result = UpdateResult();
    result.message = "Delta update failed.";
    return result;
  }
}

}  // namespace vellum_core
