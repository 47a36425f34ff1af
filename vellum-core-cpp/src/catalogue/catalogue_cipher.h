// AES-256-CBC decryption of an enciphered catalogue file into memory (OpenSSL EVP, PKCS#7 padding).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vellum_core {

// Decrypts the whole file at `path` into `output` (required; emptied first). False with one of
// "output must not be null", "invalid AES-256-CBC key or IV length", "unable to open input file",
// "unable to create OpenSSL cipher context", "AES decryption failed" or "not enough memory to
// decrypt the file"; `output` is then empty. `error` may be null. Never throws.
bool DecryptFileToMemory(const std::filesystem::path& path, const std::vector<uint8_t>& key,
                         const std::vector<uint8_t>& iv, std::vector<uint8_t>* output, std::string* error);

}  // namespace vellum_core
