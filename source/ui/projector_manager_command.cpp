// The "Projector Manager" command and its dialog. Registration; the command's work comes with its subsystem.
#include "ui/projector_manager_command.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterManagerCommand() {
  return RegisterCommandWithIcon(kProjectorManagerCommandId, String("Projector Manager"), 0, ICON_MANAGER,
                                 String("Every projector in the scene on one list: what each one sees, whether it is active, whether its lamp is on, whether it projects its slide or a flat colour -- plus lock, solo and groups."), new ProjectorManagerCommand());
}

}  // namespace cinema
