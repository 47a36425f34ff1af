// DatabaseUpdateChecker: the client of the catalogue update server. It compares the local manifest
// with the server's (Check), downloads and installs the whole enciphered catalogue (FullUpdate), or
// does the first when the second is due (Update). With a payload key it keeps the catalogue as plain
// SQLite, first tries a signed delta package (DeltaUpdate) and deciphers full downloads before
// installing them. Every transfer is one HTTPS GET whose body goes straight into a file; the client
// follows redirects itself so that its credential reaches only the configured origin.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/database_manifest.h"
#include "catalogue/schema_version.h"
#include "update/catalogue_install.h"
#include "update/update_cancellation.h"
#include "update/update_transfer.h"

namespace vellum_core {

// The start of the text of an update that its install would refuse (InstallRefusal), said before
// anything is downloaded.
inline constexpr const char* kCannotInstallDatabaseText = "Cannot install the database: ";

// The catalogue schema this client reads; only the major is compared.
constexpr SchemaVersion kClientSchemaVersion{1, 10};

struct UpdateCheckResult {
  bool updateAvailable = false;
  bool newerClientRequired = false;  // the server's catalogue has a schema major this client cannot read
  std::string remoteVersion;
  std::string localVersion;
  std::string remoteSchema;
  std::string localSchema;
  std::string error;  // empty when the check itself succeeded
};

struct UpdateResult {
  bool ok = false;
  bool newerClientRequired = false;
  int32_t changeCount = 0;  // changes applied by a delta; 0 for every other outcome
  std::string version;      // the installed catalogue's version after the run
  std::string message;      // the failure, when not ok
};

// "major.minor" with both numbers in signed decimal ("1.10", "2.0").
std::string FormatSchemaVersion(const SchemaVersion& version);

// A catalogue version read as "%d.%d.%d" reads it: parsing stops at the first missing or
// non-numeric part, which and whose followers count 0; text after the third number is ignored.
struct CatalogueVersion {
  int32_t major = 0;
  int32_t minor = 0;
  int32_t patch = 0;
};
CatalogueVersion ParseCatalogueVersion(std::string_view text);
// True when `version` reads as a greater (major, minor, patch) than `than`.
bool IsNewerCatalogueVersion(std::string_view version, std::string_view than);

// True when the remote catalogue is newer: a greater (major, minor, patch), or equal numbers with two
// non-empty sha256 texts that differ. `localReleaseHash` (the "release_hash" of a manifest written
// after a delta: the server's sha256 of that version) stands for the local sha256 when not empty.
bool IsUpdateAvailable(const DatabaseManifest& local, const DatabaseManifest& remote,
                       const std::string& localReleaseHash = {});

// The "release_hash" value of the manifest at `manifestPath` in lower case; empty when absent.
std::string ReadReleaseHash(const std::filesystem::path& manifestPath);

// True when `text` may name a version in a package name, address or manifest: 1 to 64 characters
// of [0-9A-Za-z._-], "/" and "\" (which package names turn into "_") allowed between parts that are
// not "." or "..", not starting with ".".
bool IsUsableVersionText(const std::string& text);
// That rule in words, for the texts that refuse a version.
inline constexpr const char* kVersionTextRule =
    "1 to 64 characters of [0-9A-Za-z._-] and slashes, not starting with . and with no . or .. between slashes";

// Largest number one part of a catalogue version may have. Versions count years and releases
// (2026.5) or small release numbers (1.4.10), so no real part comes near it; a larger one could only
// be a typo or a forgery, and one at int32's end (where reading clamps) would leave no later version
// newer, so the client would never update again.
constexpr int32_t kMaxCatalogueVersionPart = 99999;

// True when `text` is a catalogue version: one to three decimal numbers from 0 to
// kMaxCatalogueVersionPart (the comparison reads three) joined by single dots, and nothing else (no
// sign, no blank).
bool IsCatalogueVersionText(std::string_view text);
// That rule in words, for the texts that refuse a version.
std::string CatalogueVersionRule();

// The note of a run whose download was dropped because another process installed a version at least
// as new meanwhile: "the download of <version> was dropped: <installed> was installed meanwhile".
std::string DroppedDownloadText(const std::string& version, const std::string& installed);

// Reads a delta's schema_to strictly: "major" or "major.minor", decimal digits only. False for any
// other text.
bool ParseStrictSchemaVersion(const std::string& text, SchemaVersion& version);

class DatabaseUpdateChecker {
 public:
  // `baseUrl` is one channel's address without a trailing slash; the server paths are appended to
  // it. A non-empty payload key (32 bytes, with a 16-byte IV) and the Ed25519 public key (PEM) of the
  // delta signer select the plain-catalogue path: delta packages first, deciphered full downloads
  // as fallback. Empty keys: every update downloads the whole enciphered file. No I/O.
  DatabaseUpdateChecker(std::string baseUrl, std::filesystem::path localDatabasePath,
                        std::filesystem::path localManifestPath, std::string deltaPublicKey,
                        std::vector<uint8_t> payloadKey, std::vector<uint8_t> payloadIv);
  ~DatabaseUpdateChecker();
  DatabaseUpdateChecker(const DatabaseUpdateChecker&) = delete;
  DatabaseUpdateChecker& operator=(const DatabaseUpdateChecker&) = delete;

