// The manifest beside a catalogue file: version, SHA-256 and size of the plain database, the
// enciphered flag, the schema, and for an enciphered file the digest and size of the file itself.
#pragma once

#include <filesystem>
#include <string>

namespace catalogue_maker {

// SHA-256 of a file as 64 lower-case hex digits; empty when it cannot be read.
std::string Sha256OfFile(const std::filesystem::path& path);

// Writes "projectors.manifest" text for `plainDatabase` and the installed `catalogueFile`.
bool WriteCatalogueManifest(const std::filesystem::path& manifest, const std::filesystem::path& plainDatabase,
                            const std::filesystem::path& catalogueFile, const std::string& version, bool encrypted,
                            std::string* error);

}  // namespace catalogue_maker
