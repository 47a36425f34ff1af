// Manifest writing with OpenSSL's SHA-256.
#include "manifest_writer.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <vector>

#include "catalogue/schema_version.h"

namespace catalogue_maker {

// Hashes files and writes the small key=value text that describes a catalogue. Sha256OfFile
// streams a file through OpenSSL and returns hex digits, or an empty string on failure, which
// WriteCatalogueManifest takes as its error signal for both the plain database and the enciphered
// file. The whole text is gathered before the manifest is opened, so an unreadable input leaves an
// existing manifest untouched.
std::string Sha256OfFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
  std::vector<char> chunk(65536);
  while (in) {
    // The last read usually comes up short and sets the stream's fail state while still delivering
    // bytes, so gcount decides what is hashed: 70000 bytes arrive as 65536 and then 4464.
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (in.gcount() > 0) EVP_DigestUpdate(context.get(), chunk.data(), static_cast<size_t>(in.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first: byte 0xAF becomes "af".
    text += digits[digest[i] >> 4];
    text += digits[digest[i] & 15];
  }
  return text;
}

bool WriteCatalogueManifest(const std::filesystem::path& manifest, const std::filesystem::path& plainDatabase,
                            const std::filesystem::path& catalogueFile, const std::string& version, bool encrypted,
                            std::string* error) {
  std::error_code ec;
  const auto plainSize = std::filesystem::file_size(plainDatabase, ec);
  const std::string plainHash = Sha256OfFile(plainDatabase);
  // A readable file of zero bytes still has a 64-digit digest, so an empty hash can only mean
  // failure.
  if (ec || plainHash.empty()) {
    if (error) *error = "cannot read the plain catalogue";
    return false;
  }
  vellum_core::SchemaVersion schema;
  vellum_core::ReadDatabaseSchemaVersion(plainDatabase, &schema, nullptr);

  std::string text = "version=" + version + "\n" + "sha256=" + plainHash + "\n" +
                     "size_bytes=" + std::to_string(plainSize) + "\n" + "encrypted=" + (encrypted ? "1" : "0") + "\n" +
                     "schema=" + std::to_string(schema.major) + "." + std::to_string(schema.minor) + "\n";
  if (encrypted) {
    const auto fileSize = std::filesystem::file_size(catalogueFile, ec);
    const std::string fileHash = Sha256OfFile(catalogueFile);
    if (ec || fileHash.empty()) {
      if (error) *error = "cannot read the catalogue file";
      return false;
    }
    text += "payload_hash=" + fileHash + "\n" + "payload_bytes=" + std::to_string(fileSize) + "\n";
  }
  std::ofstream out(manifest, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing here brings out write errors before success is reported, and a failed open is caught
  // by the same test.
  if (!out.flush()) {
    if (error) *error = "cannot write the manifest";
    return false;
  }
  return true;
}

}  // namespace catalogue_maker
