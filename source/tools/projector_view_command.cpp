// The "View From Projector" command. Registration; the command's work comes with its subsystem.
#include "tools/projector_view_command.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterViewFromProjectorCommand() {
  return RegisterCommandWithIcon(kViewFromProjectorCommandId, String("View From Projector"), 0, ICON_VIEW_FROM_PROJECTOR,
                                 String("Move the viewport camera to the selected projector's viewpoint. If the view is looking through a projector (a locked camera), the default editor camera is used instead."), new ViewFromProjectorCommand());
}

}  // namespace cinema
