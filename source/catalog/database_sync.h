// The catalogue sync and the forced download: the update configuration of a run, the one
// process-wide download-running flag both take, and the host configuration variable that picks the
// server channel.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "cinema/cinema.h"
#include "update/update_cancellation.h"

namespace cinema {

inline constexpr const char* kBetaDatabaseVariable = "g_orvex_beta_database";
inline constexpr const char* kDownloadAlreadyRunningText = "A database download is already running.";
inline constexpr const char* kPluginRootNotSetText = "Plugin root path is not set.";

struct DatabaseUpdateConfig {
  std::string baseUrl;  // server origin + "/api/downloads/db/" + "test" or "prod"; empty without a server
  std::filesystem::path localDatabasePath;
  std::filesystem::path localManifestPath;
  std::string deltaPublicKey;  // empty: this module never takes the delta path
  bool beta = false;           // g_orvex_beta_database was on
  std::string serverError;     // why no server can be used; empty when baseUrl is usable
};

struct DatabaseSyncResult {
  bool ok = false;  // the catalogue is current (installed or already up to date)
  bool firstRun = false;
  bool alreadyRunning = false;
  bool newerClientRequired = false;
  Int32 changeCount = 0;
  std::string version;
  std::string error;
};

// Registers g_orvex_beta_database (Bool, default off, category 1) with the host.
Bool RegisterBetaDatabaseVariable();

// The configuration of one run from the settings, the channel variable and the plugin root.
DatabaseUpdateConfig BuildDatabaseUpdateConfig();

// Puts right what a killed catalogue install left under the plugin root (vellum_core::
// RepairCatalogueFolder: an earlier version's backup put back in place of a missing catalogue, the
// staging files and a stale backup removed), when the folder's lock can be had at once. Called at
// the module's start, before anything reads the catalogue; does nothing without a plugin root.
// Never throws.
void RepairInstalledCatalogue();

// One sync: first puts right what a killed install left (vellum_core::RepairCatalogueFolder), then a
// full download when no catalogue is installed (decided under the catalogue folder's lock), else
// check and update; the first run's install compares with that same reading of the installed pair.
// A folder in the catalogue's place fails the run before anything is downloaded ("Cannot install
// the database: <path> is a folder, not a file"); it is still a first run. Logs its progress; shows
// nothing. A stop request on `cancellation` ends a transfer early as a failure. Never throws; the
// download-running flag is released on every path that took it. Any thread.
DatabaseSyncResult SyncProjectorDatabase(const std::shared_ptr<vellum_core::UpdateCancellation>& cancellation = nullptr);

// A full download without the version check (the Force Database Update command). True with the
// installed version; false with the error and `reason` 1 when the server needs a newer plugin, else
// 0. Blocks for the whole download. Never throws.
bool ForceDatabaseDownload(std::string& version, std::string& error, Int32& reason);

}  // namespace cinema
