// Registration of the scene hook; its passes come with the scene-hook subsystem.
#include "projector/projector_scenehook.h"

namespace cinema {

Bool RegisterProjectorInteractionHook() {
  return RegisterSceneHookPlugin(kProjectorInteractionHookId, String("Projector Interaction"), 0,
                                 ProjectorInteractionHook::Alloc, kProjectorInteractionPriority, 1);
}

}  // namespace cinema
