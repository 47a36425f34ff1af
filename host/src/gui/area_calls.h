// Internal state of the user areas' drag loop (area_drag.cpp), of the screen (user_area.cpp) and of
// dialog pictures (dialog_pictures.cpp).
// Internal to host/src.
#pragma once

namespace cinema::host {

// Forgets a running drag and the scripted Escape keys (Host::Reset, through ResetInput).
void ResetAreaDrags();
// Back to the default screen and work area (Host::Reset, through ResetInput).
void ResetScreen();
// Record-only pictures off, the last drawn picture freed (Host::Reset, through ResetInput).
void ResetDialogPictures();

}  // namespace cinema::host
