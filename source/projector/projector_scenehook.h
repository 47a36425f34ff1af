// The scene hook "Projector Interaction" (1069639): one per document, priority 3000.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kProjectorInteractionHookId = 1069639;
inline constexpr Int32 kProjectorInteractionPriority = 3000;

class ProjectorInteractionHook : public SceneHookData {
 public:
  static NodeData* Alloc() { return new ProjectorInteractionHook(); }
  // The host draws the hook into a view after every object of the view: this ends the view's
  // heads-up frame (`EndHudFrame`), so the next frame collects the heads-up list again. True.
  Bool Draw(BaseSceneHook* node, BaseDocument* doc, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* thread,
            Int32 flags) override;
};

// Registers the scene hook; the host's result.
Bool RegisterProjectorInteractionHook();

}  // namespace cinema
