// Read-only access to the projector's slide colour and picture.
#include "scene/slide_material.h"

#include "projector/projector_params.h"

namespace cinema {

Vector GetProjectorColour(const BaseObject* projector) {
  const BaseContainer* data = projector ? projector->GetDataInstance() : nullptr;
  return data ? data->GetVector(PROJECTOR_COLOUR, Vector(1, 1, 1)) : Vector(1, 1, 1);
}

Filename GetSlideImagePath(const BaseObject* projector) {
  const BaseContainer* data = projector ? projector->GetDataInstance() : nullptr;
  return data ? data->GetFilename(PROJECTOR_SLIDE_FILE) : Filename();
}

}  // namespace cinema
