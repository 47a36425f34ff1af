// The update client: manifest comparison, the full download into an owner-only work folder and its
// verified install. Transfers go through FetchUrlToFile.
#include "update/database_update_checker.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <tuple>

#include "common/atomic_file_write.h"
#include "common/writer_leftovers.h"

#include "update/catalogue_install.h"
#include "update/update_work_folder.h"
#include "update/verified_update.h"

namespace vellum_core {
namespace {

constexpr const char* kManifestPath = "/manifest/projectors.manifest";
constexpr const char* kFullCataloguePath = "/full/projectors.db.enc";
constexpr const char* kManifestFile = "projectors.manifest";
constexpr const char* kCatalogueFile = "projectors.db.enc";
constexpr const char* kCheckFolder = "vellum-core-check";
constexpr const char* kFullUpdateFolder = "vellum-core-full-update";
// A catalogue without announced size is capped generously (a manifest at kMaxManifestFileBytes).
constexpr uint64_t kMaxUnannouncedCatalogueBytes = 2ull * 1024 * 1024 * 1024;

// Reads one "%d": optional leading white space, an optional sign, at least one digit (clamped to
// int32). Advances `pos` past what it read; false when no number is there.
bool ScanInt(std::string_view text, size_t& pos, int32_t& value) {
  size_t i = pos;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  int64_t number = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number = std::min<int64_t>(number * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
    ++i;
  }
  if (negative) number = -number;
  value = static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
  pos = i;
  return true;
}

// A manifest's text; empty when it is no regular file of at most 64 KiB (refused without blocking).
std::string ReadSmallFile(const std::filesystem::path& path) {
  std::string text;
  if (!ReadManifestText(path, text, nullptr)) text.clear();
  return text;
}

// The "release_hash" value of manifest text in lower case; empty when absent.
std::string ReleaseHashOf(std::string_view manifestText) {
  std::string hash = FindManifestValue(manifestText, "release_hash").value_or(std::string());
  std::transform(hash.begin(), hash.end(), hash.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return hash;
}

}  // namespace

std::string ReadReleaseHash(const std::filesystem::path& manifestPath) {
  return ReleaseHashOf(ReadSmallFile(manifestPath));
}

bool IsUsableVersionText(const std::string& text) {
  if (text.empty() || text.size() > 64 || text[0] == '.') return false;
  size_t part = 0;  // where the current part between slashes begins
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '/';
    if (c == '/' || c == '\\') {
      const std::string_view piece(text.data() + part, i - part);
      if (piece == "." || piece == "..") return false;
      part = i + 1;
      continue;
    }
    const bool allowed =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

bool IsCatalogueVersionText(std::string_view text) {
  int parts = 0;
  size_t pos = 0;
  for (;;) {
    size_t end = pos;
    int32_t number = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && number <= kMaxCatalogueVersionPart) {
      number = number * 10 + (text[end] - '0');
      ++end;
    }
    if (end == pos || number > kMaxCatalogueVersionPart || ++parts > 3) return false;
    if (end == text.size()) return true;
    if (text[end] != '.') return false;
    pos = end + 1;
  }
}

std::string CatalogueVersionRule() {
  return "one to three numbers from 0 to " + std::to_string(kMaxCatalogueVersionPart) + " joined by dots (as 2026.5)";
}

bool ParseStrictSchemaVersion(const std::string& text, SchemaVersion& version) {
  const size_t dot = text.find('.');
  const std::string majorText = text.substr(0, dot);
  const std::string minorText = dot == std::string::npos ? "0" : text.substr(dot + 1);
  const auto number = [](const std::string& digits, int32_t& out) {
    if (digits.empty() || digits.size() > 9) return false;
    for (const char c : digits)
      if (c < '0' || c > '9') return false;
    out = std::stoi(digits);
    return true;
  };
  SchemaVersion parsed;
  if (!number(majorText, parsed.major) || !number(minorText, parsed.minor)) return false;
  version = parsed;
  return true;
}

std::string DroppedDownloadText(const std::string& version, const std::string& installed) {
  return "the download of " + version + " was dropped: " + installed + " was installed meanwhile";
}

std::string FormatSchemaVersion(const SchemaVersion& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor);
}

CatalogueVersion ParseCatalogueVersion(std::string_view text) {
  CatalogueVersion version;
  int32_t* parts[] = {&version.major, &version.minor, &version.patch};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') break;
      ++pos;
    }
    if (!ScanInt(text, pos, *parts[i])) break;
  }
  return version;
}

