// Internal state of the user areas' drag loop (area_drag.cpp) and of the screen (user_area.cpp).
// Internal to host/src.
#pragma once

namespace cinema::host {

// Forgets a running drag and the scripted Escape keys (Host::Reset, through ResetInput).
void ResetAreaDrags();
// Back to the default screen and work area (Host::Reset, through ResetInput).
void ResetScreen();

}  // namespace cinema::host
