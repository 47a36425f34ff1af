// Resets of the modal helpers' scripts and records (popup menus, choosers, modal sessions), for
// Host::Reset through ResetModals and for the test control's Clear calls. Internal to host/src.
#pragma once

namespace cinema::host {

void ResetMessageBoxes(); // dialogs.cpp
void ResetMenus();          // menus.cpp
void ResetChoosers();       // dialogs.cpp
void ResetModalScripts();   // modal_scripts.cpp

}  // namespace cinema::host
