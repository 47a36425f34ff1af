// The visible projector of a custom generator: procedural casing, procedural lens with its glass,
// optional custom frame, all shifted so that the lens exit lies on the generator's origin, then the
// stack units and projection parts. Runs inside the generator's build on any thread.
#pragma once

#include "cinema/cinema.h"
#include "catalogue/procedural_model.h"

namespace cinema {

// The casing model and lens placement read from the generator's data (defaults for values at or
// below 0 or not finite; mount and rotation as typed, only the placement clamps them).
struct CustomCasing {
  vellum_core::ProceduralModel model;
  vellum_core::LensPlacement placement;
  Vector originOffset;  // minus the lens exit point
};
CustomCasing ReadCustomCasing(const BaseContainer& data);

// The root Null, or null without a data container or when the root cannot be allocated. Writes the
// lens exit direction into `lensDirection` when given; never a lens reference point.
BaseObject* BuildCustomBody(BaseObject* generator, Vector* lensDirection);

}  // namespace cinema
