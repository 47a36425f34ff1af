// The "View From Projector" command: moves the active view's camera onto the viewpoint of a
// projector, the global matrix of its generated "ProjectorCamera".
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kViewFromProjectorCommandId = 1069815;

inline constexpr const char* kSelectProjectorFirstText =
    "Select a projector first, then run this command to move the viewport to its viewpoint.";
inline constexpr const char* kViewpointNotReadyText =
    "The projector viewpoint is not available yet. Move or reselect the projector, then try again.";

class ViewFromProjectorCommand : public CommandData {
 public:
  // The projector is the active object when it is a projector, else the projector the view looks
  // through. None: the first warning box; a projector without its generated camera: the second.
  // An ordinary scene camera moves to the projector camera in one undo step (kind 40). A view
  // through a projector, a generated object (inside a generator's cache) or a plugin map camera
  // switches to its editor camera, which moves without undo; those objects are never moved. Always
  // true. Main thread.
  Bool Execute(BaseDocument* doc, GeListNode* parentManager) override;
};

// Registers the command with its icon and help line; the host's result.
Bool RegisterViewFromProjectorCommand();

}  // namespace cinema
