// DatabaseUpdateChecker: the client of the catalogue update server. It compares the local manifest
// with the server's (Check), downloads and installs the whole enciphered catalogue (FullUpdate), or
// does the first when the second is due (Update). Every transfer is one HTTPS GET whose body goes
// straight into a file; the client follows redirects itself so that its credential reaches only the
// configured origin.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/database_manifest.h"
#include "catalogue/schema_version.h"
#include "update/update_cancellation.h"
#include "update/update_transfer.h"

namespace vellum_core {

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
  int32_t changeCount = 0;  // always 0: every update here downloads the whole catalogue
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

// True when the remote catalogue is newer: a greater (major, minor, patch), or equal numbers with two
// non-empty sha256 texts that differ.
bool IsUpdateAvailable(const DatabaseManifest& local, const DatabaseManifest& remote);

class DatabaseUpdateChecker {
 public:
  // `baseUrl` is one channel's address without a trailing slash; the server paths are appended to
  // it. The payload key and IV select the decrypting install path, which this build does not offer:
  // pass them empty. No I/O.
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
  // A stop request that ends a running operation early, as a failure ("Transfer cancelled.").
  void SetCancellation(std::shared_ptr<UpdateCancellation> cancellation);

  // Compares the local manifest with the server's; the fetched manifest stays in the work folder
  // "vellum-core-check" under the temporary folder. Failures are in the result's error.
  UpdateCheckResult Check();
  // Check, then FullUpdate when the server's catalogue is newer; ok with the local version when it
  // is not, or when it needs a newer client (nothing is downloaded then).
  UpdateResult Update();
  // Downloads the server's manifest and catalogue into "vellum-core-full-update" under the temporary
  // folder and installs them (InstallEncryptedDownload), whatever the versions; the work folder is
  // removed at the end. Failures are in the result's message; the installed files then stay as they
  // were (see InstallEncryptedDownload for the one exception).
  UpdateResult FullUpdate();

 private:
  // One GET of `url` into `destination` with the client's credential and settings (FetchUrlToFile):
  // the final HTTP status, or -1 with `error` set.
  int FetchToFile(const std::string& url, const std::filesystem::path& destination, std::string* error,
                  uint64_t maxBytes) const;

  std::string baseUrl_;
  std::filesystem::path localDatabasePath_;
  std::filesystem::path localManifestPath_;
  std::string deltaPublicKey_;
  std::vector<uint8_t> payloadKey_;
  std::vector<uint8_t> payloadIv_;
  TransferSettings transfer_;  // the authorization value, time-outs, trust and stop request
};

}  // namespace vellum_core
