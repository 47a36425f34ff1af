// The "Projector Manager" command: opens the process-wide manager dialog (ManagerDialog()), which
// lives until the module is unloaded, so its scroll position, status text and flags persist
// between openings.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kProjectorManagerCommandId = 1069967;

// Execute opens the dialog floating at the host's default position, 500 x 560; RestoreLayout
// hands the host's layout restore to it (sub-id 0).
class ProjectorManagerCommand : public CommandData {
 public:
  Bool Execute(BaseDocument* doc, GeListNode* parentManager) override;
  Bool RestoreLayout(void* secret) override;
};

// Registers the command with its icon and help line; the host's result.
Bool RegisterManagerCommand();

}  // namespace cinema
