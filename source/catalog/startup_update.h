// The start-up catalogue update: the body of the worker thread the module starts when the host has
// finished starting.
#pragma once

namespace cinema {

// Runs one catalogue synchronisation and posts its outcome to the main thread.
void StartupUpdateThread();

}  // namespace cinema
