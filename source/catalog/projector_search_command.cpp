// The "Projector Search" command and its search dialog. Registration; the command's work comes with its subsystem.
#include "catalog/projector_search_command.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterSearchCommand() {
  return RegisterCommandWithIcon(kProjectorSearchCommandId, String("Projector Search"), 0, ICON_SEARCH,
                                 String("Search the projector database with field queries (brand=Panasonic, lumens>25000, weight<80, throw<0.8, quad=yes, ...), group the results the way you read them, compare as many models as you pin spec against spec, and add the one you picked to the scene with its lens."), new ProjectorSearchCommand());
}

}  // namespace cinema
