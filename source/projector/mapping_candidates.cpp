// Mapping candidates, change stamps, world corners and map-camera view volumes from host objects.
#include "projector/mapping_candidates.h"

namespace cinema {

void CollectMappingCandidates(BaseObject* first, std::vector<BaseObject*>& sceneObjects,
                              std::vector<BaseObject*>& candidates) {}

UInt64 ComputeObjectChangeStamp(BaseObject* object) { return 0; }

CornerSet ComputeWorldCorners(BaseObject* object) { return {}; }

void AccumulateCacheCorners(BaseObject* node, CornerAccumulator& accumulator) {}

void AccumulateObjectBox(BaseObject* object, CornerAccumulator& accumulator) {}

MappingFrustumBuild BuildMappingFrustum(BaseObject* camera, Float aspect) { return {}; }

}  // namespace cinema
