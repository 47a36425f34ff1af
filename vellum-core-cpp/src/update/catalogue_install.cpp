// Staged installation with POSIX file calls and OpenSSL's SHA-256 (EVP). Copies are synced before
// they are renamed over the installed file, so a crash at any instant leaves either the old or the
// new complete file at its path. Staging, checks and renames run under the exclusive catalogue
// folder lock, so an install of another process never interleaves with this one and a load never
// reads half a swap.
#include "update/catalogue_install.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "catalogue/catalogue_folder_lock.h"
#include "catalogue/database_manifest.h"
#include "catalogue/projector_database.h"
#include "common/writer_leftovers.h"
#include "update/database_update_checker.h"
#include "update/update_cancellation.h"
#include "update/update_work_folder.h"

namespace vellum_core {
namespace {

constexpr size_t kBlockBytes = 64 * 1024;
constexpr const char* kPromoteFailed = "unable to promote staged database: ";
constexpr const char* kCannotMakeFolder = "unable to create target directory: ";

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

void RemoveQuietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The system's text for the last error.
std::string SystemReason() { return std::strerror(errno); }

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

constexpr const char* kStagingMark = ".new";
// Six characters that mkostemp fills in.
constexpr size_t kStagingSuffixLength = 7;

// Creates a new staging file beside `target`: its name is the target's, ".new", a hyphen and six
// random characters, made with O_EXCL (so never an existing file or link, never another run's).
// The descriptor (mode 0644), or -1 with the system's text.
int CreateStagingFile(const std::filesystem::path& target, std::filesystem::path& staging, std::string* error) {
  std::string name = target.string() + kStagingMark + "-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, std::strerror(errno));
    return -1;
  }
  staging = name;
  if (::fchmod(fd, 0644) != 0) {
    SetError(error, std::strerror(errno));
    ::close(fd);
    RemoveQuietly(staging);
    return -1;
  }
  return fd;
}

bool StopRaised(const UpdateCancellation* stop) { return stop && stop->IsStopRequested(); }

// Copies `source` into a new staging file beside `target` and syncs it. False with the system's
// text, or kInstallCancelledText when `stop` (may be null) is raised between blocks, and no staging
// file left.
bool CopyToStaging(const std::filesystem::path& source, const std::filesystem::path& target,
                   std::filesystem::path& staging, InstallStep step, std::string* error,
                   const UpdateCancellation* stop = nullptr) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetError(error, std::strerror(errno));
    return false;
  }
  const int out = CreateStagingFile(target, staging, error);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buffer(kBlockBytes);
  bool ok = true;
  bool first = true;
  for (;;) {
    if (StopRaised(stop)) {
      SetError(error, kInstallCancelledText);
      ok = false;
      break;
    }
    const ssize_t got = ReadBlock(in, buffer.data(), buffer.size());
    if (got < 0) {
      SetError(error, std::strerror(errno));
      ok = false;
      break;
    }
    if (got == 0) break;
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
  if (!ok) RemoveQuietly(staging);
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

// Whether `name` is a staging name of `prefix` (a target's name and ".new"): the prefix itself (the
// fixed name of earlier versions) or the prefix, a hyphen and the six characters of mkostemp.
bool IsStagingName(const std::string& name, const std::string& prefix) {
  if (name == prefix) return true;
  return name.size() == prefix.size() + kStagingSuffixLength && name.compare(0, prefix.size(), prefix) == 0 &&
         name[prefix.size()] == '-';
}

// Removes what killed installs left beside `target` and `manifest`: their staging files. Called
// under the exclusive `lock`, while no install of a live process stages, so every such file is a
// leftover; once the lock file was removed or replaced that no longer holds, and nothing more is
// removed (false, with the lock's text in `why`). Looks at kMaxLeftoverScanEntries entries at most;
// what it cannot remove stays.
bool RemoveStagingLeftovers(const CatalogueFolderLock& lock, const std::filesystem::path& target,
                            const std::filesystem::path& manifest, std::string* why) {
  StepFails(InstallStep::RepairStaging);
  std::vector<std::string> prefixes{target.filename().string() + kStagingMark};
  if (!manifest.empty() && manifest.parent_path() == target.parent_path())
    prefixes.push_back(manifest.filename().string() + kStagingMark);
  std::error_code ec;
  std::filesystem::directory_iterator it(target.parent_path().empty() ? "." : target.parent_path(), ec);
  size_t looked = 0;
  for (; !ec && it != std::filesystem::directory_iterator() && looked < kMaxLeftoverScanEntries; it.increment(ec)) {
    ++looked;
    const std::string name = it->path().filename().string();
    bool staging = false;
    for (const std::string& prefix : prefixes) staging = staging || IsStagingName(name, prefix);
    struct stat st {};
    if (!staging || ::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    if (!lock.StillTheLockFile(why)) return false;
    RemoveQuietly(it->path());
  }
  return true;
}

// Whether a regular file (or a link to one) is at `path`; `error` gets the reason when the path
// could not be inspected for another reason than absence.
bool CatalogueFileExists(const std::filesystem::path& path, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  if (errno != ENOENT && errno != ENOTDIR && error) *error = SystemReason();
  return false;
}

// The installed pair as it is now, read by a caller that holds the folder's lock; never blocks on a
// FIFO: only a regular manifest within its bound is read.
ManifestSnapshot ReadInstalledPair(const std::filesystem::path& catalogue, const std::filesystem::path& manifest) {
  ManifestSnapshot snapshot;
  snapshot.readable = ReadManifestText(manifest, snapshot.text, &snapshot.error, &snapshot.missing);
  snapshot.catalogueExists = CatalogueFileExists(catalogue, &snapshot.catalogueError);
  snapshot.folderInPlace = FolderInCataloguesPlace(catalogue);
  return snapshot;
}

// RepairCatalogueFolder with the exclusive `lock` held. False, with its text in `why` (may be null),
// when the lock file was removed or replaced while it was held: the repair then stops, as every
// step under the lock does.
bool RepairLocked(const CatalogueFolderLock& lock, const std::filesystem::path& target,
                  const std::filesystem::path& manifest, std::string* why) {
  const std::filesystem::path backup = WithSuffix(target, ".bak");
  struct stat backupStat {};
  if (::lstat(backup.c_str(), &backupStat) == 0 && backupStat.st_uid == ::geteuid()) {
    struct stat targetStat {};
    if (::lstat(target.c_str(), &targetStat) != 0) {
      // The old catalogue an earlier version moved aside before it was killed: the only whole one.
      if (errno == ENOENT && S_ISREG(backupStat.st_mode) && !StepFails(InstallStep::RestoreBackup)) {
        if (!lock.StillTheLockFile(why)) return false;
        if (::rename(backup.c_str(), target.c_str()) == 0) SyncFolder(target.parent_path());
      }
    } else if (S_ISREG(targetStat.st_mode)) {
      // Beside a whole catalogue any backup is stale; a folder that holds something stays. Beside
      // anything else (a folder, a FIFO) the backup may be the only whole catalogue: it stays.
      if (!lock.StillTheLockFile(why)) return false;
      if (S_ISDIR(backupStat.st_mode)) ::rmdir(backup.c_str());
      else ::unlink(backup.c_str());
    }
  }
  return RemoveStagingLeftovers(lock, target, manifest, why);
}

}  // namespace

bool LockForInstall(std::unique_ptr<CatalogueFolderLock>& lock, const std::filesystem::path& folder,
                    std::string* error, const UpdateCancellation* stop, std::chrono::milliseconds lockWaited) {
  const auto stopRequested = [stop] { return StopRaised(stop); };
  // What the run waited for this lock before counts against the install's wait.
  const std::chrono::milliseconds wait = CatalogueInstallLockWait();
  const std::chrono::milliseconds left = lockWaited >= wait ? std::chrono::milliseconds(0) : wait - lockWaited;
  lock = std::make_unique<CatalogueFolderLock>(folder, CatalogueFolderLock::Mode::Exclusive, left, stopRequested);
  const CatalogueFolderLock::State state = lock->GetState();
  if (state == CatalogueFolderLock::State::Held || state == CatalogueFolderLock::State::Unsupported) return true;
  SetError(error, lock->Failure());
  return false;
}

std::string InstalledMeanwhile(const ManifestSnapshot& runStart, const std::filesystem::path& catalogue,
                               const std::filesystem::path& manifest, const std::string& version) {
  const ManifestSnapshot now = ReadInstalledPair(catalogue, manifest);
  const bool changed = now.readable != runStart.readable || now.text != runStart.text ||
                       now.catalogueExists != runStart.catalogueExists;
  DatabaseManifest current;
  if (changed && now.readable && ParseManifest(now.text, current, nullptr) &&
      !IsNewerCatalogueVersion(version, current.version))
    return current.version;
  return {};
}

void SetInstallStepHookForTesting(InstallStepHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_hook = std::move(hook);
}

bool InstallStepFailsForTesting(InstallStep step) { return StepFails(step); }

std::string FolderInCataloguesPlace(const std::filesystem::path& catalogue) {
  struct stat st {};
  if (::lstat(catalogue.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return catalogue.string() + " is a folder, not a file";
}

std::string InstallRefusal(const std::filesystem::path& catalogue) {
  if (std::string folder = FolderInCataloguesPlace(catalogue); !folder.empty()) return folder;
  const std::filesystem::path folder = catalogue.parent_path();
  // The nearest folder of the path that exists, as MakeTargetFolder finds it: it makes the missing
  // ones in that one.
  std::filesystem::path existing = folder;
  for (; !existing.empty(); existing = existing.parent_path()) {
    struct stat st {};
    if (::stat(existing.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return kCannotMakeFolder + std::string(std::strerror(ENOTDIR));
      break;
    }
    if (errno != ENOENT) return kCannotMakeFolder + std::string(std::strerror(errno));
    // A dangling link where a folder is missing: making the folder would meet it.
    if (::lstat(existing.c_str(), &st) == 0) return kCannotMakeFolder + std::string(std::strerror(EEXIST));
    if (existing == existing.parent_path()) break;
  }
  if (existing == folder) return CatalogueInstallLockRefusal(folder);
  if (::faccessat(AT_FDCWD, existing.empty() ? "." : existing.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return kCannotMakeFolder + std::string(std::strerror(errno));
  return {};
}

std::string Sha256File(const std::filesystem::path& path, const UpdateCancellation* stop) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::string result;
  if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1) {
    std::vector<char> buffer(kBlockBytes);
    bool ok = true;
    for (;;) {
      if (StopRaised(stop)) {
        ok = false;
        break;
      }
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

namespace {

// The staged swap of InstallFileStaged; the caller holds the folder's `lock` and made the folder. A
// raised `stop` ends the copy and the checks of the staged copy, which is then removed, with
// kInstallCancelledText.
bool SwapInLocked(const CatalogueFolderLock& lock, const std::filesystem::path& source,
                  const std::filesystem::path& target, std::string* error, const std::string& expectedSha256,
                  const StagedFileCheck& check, const UpdateCancellation* stop) {
  // A folder in the catalogue's place is not the module's to move: every install says so.
  if (const std::string folder = FolderInCataloguesPlace(target); !folder.empty()) {
    SetError(error, kPromoteFailed + folder);
    return false;
  }
  std::filesystem::path staging;
  std::string why;
  if (!CopyToStaging(source, target, staging, InstallStep::WriteStaging, &why, stop)) {
    SetError(error, StopRaised(stop) ? why : "unable to copy update package to staging path: " + why);
    return false;
  }
  StepFails(InstallStep::StagedCopyWritten);
  // The digest and the check read the staged file back: what is renamed is what was verified. A stop
  // request ends either of them; the staged copy then goes and what is installed stays.
  if (!expectedSha256.empty() && Sha256File(staging, stop) != expectedSha256) {
    RemoveQuietly(staging);
    SetError(error, StopRaised(stop) ? kInstallCancelledText : "staged copy does not match the verified download");
    return false;
  }
  StepFails(InstallStep::StagedCopyHashed);
  if (check) {
    std::string why;
    if (!check(staging, &why)) {
      RemoveQuietly(staging);
      SetError(error, StopRaised(stop) ? kInstallCancelledText : why);
      return false;
    }
  }

  // One rename over the installed file: its path never lacks a whole catalogue.
  int renameError = 0;
  if (StepFails(InstallStep::PromoteRename)) {
    renameError = EIO;
  } else if (std::string lost; !lock.StillTheLockFile(&lost)) {
    // Another process may hold a lock on a new lock file and install: this one stops.
    RemoveQuietly(staging);
    SetError(error, kPromoteFailed + lost);
    return false;
  } else if (::rename(staging.c_str(), target.c_str()) != 0) {
    renameError = errno;
  }
  if (renameError != 0) {
    RemoveQuietly(staging);
    // A folder that appeared in the catalogue's place is named; any other failure gives the system's
    // reason (a bind-mounted or immutable catalogue, a folder that no longer lets it be replaced).
    const std::string folder = FolderInCataloguesPlace(target);
    SetError(error, kPromoteFailed + (folder.empty() ? std::string(std::strerror(renameError)) : folder));
    return false;
  }
  RemoveQuietly(WithSuffix(target, "-wal"));
  RemoveQuietly(WithSuffix(target, "-shm"));
  SyncFolder(target.parent_path());
  return true;
}

// Makes one folder 0755 whatever the umask; true when it was made or a folder is there already
// (another process made it meanwhile). The mode is set on the opened folder, never through a link
// that replaced it.
bool MakeSharedFolder(const std::filesystem::path& folder, int& code) {
  if (::mkdir(folder.c_str(), 0755) != 0) {
    code = errno;
    struct stat st {};
    return code == EEXIST && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    ::fchmod(fd, 0755);
    ::close(fd);
  }
  return true;
}

// Makes the target's folder and its missing parents, outermost first, each 0755; folders that
// exist keep their mode. False with "unable to create target directory: " and the system's reason.
bool MakeTargetFolder(const std::filesystem::path& target, std::string* error) {
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path folder = target.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 || errno != ENOENT) break;
    missing.push_back(folder);
    if (folder == folder.parent_path()) break;
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    int code = 0;
    if (MakeSharedFolder(*folder, code)) continue;
    SetError(error, kCannotMakeFolder + std::string(std::strerror(code)));
    return false;
  }
  // What was there already must be a folder (a file or a dangling link in its place is not).
  const std::filesystem::path folder = target.parent_path();
  struct stat st {};
  if (folder.empty()) return true;
  const int code = ::stat(folder.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (code == 0) return true;
  SetError(error, kCannotMakeFolder + std::string(std::strerror(code)));
  return false;
}

}  // namespace

ManifestSnapshot TakeInstalledSnapshot(const std::filesystem::path& catalogue, const std::filesystem::path& manifest) {
  const auto start = std::chrono::steady_clock::now();
  CatalogueReadLock lock(catalogue);
  const auto waited = std::chrono::steady_clock::now() - start;
  ManifestSnapshot snapshot = ReadInstalledPair(catalogue, manifest);
  snapshot.lockWaited = std::chrono::duration_cast<std::chrono::milliseconds>(waited);
  return snapshot;
}

void RepairCatalogueFolder(const std::filesystem::path& catalogue, const std::filesystem::path& manifest) {
  const std::filesystem::path folder = catalogue.has_parent_path() ? catalogue.parent_path() : ".";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return;
  // Without waiting: a holder is an install (which repairs under its lock) or a load.
  CatalogueFolderLock lock(folder, CatalogueFolderLock::Mode::Exclusive, std::chrono::milliseconds(0));
  if (lock.Held()) RepairLocked(lock, catalogue, manifest, nullptr);
}

bool InstallFileStaged(const std::filesystem::path& source, const std::filesystem::path& target, std::string* error,
                       const std::string& expectedSha256, const StagedFileCheck& check,
                       const UpdateCancellation* stop, std::chrono::milliseconds lockWaited) {
  if (!MakeTargetFolder(target, error)) return false;
  std::unique_ptr<CatalogueFolderLock> lock;
  if (!LockForInstall(lock, target.parent_path(), error, stop, lockWaited)) return false;
  if (!RepairLocked(*lock, target, {}, error)) return false;
  return SwapInLocked(*lock, source, target, error, expectedSha256, check, stop);
}

bool InstallEncryptedDownload(const std::filesystem::path& downloaded, const std::filesystem::path& downloadedManifest,
                              const std::filesystem::path& target, const std::filesystem::path& localManifest,
                              std::string* error, const ManifestSnapshot* runStart, std::string* installedMeanwhile,
                              const UpdateCancellation* stop) {
  if (installedMeanwhile) installedMeanwhile->clear();
  const ManifestSnapshot startedWith = runStart ? *runStart : TakeInstalledSnapshot(target, localManifest);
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
  const std::string digest = StepFails(InstallStep::HashDownload) ? std::string() : Sha256File(downloaded, stop);
  if (StopRaised(stop)) {
    SetError(error, kInstallCancelledText);
    return false;
  }
  if (digest.empty() || digest != manifest.payload_hash) {
    SetError(error, "downloaded file hash does not match payload_hash");
    return false;
  }

  // From here to the manifest's rename no other install runs and no load reads the folder.
  std::string installError;
  if (!MakeTargetFolder(target, &installError)) {
    SetError(error, "unable to install encrypted database: " + installError);
    return false;
  }
  std::unique_ptr<CatalogueFolderLock> lock;
  if (!LockForInstall(lock, target.parent_path(), &installError, stop, startedWith.lockWaited)) {
    SetError(error, "unable to install encrypted database: " + installError);
    return false;
  }
  if (!RepairLocked(*lock, target, localManifest, &installError)) {
    SetError(error, "unable to install encrypted database: " + installError);
    return false;
  }
  // Another process installed since this run read the installed pair (or a backup was restored): a
  // catalogue that is not newer than what is there now is dropped, never put over a newer one.
  if (const std::string installed = InstalledMeanwhile(startedWith, target, localManifest, manifest.version);
      !installed.empty()) {
    if (installedMeanwhile) *installedMeanwhile = installed;
    return true;
  }

  // What the module cannot read is never put in place of a catalogue it can. The check (the
  // deciphering and the read of every table) ends at the stop request.
  std::string unreadable;
  const auto readable = [&unreadable, stop](const std::filesystem::path& staged, std::string* why) {
    if (ProjectorDatabase::CheckFile(staged, &unreadable, [stop] { return StopRaised(stop); })) return true;
    *why = unreadable;
    return false;
  };
  if (!SwapInLocked(*lock, downloaded, target, &installError, digest, readable, stop)) {
    if (StopRaised(stop)) SetError(error, kInstallCancelledText);
    else
      SetError(error, unreadable.empty() ? "unable to install encrypted database: " + installError
                                         : "downloaded catalogue cannot be read: " + unreadable);
    return false;
  }

  // The manifest is replaced the same way: a synced staging copy beside it, renamed over it.
  std::filesystem::path manifestStaging;
  std::string copyError;
  bool copied = CopyToStaging(downloadedManifest, localManifest, manifestStaging, InstallStep::ManifestCopy, &copyError);
  if (copied) {
    if (StepFails(InstallStep::ManifestRename)) ec = std::make_error_code(std::errc::io_error);
    else if (!lock->StillTheLockFile(&copyError)) copied = false;
    else std::filesystem::rename(manifestStaging, localManifest, ec);
    if (ec) {
      copied = false;
      copyError = ec.message();
    }
    if (!copied) RemoveQuietly(manifestStaging);
  }
  if (!copied) {
    SetError(error, "database installed but manifest update failed: " + copyError);
    return false;
  }
  SyncFolder(localManifest.parent_path());
  return true;
}

}  // namespace vellum_core
