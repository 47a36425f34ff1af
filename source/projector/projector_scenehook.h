// The scene hook "Projector Interaction" (1069639): one per document, priority 3000.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kProjectorInteractionHookId = 1069639;
inline constexpr Int32 kProjectorInteractionPriority = 3000;

class ProjectorInteractionHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return new ProjectorInteractionHook(); }
};

// Registers the scene hook; the host's result.
Bool RegisterProjectorInteractionHook();

}  // namespace cinema
