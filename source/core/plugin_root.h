// The plugin root: the folder the host found the module in, from which resources and the installed
// catalogue are found. Its own file so that the module's start sets it and every part that reads it
// (the catalogue sync among them) depends on this file alone, never on the start.
#pragma once

#include <string>

#include "cinema/cinema.h"

namespace cinema {

// Stores the root as the module's start found it (GeGetPluginPath). Main thread, at the start,
// before any other thread of the module runs.
void SetPluginRoot(const Filename& path);
// The root as UTF-16; empty before SetPluginRoot.
const std::u16string& GetPluginRootPath();
// The same root as a host file name (empty before SetPluginRoot).
Filename GetPluginRootFilename();

}  // namespace cinema
