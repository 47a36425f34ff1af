// File names of gobo pictures: the name a bake is stored under, and the test that tells the
// module's own gobo names from any other file. Host-free.
#pragma once

#include <cstdint>
#include <string>

namespace cinema {

// "gobo_render_<number>.png" for a render build, else
// "gobo_<projector id>_<unit key>_view_<number>.tif" with the projector's 64-bit identifier and the
// unit key in decimal.
std::string GoboFileName(bool render, std::uint64_t projectorId, std::int32_t unitKey, std::int32_t number);

// True exactly for a name GoboFileName can make: "gobo_render_<digits>.png" or
// "gobo_<digits>_<optional '-'><digits>_view_<digits>.tif" (case-sensitive, nothing else around).
bool IsModuleGoboName(const std::string& name);

}  // namespace cinema
