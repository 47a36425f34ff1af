// The host's side of tool dispatch, shared by the test control and the draw driver.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// The tool's settings container (made and given its defaults on first use); null when unknown.
BaseContainer* ToolSettings(Int32 id);
// The active tool and, when asked, its settings; null without one.
ToolData* ActiveTool(BaseContainer** settings);
// Calls the active tool's Draw with flags 0; its answer, or -1 without an active tool.
Int32 DrawActiveTool(BaseDocument* doc, BaseDraw* view, BaseDrawHelp* help);

}  // namespace cinema
