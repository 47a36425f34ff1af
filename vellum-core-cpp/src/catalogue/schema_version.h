// The catalogue's schema version: its text form "major.minor", its stored form in the database
// (PRAGMA user_version = major x 1000 + minor) and the check that refuses a foreign major schema.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vellum_core {

// The only schema major this library reads.
constexpr int32_t kSupportedSchemaMajor = 1;

struct SchemaVersion {
  int32_t major = 1;
  int32_t minor = 0;
};

// Reads "%d.%d" from the start of `text` (leading white space allowed, the rest ignored). Fewer than
// two numbers, a major of 0 or less, a negative minor or a number beyond int32 give 1.0.
SchemaVersion ParseSchemaVersion(std::string_view text);

// Schema version of a stored user_version value: 1.0 for 0 or less, else (v / 1000, v % 1000).
SchemaVersion SchemaVersionFromUserVersion(int64_t userVersion);

// Opens the file read-only and reads PRAGMA user_version into `version` (when given). False with
// "unable to open database file" or "unable to read PRAGMA user_version"; `version` then unchanged.
// A folder, FIFO, device or file over the catalogue bound is refused before SQLite opens it (an open
// of a FIFO would wait for ever), with ": " and the reason after the open failure.
bool ReadDatabaseSchemaVersion(const std::filesystem::path& path, SchemaVersion* version, std::string* error);

// True when the catalogue at `path` may be used: its version cannot be read (an enciphered file) or
// its major is 1. Otherwise logs one warning per process (see catalogue_log.h) and returns false.
bool CheckDatabaseSchema(const std::filesystem::path& path);

}  // namespace vellum_core
