// The projector's object-building call: it hands back the previous cache when nothing changed, or
// keeps the aim consistent, resolves the model and derived values, has the body built, orients and
// places the root "BoxOrigin", publishes the body position and target (60016 to 60018), adds the
// "ProjectorCamera", and has the lights of every machine set up (with the "StackMapCamera" objects
// in camera-mapped mode). Runs on the host's evaluation threads, one projector per thread; it
// writes only its own projector, container, node data and new hierarchy.
#pragma once

#include "cinema/cinema.h"

namespace cinema {

inline constexpr Int32 kRedshiftEngineId = 1036219;
inline constexpr Int32 kRenderEngineParam = 5300;
inline constexpr Int32 kSlideMaterialShaderLink = 8003;

// The build of a projector object: the new root (the host owns it as the cache from then on), the
// current cache when nothing changed, or null (null object or container, or no body could be built).
BaseObject* BuildGeneratedHierarchy(BaseObject* object, const HierarchyHelp* hh);

// 0 unless the document's active render data has render engine 1036219 (5300); then 2 for a render
// build (build flags with bit 1 or 2) and 1 otherwise. 0 without a document or render data.
Int32 CurrentRenderMode(const BaseDocument* document, const HierarchyHelp* hh);

// Gives the rotation of `frame` (heading, pitch, bank) to every OpenBox that is a direct child of
// the root and to the first OpenBox child of every stack-unit Null (a Null carrying 60020) under it.
// Nothing for a null root.
void OrientProjectionVolumes(BaseObject* root, const Matrix& frame);

// The Test Pattern shader (1069758) linked at 8003 of the object's slide material (9010); null for a
// null object or document, a missing container, material or shader, or a shader of another type.
BaseShader* FindSlideTestPattern(const BaseObject* object, const BaseDocument* document);

}  // namespace cinema
