// Manifest reading: key lookup in the text, the unsigned size conversions and the field rules.
#include "catalogue/database_manifest.h"

#include <cctype>

#include "common/regular_file_read.h"

namespace vellum_core {
namespace {

// Turns manifest text into typed fields in two layers: FindManifestValue scans the raw text afresh
// for a key, and ParseManifest converts and checks what the lookups return. ReadManifest puts the
// bounded file read of ReadManifestText in front. Nothing is kept between lookups, so the order of
// keys in the text does not matter.
bool IsManifestSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Changes only A to Z, whatever the locale, so a hash compares equal however its letters were
// written.
std::string ToLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Overflow is kept apart because ParseManifest gives it its own message; a minus sign and a text
// without digits share one.
enum class SizeParse { Ok, NotANumber, Negative, OutOfRange };

// Unsigned decimal like the standard conversion (leading white space, optional '+', digits up to
// the first other character), except that a minus sign is refused instead of wrapping around.
SizeParse ParseUnsignedSize(std::string_view text, uint64_t& value) {
  size_t pos = 0;
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  if (pos < text.size() && text[pos] == '-') return SizeParse::Negative;
  if (pos < text.size() && text[pos] == '+') ++pos;
  uint64_t result = 0;
  size_t digits = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
    const uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
    // Tested before multiplying, so the result cannot wrap. At 1844674407370955161 a next digit of
    // 5 still fits, giving exactly UINT64_MAX, but for 6 the bound drops to 1844674407370955160
    // and the text is refused.
    if (result > (UINT64_MAX - digit) / 10) return SizeParse::OutOfRange;
    result = result * 10 + digit;
    ++pos;
    ++digits;
  }
  // Reached by an empty text, a lone '+' or a text that starts with a letter. "12 kB" gives 12,
  // because the loop simply stops at the space.
  if (digits == 0) return SizeParse::NotANumber;
  value = result;
  return SizeParse::Ok;
}

// A character that can be part of a key name; a key found right after one is inside a longer key.
bool IsKeyNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

// Any other text, such as "yes" or an empty value, means false and is not an error.
bool IsTrueText(const std::string& value) {
  return value == "1" || ToLowerAscii(value) == "true";
}

}  // namespace

std::optional<std::string> FindManifestValue(std::string_view text, std::string_view key, bool trimmed) {
  std::string needle(key);
  needle += '=';
  size_t found = text.find(needle);
  // In "min_version=3", a search for "version" first hits behind an underscore, so it resumes one
  // character further on.
  while (found != std::string_view::npos && found > 0 && IsKeyNameChar(text[found - 1])) {
    found = text.find(needle, found + 1);
  }
  if (found == std::string_view::npos) return std::nullopt;
  size_t begin = found + needle.size();
  size_t end = text.find('\n', begin);
  // The last line may end without a line feed.
  if (end == std::string_view::npos) end = text.size();
  if (!trimmed) {
    if (end > begin && text[end - 1] == '\r') --end;
    return std::string(text.substr(begin, end - begin));
  }
  while (begin < end && IsManifestSpace(text[begin])) ++begin;
  while (end > begin && IsManifestSpace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

bool ReadManifestText(const std::filesystem::path& path, std::string& text, std::string* error, bool* missing) {
  FileRefusal refusal = FileRefusal::None;
  std::string reason;
  // Cleared before the read, so the caller also gets a definite answer on success.
  if (missing) *missing = false;
  if (ReadRegularFile(path, kMaxManifestFileBytes, text, &refusal, &reason)) return true;
  if (missing) *missing = refusal == FileRefusal::Missing;
  if (error) *error = "unable to open manifest file " + path.string() + ": " + reason;
  return false;
}

bool ReadManifest(const std::filesystem::path& path, DatabaseManifest& manifest, std::string* error) {
  std::string text;
  if (!ReadManifestText(path, text, error)) return false;
  return ParseManifest(text, manifest, error);
}

bool ParseManifest(std::string_view text, DatabaseManifest& manifest, std::string* error) {
  const auto version = FindManifestValue(text, "version");
  const auto sha256 = FindManifestValue(text, "sha256");
  const auto sizeBytes = FindManifestValue(text, "size_bytes");
  const auto encrypted = FindManifestValue(text, "encrypted");
  // Only presence is tested here: "version=" with nothing behind it yields an empty string and
  // passes.
  if (!version || !sha256 || !sizeBytes || !encrypted) {
    if (error) *error = "manifest is missing required keys";
    return false;
  }
  uint64_t size = 0;
  switch (ParseUnsignedSize(*sizeBytes, size)) {
    case SizeParse::Ok:
      break;
    case SizeParse::OutOfRange:
      if (error) *error = "manifest size_bytes is out of range";
      return false;
    case SizeParse::NotANumber:
    case SizeParse::Negative:
      if (error) *error = "manifest size_bytes is not an unsigned decimal number";
      return false;
  }

  // A check that can refuse the text belongs above this line, since from here on the caller's
  // manifest is being overwritten.
  manifest.version = *version;
  manifest.sha256 = ToLowerAscii(*sha256);
  manifest.size_bytes = size;
  manifest.encrypted = IsTrueText(*encrypted);
  manifest.schema = ParseSchemaVersion(FindManifestValue(text, "schema").value_or(std::string()));
  if (const auto payloadHash = FindManifestValue(text, "payload_hash")) {
    manifest.payload_hash = ToLowerAscii(*payloadHash);
  }
  if (const auto payloadBytes = FindManifestValue(text, "payload_bytes")) {
    uint64_t bytes = 0;
    // A malformed, negative or too large payload size becomes 0 instead of refusing the manifest,
    // as size_bytes would.
    manifest.payload_bytes = ParseUnsignedSize(*payloadBytes, bytes) == SizeParse::Ok ? bytes : 0;
  }
  return true;
}

}  // namespace vellum_core
