// The "Projector Search" command: owns the search dialog for the module's life and opens it.
#pragma once

#include "cinema/cinema.h"
#include "ui/search/search_dialog.h"

namespace cinema {

inline constexpr Int32 kProjectorSearchCommandId = 1069548;

class ProjectorSearchCommand : public CommandData {
 public:
  // Closes the dialog when it is still open, then destroys it.
  ~ProjectorSearchCommand() override;
  // Opens the dialog non-modally at the host's default position, 1240 x 860; the host's answer.
  Bool Execute(BaseDocument* doc, GeListNode* parentManager) override;
  // Reopens the dialog inside a saved layout (sub-id 0).
  Bool RestoreLayout(void* secret) override;

  ProjectorSearchDialog dialog;
};

// Registers the command with its icon and help line; the host's result.
Bool RegisterSearchCommand();

}  // namespace cinema
