// Upkeep of the plugin materials of a document: re-applying the material strength preferences.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// Main thread: gives every plugin material of the document the current strength preferences.
// Nothing for a null document.
void ReapplyMaterialPreferences(BaseDocument* document);

}  // namespace cinema
