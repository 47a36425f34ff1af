// The Lens Generator (hidden from the menus): a procedural projector lens. Registration; the object's work comes with its subsystem.
#include "objects/lens_generator.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterLensGenerator() {
  return RegisterObjectWithIcon(kLensGeneratorObjectId, String("Lens Generator"), OBJECT_GENERATOR | PLUGINFLAG_HIDEPLUGINMENU, LensGeneratorObject::Alloc, String("lens_generator"), -1, 0);
}

}  // namespace cinema
