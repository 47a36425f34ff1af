// Random catalogue keys and the key file (a line of 64 hex digits, a line of 32 hex digits).
#pragma once

#include <filesystem>
#include <string>

#include "catalogue/catalogue_key_source.h"

namespace catalogue_maker {

// A fresh random key and IV from OpenSSL's generator.
bool GenerateKeyMaterial(vellum_core::CatalogueKeyMaterial& keys);

// Writes the key file, readable by its owner only.
bool WriteKeyFile(const std::filesystem::path& path, const vellum_core::CatalogueKeyMaterial& keys);

// Reads the key file at `path`; when it does not exist and `createWhenAbsent` is set, makes a random
// key and writes it there first.
bool LoadOrCreateKeyFile(const std::filesystem::path& path, bool createWhenAbsent,
                         vellum_core::CatalogueKeyMaterial& keys, std::string* error);

}  // namespace catalogue_maker
