// The "Force Database Update" command: registration, and the forced download with its message.
#include "catalog/force_database_download_command.h"

#include <string>

#include "catalog/database_sync.h"
#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool ForceDatabaseDownloadCommand::Execute(BaseDocument* doc, GeListNode* parentManager) {
  std::string version;
  std::string error;
  Int32 reason = 0;
  std::string text;
  if (ForceDatabaseDownload(version, error, reason)) {
    text = "Projector database updated to version " + version + ".";
  } else if (reason == 1) {
    text = "The server database uses a newer format than this version of the plugin supports.\n\n" + error +
           "\n\nYour current database keeps working. Update the Kestrove plugin to receive database updates.";
  } else {
    text = "Failed to download the projector database:\n" + error;
  }
  MessageDialog(String(text));
  return true;
}

Bool RegisterForceDatabaseUpdateCommand() {
  // The channel variable belongs to the module's load; a refusal only leaves the default channel.
  RegisterBetaDatabaseVariable();
  return RegisterCommandWithIcon(kForceDatabaseDownloadCommandId, String("Force Database Update"), 0, ICON_DB_UPDATE,
                                 String("Force download the latest projector database from the server, bypassing the version check."), new ForceDatabaseDownloadCommand());
}

}  // namespace cinema
