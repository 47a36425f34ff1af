// Fixtures of the delta-path tests: the payload key and the Ed25519 signing key of the process,
// plain catalogue releases 2025.1 and 2025.2 (made with the catalogue maker's revisions) in their
// installed and served forms, delta packages made with the delta maker, and a text dump of the
// catalogue rows for comparing files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "update_test_support.h"

namespace update_test {

// Key material of the delta path, made once per process: the payload key and IV, and an Ed25519
// signing key with its public PEM.
struct DeltaKeys {
  std::vector<uint8_t> key;
  std::vector<uint8_t> iv;
  std::string signingPem;
  std::string publicPem;
};
const DeltaKeys& TestDeltaKeys();

// A catalogue release of the payload-key path: the plain file (as installed), its manifest as a
// client installs it, and the server's form (the plain file enciphered with TestDeltaKeys, and a
// manifest with its payload fields).
struct PlainRelease {
  std::string version;
  fs::path plainFile;   // the plain catalogue, kept for the process
  std::string plain;    // its bytes
  std::string manifest; // the server's manifest (sha256/size of the plain file, payload of the enciphered)
  std::string enciphered;
};
// 2025.1 (revision 1) and 2025.2 (revision 2) of a small sample catalogue; `scale` > 0 makes the
// large catalogue of that many models instead.
const PlainRelease& PlainReleaseOne();
const PlainRelease& PlainReleaseTwo();
PlainRelease MakePlainRelease(const fs::path& folder, const std::string& version, int revision, int scale = 0);

// The package of `document` signed and enciphered with TestDeltaKeys (or the given material).
std::string DeltaPackage(const std::string& document);
std::string DeltaPackageWith(const std::string& document, const std::vector<uint8_t>& key,
                             const std::vector<uint8_t>& iv, const std::string& signingPem, bool dataDescriptor = false,
                             const std::string& comment = {});
// The genuine package from PlainReleaseOne to PlainReleaseTwo (versions 2025.1 and 2025.2).
const std::string& GenuineDeltaOneToTwo();

// Installs `release` as a client with a payload key holds it: the plain file and a manifest of it.
void InstallPlainRelease(const TestRoot& root, const PlainRelease& release);

// The rows of the delta tables of a plain catalogue as text, one line per row, for comparing files.
std::string CatalogueRowsText(const fs::path& database);

}  // namespace update_test
