// The "Force Database Update" command: downloads the catalogue without the version check.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kForceDatabaseDownloadCommandId = 1069365;

class ForceDatabaseDownloadCommand : public CommandData {};

// Registers the command with its icon and help line; the host's result.
Bool RegisterForceDatabaseUpdateCommand();

}  // namespace cinema
