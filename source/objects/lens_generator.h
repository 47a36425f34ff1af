// The Lens Generator (hidden from the menus): a procedural projector lens.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kLensGeneratorObjectId = 1068748;

class LensGeneratorObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new LensGeneratorObject(); }
};

// Registers the object; the host's result.
Bool RegisterLensGenerator();

}  // namespace cinema
