// The "Projector Search" command and its search dialog.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kProjectorSearchCommandId = 1069548;

class ProjectorSearchCommand : public CommandData {};

// Registers the command with its icon and help line; the host's result.
Bool RegisterSearchCommand();

}  // namespace cinema
