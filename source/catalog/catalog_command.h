// The "Projector Catalog..." command: the catalogue quick pick, whose pick becomes a new projector.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kCatalogCommandId = 1068745;

class ProjectorCatalogCommand : public CommandData {
 public:
  // Opens the quick pick modally (type 11, default position, 380 x 460) and adds the picked row's
  // model and lens to doc. True, except when a pick could not be created (allocation failure).
  Bool Execute(BaseDocument* doc, GeListNode* parentManager) override;
  // Nothing to restore; true.
  Bool RestoreLayout(void* secret) override { return true; }
};

// Registers the command with its icon and help line; the host's result.
Bool RegisterCatalogCommand();

}  // namespace cinema
