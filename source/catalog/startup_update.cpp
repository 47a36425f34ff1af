// The start-up catalogue update. The update client is not part of the module yet, so a run has
// nothing to synchronise and ends at once.
#include "catalog/startup_update.h"

namespace cinema {

void StartupUpdateThread() {}

}  // namespace cinema
