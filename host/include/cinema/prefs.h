// World plugin data (module preferences kept by the host) and configuration variables.
#pragma once

#include "cinema/data.h"

namespace cinema {

// The container stored under id, or null (also when the host keeps none).
BaseContainer* GetWorldPluginData(Int32 id);
// Stores a copy of bc under id (add: merge into an existing container). False when refused.
Bool SetWorldPluginData(Int32 id, const BaseContainer& bc, Bool add = true);
// Asks the host to refresh its interface after a change of preferences (counted).
void GeUpdateUI();

}  // namespace cinema
