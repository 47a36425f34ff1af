// The Frame generator (hidden from the menus): a projector frame cage. Registration; the object's work comes with its subsystem.
#include "objects/frame.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterFrame() {
  return RegisterObjectWithIcon(kFrameObjectId, String("Frame"), OBJECT_GENERATOR | PLUGINFLAG_HIDEPLUGINMENU, FrameObject::Alloc, String("frame"), -1, 0);
}

}  // namespace cinema
