// Where the catalogue key comes from: the key file named by the environment variable
// KESTROVE_CATALOGUE_KEY_FILE (first line the 32-byte key in hex, second line the 16-byte IV in hex).
// No key material is built into the library.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vellum_core {

constexpr const char* kCatalogueKeyFileVariable = "KESTROVE_CATALOGUE_KEY_FILE";
constexpr size_t kCatalogueKeyBytes = 32;
constexpr size_t kCatalogueIvBytes = 16;

struct CatalogueKeyMaterial {
  std::vector<uint8_t> key;  // 32 bytes
  std::vector<uint8_t> iv;   // 16 bytes
  ~CatalogueKeyMaterial();   // wipes both
};

// Parses a key file's text: a line of 64 hex digits, then a line of 32 hex digits (white space
// around each line ignored). False, with `out` emptied, for anything else.
bool ParseCatalogueKeyFile(std::string_view text, CatalogueKeyMaterial& out);

// Reads the key file named by KESTROVE_CATALOGUE_KEY_FILE. False ("no key material") when the
// variable is unset or empty, or the file is missing, unreadable or malformed; for those three the
// console says once per file and reason why the key file cannot be used (its path and the reason,
// never its content). Any thread may call it.
bool LoadCatalogueKeyMaterial(CatalogueKeyMaterial& out);

}  // namespace vellum_core
