// The "Projector Manager" command and its dialog.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kProjectorManagerCommandId = 1069967;

class ProjectorManagerCommand : public CommandData {};

// Registers the command with its icon and help line; the host's result.
Bool RegisterManagerCommand();

}  // namespace cinema
