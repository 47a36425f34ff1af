// The "Projector Configuration..." command: the floating configuration panel (hidden from the menus). Registration; the command's work comes with its subsystem.
#include "ui/projector_config_dialog_command.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterConfigPanelCommand() {
  return RegisterCommandWithIcon(kConfigPanelCommandId, String("Projector Configuration..."), PLUGINFLAG_HIDEPLUGINMENU, ICON_CONFIGURE,
                                 String("Open the floating Projector Configuration panel for the selected projector"), new ConfigPanelCommand());
}

}  // namespace cinema
