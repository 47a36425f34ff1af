// The Projector Builder object: builds and saves custom projector casings. Registration; the object's work comes with its subsystem.
#include "objects/projector_builder.h"

#include "core/command_icons.h"
#include "core/registration.h"

namespace cinema {

Bool RegisterProjectorBuilder() {
  return RegisterObjectWithIcon(kProjectorBuilderObjectId, String("Projector Builder"), OBJECT_GENERATOR, ProjectorBuilderObject::Alloc, String("oprojectorbuilder"), ICON_GENERATOR, 0);
}

}  // namespace cinema
