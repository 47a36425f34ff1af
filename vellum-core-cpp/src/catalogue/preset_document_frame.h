// The frame that the two JSON preset formats share: the "version" and "units" checks, the number
// bound text of their messages, and the writer's serialisation (sorted keys, indent 2, UTF-8).
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace vellum_core {

// Stores `text` into `error` when given; returns false, so a reader can `return FailPreset(...)`.
bool FailPreset(std::string* error, std::string text);

// "version": absent or null passes; otherwise it must be a JSON integer ("\"version\" must be an
// integer") no greater than kPresetFormatVersion, compared at full 64-bit width so that no large
// value wraps into an accepted one ("preset version N is newer than this build understands (1)").
bool CheckPresetVersion(const nlohmann::json& root, std::string* error);

// "units": absent or null passes; otherwise only the string "m".
bool CheckPresetUnits(const nlohmann::json& root, std::string* error);

// A bound as the messages print it, in its shortest form whatever the process's numeric locale: 0
// gives "0", 0.5 gives "0.5".
std::string PresetBoundText(double bound);

// The document text: keys in ascending byte order at every level, an indent of two spaces,
// non-ASCII text as UTF-8 (invalid UTF-8 replaced, never thrown), no newline at the end.
std::string DumpPresetDocument(const nlohmann::json& document);

}  // namespace vellum_core
