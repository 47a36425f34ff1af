// The producer side of delta packages: the changes between two plain catalogues as a delta document,
// the payload enciphered with the catalogue key, an Ed25519 signature of it, and the stored ZIP that
// holds both. Shared by make_delta, the update tests, the delta benchmark and the fuzz seeds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace delta_maker {

// The JSON array of changes that turns the plain catalogue `from` into `to`: inserts with every
// non-NULL column (ids included), updates with the changed columns only, deletes by key, for the nine
// tables a delta may change. False with SQLite's text.
bool DiffCatalogues(const std::filesystem::path& from, const std::filesystem::path& to, std::string& changesJson,
                    std::string* error);

// A delta document with these texts and `changesJson` (a JSON array) as its changes.
std::string MakeDeltaDocument(const std::string& versionFrom, const std::string& versionTo,
                              const std::string& schemaTo, const std::string& changesJson);

// A fresh Ed25519 key pair as PEM texts (PKCS#8 private key, SubjectPublicKeyInfo public key).
bool GenerateSigningKey(std::string& privatePem, std::string& publicPem);

// AES-256-CBC with PKCS#7 padding; empty for a key or IV of the wrong length.
std::vector<uint8_t> EncipherPayload(const std::string& plain, const std::vector<uint8_t>& key,
                                     const std::vector<uint8_t>& iv);

// The pure Ed25519 signature of `data` with the PEM private key; empty when the key does not read.
std::vector<uint8_t> SignEd25519(const std::vector<uint8_t>& data, const std::string& privatePem);

struct ZipEntry {
  std::string name;
  std::vector<uint8_t> data;
};
struct ZipOptions {
  std::string comment;          // the archive comment after the end record
  bool dataDescriptor = false;  // sizes 0 in the local headers, real sizes in a descriptor after the data
};
// A ZIP whose entries are stored (method 0), with their CRC-32.
std::vector<uint8_t> WriteStoredZip(const std::vector<ZipEntry>& entries, const ZipOptions& options = {});

// The package of `document`: "delta.enc" (the enciphered document) and "delta.sig" (its signature).
// False with a text when the key, IV or signing key does not work.
bool BuildDeltaPackage(const std::string& document, const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv,
                       const std::string& signingKeyPem, std::vector<uint8_t>& package, std::string* error,
                       const ZipOptions& zip = {});

}  // namespace delta_maker
