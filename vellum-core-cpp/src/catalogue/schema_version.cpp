// Schema version parsing, reading PRAGMA user_version from a catalogue file, and the schema check
// of the catalogue search. Relies on SQLite and on the connection safety settings.
#include "catalogue/schema_version.h"

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <climits>

#include "catalogue/catalogue_cipher.h"
#include "catalogue/catalogue_connection.h"
#include "catalogue/catalogue_log.h"
#include "common/regular_file_read.h"

namespace vellum_core {
namespace {

// Reads one "%d" at text[pos]: white space, an optional sign and at least one digit. False when
// there is no number or it does not fit int32.
bool ReadDecimalInt(std::string_view text, size_t& pos, int32_t& value) {
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  size_t digits = 0;
  int64_t magnitude = 0;
  bool overflow = false;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    if (magnitude <= INT64_C(1) << 40) magnitude = magnitude * 10 + (text[pos] - '0');
    else overflow = true;
    ++pos;
    ++digits;
  }
  if (digits == 0) return false;
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (overflow || signedValue < INT32_MIN || signedValue > INT32_MAX) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

std::atomic<bool> g_schemaWarningLogged{false};

}  // namespace

SchemaVersion ParseSchemaVersion(std::string_view text) {
  size_t pos = 0;
  int32_t major = 0;
  int32_t minor = 0;
  if (!ReadDecimalInt(text, pos, major)) return {};
  if (pos >= text.size() || text[pos] != '.') return {};
  ++pos;
  if (!ReadDecimalInt(text, pos, minor)) return {};
  if (major <= 0 || minor < 0) return {};
  return {major, minor};
}

SchemaVersion SchemaVersionFromUserVersion(int64_t userVersion) {
  if (userVersion <= 0 || userVersion > INT32_MAX) return {};
  return {static_cast<int32_t>(userVersion / 1000), static_cast<int32_t>(userVersion % 1000)};
}

bool ReadDatabaseSchemaVersion(const std::filesystem::path& path, SchemaVersion* version, std::string* error) {
  // A folder, FIFO, device or oversized file never reaches SQLite, whose open of a FIFO would wait.
  {
    RegularFileReader file;
    if (!file.Open(path, kMaxCatalogueFileBytes)) {
      if (error) {
        *error = "unable to open database file";
        if (file.Refusal() != FileRefusal::Missing) *error += ": " + file.Reason();
      }
      return false;
    }
  }
  sqlite3* db = nullptr;
  // The catalogue's file-system layer refuses a file that became a FIFO since the check above.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, CatalogueVfsName()) != SQLITE_OK) {
    if (db) sqlite3_close(db);
    if (error) *error = "unable to open database file";
    return false;
  }
  ApplyCatalogueConnectionSafety(db);
  bool gotRow = false;
  int64_t userVersion = 0;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version;", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    gotRow = true;
    userVersion = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (!gotRow) {
    if (error) *error = "unable to read PRAGMA user_version";
    return false;
  }
  if (version) *version = SchemaVersionFromUserVersion(userVersion);
  return true;
}

bool CheckDatabaseSchema(const std::filesystem::path& path) {
  SchemaVersion version;
  if (!ReadDatabaseSchemaVersion(path, &version, nullptr)) return true;
  if (version.major == kSupportedSchemaMajor) return true;
  if (!g_schemaWarningLogged.exchange(true)) {
    LogCatalogueLine("[Projector] database " + path.string() + " uses schema " + std::to_string(version.major) + "." +
                     std::to_string(version.minor) + " but this plugin supports schema " +
                     std::to_string(kSupportedSchemaMajor) + ".x \xE2\x80\x94 update the plugin");
  }
  return false;
}

}  // namespace vellum_core
