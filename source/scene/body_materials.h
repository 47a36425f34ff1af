// The materials a projector's next body build asks for, made in advance on the main thread:
// `ProjectorGenerator::EnsureBodyMaterials` (declared with the generator) makes the slide material,
// the casing material of a custom projector (its settled casing, 9040 to 9043), the catalogue
// materials of body, lens and their slots and the projector's own lens-on copy. The body builders
// on evaluation threads only look these up.
#pragma once

#include "cinema/cinema.h"
#include "objects/plugin_materials.h"

namespace cinema {

// Whether the container holds a settled casing that counts: 9040 on and all three sizes of 9041
// above 0.
Bool HasSettledCasing(const BaseContainer& data);
// Stores the casing as the settled one: 9040 on, 9041 sizes, 9042 (mount X, mount Y, diameter),
// 9043 colour.
void StoreSettledCasing(BaseContainer& data, const CasingKey& casing);

}  // namespace cinema