bool IsNewerCatalogueVersion(std::string_view version, std::string_view than) {
  const CatalogueVersion a = ParseCatalogueVersion(version);
  const CatalogueVersion b = ParseCatalogueVersion(than);
  return std::tie(a.major, a.minor, a.patch) > std::tie(b.major, b.minor, b.patch);
}

bool IsUpdateAvailable(const DatabaseManifest& local, const DatabaseManifest& remote,
                       const std::string& localReleaseHash) {
  if (IsNewerCatalogueVersion(remote.version, local.version)) return true;
  if (IsNewerCatalogueVersion(local.version, remote.version)) return false;
  const std::string& localHash = localReleaseHash.empty() ? local.sha256 : localReleaseHash;
  return !localHash.empty() && !remote.sha256.empty() && localHash != remote.sha256;
}

DatabaseUpdateChecker::DatabaseUpdateChecker(std::string baseUrl, std::filesystem::path localDatabasePath,
                                             std::filesystem::path localManifestPath, std::string deltaPublicKey,
                                             std::vector<uint8_t> payloadKey, std::vector<uint8_t> payloadIv)
    : baseUrl_(std::move(baseUrl)),
      localDatabasePath_(std::move(localDatabasePath)),
      localManifestPath_(std::move(localManifestPath)),
      deltaPublicKey_(std::move(deltaPublicKey)),
      payloadKey_(std::move(payloadKey)),
      payloadIv_(std::move(payloadIv)) {
  transfer_.credentialOrigin = baseUrl_;
}

DatabaseUpdateChecker::~DatabaseUpdateChecker() {
  // The credential and the key do not outlive the client in memory.
  std::string& authorization = transfer_.authorization;
  if (!authorization.empty()) OPENSSL_cleanse(authorization.data(), authorization.size());
  if (!payloadKey_.empty()) OPENSSL_cleanse(payloadKey_.data(), payloadKey_.size());
}

void DatabaseUpdateChecker::SetBearerToken(const std::string& token) {
  std::string& authorization = transfer_.authorization;
  if (!authorization.empty()) OPENSSL_cleanse(authorization.data(), authorization.size());
  authorization = "Bearer " + token;
}

void DatabaseUpdateChecker::SetTimeouts(const UpdateTimeouts& timeouts) { transfer_.timeouts = timeouts; }

void DatabaseUpdateChecker::SetExtraTrustedCaFile(std::filesystem::path caFile) {
  transfer_.extraCaFile = std::move(caFile);
}

void DatabaseUpdateChecker::SetCancellation(std::shared_ptr<UpdateCancellation> cancellation) {
  transfer_.cancellation = std::move(cancellation);
}

int DatabaseUpdateChecker::FetchToFile(const std::string& url, const std::filesystem::path& destination,
                                       std::string* error, uint64_t maxBytes) const {
  return FetchUrlToFile(transfer_, url, destination, error, maxBytes);
}

