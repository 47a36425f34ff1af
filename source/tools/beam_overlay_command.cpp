// The "Set Up Viewport And Render" command. Registration; the command's work comes with its subsystem.
#include "tools/beam_overlay_command.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterViewportSetupCommand() {
  return RegisterCommandWithIcon(kViewportSetupCommandId, String("Set Up Viewport And Render"), 0, ICON_VIEWPORT_SETUP,
                                 String("Set this viewport's shadows to Colored Layered at high quality with a 2048 map, and raise Cinema 4D's ceilings on viewport lights and on shadow-casting lights to cover every projector. Merged shadows cannot keep one projector's mask apart from another's, and a light past the ceiling gets no mask at all, so beams bleed through each other's enclosures. Also sets the render's anti-aliasing to Best: Geometry gives a projected slide one sample per pixel, and the test card's thin strokes fray."), new ViewportSetupCommand());
}

}  // namespace cinema
