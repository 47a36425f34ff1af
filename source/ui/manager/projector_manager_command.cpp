// The "Projector Manager" command: registration, opening and layout restore of the manager dialog.
#include "ui/manager/projector_manager_command.h"

#include "core/command_icons.h"
#include "core/registration.h"
#include "ui/manager/manager_dialog.h"

namespace cinema {

// The dialog is asynchronous, so this returns once it is open rather than when the user closes it;
// the result tells whether opening succeeded.
Bool ProjectorManagerCommand::Execute(BaseDocument*, GeListNode*) {
  return ManagerDialog().Open(DLG_TYPE_ASYNC, kManagerPluginId, -1, -1, kManagerWidth, kManagerHeight);
}

// Uses the same plugin id as Execute, so a saved layout and a manual opening refer to the same
// dialog. Keep the two in step.
Bool ProjectorManagerCommand::RestoreLayout(void* secret) {
  return ManagerDialog().RestoreLayout(kManagerPluginId, 0, secret);
}

Bool RegisterManagerCommand() {
  return RegisterCommandWithIcon(kProjectorManagerCommandId, String("Projector Manager"), 0, ICON_MANAGER,
                                 String("Every projector in the scene on one list: what each one sees, whether it is active, whether its lamp is on, whether it projects its slide or a flat colour -- plus lock, solo and groups."), new ProjectorManagerCommand());
}

}  // namespace cinema
