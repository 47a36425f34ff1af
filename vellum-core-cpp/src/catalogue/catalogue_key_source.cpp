// Key file reading for the enciphered catalogue. The key never appears in a log line or error text;
// a key file that cannot be used is named on the console once, with the reason.
#include "catalogue/catalogue_key_source.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <set>
#include <string>

#include "catalogue/catalogue_log.h"
#include "common/regular_file_read.h"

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

// A key file is two lines of hex digits (under 100 bytes); this leaves room for blanks and line ends.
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
  // Read through the bounded reader: a folder, FIFO, device or over-long file is refused at once.
  std::string text;
  FileRefusal refusal = FileRefusal::None;
  std::string reason;
  if (!ReadRegularFile(file, kMaxKeyFileBytes, text, &refusal, &reason)) {
    const std::string clause = RefusalClause(refusal, reason);
    return RefuseKeyFile(file, clause.c_str());
  }
  const bool ok = text.size() <= kMaxKeyFileBytes && ParseCatalogueKeyFile(text, out);
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  if (!ok) return RefuseKeyFile(file, "it is not a line of 64 hex digits followed by a line of 32 hex digits");
  return true;
}

}  // namespace vellum_core
