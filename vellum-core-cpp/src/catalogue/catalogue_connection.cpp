// Opening catalogue connections: plain files in place, enciphered files through the one-entry image
// cache (path, write time, shared image) guarded by a mutex held from the cache test to the store,
// so concurrent first opens decrypt once. Relies on the key source, the cipher and the container.
#include "catalogue/catalogue_connection.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "catalogue/catalogue_cipher.h"
#include "catalogue/catalogue_folder_lock.h"
#include "catalogue/catalogue_key_source.h"
#include "catalogue/packed_container.h"
#include "catalogue/projector_database.h"
#include "common/regular_file_read.h"

namespace vellum_core {
namespace {

constexpr char kPlainHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
// A SQLite database file starts with a header of this many bytes.
constexpr uint64_t kDatabaseHeaderBytes = 100;

// Opens the catalogue file as a regular file within the catalogue bound and reads its first bytes
// into `header`; false with the reason, without waiting on a FIFO or reading an oversized file.
bool OpenCatalogueFile(const std::filesystem::path& path, RegularFileReader& file, char (&header)[16], size_t& got) {
  got = 0;
  if (!file.Open(path, kMaxCatalogueFileBytes)) return false;
  while (got < sizeof(header)) {
    const int64_t n = file.Read(header + got, sizeof(header) - got);
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool IsPlainHeader(const char (&header)[16], size_t got) {
  return got == sizeof(header) && std::memcmp(header, kPlainHeader, sizeof(header)) == 0;
}

struct CatalogueImageCache {
  std::mutex mutex;
  std::filesystem::path path;
  std::optional<std::filesystem::file_time_type> writeTime;
  std::shared_ptr<const std::vector<uint8_t>> image;
};

// Namespace scope, so that it is built before and destroyed after the lazily built prefetch worker.
CatalogueImageCache g_imageCache;

CatalogueImageCache& ImageCache() { return g_imageCache; }

std::atomic<uint64_t> g_decryptionCount{0};

std::optional<std::filesystem::file_time_type> ReadWriteTime(const std::filesystem::path& path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return time;
}

// Decrypts (and unpacks) the file; null on any failure, with the reason in `why`. A `stop` that answers
// true after either step ends it.
std::shared_ptr<const std::vector<uint8_t>> DecryptImage(const std::filesystem::path& path, std::string& why,
                                                         const CatalogueStopRequest& stop) {
  const auto stopped = [&stop, &why] {
    if (!stop || !stop()) return false;
    why = kCatalogueReadStoppedText;
    return true;
  };
  CatalogueKeyMaterial keys;
  if (!LoadCatalogueKeyMaterial(keys)) {
    why = "no catalogue key material is available to decipher it";
    return nullptr;
  }
  g_decryptionCount.fetch_add(1);
  auto plain = std::make_shared<std::vector<uint8_t>>();
  std::string error;
  std::string fileFault;
  if (!DecryptFileToMemory(path, keys.key, keys.iv, plain.get(), &error, &fileFault)) {
    // A file replaced or grown past its bound since it was checked is the file's fault, not the key's.
    why = fileFault.empty() ? "it cannot be deciphered with the configured key: " + error : fileFault;
    return nullptr;
  }
  if (stopped()) return nullptr;
  if (IsPackedContainer(*plain)) {
    auto unpacked = std::make_shared<std::vector<uint8_t>>();
    if (!UnpackContainer(*plain, unpacked.get(), &error)) {
      why = "its packed content is refused: " + error;
      return nullptr;
    }
    plain = std::move(unpacked);
    if (stopped()) return nullptr;
  }
  return plain;
}

std::shared_ptr<const std::vector<uint8_t>> DecryptImageOrNull(const std::filesystem::path& path, std::string& why,
                                                               const CatalogueStopRequest& stop = {}) {
  try {
    return DecryptImage(path, why, stop);
  } catch (const std::bad_alloc&) {
    why = "there is not enough memory to decipher it";
    return nullptr;
  } catch (const std::exception& failure) {
    why = std::string("it could not be deciphered: ") + failure.what();
    return nullptr;
  }
}

// The cached image for `path`, decrypting it on a miss. Null when there is no usable image.
std::shared_ptr<const std::vector<uint8_t>> AcquireImage(const std::filesystem::path& path, std::string& why) {
  CatalogueImageCache& cache = ImageCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.image && cache.path == path) {
    const auto currentTime = ReadWriteTime(path);
    if (currentTime && cache.writeTime && *currentTime == *cache.writeTime) return cache.image;
  }
  const CatalogueReadLock installs(path);  // an install of another process is not read half-way
  const auto readTime = ReadWriteTime(path);
  std::shared_ptr<const std::vector<uint8_t>> image = DecryptImageOrNull(path, why);
  if (!image) return nullptr;
  cache.path = path;
  cache.writeTime = readTime;
  cache.image = image;
  return image;
}

}  // namespace

CatalogueConnection::CatalogueConnection(sqlite3* handle, std::shared_ptr<const std::vector<uint8_t>> image,
                                         uint64_t workBudget)
    : handle_(handle), image_(std::move(image)) {
  meter_.budget = workBudget;
  InstallCatalogueWorkMeter(handle_, &meter_);
}

CatalogueConnection::~CatalogueConnection() {
  if (handle_) sqlite3_close(handle_);
}

void ApplyCatalogueConnectionSafety(sqlite3* handle) {
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kCatalogueMaxValueBytes);
}

uint64_t CatalogueDecryptionCount() { return g_decryptionCount.load(); }

bool IsPlainSqliteFile(const std::filesystem::path& path) {
  RegularFileReader file;
  char header[16];
  size_t got = 0;
  return OpenCatalogueFile(path, file, header, got) && IsPlainHeader(header, got);
}

std::string ReadTextColumn(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (text == nullptr) return {};
  const int bytes = sqlite3_column_bytes(statement, column);
  const void* zero = std::memchr(text, '\0', static_cast<size_t>(bytes));
  const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : static_cast<size_t>(bytes);
  return std::string(text, length);
}

std::unique_ptr<CatalogueConnection> ProjectorDatabase::OpenConnection(const std::filesystem::path& path,
                                                                      std::string* why, ImageCacheUse cacheUse,
                                                                      const CatalogueStopRequest& stop) {
  std::string reason;
  const auto fail = [&](const char* text) -> std::unique_ptr<CatalogueConnection> {
    if (why) *why = text ? text : reason;
    return nullptr;
  };
  // A folder, FIFO, device or oversized file is refused here, before SQLite or the cipher opens it.
  char header[16];
  size_t headerBytes = 0;
  uint64_t fileBytes = 0;
  std::optional<CatalogueReadLock> installs;
  {
    RegularFileReader file;
    bool opened = OpenCatalogueFile(path, file, header, headerBytes);
    if (!opened && file.Refusal() == FileRefusal::Missing) {
      // Another process's first install may be under way, or an install of an earlier version of the
      // module between its two renames (it moved the catalogue aside first): look again once it is done.
      installs.emplace(path);
      opened = OpenCatalogueFile(path, file, header, headerBytes);
    }
    if (!opened) {
      reason = RefusalClause(file.Refusal(), file.Reason());
      return fail(nullptr);
    }
    fileBytes = file.Size();
  }
  const bool plain = IsPlainHeader(header, headerBytes);
  if (plain && fileBytes < kDatabaseHeaderBytes) {
    reason = "it is cut short: its " + std::to_string(fileBytes) + " bytes do not hold the " +
             std::to_string(kDatabaseHeaderBytes) + "-byte database header";
    return fail(nullptr);
  }
  if (!plain && fileBytes % kCipherBlockBytes != 0) {
    reason = "it is cut short: its " + std::to_string(fileBytes) + " bytes are not a whole number of " +
             std::to_string(kCipherBlockBytes) + "-byte cipher blocks";
    return fail(nullptr);
  }
  // Both forms open through the catalogue's file-system layer, which holds temporary files in memory
  // within their limit.
  if (plain) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, CatalogueVfsName()) != SQLITE_OK) {
      if (db) sqlite3_close(db);
      return fail("SQLite cannot open it");
    }
    ApplyCatalogueConnectionSafety(db);
    auto connection = std::make_unique<CatalogueConnection>(db, nullptr, CatalogueWorkBudget(fileBytes));
    connection->StopWhen(stop);
    return connection;
  }

  std::shared_ptr<const std::vector<uint8_t>> image =
      cacheUse == ImageCacheUse::Shared ? AcquireImage(path, reason) : DecryptImageOrNull(path, reason, stop);
  if (!image) return fail(nullptr);
  if (image->empty()) return fail("it deciphers to an empty image");

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, CatalogueVfsName()) != SQLITE_OK) {
    if (db) sqlite3_close(db);
    return fail("no in-memory database can be opened for its image");
  }
  ApplyCatalogueConnectionSafety(db);
  // The image is shared and never written: SQLite neither copies, resizes nor frees it.
  auto* bytes = const_cast<unsigned char*>(image->data());
  const auto size = static_cast<sqlite3_int64>(image->size());
  if (sqlite3_deserialize(db, "main", bytes, size, size, SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
    sqlite3_close(db);
    return fail("its image cannot be attached as a database");
  }
  const uint64_t budget = CatalogueWorkBudget(image->size());
  auto connection = std::make_unique<CatalogueConnection>(db, std::move(image), budget);
  connection->StopWhen(stop);
  return connection;
}

}  // namespace vellum_core
