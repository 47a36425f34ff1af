// The "Projector Configuration..." command: the floating configuration panel (hidden from the menus).
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kConfigPanelCommandId = 1069549;

class ConfigPanelCommand : public CommandData {};

// Registers the command with its icon and help line; the host's result.
Bool RegisterConfigPanelCommand();

}  // namespace cinema
