// The Projector Builder object: builds and saves custom projector casings.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kProjectorBuilderObjectId = 1070176;

class ProjectorBuilderObject : public ObjectData {
 public:
  static NodeData* Alloc() { return new ProjectorBuilderObject(); }
};

// Registers the object; the host's result.
Bool RegisterProjectorBuilder();

}  // namespace cinema
