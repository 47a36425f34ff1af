// Addresses of the virtual file layer: "ramdisk://<id>/<name>" for RAM-disk files, anything else
// is an OS path. Internal to host/src.
#pragma once

#include <string>
#include <string_view>

namespace cinema::host {

inline constexpr std::string_view kRamScheme = "ramdisk://";

// Splits a RAM-disk address into its disk id and file name; false for an OS path.
inline bool SplitRamPath(const std::string& path, std::string& id, std::string& name) {
  if (path.rfind(kRamScheme, 0) != 0) return false;
  const std::string rest = path.substr(kRamScheme.size());
  const auto slash = rest.find('/');
  id = rest.substr(0, slash);
  name = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  return true;
}

}  // namespace cinema::host
