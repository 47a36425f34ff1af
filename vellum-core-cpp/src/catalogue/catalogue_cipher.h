// AES-256-CBC decryption of an enciphered catalogue file into memory (OpenSSL EVP, PKCS#7 padding).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/packed_container.h"

namespace vellum_core {

class RegularFileReader;

// Largest catalogue file read, in any form: the largest image a container may announce (512 MiB)
// plus room for the container's header, zlib's overhead on incompressible data (about 5 bytes per
// 64 KiB) and the cipher's padding; a plain catalogue is at most such an image.
constexpr uint64_t kMaxCatalogueFileBytes = kMaxUnpackedImageBytes + (uint64_t{1} << 20);

// Size of one AES cipher block: an enciphered file is a whole number of them.
constexpr uint64_t kCipherBlockBytes = 16;

// Opens the enciphered file at `path` for a decryption: a regular file of at most
// kMaxCatalogueFileBytes, refused at once (never waited on) otherwise. False with "unable to open
// input file", followed by ": " and the reason when the file is there. `error` may be null.
bool OpenCipherInput(const std::filesystem::path& path, RegularFileReader& in, std::string* error);

// Decrypts the whole file at `path` into `output` (required; emptied first). False with one of
// "output must not be null", "invalid AES-256-CBC key or IV length", "unable to open input file"
// (followed by ": " and the reason when the file is there but is no regular file of at most
// kMaxCatalogueFileBytes, which is refused without waiting or reading), "unable to read input file: "
// and the reason (a read error, or the file grew past kMaxCatalogueFileBytes while it was read),
// "unable to create OpenSSL cipher context", "AES decryption failed" or "not enough memory to
// decrypt the file"; `output` is then empty. `error` may be null. When the failure lies with the
// file, not the key or the cipher, `fileFault` (may be null) receives it as a clause ("it is larger
// than N bytes", "it is a FIFO, not a regular file", "it does not exist", "it cannot be read: ..."),
// else it is emptied. Never throws.
bool DecryptFileToMemory(const std::filesystem::path& path, const std::vector<uint8_t>& key,
                         const std::vector<uint8_t>& iv, std::vector<uint8_t>* output, std::string* error,
                         std::string* fileFault = nullptr);

}  // namespace vellum_core
