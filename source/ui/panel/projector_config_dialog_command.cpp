// The "Projector Configuration..." command: the floating configuration panel (hidden from the menus).
#include "ui/panel/projector_config_dialog_command.h"

#include "core/command_icons.h"
#include "core/registration.h"
#include "ui/panel/config_panel.h"

namespace cinema {

// Forwards the host's two callbacks to the panel's own functions and keeps no state here: Execute
// ignores the document and manager it is given and passes null, RestoreLayout hands on the host's
// secret unchanged, and both return the panel's result.
Bool ConfigPanelCommand::Execute(BaseDocument*, GeListNode*) { return OpenConfigPanel(nullptr); }

Bool ConfigPanelCommand::RestoreLayout(void* secret) { return RestoreConfigPanelLayout(secret); }

Bool RegisterConfigPanelCommand() {
  return RegisterCommandWithIcon(kConfigPanelCommandId, String("Projector Configuration..."), PLUGINFLAG_HIDEPLUGINMENU, ICON_CONFIGURE,
                                 String("Open the floating Projector Configuration panel for the selected projector"), new ConfigPanelCommand());
}

}  // namespace cinema
