// The three file forms of a catalogue: the plain database file, the enciphered file (AES-256-CBC,
// PKCS#7) and the enciphered packed container ("OVXZ" header and a zlib stream).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue_key_source.h"

namespace catalogue_maker {

enum class CatalogueFileForm { Plain, Enciphered, PackedEnciphered };

// "plain", "enciphered" or "packed"; false for another text.
bool ParseCatalogueFileForm(const std::string& text, CatalogueFileForm& form);

bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& bytes);
bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// AES-256-CBC with PKCS#7 padding; false for a key or IV of the wrong length.
bool EncipherBytes(const std::vector<uint8_t>& plain, const vellum_core::CatalogueKeyMaterial& keys,
                   std::vector<uint8_t>& cipher);

// The packed container of a database image: magic "OVXZ", version, three reserved bytes, the
// little-endian size and the zlib stream of the image. `version` other than 1 makes test fixtures.
std::vector<uint8_t> PackDatabaseImage(const std::vector<uint8_t>& image, uint8_t version = 1);

// Writes the plain database at `plainDatabase` to `output` in `form` (the key is needed for the
// enciphered forms). The file is written beside `output` and renamed over it.
bool WriteCatalogueFile(const std::filesystem::path& plainDatabase, CatalogueFileForm form,
                        const vellum_core::CatalogueKeyMaterial* keys, const std::filesystem::path& output,
                        std::string* error);

}  // namespace catalogue_maker
