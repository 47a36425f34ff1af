// The "Projector Catalog..." command: the catalogue quick pick.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kCatalogCommandId = 1068745;

class CatalogCommand : public CommandData {};

// Registers the command with its icon and help line; the host's result.
Bool RegisterCatalogCommand();

}  // namespace cinema
