// DatabaseHandleCache: snapshot, path, write time, load result and prefetched projector ids, guarded
// by a 32-bit spin lock held only to copy or store them, never while a file is read.
#include "catalogue/catalogue_handle.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

#include "catalogue/catalogue_folder_lock.h"

namespace vellum_core {
namespace {

class SpinLock {
 public:
  void lock() {
    int32_t expected = 0;
    while (!word_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
      expected = 0;
      std::this_thread::yield();
    }
  }
  void unlock() { word_.store(0, std::memory_order_release); }

 private:
  std::atomic<int32_t> word_{0};
};

struct DatabaseHandleCache {
  SpinLock lock;
  std::shared_ptr<const ProjectorDatabase> snapshot;
  std::filesystem::path path;
  std::optional<std::filesystem::file_time_type> writeTime;
  bool loaded = false;
  std::unordered_set<int32_t> prefetchedProjectorIds;
  std::filesystem::path pluginRoot;
};

// Namespace scope, so that it is built before and destroyed after the lazily built prefetch worker.
DatabaseHandleCache g_handleCache;

DatabaseHandleCache& HandleCache() { return g_handleCache; }

std::optional<std::filesystem::file_time_type> ReadWriteTime(const std::filesystem::path& path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return time;
}

// A location that cannot be tested (access refused and the like) counts as absent.
bool IsUsableLocation(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) || ec) return false;
  return CheckDatabaseSchema(path);
}

}  // namespace

void SetPluginRootFolder(const std::string& utf8Path) {
  const std::filesystem::path root = std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
  DatabaseHandleCache& cache = HandleCache();
  std::shared_ptr<const ProjectorDatabase> dropped;
  std::lock_guard<SpinLock> lock(cache.lock);
  if (cache.pluginRoot == root) return;
  cache.pluginRoot = root;
  dropped = std::move(cache.snapshot);
  cache.path.clear();
  cache.writeTime.reset();
  cache.loaded = false;
  cache.prefetchedProjectorIds.clear();
}

std::filesystem::path GetPluginRootFolder() {
  DatabaseHandleCache& cache = HandleCache();
  std::lock_guard<SpinLock> lock(cache.lock);
  return cache.pluginRoot;
}

bool FindDatabasePath(std::filesystem::path& path) {
  std::vector<std::filesystem::path> locations;
  const std::filesystem::path root = GetPluginRootFolder();
  if (!root.empty()) locations.push_back(root / kInstalledCatalogueRelativePath);
#if defined(KESTROVE_DEV_FALLBACKS) && defined(KESTROVE_SOURCE_DIR)
  locations.push_back(DefaultDatabasePath());
  locations.push_back(std::filesystem::path(KESTROVE_SOURCE_DIR) / kInstalledCatalogueRelativePath);
#endif
  for (const std::filesystem::path& location : locations) {
    if (IsUsableLocation(location)) {
      path = location;
      return true;
    }
  }
  return false;
}

std::shared_ptr<const ProjectorDatabase> GetDatabase() {
  DatabaseHandleCache& cache = HandleCache();
  std::shared_ptr<const ProjectorDatabase> snapshot;
  std::filesystem::path path;
  std::optional<std::filesystem::file_time_type> writeTime;
  bool loaded = false;
  {
    std::lock_guard<SpinLock> lock(cache.lock);
    snapshot = cache.snapshot;
    path = cache.path;
    writeTime = cache.writeTime;
    loaded = cache.loaded;
  }
  if (snapshot && !path.empty()) {
    const auto currentTime = ReadWriteTime(path);
    if (currentTime && writeTime && *currentTime == *writeTime) return loaded ? snapshot : nullptr;
  }

  // The search and the load see the installed catalogue before or after an install of another
  // process, never the moment of its swap when the file is away.
  const std::filesystem::path root = GetPluginRootFolder();
  std::optional<CatalogueReadLock> installs;
  if (!root.empty()) installs.emplace(root / kInstalledCatalogueRelativePath);
  std::filesystem::path found;
  if (!FindDatabasePath(found)) {
    std::shared_ptr<const ProjectorDatabase> dropped;
    std::lock_guard<SpinLock> lock(cache.lock);
    dropped = std::move(cache.snapshot);
    cache.path.clear();
    cache.writeTime.reset();
    cache.loaded = false;
    return nullptr;
  }

  const auto foundTime = ReadWriteTime(found);
  std::shared_ptr<ProjectorDatabase> fresh;
  try {
    fresh = std::make_shared<ProjectorDatabase>(found);
  } catch (const std::exception&) {
    return nullptr;
  }
  const bool freshLoaded = fresh->Load();
  std::shared_ptr<const ProjectorDatabase> replaced;
  {
    std::lock_guard<SpinLock> lock(cache.lock);
    replaced = std::move(cache.snapshot);
    cache.snapshot = fresh;
    cache.path = found;
    cache.writeTime = foundTime;
    cache.loaded = freshLoaded;
    cache.prefetchedProjectorIds.clear();
  }
  // The replaced snapshot is released here, outside the lock.
  return freshLoaded ? std::shared_ptr<const ProjectorDatabase>(std::move(fresh)) : nullptr;
}

std::filesystem::path GetDatabasePath() {
  DatabaseHandleCache& cache = HandleCache();
  std::lock_guard<SpinLock> lock(cache.lock);
  return cache.path;
}

bool MarkProjectorForPrefetch(int32_t projectorId) {
  DatabaseHandleCache& cache = HandleCache();
  std::lock_guard<SpinLock> lock(cache.lock);
  return cache.prefetchedProjectorIds.insert(projectorId).second;
}

}  // namespace vellum_core
