// The process-wide shared catalogue snapshot: the catalogue search below the plugin root, the snapshot
// rebuilt (outside the lock) when the file's write time changes, and a failed load remembered until it
// changes. Holders of a replaced snapshot keep theirs until they let go.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "catalogue/projector_database.h"

namespace vellum_core {

// The catalogue file below the plugin root.
constexpr const char* kInstalledCatalogueRelativePath = "modules/vellum_core/data/db/projectors.db.enc";

// Sets the plugin root folder (UTF-8) that the catalogue search starts from; the module calls it at
// start. A different root drops the shared snapshot, so the next GetDatabase searches again.
void SetPluginRootFolder(const std::string& utf8Path);
// The plugin root folder set last; empty until set.
std::filesystem::path GetPluginRootFolder();

// Writes the first usable catalogue location into `path`: the installed catalogue below the plugin
// root, then (only in builds with the development fallbacks) the source tree's copies. A location is
// usable when the file exists and CheckDatabaseSchema accepts it. False leaves `path` unchanged.
bool FindDatabasePath(std::filesystem::path& path);

// The shared snapshot, or null when no catalogue is found or its last load failed. Any thread.
std::shared_ptr<const ProjectorDatabase> GetDatabase();

// Path of the shared snapshot; empty when none.
std::filesystem::path GetDatabasePath();

// Marks a projector id as prefetched for the current snapshot: true the first time for that snapshot,
// false when it was marked already. Used by the lens prefetch.
bool MarkProjectorForPrefetch(int32_t projectorId);

}  // namespace vellum_core