  // Every later request to the base URL's origin carries "Authorization: Bearer <token>" (also for
  // an empty token). Requests to another origin (after a redirect) never carry it. Call it once,
  // before the first operation.
  void SetBearerToken(const std::string& token);
  // Replaces the default time-outs (10 s to connect, 60 s per read).
  void SetTimeouts(const UpdateTimeouts& timeouts);
  // A PEM file of certificate authorities trusted in addition to the system's.
  void SetExtraTrustedCaFile(std::filesystem::path caFile);
  // A stop request that ends a running operation early, as a failure ("Transfer cancelled.", or the
  // install's "the wait for the catalogue folder <folder> was cancelled").
  void SetCancellation(std::shared_ptr<UpdateCancellation> cancellation);

  // Repairs what killed installs left (RepairCatalogueFolder), reads the installed pair under the
  // shared lock (TakeInstalledSnapshot) and compares the local manifest with the server's, fetched
  // into a new work folder "vellum-core-check-XXXXXX" under the temporary folder that is removed at
  // the end. A catalogue without its manifest (or a manifest without its catalogue) is an update
  // available, which the install repairs. Failures are in the result's error; a local manifest that
  // cannot be read is named with its path and the reason.
  UpdateCheckResult Check();
  // Check, then, when the server's catalogue is newer, DeltaUpdate (with a payload key) and FullUpdate
  // when that fails ("delta failed (...); full-DB fallback failed (...)" when both fail); ok with the
  // local version when it is not newer, or when it needs a newer client (nothing is downloaded then).
  // An install that would be refused (InstallRefusal) fails before any download with
  // kCannotInstallDatabaseText and the reason.
  //
  // The waits of one client for the catalogue folder's lock (the readings of the installed pair, a
  // delta's install, and those its caller reports with a reading of its own) count against one
  // CatalogueInstallLockWait(): a run waits at most that long for the lock in all. A client serves
  // one run.
  UpdateResult Update();
  // Update for a caller that read the installed pair at its run's start (TakeInstalledSnapshot): that
  // reading's wait for the lock counts against the install's.
  UpdateResult Update(const ManifestSnapshot& runStart);
  // Downloads the server's manifest and catalogue into a new work folder "vellum-core-full-update-
  // XXXXXX" under the temporary folder and installs them, whatever the versions: unchanged
  // (InstallEncryptedDownload), or with a payload key deciphered and verified against the manifest
  // (ApplyVerifiedUpdate), the manifest then replaced through a staging copy. The work folder is
  // removed at the end. Failures are in the result's message; the installed files then stay as they
  // were. When another process installed a version at least as new since the run began (for Update,
  // since its Check), the download is dropped: ok, the installed version, and the message "the
  // download of <version> was dropped: <installed version> was installed meanwhile". An install that
  // would be refused (InstallRefusal) fails first, with kCannotInstallDatabaseText and the reason,
  // having requested nothing.
  UpdateResult FullUpdate();
  // FullUpdate with the installed pair as the caller found it at the start of its run (taken with
  // TakeInstalledSnapshot), so what was installed since is seen by the install's drop rule; that
  // reading's wait for the lock counts against the install's.
  UpdateResult FullUpdate(const ManifestSnapshot& runStart);
  // Brings the installed plain catalogue from `fromVersion` to `toVersion` with the signed package
  // "<base>/delta/projectors_delta_<from>_to_<to>.zip" (at most 32 MiB). Runs only when the local
  // manifest reads, names fromVersion and describes the installed file (size and sha256), when the
  // signed version_from/version_to are the requested ones and toVersion is newer. The changes are
  // applied to an owner-only copy beside the catalogue that one rename installs; its manifest (with
  // `releaseHash`, the server's sha256 of toVersion, when given) follows by a second rename. Both
  // renames run under the catalogue folder's exclusive lock, taken as the full install takes it
  // (LockForInstall: a bounded wait that the stop request ends, "Cannot install the updated
  // database: " and the lock's text when it is not had); when another process installed a version
  // at least as new since the delta read the installed pair, the delta is dropped: ok, that version,
  // no change, and DroppedDownloadText. Any failure leaves the installed pair as it was and has a
  // text; leftovers of a killed run are removed by the next. Never throws.
  UpdateResult DeltaUpdate(const std::string& fromVersion, const std::string& toVersion,
                           const std::string& releaseHash = {});

 private:
  // One GET of `url` into `destination` with the client's credential and settings (FetchUrlToFile):
  // the final HTTP status, or -1 with `error` set.
  int FetchToFile(const std::string& url, const std::filesystem::path& destination, std::string* error,
                  uint64_t maxBytes) const;
  // FullUpdate from `runStart`, whose wait was counted already.
  UpdateResult FullUpdateFrom(const ManifestSnapshot& runStart);

  std::string baseUrl_;
  std::filesystem::path localDatabasePath_;
  std::filesystem::path localManifestPath_;
  std::string deltaPublicKey_;
  std::vector<uint8_t> payloadKey_;
  std::vector<uint8_t> payloadIv_;
  TransferSettings transfer_;  // the authorization value, time-outs, trust and stop request

  std::string remoteSha256_;   // the server manifest's sha256 as the last Check read it
  ManifestSnapshot checkedManifest_;  // the installed pair as the last Check found it at its start
  std::chrono::milliseconds lockWaited_{0};  // this client's waits for the catalogue folder's lock so far
};

}  // namespace vellum_core
