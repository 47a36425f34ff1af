// The "Force Database Update" command: downloads and installs the whole catalogue without the
// version check, blocking the main thread, and shows one message with the outcome.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kForceDatabaseDownloadCommandId = 1069365;

class ForceDatabaseDownloadCommand : public CommandData {
 public:
  // Runs ForceDatabaseDownload and shows exactly one message box; always true. Main thread.
  Bool Execute(BaseDocument* doc, GeListNode* parentManager) override;
};

// Registers the host configuration variable g_orvex_beta_database, then the command with its icon
// and help line; the command registration's result.
Bool RegisterForceDatabaseUpdateCommand();

}  // namespace cinema
