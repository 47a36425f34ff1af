// The Sonde probe object (hidden from the menus).
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kSondeObjectId = 1069767;

class SondeObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new SondeObject(); }
};

// Registers the object; the host's result.
Bool RegisterSondeObject();

}  // namespace cinema
