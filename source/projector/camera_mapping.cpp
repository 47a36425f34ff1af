// Camera-mapping jobs, the incremental update with its tag pass, and the teardown.
#include "projector/camera_mapping.h"

namespace cinema {

void RunCameraMappingJob(ProjectorInteractionHook*, BaseDocument*) {}
void ApplyCameraMappingModeSwitch(BaseDocument*) {}
Bool UpdateCameraMapping(ProjectorInteractionHook*, BaseDocument*) { return false; }
void TearDownCameraMapping(ProjectorInteractionHook*, BaseDocument*) {}
void RemovePluginMappings(BaseObject*, Int32&) {}
Bool IsMappedByUnit(const CameraMappingState&, Int32, const BaseObject*) { return false; }
Bool SetTagRealIfChanged(BaseTag*, Int32, Float) { return false; }
void RunRedrawJob(ProjectorInteractionHook*, BaseDocument*) {}

}  // namespace cinema
