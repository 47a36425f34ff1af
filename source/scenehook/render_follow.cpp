// The render follow: finds the projector behind the active view, and on the main thread writes its
// resolution into the active render settings with a one-time backup that is put back when the view
// looks elsewhere. Off the main thread it only compares and leaves the writing to the hook's
// tracking job.
#include "scenehook/render_follow.h"

#include <mutex>

#include "projector/projector_generator.h"
#include "projector/projector_params.h"
#include "scenehook/projector_scenehook.h"
#include "scene/cache_lookups.h"

namespace cinema {

namespace {

// The render-settings values the follow overrides, in the order they are compared and written.
constexpr Int32 kRenderClearedSetting = 6002;
constexpr Int32 kRenderWidth = 5008;
constexpr Int32 kRenderHeight = 5009;
constexpr Int32 kRenderFilmAspect = 6006;
constexpr Int32 kRenderPixelAspect = 6008;
constexpr Int32 kFollowedValues[] = {kRenderClearedSetting, kRenderWidth, kRenderHeight, kRenderFilmAspect,
                                     kRenderPixelAspect};

// Writes the Int32 when the stored value is absent or differs; whether it wrote.
Bool WriteInt32IfChanged(BaseContainer& bc, Int32 id, Int32 value) {
  const GeData* stored = bc.GetData(id);
  if (stored && stored->GetType() == DA_LONG && stored->GetInt32() == value) return false;
  bc.SetInt32(id, value);
  return true;
}

// Writes the Float when the stored value is absent or differs (compared as doubles); whether it wrote.
Bool WriteFloatIfChanged(BaseContainer& bc, Int32 id, Float value) {
  const GeData* stored = bc.GetData(id);
  if (stored && stored->GetType() == DA_REAL && stored->GetFloat() == value) return false;
  bc.SetFloat(id, value);
  return true;
}

void StoreFollowState(ProjectorInteractionHook* hook, UInt64 projector, Int32 width, Int32 height) {
  std::lock_guard lock(hook->trackingMutex);
  hook->followedProjector = projector;
  hook->followedWidth = width;
  hook->followedHeight = height;
}

}  // namespace

BaseObject* FindViewedProjector(ProjectorInteractionHook* hook, BaseObject* sceneCamera, BaseDocument* document) {
  if (!sceneCamera) return nullptr;
  if (sceneCamera->GetType() == kProjectorId) return sceneCamera;
  if (!hook) return nullptr;
  BaseObject* found = nullptr;
  hook->registry.ForEachProjector(document, [&](BaseObject* projector) {
    BaseObject* cache = projector->GetCache();
    if (cache && FindProjectorCamera(cache) == sceneCamera) {
      found = projector;
      return false;
    }
    return true;
  });
  return found;
}

Bool ApplyProjectorResolution(RenderData* renderSettings, Int32 width, Int32 height) {
  BaseContainer* bc = renderSettings ? renderSettings->GetDataInstance() : nullptr;
  if (!bc || height == 0) return false;
  Bool wrote = false;
  wrote |= WriteInt32IfChanged(*bc, kRenderClearedSetting, 0);
  wrote |= WriteInt32IfChanged(*bc, kRenderWidth, width);
  wrote |= WriteInt32IfChanged(*bc, kRenderHeight, height);
  wrote |= WriteFloatIfChanged(*bc, kRenderFilmAspect, static_cast<Float>(width) / static_cast<Float>(height));
  wrote |= WriteFloatIfChanged(*bc, kRenderPixelAspect, 1.0);
  return wrote;
}

void SyncRenderResolution(ProjectorInteractionHook* hook, BaseDocument* document) {
  if (!hook || !document) return;
  BaseDraw* view = document->GetActiveBaseDraw();
  BaseObject* camera = view ? view->GetSceneCamera(document) : nullptr;
  BaseObject* projector = FindViewedProjector(hook, camera, document);
  const BaseContainer* data = projector ? projector->GetDataInstance() : nullptr;
  const Int32 width = data ? data->GetInt32(PROJECTOR_EFFECTIVE_PIXELS_H) : 0;
  const Int32 height = data ? data->GetInt32(PROJECTOR_EFFECTIVE_PIXELS_V) : 0;
  // The projector is kept by serial: a new projector at a freed one's address is a new projector.
  const UInt64 serial = projector ? projector->GetSerial() : 0;
  {
    std::lock_guard lock(hook->trackingMutex);
    if (serial == hook->followedProjector && width == hook->followedWidth && height == hook->followedHeight) return;
  }
  if (!GeIsMainThread()) {
    // Render settings and follow state change on the main thread only.
    ScheduleTrackingJob(hook, document);
    return;
  }

  RenderData* settings = document->GetActiveRenderData();
  BaseContainer* bc = settings ? settings->GetDataInstance() : nullptr;
  if (!bc) {
    StoreFollowState(hook, serial, width, height);
    return;
  }
  const BaseContainer* backup = bc->GetContainerInstance(kRenderFollowBackupId);
  if (projector) {
    if (width > 0 && height > 0) {
      const Bool hadBackup = backup != nullptr;
      if (!hadBackup) {
        BaseContainer copy(kRenderFollowBackupId);
        for (Int32 id : kFollowedValues) {
          if (const GeData* value = bc->GetData(id)) copy.SetData(id, *value);
        }
        bc->SetContainer(kRenderFollowBackupId, copy);
      }
      const Bool changed = ApplyProjectorResolution(settings, width, height);
      StoreFollowState(hook, serial, width, height);
      if (!hadBackup || changed) EventAdd();
      return;
    }
    StoreFollowState(hook, serial, width, height);
    return;
  }
  if (backup) {
    // Only what the backup holds is put back; a value it lacks stays as it is.
    const BaseContainer saved = *backup;
    for (Int32 id : kFollowedValues) {
      if (const GeData* value = saved.GetData(id)) bc->SetData(id, *value);
    }
    bc->RemoveData(kRenderFollowBackupId);
    StoreFollowState(hook, 0, width, height);
    EventAdd();
    return;
  }
  StoreFollowState(hook, 0, width, height);
}

}  // namespace cinema
