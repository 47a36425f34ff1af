// The "View From Projector" command. Objects the scene generates (cache objects, such as another
// projector's "ProjectorCamera", and the camera mapping's map cameras) are rebuilt or re-aimed by
// their owners, so the view leaves them for its editor camera instead of moving them.
#include "tools/projector_view_command.h"

#include "core/command_icons.h"
#include "core/registration.h"
#include "projector/projector_generator.h"
#include "scene/cache_lookups.h"

namespace cinema {

namespace {

Bool IsProjectorObject(const BaseObject* op) { return op && op->GetType() == kProjectorId; }

// A camera the view must not move: a projector, an object inside a generator's cache or a map
// camera (container marker 1067157 = 1).
Bool IsOwnedCamera(const BaseObject* op) {
  if (IsProjectorObject(op) || op->GetCacheParent()) return true;
  const BaseContainer* data = op->GetDataInstance();
  return data && data->GetInt32(kMapCameraMarkerId) == 1;
}

}  // namespace

Bool ViewFromProjectorCommand::Execute(BaseDocument* doc, GeListNode*) {
  BaseDraw* view = doc ? doc->GetActiveBaseDraw() : nullptr;
  if (!view) return true;
  BaseObject* sceneCamera = view->GetSceneCamera(doc);
  BaseObject* projector = doc->GetActiveObject();
  if (!IsProjectorObject(projector)) projector = IsProjectorObject(sceneCamera) ? sceneCamera : nullptr;
  if (!projector) {
    MessageDialog(MESSAGE_OK | MESSAGE_ICON_WARNING, String(kSelectProjectorFirstText));
    return true;
  }
  BaseObject* camera = FindProjectorCamera(projector->GetCache());
  if (!camera) {
    MessageDialog(MESSAGE_OK | MESSAGE_ICON_WARNING, String(kViewpointNotReadyText));
    return true;
  }
  const Matrix target = camera->GetMg();
  if (sceneCamera && !IsOwnedCamera(sceneCamera)) {
    doc->StartUndo();
    doc->AddUndo(UNDOTYPE_CHANGE, sceneCamera);
    sceneCamera->SetMg(target);
    doc->EndUndo();
    EventAdd();
    return true;
  }
  if (sceneCamera) view->SetSceneCamera(nullptr);
  view->GetEditorCamera()->SetMg(target);
  EventAdd();
  return true;
}

Bool RegisterViewFromProjectorCommand() {
  return RegisterCommandWithIcon(kViewFromProjectorCommandId, String("View From Projector"), 0, ICON_VIEW_FROM_PROJECTOR,
                                 String("Move the viewport camera to the selected projector's viewpoint. If the view is looking through a projector (a locked camera), the default editor camera is used instead."), new ViewFromProjectorCommand());
}

}  // namespace cinema