UpdateCheckResult DatabaseUpdateChecker::Check() {
  UpdateCheckResult result;
  RepairCatalogueFolder(localDatabasePath_, localManifestPath_);
  // Read once, first, under the shared lock: an install of another process is seen whole or not at
  // all, one after this moment is seen when this run installs, and what is compared is what the
  // install later compares with.
  checkedManifest_ = TakeInstalledSnapshot(localDatabasePath_, localManifestPath_);
  lockWaited_ += checkedManifest_.lockWaited;
  DatabaseManifest local;
  // Half a pair (a killed install, or files removed by hand) is what an install puts right.
  const bool incomplete = checkedManifest_.missing || !checkedManifest_.catalogueExists;
  if (!checkedManifest_.missing) {
    if (!checkedManifest_.readable) {
      result.error = "Cannot read local manifest: " + checkedManifest_.error;
      return result;
    }
    std::string parseError;
    if (!ParseManifest(checkedManifest_.text, local, &parseError)) {
      result.error = "Cannot read local manifest: " + localManifestPath_.string() + ": " + parseError;
      return result;
    }
    result.localVersion = local.version;
  }
  InstallStepFailsForTesting(InstallStep::CheckFetch);

  WorkFolder folder;  // removed at the end of the check
  std::string folderError;
  if (!PrepareWorkFolder(kCheckFolder, folder, &folderError)) {
    result.error = "Cannot prepare work folder: " + folderError;
    return result;
  }
  const std::filesystem::path fetched = folder.Path() / kManifestFile;
  std::string fetchError;
  const int status = FetchToFile(baseUrl_ + kManifestPath, fetched, &fetchError, kMaxManifestFileBytes);
  if (status != 200) {
    result.error = TransferFailureText("Failed to fetch remote manifest", status, fetchError);
    return result;
  }
  DatabaseManifest remote;
  std::string readError;
  if (!ReadManifest(fetched, remote, &readError)) {
    result.error = "Cannot parse remote manifest: " + readError;
    return result;
  }
  result.remoteVersion = remote.version;
  if (!checkedManifest_.missing) result.localSchema = FormatSchemaVersion(local.schema);
  result.remoteSchema = FormatSchemaVersion(remote.schema);
  if (remote.schema.major > kClientSchemaVersion.major) {
    result.newerClientRequired = true;
    return result;
  }
  result.updateAvailable = incomplete || IsUpdateAvailable(local, remote, ReleaseHashOf(checkedManifest_.text));
  remoteSha256_ = remote.sha256;
  return result;
}

UpdateResult DatabaseUpdateChecker::Update(const ManifestSnapshot& runStart) {
  lockWaited_ += runStart.lockWaited;
  return Update();
}

UpdateResult DatabaseUpdateChecker::Update() {
  UpdateResult result;
  const UpdateCheckResult check = Check();
  if (!check.error.empty()) {
    result.message = check.error;
    return result;
  }
  if (check.newerClientRequired) {
    result.ok = true;
    result.newerClientRequired = true;
    result.version = check.localVersion;
    return result;
  }
  if (check.updateAvailable) {
    // Without a local version (no manifest) no delta can start from it.
    if (payloadKey_.empty() || check.localVersion.empty()) return FullUpdateFrom(checkedManifest_);
    if (const std::string refusal = InstallRefusal(localDatabasePath_); !refusal.empty()) {
      result.message = kCannotInstallDatabaseText + refusal;
      return result;
    }
    const UpdateResult delta = DeltaUpdate(check.localVersion, check.remoteVersion, remoteSha256_);
    if (delta.ok) return delta;
    UpdateResult full = FullUpdateFrom(checkedManifest_);
    if (!full.ok && !delta.message.empty())
      full.message = "delta failed (" + delta.message + "); full-DB fallback failed (" + full.message + ")";
    return full;
  }
  result.ok = true;
  result.version = check.localVersion;
  return result;
}

UpdateResult DatabaseUpdateChecker::FullUpdate() {
  return FullUpdate(TakeInstalledSnapshot(localDatabasePath_, localManifestPath_));
}

UpdateResult DatabaseUpdateChecker::FullUpdate(const ManifestSnapshot& runStart) {
  lockWaited_ += runStart.lockWaited;
  return FullUpdateFrom(runStart);
}

