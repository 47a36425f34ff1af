// World plugin data (module preferences kept by the host) and configuration variables.
#pragma once

#include "cinema/data.h"

namespace cinema {

// The container stored under id, or null (also when the host keeps none).
BaseContainer* GetWorldPluginData(Int32 id);
// Stores a copy of bc under id (add: merge into an existing container). False when refused.
Bool SetWorldPluginData(Int32 id, const BaseContainer& bc, Bool add = true);
// Asks the host to refresh its interface after a change of preferences (counted).
void GeUpdateUI();

// Keys of the host's own world preferences.
enum : Int32 {
  WPREF_MAX_VIEWPORT_LIGHTS = 1072,  // Int32: ceiling on lights the viewport shows (ours: 8)
  WPREF_MAX_SHADOW_LIGHTS = 1073,    // Int32: ceiling on shadow-casting viewport lights (ours: 8)
};

// The host's world preferences, or null when the host has none (test control
// Host::SetWorldPreferencesMissing). Made on first use with 1072 = 8 and 1073 = 8 (our defaults);
// Host::Reset restores them. Writes go straight into the container and are kept until the next
// Reset; nothing reaches a file. Main thread.
BaseContainer* GetWorldContainerInstance();
// Saves the world preferences; logged as "savePrefs" with id 1 when saved, 0 when the save failed
// (fault site "SaveWorldPreferences") or the host has no world preferences. Main thread.
Bool SaveWorldPreferences();

}  // namespace cinema
