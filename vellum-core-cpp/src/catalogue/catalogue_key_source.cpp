// Key file reading for the enciphered catalogue. The key never appears in a log line or error text;
// a key file that cannot be used is named on the console once, with the reason.
#include "catalogue/catalogue_key_source.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>

#include "catalogue/catalogue_log.h"

namespace vellum_core {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view Trim(std::string_view text) {
  const char* space = " \t\r\n\v\f";
  const size_t begin = text.find_first_not_of(space);
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(space);
  return text.substr(begin, end - begin + 1);
}

bool DecodeHexLine(std::string_view line, size_t bytes, std::vector<uint8_t>& out) {
  line = Trim(line);
  if (line.size() != bytes * 2) return false;
  out.assign(bytes, 0);
  for (size_t i = 0; i < bytes; ++i) {
    const int high = HexValue(line[2 * i]);
    const int low = HexValue(line[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

void Wipe(std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  bytes.clear();
}

constexpr size_t kMaxKeyFileBytes = 4096;

// Says on the console why the key file cannot be used, once per file and reason.
bool RefuseKeyFile(const std::string& file, const char* reason) {
  static std::mutex mutex;
  static std::set<std::string> said;
  const std::string line = "[Projector] catalogue key file " + file + " cannot be used: " + reason;
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    first = said.insert(line).second;
  }
  if (first) LogCatalogueLine(line);
  return false;
}

}  // namespace

CatalogueKeyMaterial::~CatalogueKeyMaterial() {
  Wipe(key);
  Wipe(iv);
}

bool ParseCatalogueKeyFile(std::string_view text, CatalogueKeyMaterial& out) {
  text = Trim(text);
  const size_t lineEnd = text.find('\n');
  bool ok = lineEnd != std::string_view::npos && DecodeHexLine(text.substr(0, lineEnd), kCatalogueKeyBytes, out.key) &&
            DecodeHexLine(text.substr(lineEnd + 1), kCatalogueIvBytes, out.iv);
  if (!ok) {
    Wipe(out.key);
    Wipe(out.iv);
  }
  return ok;
}

bool LoadCatalogueKeyMaterial(CatalogueKeyMaterial& out) {
  const char* file = std::getenv(kCatalogueKeyFileVariable);
  if (file == nullptr || *file == '\0') return false;
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) return RefuseKeyFile(file, "it does not exist");
  if (ec || status.type() != std::filesystem::file_type::regular) return RefuseKeyFile(file, "it cannot be read");
  std::ifstream in(file, std::ios::binary);
  if (!in) return RefuseKeyFile(file, "it cannot be read");
  std::string text;
  text.resize(kMaxKeyFileBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) {
    OPENSSL_cleanse(text.data(), text.size());
    return RefuseKeyFile(file, "it cannot be read");
  }
  const bool ok = text.size() <= kMaxKeyFileBytes && ParseCatalogueKeyFile(text, out);
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  if (!ok) return RefuseKeyFile(file, "it is not a line of 64 hex digits followed by a line of 32 hex digits");
  return true;
}

}  // namespace vellum_core