UpdateResult DatabaseUpdateChecker::FullUpdateFrom(const ManifestSnapshot& runStart) {
  UpdateResult result;
  // What the install would refuse is said before anything is downloaded.
  if (const std::string refusal = InstallRefusal(localDatabasePath_); !refusal.empty()) {
    result.message = kCannotInstallDatabaseText + refusal;
    return result;
  }
  WorkFolder folder;  // removed at the end of the run, also when an exception leaves it
  std::string folderError;
  if (!PrepareWorkFolder(kFullUpdateFolder, folder, &folderError)) {
    result.message = "Cannot prepare work folder: " + folderError;
    return result;
  }
  const std::filesystem::path manifestFile = folder.Path() / kManifestFile;
  const std::filesystem::path catalogueFile = folder.Path() / kCatalogueFile;

  [&] {
    std::string fetchError;
    int status = FetchToFile(baseUrl_ + kManifestPath, manifestFile, &fetchError, kMaxManifestFileBytes);
    if (status != 200) {
      result.message = TransferFailureText("Failed to download remote manifest for full-DB verify", status, fetchError);
      return;
    }
    DatabaseManifest remote;
    const std::string remoteText = ReadSmallFile(manifestFile);
    const bool remoteRead = ParseManifest(remoteText, remote, nullptr);
    // The manifest is installed as it came, so its version is checked as written (the reader trims
    // blanks around it) and as the delta path checks it.
    if (remoteRead) {
      const std::string written = FindManifestValue(remoteText, "version", false).value_or(std::string());
      if (!IsUsableVersionText(written)) {
        result.message = std::string("Server manifest refused: its version is not ") + kVersionTextRule + ".";
        return;
      }
      if (!IsCatalogueVersionText(written)) {
        result.message = "Server manifest refused: its version " + written + " is not " + CatalogueVersionRule() + ".";
        return;
      }
    }
    if (remoteRead && remote.schema.major > kClientSchemaVersion.major) {
      result.newerClientRequired = true;
      result.message = "The server database uses schema " + FormatSchemaVersion(remote.schema) +
                       " but this client supports schema " + FormatSchemaVersion(kClientSchemaVersion) +
                       ". Update the plugin to receive database updates.";
      return;
    }
    // A body longer than the manifest announces is never taken in full.
    const uint64_t limit =
        remoteRead && remote.payload_bytes > 0 ? remote.payload_bytes : kMaxUnannouncedCatalogueBytes;
    status = FetchToFile(baseUrl_ + kFullCataloguePath, catalogueFile, &fetchError, limit);
    if (status != 200) {
      result.message = TransferFailureText("Failed to download full DB", status, fetchError);
      return;
    }
    // The install is the next write to the catalogue's folder: what killed writers left there goes.
    RemoveWriterLeftovers(localDatabasePath_.parent_path());
    std::string installError;
    if (payloadKey_.empty()) {
      std::string installedMeanwhile;
      // The install's wait for the lock is what is left after this run's waits.
      ManifestSnapshot start = runStart;
      start.lockWaited = lockWaited_;
      if (!InstallEncryptedDownload(catalogueFile, manifestFile, localDatabasePath_, localManifestPath_,
                                    &installError, &start, &installedMeanwhile, transfer_.cancellation.get())) {
        result.message = "Failed to install encrypted DB: " + installError;
        return;
      }
      if (!installedMeanwhile.empty()) result.message = DroppedDownloadText(remote.version, installedMeanwhile);
    } else {
      if (!ApplyVerifiedUpdate(catalogueFile, manifestFile, localDatabasePath_, payloadKey_, payloadIv_,
                               &installError, transfer_.cancellation.get(), lockWaited_)) {
        result.message = "Failed to apply full DB: " + installError;
        return;
      }
      // The manifest follows through a staging copy and a rename, so it is never left cut short.
      std::string copyError;
      if (!WriteFileAtomically(localManifestPath_, ReadSmallFile(manifestFile), &copyError))
        result.message = "Warning: DB replaced but manifest update failed: " + copyError;
    }
    result.ok = true;
    DatabaseManifest installed;
    if (ReadManifest(localManifestPath_, installed, nullptr)) result.version = installed.version;
  }();
  return result;
}

}  // namespace vellum_core
