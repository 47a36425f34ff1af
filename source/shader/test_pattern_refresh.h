// Bringing a projector's slide Test Pattern in step with the preferences that shape every card:
// the logo file (1180), the logo size (1182) and the pattern scale (1181).
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// Main thread only (elsewhere nothing): the first Test Pattern among the top-level shaders of the
// projector's slide material gets 1251 = preference 1180, 1254 = 1182 and 1191 = 1181, each written
// only when it differs; after a change the shader and the material get MSG_UPDATE and the material
// is updated. Nothing for a projector without slide material or Test Pattern. True when it changed.
Bool ApplyTestPatternPreferences(BaseObject* projector);

}  // namespace cinema
