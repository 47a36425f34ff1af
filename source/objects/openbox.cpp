// The OpenBox generator (hidden from the menus): the projection-volume mesh. Registration; the object's work comes with its subsystem.
#include "objects/openbox.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterOpenBox() {
  return RegisterObjectWithIcon(kOpenBoxObjectId, String("OpenBox"), OBJECT_GENERATOR | PLUGINFLAG_HIDEPLUGINMENU, OpenBoxObject::Alloc, String("oopenbox"), -1, 0);
}

}  // namespace cinema
