// Lookups on the report's scene snapshot and the hexadecimal form of object keys.
#include "report/model/report_scene_data.h"

#include <cstdio>

namespace cinema {

const RbCameraChoice* RbSceneData::FindCamera(std::string_view id) const {
  for (const RbCameraChoice& choice : cameras) {
    if (choice.id.size() == id.size() && choice.id == id) return &choice;
  }
  return nullptr;
}

std::string ObjectHexId(std::uint64_t key) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
  return text;
}

}  // namespace cinema
