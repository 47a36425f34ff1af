// The "Lux Meter" tool (1069640): lists the projectors lighting a point and places probes.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kLuxMeterToolId = 1069640;

class LuxMeterTool : public ToolData {};

// Registers the tool with its icon and help line; false when the tool cannot be made or the host
// refuses it.
Bool RegisterLuxMeterTool();

}  // namespace cinema
