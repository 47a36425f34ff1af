// The module's start, plugin messages and end, and the plugin root path from which resources and
// the installed catalogue are found.
#pragma once

#include <string>

#include "cinema/cinema.h"

namespace cinema {

// Logs the plugin path, stores the root path and registers every plugin in its fixed order; false
// at the first refused registration (the later ones are not attempted).
Bool PluginStart();
// Handles the host's plugin messages; false for ids it does not handle.
Bool PluginMessage(Int32 id, void* data);
// Ends the module: stops and joins the module's own worker threads.
void PluginEnd();
// The folder the host found the module in, as UTF-16; empty before PluginStart.
const std::u16string& GetPluginRootPath();
// The same root as a host file name (empty before PluginStart).
Filename GetPluginRootFilename();

}  // namespace cinema
