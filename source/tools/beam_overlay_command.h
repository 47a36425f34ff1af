// The "Set Up Viewport And Render" command.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kViewportSetupCommandId = 1070098;

class ViewportSetupCommand : public CommandData {};

// Registers the command with its icon and help line; the host's result.
Bool RegisterViewportSetupCommand();

}  // namespace cinema
