// Upkeep of plugin materials. Documents hold no materials of the module until the projector models
// make them, so re-applying the strengths finds nothing to change yet.
#include "projector/material_upkeep.h"

namespace cinema {

void ReapplyMaterialPreferences(BaseDocument* document) {}

}  // namespace cinema
