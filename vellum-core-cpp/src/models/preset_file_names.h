// File names made from a name the user typed (the Projector Builder's preset and picture files):
// characters that no file name may hold become "_", the result is never a reserved device name and
// fits the 255-byte name limit together with its extension.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellum_core {

constexpr size_t kMaxFileNameBytes = 255;
// The base name leaves room for the longest extension given to it, ".json".
constexpr size_t kMaxPresetBaseNameBytes = kMaxFileNameBytes - 5;

// The base name (without extension) for the UTF-8 text `name`:
// 1. every byte below 0x20 and each of < > : " / \ | ? * becomes "_" (bytes from 0x80 stay, so
//    multi-byte characters survive);
// 2. trailing full stops and spaces are removed, then leading spaces;
// 3. a name whose part before the first full stop (trailing spaces ignored) is a reserved device
//    name in any letter case (CON, PRN, AUX, NUL, COM0-9, LPT0-9, COM/LPT with a superscript 1-3,
//    CONIN$, CONOUT$) gets a leading "_";
// 4. a name longer than kMaxPresetBaseNameBytes is cut there on a UTF-8 character boundary, and
//    step 2's trailing removal runs again.
// Returns "" only when step 2 leaves nothing (the caller reports the name as empty).
std::string PresetFileBaseName(std::string_view name);

// Whether `baseName` (the part before the first full stop counts) names a reserved device.
bool IsReservedDeviceName(std::string_view baseName);

}  // namespace vellum_core
