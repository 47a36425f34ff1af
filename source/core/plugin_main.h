// The module's start, plugin messages and end. The plugin root it stores is read through
// core/plugin_root.h.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// Logs the plugin path, stores the root path (SetPluginRoot) and registers every plugin in its
// fixed order; false at the first refused registration (the later ones are not attempted).
Bool PluginStart();
// Handles the host's plugin messages; false for ids it does not handle.
Bool PluginMessage(Int32 id, void* data);
// Ends the module: stops and joins the module's own worker threads.
void PluginEnd();

}  // namespace cinema
