// The catalogue sync and the forced download over the update client: the run's configuration, the
// download-running flag (an atomic exchange, released by a guard on every path) and the sync's log.
#include "catalog/database_sync.h"

#include <atomic>

#include "catalog/update_settings.h"
#include "catalogue/catalogue_handle.h"
#include "core/plugin_root.h"
#include "update/catalogue_install.h"
#include "update/database_update_checker.h"

namespace cinema {
namespace {

constexpr const char* kManifestRelativePath = "modules/vellum_core/data/db/projectors.manifest";
constexpr const char* kApiPath = "/api/downloads/db/";
constexpr Int32 kBetaVariableCategory = 1;

std::atomic<bool> g_downloadRunning{false};

// Holds the download-running flag for one run when it could take it.
class DownloadFlag {
 public:
  DownloadFlag() : taken_(!g_downloadRunning.exchange(true)) {}
  ~DownloadFlag() {
    if (taken_) g_downloadRunning.store(false);
  }
  DownloadFlag(const DownloadFlag&) = delete;
  DownloadFlag& operator=(const DownloadFlag&) = delete;
  bool Taken() const { return taken_; }

 private:
  bool taken_;
};

std::string Utf8(const std::u16string& text) { return String(text).ToUtf8(); }

// Runs the client's full update or, without `full`, its update, from `runStart` (the installed pair as
// the run found it, whose wait for the catalogue folder's lock counts against the install's) when
// given; an exception becomes a failed run.
vellum_core::UpdateResult RunClient(const DatabaseUpdateConfig& config, bool full,
                                    const vellum_core::ManifestSnapshot* runStart,
                                    const std::shared_ptr<vellum_core::UpdateCancellation>& cancellation) {
  vellum_core::UpdateResult result;
  try {
    vellum_core::DatabaseUpdateChecker client(config.baseUrl, config.localDatabasePath, config.localManifestPath,
                                              config.deltaPublicKey, {}, {});
    client.SetBearerToken(UpdateBearerToken());
    const std::string caFile = UpdateTrustedCaFile();
    if (!caFile.empty()) client.SetExtraTrustedCaFile(caFile);
    client.SetCancellation(cancellation);
    if (!full) result = runStart ? client.Update(*runStart) : client.Update();
    else result = runStart ? client.FullUpdate(*runStart) : client.FullUpdate();
  } catch (const std::exception& e) {
    result = {};
    result.message = std::string("Unexpected failure: ") + e.what();
  } catch (...) {
    result = {};
    result.message = "Unexpected failure.";
  }
  return result;
}

}  // namespace

Bool RegisterBetaDatabaseVariable() {
  return RegisterConfigBool(String(kBetaDatabaseVariable), false, kBetaVariableCategory,
                            String("Route the projector database update check to the beta/test CDN instead of production."));
}

DatabaseUpdateConfig BuildDatabaseUpdateConfig() {
  DatabaseUpdateConfig config;
  config.beta = GetConfigBool(String(kBetaDatabaseVariable));
  std::string origin;
  if (DefaultServerBaseUrl(origin, config.serverError))
    config.baseUrl = origin + kApiPath + (config.beta ? "test" : "prod");
  const std::filesystem::path root(GetPluginRootPath());
  config.localDatabasePath = root / vellum_core::kInstalledCatalogueRelativePath;
  config.localManifestPath = root / kManifestRelativePath;
  return config;
}

void RepairInstalledCatalogue() {
  try {
    if (GetPluginRootPath().empty()) return;
    const std::filesystem::path root(GetPluginRootPath());
    vellum_core::RepairCatalogueFolder(root / vellum_core::kInstalledCatalogueRelativePath,
                                       root / kManifestRelativePath);
  } catch (...) {
    // Out of memory while building a path: the sync repairs the folder later.
  }
}

DatabaseSyncResult SyncProjectorDatabase(const std::shared_ptr<vellum_core::UpdateCancellation>& cancellation) {
  DatabaseSyncResult result;
  DownloadFlag flag;
  if (!flag.Taken()) {
    result.alreadyRunning = true;
    result.error = kDownloadAlreadyRunningText;
    return result;
  }
  try {
    if (GetPluginRootPath().empty()) {
      result.error = kPluginRootNotSetText;
      return result;
    }
    const DatabaseUpdateConfig config = BuildDatabaseUpdateConfig();
    ApplicationOutput("[Projector] db sync -- plugin root: @", Utf8(GetPluginRootPath()));

    // What a killed install left is put right first; then "no catalogue yet" is decided from the
    // installed pair read under the folder's lock, and a first run's install compares with that same
    // reading, so it never goes over a catalogue another instance installed meanwhile.
    vellum_core::RepairCatalogueFolder(config.localDatabasePath, config.localManifestPath);
    const vellum_core::ManifestSnapshot installed =
        vellum_core::TakeInstalledSnapshot(config.localDatabasePath, config.localManifestPath);
    const bool inspected = installed.catalogueError.empty();
    result.firstRun = inspected && !installed.catalogueExists;
    // A folder in the catalogue's place is refused by every install: said before anything is
    // downloaded, and nothing is downloaded while it stands there.
    if (!config.serverError.empty()) result.error = config.serverError;
    else if (!inspected) result.error = "Cannot inspect the installed database: " + installed.catalogueError;
    else if (!installed.folderInPlace.empty())
      result.error = vellum_core::kCannotInstallDatabaseText + installed.folderInPlace;
    if (!result.error.empty()) {
      ApplicationOutput("[Projector] db sync failed: @", result.error);
      return result;
    }
    vellum_core::InstallStepFailsForTesting(vellum_core::InstallStep::SyncRead);
    ApplicationOutput("[Projector] db sync -- env: @ (@)", config.beta ? "beta" : "prod", config.baseUrl);
    if (result.firstRun)
      ApplicationOutput("[Projector] first run: no database yet, downloading from @", config.baseUrl);

    const vellum_core::UpdateResult update = RunClient(config, result.firstRun, &installed, cancellation);
    result.newerClientRequired = update.newerClientRequired;
    result.changeCount = update.changeCount;
    result.version = update.version;
    if (!update.ok) {
      result.error = update.message;
      ApplicationOutput("[Projector] db sync failed: @", result.error);
    } else if (update.newerClientRequired) {
      result.error = "The server database uses a newer format than this version of the plugin supports.";
      ApplicationOutput("[Projector] db sync skipped: server schema requires a newer plugin");
    } else {
      result.ok = true;
      // A success can carry a note: a download dropped for a newer one another instance installed.
      if (!update.message.empty()) ApplicationOutput("[Projector] db sync: @", update.message);
      ApplicationOutput("[Projector] database ready (@, @ change(s))", result.version, result.changeCount);
    }
  } catch (...) {
    // Formatting or logging failed (out of memory); the run still ends as a failure.
    result.ok = false;
    result.error = "Unexpected failure.";
  }
  return result;
}

bool ForceDatabaseDownload(std::string& version, std::string& error, Int32& reason) {
  reason = 0;
  DownloadFlag flag;
  if (!flag.Taken()) {
    error = kDownloadAlreadyRunningText;
    return false;
  }
  try {
    if (GetPluginRootPath().empty()) {
      error = kPluginRootNotSetText;
      return false;
    }
    const DatabaseUpdateConfig config = BuildDatabaseUpdateConfig();
    if (!config.serverError.empty()) {
      error = config.serverError;
      return false;
    }
    const vellum_core::UpdateResult update = RunClient(config, true, nullptr, nullptr);
    if (update.ok) {
      if (!update.message.empty()) ApplicationOutput("[Projector] db sync: @", update.message);
      version = update.version;
      return true;
    }
    reason = update.newerClientRequired ? 1 : 0;
    error = update.message;
  } catch (...) {
    error = "Unexpected failure.";
  }
  return false;
}

}  // namespace cinema
