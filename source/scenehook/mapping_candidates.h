// Which scene objects may carry a camera-mapping texture tag, their change stamps and world-space
// corner sets, and the view volume of a map camera, read from host objects. The geometry itself is
// the host-free optics/mapping_frustum. Main thread (inside the camera-mapping job); reads only.
#pragma once

#include <array>
#include <vector>

#include "cinema/cinema.h"
#include "optics/mapping_frustum.h"

namespace cinema {

using vellum_core::BoxTouchesFrustum;
using vellum_core::CornerAccumulator;
using vellum_core::CornerSet;
using vellum_core::MappingFrustum;
using vellum_core::MappingFrustumBuild;

// Depth first from `first` over its siblings: a projector (1067157) is skipped with everything
// below it; every other object is appended to sceneObjects; generator-like objects (info flag 4 set,
// 128 clear) and polygon objects (5100) are appended to candidates; the children of a
// generator-like object are not walked. Appends; null `first` adds nothing.
void CollectMappingCandidates(BaseObject* first, std::vector<BaseObject*>& sceneObjects,
                              std::vector<BaseObject*>& candidates);
// The same walk that also appends, in the same pass, every projector object of the tree from
// `first` in CollectGenerators order (below projectors and generator-like objects too), so a
// camera-mapping run walks the scene once.
void CollectMappingCandidatesAndGenerators(BaseObject* first, std::vector<BaseObject*>& sceneObjects,
                                           std::vector<BaseObject*>& candidates,
                                           std::vector<BaseObject*>& generators);

// A 64-bit stamp of the object's global matrix, its dirty count for flags 22, its hierarchy dirty
// count for flags 14 and, when it has one, its deform cache's dirty count for flags 20. Null: 0.
UInt64 ComputeObjectChangeStamp(BaseObject* object);

// What the change stamp is made of, as read from the object (null: all zero). Equal inputs give
// equal stamps, so a caller that keeps the inputs can compare them instead of hashing every object
// on every run; HashObjectChangeInputs gives the stamp of non-null inputs.
struct ObjectChangeInputs {
  std::array<UInt64, 12> matrixBits{};  // global matrix: position, then the X, Y and Z axes
  UInt32 dirty = 0;                     // GetDirty(22)
  UInt32 hierarchyDirty = 0;            // GetHDirty(14)
  UInt32 deformDirty = 0;               // the deform cache's GetDirty(20)
  Bool hasDeformCache = false;
  bool operator==(const ObjectChangeInputs&) const = default;
};
ObjectChangeInputs ReadObjectChangeInputs(BaseObject* object);
UInt64 HashObjectChangeInputs(const ObjectChangeInputs& inputs);

// Eight world-space points enclosing the object's geometry: the boxes of its deform cache (else its
// cache), else its own box; all at its position when no box has a size. Null: eight zero points.
CornerSet ComputeWorldCorners(BaseObject* object);
// The two steps of ComputeWorldCorners. AccumulateCacheCorners walks `node`, its following siblings
// and their children, recursing into deform caches and caches and skipping control objects (bit
// 0x200); AccumulateObjectBox adds the object's own box (GetMp, GetRad under its global matrix).
void AccumulateCacheCorners(BaseObject* node, CornerAccumulator& accumulator);
void AccumulateObjectBox(BaseObject* object, CornerAccumulator& accumulator);

// The view volume of a camera (1006, 500, 1118, 1119 and its global matrix) for an image of `aspect`
// (width / height, above 0), with the tangent factors. Null camera: built from zero values.
MappingFrustumBuild BuildMappingFrustum(BaseObject* camera, Float aspect);

}  // namespace cinema
