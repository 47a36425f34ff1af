// Console lines of the catalogue library. The library has no console of its own: the module installs
// a sink that writes to the host's console; without a sink the lines are dropped.
#pragma once

#include <functional>
#include <string>

namespace vellum_core {

using CatalogueLogSink = std::function<void(const std::string& line)>;

// Installs the sink that receives every console line of the library (an empty sink drops them).
// Any thread may call it; the sink itself may be called from any thread.
void SetCatalogueLogSink(CatalogueLogSink sink);

// Hands one complete line to the installed sink, if any.
void LogCatalogueLine(const std::string& line);

}  // namespace vellum_core
