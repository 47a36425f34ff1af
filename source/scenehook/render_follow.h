// Render resolution that follows the projector the active view looks through: while it does, the
// active render settings take the projector's effective resolution, and the values they had before
// are kept in their sub-container 1069639 until the view looks elsewhere.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

class ProjectorInteractionHook;

// Backup sub-container of the render settings.
inline constexpr Int32 kRenderFollowBackupId = 1069639;

// The projector the scene camera is (type 1067157), or whose generated "ProjectorCamera" it is,
// found through the hook's registry; null for a null camera or when none matches. Any thread.
BaseObject* FindViewedProjector(ProjectorInteractionHook* hook, BaseObject* sceneCamera, BaseDocument* document);

// Writes 6002 = 0, 5008 = width, 5009 = height, 6006 = width / height, 6008 = 1.0, each only when
// it differs; true when it wrote one. Main thread.
Bool ApplyProjectorResolution(RenderData* renderSettings, Int32 width, Int32 height);

// Runs first in the hook's execution pass. On the main thread it applies or restores the render
// settings and updates the follow state; elsewhere it writes nothing and, when the follow state
// differs from what it sees, posts the hook's tracking job.
void SyncRenderResolution(ProjectorInteractionHook* hook, BaseDocument* document);

}  // namespace cinema
