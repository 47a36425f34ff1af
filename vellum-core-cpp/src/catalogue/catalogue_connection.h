// Read-only SQLite connections to the catalogue in any of its forms: a plain file opened in place, or
// an enciphered (optionally packed) file decrypted once into a process-wide image cache, each
// connection then being an in-memory database that reads the shared image without copying it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue_work_limits.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vellum_core {

// A catalogue connection together with the decrypted image it reads (none for a plain file). The
// image stays alive until the connection is closed, even when the cache entry is replaced meanwhile.
// Closing happens in the destructor, on the thread that owns the object. The connection runs at most
// `workBudget` steps (see catalogue_work_limits.h); past them its statements are interrupted.
class CatalogueConnection {
 public:
  CatalogueConnection(sqlite3* handle, std::shared_ptr<const std::vector<uint8_t>> image, uint64_t workBudget);
  ~CatalogueConnection();
  CatalogueConnection(const CatalogueConnection&) = delete;
  CatalogueConnection& operator=(const CatalogueConnection&) = delete;

  sqlite3* Handle() const { return handle_; }
  // True once the step budget is spent: the statement that failed was interrupted for it.
  bool WorkBudgetSpent() const { return meter_.exhausted; }
  // Interrupts the connection's statements once `stop` answers true (asked every block of steps).
  void StopWhen(CatalogueStopRequest stop) { meter_.stop = std::move(stop); }
  // True once a stop request interrupted a statement.
  bool Stopped() const { return meter_.stopped; }

 private:
  sqlite3* handle_;
  std::shared_ptr<const std::vector<uint8_t>> image_;
  CatalogueWorkMeter meter_;
};

// Whether an enciphered file's image goes through the process-wide cache (the installed catalogue)
// or is deciphered for one connection alone (a file that is only being checked, such as a download
// before it is installed, must not displace the installed catalogue's image).
enum class ImageCacheUse { Shared, Private };

// The reason a catalogue read gives when its stop request ended it (CatalogueStopRequest).
inline constexpr const char* kCatalogueReadStoppedText = "its read was stopped";

// True when the file's first 16 bytes are "SQLite format 3" and a zero byte.
bool IsPlainSqliteFile(const std::filesystem::path& path);

// Text of a result column up to its first zero byte; NULL gives an empty text.
std::string ReadTextColumn(sqlite3_stmt* statement, int column);

// Switches on SQLite's defensive mode, switches off trusted schema and caps the length of a value
// (kCatalogueMaxValueBytes) for a catalogue connection.
void ApplyCatalogueConnectionSafety(sqlite3* handle);

// Number of decryptions the connection opener has run in this process (each cache miss of an
// enciphered file counts once). For tests and diagnostics.
uint64_t CatalogueDecryptionCount();

}  // namespace vellum_core
