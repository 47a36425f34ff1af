// The OpenBox generator (hidden from the menus): the projection-volume mesh.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kOpenBoxObjectId = 1067570;

class OpenBoxObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new OpenBoxObject(); }
};

// Registers the object; the host's result.
Bool RegisterOpenBox();

}  // namespace cinema
