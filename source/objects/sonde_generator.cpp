// The Sonde probe object (hidden from the menus). Registration; the object's work comes with its subsystem.
#include "objects/sonde_generator.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterSondeObject() {
  return RegisterObjectWithIcon(kSondeObjectId, String("Sonde"), OBJECT_GENERATOR | PLUGINFLAG_HIDEPLUGINMENU, SondeObject::Alloc, String("osonde"), ICON_SONDE, 0);
}

}  // namespace cinema
