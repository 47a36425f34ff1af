// The Frame generator (hidden from the menus): a projector frame cage.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kFrameObjectId = 1067521;

class FrameObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new FrameObject(); }
};

// Registers the object; the host's result.
Bool RegisterFrame();

}  // namespace cinema
