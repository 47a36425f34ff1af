// Registration of the Lux Meter tool; its measuring comes with the illuminance tools.
#include "tools/lux_meter_tool.h"

#include "core/command_icons.h"

namespace cinema {

Bool RegisterLuxMeterTool() {
  auto* tool = new LuxMeterTool();
  BaseBitmap* icon = GetCommandIcon(ICON_LUX_METER);
  const Bool ok = RegisterToolPlugin(kLuxMeterToolId, String("Lux Meter"), 0, icon,
                                     String("Hover a surface to list the projectors lighting that point; left-click to add a Sonde there"),
                                     tool);
  BaseBitmap::Free(icon);
  return ok;
}

}  // namespace cinema
