// Registration of the scene hook and its end of a view's heads-up frame; its passes come with the
// scene-hook subsystem.
#include "projector/projector_scenehook.h"

#include "projector/hud_layout.h"

namespace cinema {

Bool ProjectorInteractionHook::Draw(BaseSceneHook*, BaseDocument*, BaseDraw* bd, BaseDrawHelp*, BaseThread*, Int32) {
  if (bd) EndHudFrame(bd);
  return true;
}

Bool RegisterProjectorInteractionHook() {
  return RegisterSceneHookPlugin(kProjectorInteractionHookId, String("Projector Interaction"), 0,
                                 ProjectorInteractionHook::Alloc, kProjectorInteractionPriority, 1);
}

}  // namespace cinema
