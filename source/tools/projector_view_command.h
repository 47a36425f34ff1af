// The "View From Projector" command.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kViewFromProjectorCommandId = 1069815;

class ViewFromProjectorCommand : public CommandData {};

// Registers the command with its icon and help line; the host's result.
Bool RegisterViewFromProjectorCommand();

}  // namespace cinema
