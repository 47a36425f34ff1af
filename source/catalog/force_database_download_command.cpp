// The "Force Database Update" command: downloads the catalogue without the version check. Registration; the command's work comes with its subsystem.
#include "catalog/force_database_download_command.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterForceDatabaseUpdateCommand() {
  return RegisterCommandWithIcon(kForceDatabaseDownloadCommandId, String("Force Database Update"), 0, ICON_DB_UPDATE,
                                 String("Force download the latest projector database from the server, bypassing the version check."), new ForceDatabaseDownloadCommand());
}

}  // namespace cinema
