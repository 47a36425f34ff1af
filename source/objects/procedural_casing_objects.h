// The two simplest host objects of a procedural casing: a plain cube body and the Lens Generator
// object placed on the body's front face.
#pragma once

#include "cinema/cinema.h"
#include "catalogue/procedural_model.h"

namespace cinema {

// A host cube (5159) of the model's size whose z range matches the polygon body's (position
// offset + (0, 0, depth / 2)); null when the host cannot allocate one.
BaseObject* CreateBodyCube(const vellum_core::ProceduralModel& model, const Vector& offset);

// A Lens Generator named "Lens" carrying the model's lens (type, diameter, the placement's base
// length, l2, l3), at the mount centre + offset and turned so that its lens leaves the front face
// (heading 0, pitch pi, bank -angle); null when the host cannot allocate one.
BaseObject* CreateLensObject(const vellum_core::ProceduralModel& model, const vellum_core::LensPlacement& placement,
                             const Vector& offset);

}  // namespace cinema
