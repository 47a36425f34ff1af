// File names from user text: forbidden characters replaced, trailing dots and spaces trimmed,
// reserved device names escaped and the length limit kept on a character boundary.
#include "models/preset_file_names.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vellum_core {
namespace {

void TrimTrailingDotsAndSpaces(std::string& text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool IsReservedDeviceName(std::string_view baseName) {
  std::string_view stem = baseName.substr(0, std::min(baseName.find('.'), baseName.size()));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (EqualsIgnoringAsciiCase(stem, device)) return true;
  }
  for (const std::string_view port : {"COM", "LPT"}) {
    if (stem.size() < 4 || !EqualsIgnoringAsciiCase(stem.substr(0, 3), port)) continue;
    const std::string_view number = stem.substr(3);
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
    // Superscript one, two and three (U+00B9, U+00B2, U+00B3) count as port numbers too.
    if (number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3") return true;
  }
  return false;
}

std::string PresetFileBaseName(std::string_view name) {
  std::string result;
  result.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool forbidden = byte < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' ||
                           c == '|' || c == '?' || c == '*';
    result.push_back(forbidden ? '_' : c);
  }
  TrimTrailingDotsAndSpaces(result);
  const size_t firstKept = result.find_first_not_of(' ');
  result.erase(0, std::min(firstKept, result.size()));
  if (result.empty()) return result;

  if (IsReservedDeviceName(result)) result.insert(result.begin(), '_');

  if (result.size() > kMaxPresetBaseNameBytes) {
    size_t cut = kMaxPresetBaseNameBytes;
    // Back up over continuation bytes (10xxxxxx) so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80) --cut;
    result.resize(cut);
    TrimTrailingDotsAndSpaces(result);
    // Only a name that starts with hundreds of full stops can be emptied by the cut.
    if (result.empty()) result.push_back('_');
  }
  return result;
}

}  // namespace vellum_core
