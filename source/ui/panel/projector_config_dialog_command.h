// The "Projector Configuration..." command: the floating configuration panel (hidden from the menus).
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kConfigPanelCommandId = 1069549;

// Execute opens the panel on the active projector; RestoreLayout restores it into the host's layout.
class ConfigPanelCommand : public CommandData {
 public:
  Bool Execute(BaseDocument* doc, GeListNode* parentManager) override;
  Bool RestoreLayout(void* secret) override;
};

// Registers the command with its icon and help line; the host's result.
Bool RegisterConfigPanelCommand();

}  // namespace cinema
