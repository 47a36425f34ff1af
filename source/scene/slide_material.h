// The projector's slide as the drawing reads it: its colour and its picture file. Read-only, any
// thread.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

// The projector colour 4010; white (1, 1, 1) when the object or its container is missing.
Vector GetProjectorColour(const BaseObject* projector);
// The slide picture file 4012; empty when the object or its container is missing.
Filename GetSlideImagePath(const BaseObject* projector);

}  // namespace cinema
