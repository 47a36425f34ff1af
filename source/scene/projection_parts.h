// The projection parts of a projector or of one stacked machine: the standard light
// "ProjectionLight" that casts the picture and the OpenBox volume that shows the frustum with the
// slide on its far face. Any thread; off the main thread the slide material is only looked up.
#pragma once

#include <vector>

#include "cinema/cinema.h"
#include "scene/generated_build_state.h"

namespace cinema {


// Adds the volume "Projection" and the light under `parent` when each qualifies; shifts in image
// widths, the lens centre offsets added.
void AddCatalogueProjectionParts(const ProjectionPartsContext& context, BaseObject* parent, Float shiftX, Float shiftY);
// The same with the volume "Custom_OpenBox" and no lens centre offsets.
void AddCustomProjectionParts(const ProjectionPartsContext& context, BaseObject* parent, Float shiftX, Float shiftY);

// A new standard light (rectangular spot, hard shadows, visible, at (0, 0, -0.00001)) named
// "ProjectionLight"; null when it cannot be allocated.
BaseObject* CreateProjectionLight();
// The object list (InExclude) of `a`, `b` and every non-null entry of `others`, each with flags 15;
// NIL when there is nothing to list or the value cannot be made.
GeData LightExclusionList(BaseObject* a, BaseObject* b, const std::vector<BaseObject*>& others);
// Leaves the objects of `list` (a LightExclusionList) out of the light: 100000 = a copy of the list,
// 100001 = 1. Only for a light, and only for a list that is not NIL. A rig's lights all get one
// list, so they hold it once where the host shares copies of a value.
void SetLightExclusionList(BaseObject* light, const GeData& list);
// Sizes the OpenBox from the throw ratio, aspect and shifts (non-finite values take their defaults),
// adds its display tag and, with a document and the slide on, the slide material restricted to
// "diapo" (GetOrCreateSlideMaterial, which makes or claims one only on the main thread).
void SetupOpenBox(BaseObject* box, BaseObject* generator, BaseDocument* document, Float throwRatio, Float aspect,
                  Float shiftX, Float shiftY, Bool slideOnVolume);

}  // namespace cinema
