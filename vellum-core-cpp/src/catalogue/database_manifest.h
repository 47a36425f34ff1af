// The catalogue manifest "projectors.manifest": one key, an equals sign and a value per line, read
// into a DatabaseManifest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/schema_version.h"

namespace vellum_core {

struct DatabaseManifest {
  std::string version;
  std::string sha256;         // lower-case hexadecimal
  uint64_t size_bytes = 0;
  bool encrypted = false;
  SchemaVersion schema;
  std::string payload_hash;   // lower-case hexadecimal; empty when absent
  uint64_t payload_bytes = 0; // 0 when absent or not a number
};

// Largest manifest file read: a manifest is a few short lines, and the update client caps a
// downloaded manifest at the same 64 KiB.
constexpr uint64_t kMaxManifestFileBytes = 64 * 1024;

// Value of `key`: the text behind the first occurrence of "key=" where a key starts (at the start of
// `text`, or after a character that cannot be part of a key name: not a letter, digit, '_', '-' or
// '.'; so "min_client_version=" never gives "version"), up to the next line feed, trimmed of white
// space (with `trimmed` false, as written but for the carriage return of a CRLF line end). Nothing
// when no such occurrence exists.
std::optional<std::string> FindManifestValue(std::string_view text, std::string_view key, bool trimmed = true);

// Reads manifest text into `manifest`, with the rules and failure texts of ReadManifest below (all
// but the one about opening the file).
bool ParseManifest(std::string_view text, DatabaseManifest& manifest, std::string* error);

// Reads the whole manifest file into `text`. A missing file, a folder, FIFO, device or file over
// kMaxManifestFileBytes is refused at once, before a byte is read, with "unable to open manifest
// file", the path and the reason ("... <path>: no such file", "... <path>: a FIFO, not a regular
// file"); `missing` (when given) tells the first case from the others.
bool ReadManifestText(const std::filesystem::path& path, std::string& text, std::string* error,
                      bool* missing = nullptr);

// Reads the manifest file into `manifest`. False with the failures of ReadManifestText, "manifest is
// missing required keys" (version, sha256, size_bytes, encrypted) or a size_bytes text that is not
// an unsigned decimal number ("manifest size_bytes is not an unsigned decimal number", "manifest
// size_bytes is out of range"); on failure `manifest` is unchanged. `error` may be null.
bool ReadManifest(const std::filesystem::path& path, DatabaseManifest& manifest, std::string* error);

}  // namespace vellum_core
