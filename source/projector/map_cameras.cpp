// Map cameras: adoption, creation, removal and the copy of the unit camera's matrix and lens.
#include "projector/map_cameras.h"

namespace cinema {

Bool IsMapCamera(BaseObject* object) { return false; }

void SyncMapCameras(BaseObject* projector, const std::vector<std::pair<Int32, BaseObject*>>& unitCameras,
                    std::vector<std::pair<BaseObject*, BaseObject*>>& pairs, Bool& changed) {
  pairs.clear();
}

void SetupMapCamera(BaseObject* mapCamera, BaseObject* unitCamera, Bool& changed) {}

void RemoveMapCamera(BaseObject*& camera) {}

}  // namespace cinema
