// Shared checks and serialisation of the preset documents (nlohmann json, whose objects are sorted
// maps, so keys come out in ascending byte order).
#include "catalogue/preset_document_frame.h"

#include <charconv>
#include <system_error>
#include <nlohmann/json.hpp>

#include "catalogue/procedural_preset.h"

namespace vellum_core {

bool FailPreset(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool CheckPresetVersion(const nlohmann::json& root, std::string* error) {
  const nlohmann::json* version = FindJsonMember(root, "version");
  if (version == nullptr || version->is_null()) return true;
  if (!version->is_number_integer()) return FailPreset(error, "\"version\" must be an integer");
  std::string shown;
  if (version->is_number_unsigned()) {
    const auto value = version->get<uint64_t>();
    if (value <= static_cast<uint64_t>(kPresetFormatVersion)) return true;
    shown = std::to_string(value);
  } else {
    const auto value = version->get<int64_t>();
    if (value <= static_cast<int64_t>(kPresetFormatVersion)) return true;
    shown = std::to_string(value);
  }
  return FailPreset(error, "preset version " + shown + " is newer than this build understands (" +
                               std::to_string(kPresetFormatVersion) + ")");
}

bool CheckPresetUnits(const nlohmann::json& root, std::string* error) {
  const nlohmann::json* units = FindJsonMember(root, "units");
  if (units == nullptr || units->is_null()) return true;
  if (units->is_string() && units->get_ref<const std::string&>() == "m") return true;
  return FailPreset(error, "\"units\" must be \"m\" (lengths are metres)");
}

std::string PresetBoundText(double bound) {
  // As a person writes the number, in its shortest form ("0", "0.5", "1e-07", never "0.000000");
  // to_chars never reads the process locale, so the decimal point stays a point everywhere.
  char buffer[64];
  const std::to_chars_result made = std::to_chars(buffer, buffer + sizeof buffer, bound);
  return made.ec == std::errc() ? std::string(buffer, made.ptr) : std::string();
}

std::string DumpPresetDocument(const nlohmann::json& document) {
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vellum_core
