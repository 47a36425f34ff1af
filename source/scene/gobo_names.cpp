// Gobo file names: built from their parts, and recognised by a strict scan of the same parts.
#include "scene/gobo_names.h"

#include <string_view>

namespace cinema {

namespace {

// Consumes `text` at the front of `rest`.
bool Take(std::string_view& rest, std::string_view text) {
  if (rest.substr(0, text.size()) != text) return false;
  rest.remove_prefix(text.size());
  return true;
}

// Consumes one or more decimal digits at the front of `rest`.
bool TakeDigits(std::string_view& rest) {
  size_t n = 0;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
  if (n == 0) return false;
  rest.remove_prefix(n);
  return true;
}

}  // namespace

std::string GoboFileName(bool render, std::uint64_t projectorId, std::int32_t unitKey, std::int32_t number) {
  std::string name = "gobo_";
  if (!render) name += std::to_string(projectorId) + "_" + std::to_string(unitKey) + "_";
  name += render ? "render_" : "view_";
  name += std::to_string(number);
  name += render ? ".png" : ".tif";
  return name;
}

bool IsModuleGoboName(const std::string& name) {
  std::string_view rest = name;
  if (!Take(rest, "gobo_")) return false;
  {
    std::string_view render = rest;
    if (Take(render, "render_") && TakeDigits(render) && render == ".png") return true;
  }
  if (!TakeDigits(rest) || !Take(rest, "_")) return false;
  Take(rest, "-");
  return TakeDigits(rest) && Take(rest, "_view_") && TakeDigits(rest) && rest == ".tif";
}

}  // namespace cinema
