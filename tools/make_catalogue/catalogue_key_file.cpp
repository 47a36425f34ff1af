// Key generation with RAND_bytes and the hex key file.
#include "catalogue_key_file.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace catalogue_maker {
namespace {

// Makes random catalogue keys and keeps them in a two-line hex text file. LoadOrCreateKeyFile ties
// the steps together: an existing file is parsed, and an absent one is generated and written only
// if the caller allows it, with the new key handed back directly.
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

}  // namespace

bool GenerateKeyMaterial(vellum_core::CatalogueKeyMaterial& keys) {
  // RAND_bytes fills a raw buffer, so both vectors must have their full size first.
  keys.key.assign(vellum_core::kCatalogueKeyBytes, 0);
  keys.iv.assign(vellum_core::kCatalogueIvBytes, 0);
  return RAND_bytes(keys.key.data(), static_cast<int>(keys.key.size())) == 1 &&
         RAND_bytes(keys.iv.data(), static_cast<int>(keys.iv.size())) == 1;
}

bool WriteKeyFile(const std::filesystem::path& path, const vellum_core::CatalogueKeyMaterial& keys) {
  // Created with owner-only permissions from the start, so the key is never readable by others.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  const std::string text = Hex(keys.key) + "\n" + Hex(keys.iv) + "\n";
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close stands first so that the descriptor is closed even after a short write, and its own
  // failure counts too.
  return ::close(fd) == 0 && ok;
}

bool LoadOrCreateKeyFile(const std::filesystem::path& path, bool createWhenAbsent,
                         vellum_core::CatalogueKeyMaterial& keys, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (!createWhenAbsent) {
      if (error) *error = "the key file does not exist";
      return false;
    }
    // Generation comes first, so a failing random generator leaves no key file behind.
    if (!GenerateKeyMaterial(keys) || !WriteKeyFile(path, keys)) {
      if (error) *error = "cannot write a new key file";
      return false;
    }
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!vellum_core::ParseCatalogueKeyFile(text, keys)) {
    if (error) *error = "the key file is not a hex key line and a hex IV line";
    return false;
  }
  return true;
}

}  // namespace catalogue_maker
