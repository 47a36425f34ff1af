// The "Projector Catalog..." command: the catalogue quick pick. Registration; the command's work comes with its subsystem.
#include "catalog/catalog_command.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterCatalogCommand() {
  return RegisterCommandWithIcon(kCatalogCommandId, String("Projector Catalog..."), 0, ICON_CATALOG,
                                 String("Search the catalog and add a projector with its default lens"), new CatalogCommand());
}

}  // namespace cinema
