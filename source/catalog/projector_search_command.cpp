// The "Projector Search" command: registration, opening and the dialog's end with the module.
#include "catalog/projector_search_command.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

// Offers the projector search as a host command around one dialog member: Execute opens it,
// RestoreLayout brings it back under the same command id, and the destructor closes it while the
// object still exists.
ProjectorSearchCommand::~ProjectorSearchCommand() {
  if (dialog.IsOpen()) dialog.Close();
}

Bool ProjectorSearchCommand::Execute(BaseDocument* doc, GeListNode* parentManager) {
  return dialog.Open(DLG_TYPE_ASYNC, kProjectorSearchCommandId, -1, -1, 1240, 860);
}

// The id must stay the one Execute opens the dialog with, since the host finds a dialog of a saved
// layout by it.
Bool ProjectorSearchCommand::RestoreLayout(void* secret) {
  return dialog.RestoreLayout(kProjectorSearchCommandId, 0, secret);
}

Bool RegisterSearchCommand() {
  return RegisterCommandWithIcon(kProjectorSearchCommandId, String("Projector Search"), 0, ICON_SEARCH,
                                 String("Search the projector database with field queries (brand=Panasonic, lumens>25000, weight<80, throw<0.8, quad=yes, ...), group the results the way you read them, compare as many models as you pin spec against spec, and add the one you picked to the scene with its lens."), new ProjectorSearchCommand());
}

}  // namespace cinema
