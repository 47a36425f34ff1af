// The illuminance tests' shared light source.
#pragma once

#include "optics/illuminance.h"

namespace vellum_core {

// Identity lens frame, image 2 x 1 m at 4 m, 1000 lm, named "P1".
LuxSource ReferenceLuxSource();

}  // namespace vellum_core
